// UTF-8 validity for the names and tags that font tables store as raw bytes.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>

namespace core {

/// The length of the well-formed UTF-8 sequence that starts at `at`, or 0 when
/// the bytes there are not one (overlong forms, surrogates and values above
/// U+10FFFF included).
inline std::size_t utf8_sequence_length(std::string_view s, std::size_t at) {
    const auto b = static_cast<std::uint8_t>(s[at]);
    const std::size_t len = b < 0x80 ? 1 : (b >> 5) == 6 ? 2 : (b >> 4) == 14 ? 3 : (b >> 3) == 30 ? 4 : 0;
    if (len == 0 || len > s.size() - at) return 0;
    std::uint32_t cp = len == 1 ? b : len == 2 ? b & 0x1F : len == 3 ? b & 0x0F : b & 0x07;
    for (std::size_t k = 1; k < len; ++k) {
        const auto c = static_cast<std::uint8_t>(s[at + k]);
        if ((c & 0xC0) != 0x80) return 0;
        cp = cp << 6 | (c & 0x3F);
    }
    static constexpr std::uint32_t k_min[] = {0, 0, 0x80, 0x800, 0x10000};
    if (cp < k_min[len] || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) return 0;
    return len;
}

inline bool is_valid_utf8(std::string_view s) {
    for (std::size_t i = 0; i < s.size();) {
        const std::size_t len = utf8_sequence_length(s, i);
        if (len == 0) return false;
        i += len;
    }
    return true;
}

}  // namespace core
