// Proofing texts: a character framed by neighbours of its script and case, the feature a
// glyph-name suffix stands for, and the Arabic positional frames.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "source/join_pairs.h"

namespace control {

/// The proofing text of a character: `proof_context_in_group` in the character's own group.
std::string proof_context(std::uint32_t c);

/// The proofing text of a character in its group (a row of the character-group table): a
/// template of the group (and case) filled with it, or for box drawing eight repetitions and a
/// row of "H" pairs; empty for a value that is no character (a surrogate, or above U+10FFFF).
std::string proof_context_in_group(std::uint32_t c, std::uint64_t group);

/// The template with every "{c}" replaced by the character (UTF-8).
std::string fill_context_template(std::string_view text, std::uint32_t c);

/// The Arabic positional frame of a suffix piece around "{b}": "init", "medi", "fina", "isol",
/// compared exactly; none for any other piece.
std::optional<std::string_view> arabic_form_template(std::string_view piece);

/// The feature tag a glyph-name suffix stands for, read from its part before the first ".":
/// sc → smcp, ss01 → ss01, and so on; none when the piece names no feature.
std::optional<std::string_view> suffix_feature(std::string_view suffix);

/// White space, a C0 control, the soft hyphen, the zero-width and directional marks
/// U+200B–U+200F, U+2060–U+2064 and U+FEFF.
bool is_invisible_char(std::uint32_t c);

/// The code points as UTF-8, in order; values that are no character are left out.
std::string codes_to_string(std::span<const std::uint32_t> codes);

/// The text keeping only spaces (U+0020), the marker and the characters the font maps.
std::string collect_mapped_chars(std::string_view text, std::optional<std::uint32_t> marker, const MapsChar& maps);

/// A value that is a Unicode scalar value: not a surrogate, at most U+10FFFF.
constexpr bool is_scalar_value(std::uint32_t c) { return c <= 0x10FFFF && (c < 0xD800 || c > 0xDFFF); }

}  // namespace control
