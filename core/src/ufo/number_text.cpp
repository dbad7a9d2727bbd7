/*
 * Reads number text as Python's float() would, and whole numbers with an optional sign and "0x"
 * prefix, after trimming XML white space, using `std::from_chars` for the conversion. Every
 * conversion must consume the whole trimmed text. A separate test tells whether text failed as a
 * float only because it lies outside single-precision range.
 */
#include "ufo/number_text.h"

#include <charconv>
#include <cmath>

namespace core {

namespace {

bool is_xml_space(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; }

// For example, "+2.5" becomes "2.5", while "+", "+-1" and "++1" are left as they are and then fail
// in `from_chars`.
std::string_view strip_plus(std::string_view t) {
    // from_chars refuses a leading "+", Python accepts one (but not "+-").
    if (t.size() > 1 && t[0] == '+' && t[1] != '-' && t[1] != '+') t.remove_prefix(1);
    return t;
}

template <class T>
std::optional<T> parse_floating(std::string_view text) {
    const std::string_view t = strip_plus(trim_xml_space(text));
    if (t.empty()) return std::nullopt;
    T v{};
    const auto [end, ec] = std::from_chars(t.data(), t.data() + t.size(), v);
    // Out of range saturates to infinity in Python; from_chars leaves v alone.
    if (ec == std::errc::result_out_of_range) return std::nullopt;
    // Trailing characters after the number, as in "12px", make the whole text none.
    if (ec != std::errc{} || end != t.data() + t.size()) return std::nullopt;
    return v;
}

}  // namespace

std::string_view trim_xml_space(std::string_view t) {
    while (!t.empty() && is_xml_space(t.front())) t.remove_prefix(1);
    while (!t.empty() && is_xml_space(t.back())) t.remove_suffix(1);
    return t;
}

std::optional<double> parse_number_text(std::string_view text) { return parse_floating<double>(text); }

std::optional<float> parse_float_text(std::string_view text) { return parse_floating<float>(text); }

bool number_out_of_float_range(std::string_view text) {
    // Text that reads as a float is in range, so the test below sees only text that failed as a
    // float.
    if (parse_float_text(text)) return false;
    const std::string_view t = strip_plus(trim_xml_space(text));
    if (t.empty()) return false;
    double v = 0;
    const auto [end, ec] = std::from_chars(t.data(), t.data() + t.size(), v);
    if (end != t.data() + t.size()) return false;
    // Text that is out of range for a double, or finite as a double yet unreadable as a float,
    // counts as out of float range; "1e39" is the second case.
    return ec == std::errc::result_out_of_range || (ec == std::errc{} && std::isfinite(v));
}

std::optional<std::int64_t> parse_integer_text(std::string_view text) {
    std::string_view t = trim_xml_space(text);
    bool negative = false;
    if (!t.empty() && (t[0] == '-' || t[0] == '+')) {
        negative = t[0] == '-';
        t.remove_prefix(1);
    }
    int base = 10;
    if (t.size() > 2 && t[0] == '0' && (t[1] == 'x' || t[1] == 'X')) {
        base = 16;
        t.remove_prefix(2);
    }
    // A sign after the first one, as in "--5" or "0x-5", fails.
    if (t.empty() || t[0] == '-' || t[0] == '+') return std::nullopt;
    std::uint64_t magnitude = 0;
    const auto [end, ec] = std::from_chars(t.data(), t.data() + t.size(), magnitude, base);
    if (ec != std::errc{} || end != t.data() + t.size()) return std::nullopt;
    constexpr std::uint64_t limit = std::uint64_t{1} << 63;
    if (negative) {
        if (magnitude > limit) return std::nullopt;
        // A magnitude of 2^63 is allowed only when negative and gives INT64_MIN, whose negation
        // would overflow `int64_t`.
        return magnitude == limit ? INT64_MIN : -static_cast<std::int64_t>(magnitude);
    }
    if (magnitude >= limit) return std::nullopt;
    return static_cast<std::int64_t>(magnitude);
}

}  // namespace core
