// Numbers written as text in UFO, GLIF and designspace files.
#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

namespace core {

/// A decimal number, as Python's float() reads it: surrounding white space and
/// a leading "+" allowed, "inf" and "nan" accepted; none for anything else.
std::optional<double> parse_number_text(std::string_view text);

/// The same, rounded once to single precision (designspace values are floats).
std::optional<float> parse_float_text(std::string_view text);

/// Whether the text is a decimal number too large for `parse_float_text` (which
/// then gives none).
bool number_out_of_float_range(std::string_view text);

/// A whole number in decimal, or in hexadecimal after "0x"; none on overflow.
std::optional<std::int64_t> parse_integer_text(std::string_view text);

std::string_view trim_xml_space(std::string_view text);

}  // namespace core
