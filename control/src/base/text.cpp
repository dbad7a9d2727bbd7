#include "base/text.h"

#include <cstdint>
#include <optional>

namespace control {

namespace {

/// Decodes one well-formed UTF-8 sequence at `i`; on success returns its code point
/// and moves `i` past it. On failure `i` is moved past the maximal invalid subpart.
std::optional<char32_t> decode_at(std::string_view s, std::size_t& i) {
    const auto byte = [&](std::size_t k) { return static_cast<std::uint8_t>(s[k]); };
    const std::uint8_t b0 = byte(i);
    if (b0 < 0x80) {
        ++i;
        return b0;
    }
    int len = 0;
    char32_t cp = 0;
    std::uint8_t lo = 0x80, hi = 0xBF;  // range of the second byte
    if (b0 >= 0xC2 && b0 <= 0xDF) {
        len = 2, cp = b0 & 0x1F;
    } else if (b0 >= 0xE0 && b0 <= 0xEF) {
        len = 3, cp = b0 & 0x0F;
        if (b0 == 0xE0) lo = 0xA0;
        if (b0 == 0xED) hi = 0x9F;  // no surrogates
    } else if (b0 >= 0xF0 && b0 <= 0xF4) {
        len = 4, cp = b0 & 0x07;
        if (b0 == 0xF0) lo = 0x90;
        if (b0 == 0xF4) hi = 0x8F;
    } else {
        ++i;
        return std::nullopt;
    }
    std::size_t k = i + 1;
    for (int n = 1; n < len; ++n, ++k) {
        const std::uint8_t lower = n == 1 ? lo : 0x80, upper = n == 1 ? hi : 0xBF;
        if (k >= s.size() || byte(k) < lower || byte(k) > upper) {
            i = k;
            return std::nullopt;
        }
        cp = (cp << 6) | (byte(k) & 0x3F);
    }
    i = k;
    return cp;
}

bool is_white_space(char32_t c) {
    return (c >= 0x09 && c <= 0x0D) || c == 0x20 || c == 0x85 || c == 0xA0 || c == 0x1680 ||
           (c >= 0x2000 && c <= 0x200A) || c == 0x2028 || c == 0x2029 || c == 0x202F ||
           c == 0x205F || c == 0x3000;
}

}  // namespace

std::string_view trim_space(std::string_view text) {
    // Forward: skip leading white space.
    std::size_t start = 0;
    while (start < text.size()) {
        std::size_t next = start;
        const auto cp = decode_at(text, next);
        if (!cp || !is_white_space(*cp)) break;
        start = next;
    }
    // Backward: remember where the last non-space character ends.
    std::size_t end = start, i = start;
    while (i < text.size()) {
        const auto cp = decode_at(text, i);
        if (!cp || !is_white_space(*cp)) end = i;
    }
    return text.substr(start, end - start);
}

std::string utf8_lossy(std::string_view bytes) {
    std::string out;
    out.reserve(bytes.size());
    std::size_t i = 0;
    while (i < bytes.size()) {
        const std::size_t from = i;
        if (decode_at(bytes, i)) {
            out.append(bytes.substr(from, i - from));
        } else {
            out.append("\xEF\xBF\xBD");
        }
    }
    return out;
}

bool is_utf8(std::string_view bytes) {
    std::size_t i = 0;
    while (i < bytes.size()) {
        if (!decode_at(bytes, i)) return false;
    }
    return true;
}

}  // namespace control
