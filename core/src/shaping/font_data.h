// A compiled font's bytes, held once and read in place by the shaper, the outlines and the tables' readers.
#pragma once

#include <cstddef>
#include <cstdint>
#include <utility>
#include <variant>
#include <vector>

#include "io/file_bytes.h"

namespace core {

/// The bytes of one compiled font as they were handed over, never copied: a byte
/// vector (a compiler's or a decoder's output) or a file's buffer as read, which was
/// not zero-filled before the read. A contiguous range of bytes, so that it passes
/// for `Bytes` wherever the tables are read.
class FontData {
public:
    FontData() = default;
    FontData(std::vector<std::uint8_t> bytes) : m_storage(std::move(bytes)) {}  // NOLINT: implicit on purpose
    FontData(FileByteVector bytes) : m_storage(std::move(bytes)) {}             // NOLINT: implicit on purpose

    const std::uint8_t* data() const {
        return std::visit([](const auto& bytes) { return bytes.data(); }, m_storage);
    }
    std::size_t size() const {
        return std::visit([](const auto& bytes) { return bytes.size(); }, m_storage);
    }
    const std::uint8_t* begin() const { return data(); }
    const std::uint8_t* end() const { return data() + size(); }

private:
    std::variant<std::vector<std::uint8_t>, FileByteVector> m_storage;
};

}  // namespace core
