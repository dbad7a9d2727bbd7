/*
 * Keeps the back-stack bounded and reads what the go-to field holds: a hexadecimal code point
 * behind optional prefixes, or UTF-8 text split into code points. utf8_of turns a code point back
 * into text. The UTF-8 work goes through ICU's U8_NEXT and U8_APPEND macros.
 */
#include "record/navigation.h"

#include <unicode/utf8.h>

#include <string>

namespace control {

void push_back_position(std::vector<std::size_t>& stack, std::size_t position) {
    stack.push_back(position);
    // The erase keeps the last k_back_stack_limit positions, however many the stack held before
    // the push.
    if (stack.size() > k_back_stack_limit) stack.erase(stack.begin(), stack.end() - k_back_stack_limit);
}

namespace {

void drop_prefixes(std::string_view& text, std::string_view prefix) {
    while (text.starts_with(prefix)) text.remove_prefix(prefix.size());
}

int hex_digit(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

}  // namespace

std::optional<std::uint32_t> go_to_code(std::string_view text) {
    drop_prefixes(text, "U+");
    drop_prefixes(text, "u+");
    drop_prefixes(text, "0x");
    // The digits are counted after the prefixes go: "U+0041" leaves 4 digits and passes, while
    // "41" is refused. Six digits can give values up to 0xFFFFFF.
    if (text.size() < 4 || text.size() > 6) return std::nullopt;
    std::uint32_t value = 0;
    for (char c : text) {
        const int d = hex_digit(c);
        if (d < 0) return std::nullopt;
        value = value * 16 + std::uint32_t(d);
    }
    return value;
}

bool has_code_prefix(std::string_view text) {
    return text.size() > 1 && (text.starts_with("U+") || text.starts_with("u+") || text.starts_with("0x"));
}

std::optional<std::vector<std::uint32_t>> utf8_code_points(std::string_view text) {
    std::vector<std::uint32_t> out;
    const auto* s = reinterpret_cast<const std::uint8_t*>(text.data());
    const auto length = static_cast<std::int32_t>(text.size());
    std::int32_t i = 0;
    while (i < length) {
        UChar32 c = 0;
        U8_NEXT(s, i, length, c);
        // U8_NEXT sets c negative on an ill-formed sequence, so one bad byte refuses the whole
        // text.
        if (c < 0) return std::nullopt;
        out.push_back(static_cast<std::uint32_t>(c));
    }
    return out;
}

std::string utf8_of(std::uint32_t code) {
    // Surrogates and values past U+10FFFF are refused before U8_APPEND, which writes at most 4
    // bytes into the buffer.
    if (code > 0x10FFFF || (code >= 0xD800 && code <= 0xDFFF)) return {};
    std::uint8_t buffer[4];
    std::int32_t n = 0;
    bool error = false;
    U8_APPEND(buffer, n, 4, static_cast<UChar32>(code), error);
    if (error) return {};
    return std::string(reinterpret_cast<const char*>(buffer), static_cast<std::size_t>(n));
}

}  // namespace control
