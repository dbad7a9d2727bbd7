// A scanned bitmap placed on a layer or on a scanned glyph.
#pragma once

#include <cstdint>
#include <string>

namespace core {

/// The PNG bytes are kept decoded (base64 only exists in the project file).
struct ScanImage {
    std::uint32_t w = 0;
    std::uint32_t h = 0;
    std::string png;
    double x = 0;
    double y = 0;
    double scale = 0;

    bool operator==(const ScanImage&) const = default;
};

}  // namespace core
