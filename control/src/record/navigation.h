// The moves through an item list that do not depend on the font: the back-stack, the cyclic
// searches of approve-and-next and back, and reading a code point typed into the go-to field.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace control {

/// The back-stack keeps this many positions; a push beyond drops the oldest.
inline constexpr std::size_t k_back_stack_limit = 500;

/// Pushes a position on the back-stack, newest last, dropping the oldest beyond the limit.
void push_back_position(std::vector<std::size_t>& stack, std::size_t position);

/// Tests pos+1, pos+2, … cyclically over n positions, the current position last; the first
/// that passes, or none (also when n is 0).
template <class Passes>
std::optional<std::size_t> search_forward(std::size_t pos, std::size_t n, Passes passes) {
    for (std::size_t k = 1; k <= n; ++k) {
        const std::size_t p = (pos + k) % n;
        if (passes(p)) return p;
    }
    return std::nullopt;
}

/// The same backwards: pos-1, pos-2, … modulo n, the current position last.
template <class Passes>
std::optional<std::size_t> search_backward(std::size_t pos, std::size_t n, Passes passes) {
    for (std::size_t k = 1; k <= n; ++k) {
        const std::size_t p = (pos % n + n - k % n) % n;
        if (passes(p)) return p;
    }
    return std::nullopt;
}

/// The code point a go-to text names: after dropping every leading "U+", then every leading
/// "u+", then every leading "0x", 4 to 6 hexadecimal digits of either case. None otherwise.
std::optional<std::uint32_t> go_to_code(std::string_view text);

/// Whether the text asks for a code point by its prefix: longer than one byte and starting
/// with "U+", "u+" or "0x".
bool has_code_prefix(std::string_view text);

/// The code points of a UTF-8 text; none when it is not valid UTF-8.
std::optional<std::vector<std::uint32_t>> utf8_code_points(std::string_view text);

/// The code point as UTF-8; empty for a surrogate or a value past U+10FFFF.
std::string utf8_of(std::uint32_t code);

}  // namespace control
