// Glyph names and code points: what a name stands for, and the conventional name of a character.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace core {

/// The code point a glyph name stands for, judged by the part before its first
/// ".": a single ASCII letter, a name of the fixed table, "uniXXXX", "uXXXXX"
/// or "uXXXXXX" (hexadecimal, optionally after "+"), then the precomposed Latin
/// letters ("Aacute", "uacute"). None when the name means nothing known.
/// Hexadecimal values are returned as read, scalar values or not.
std::optional<std::uint32_t> codepoint_for_glyph_name(std::string_view name);

/// The conventional glyph name of a code point: an ASCII letter itself, a name
/// of the fixed table, a base name followed by its mark names ("Aringacute"),
/// else "uniXXXX" or "uXXXXX". Never empty.
std::string glyph_name_for_codepoint(std::uint32_t codepoint);

/// The glyph names of a precomposed letter's parts: the base ("idotless" or
/// "jdotless" under an accent above), then one combining mark per accent
/// ("acutecomb"). None when the character does not decompose into a base and
/// marks that all have names.
std::optional<std::vector<std::string>> component_names(std::uint32_t codepoint);

/// `component_names` under the name the feature generators use.
inline std::optional<std::vector<std::string>> base_letter(std::uint32_t codepoint) {
    return component_names(codepoint);
}

/// Name to code point for the precomposed Latin letters (U+00C0 to U+024F and
/// U+1E00 to U+1EFF), built once per process on first use; the first code point
/// that yields a name keeps it.
const std::unordered_map<std::string, std::uint32_t>& glyph_name_table();

}  // namespace core
