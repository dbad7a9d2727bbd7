// The fixed table of conventional glyph names for punctuation, symbols, marks and a few letters.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string_view>

namespace core {

struct KnownGlyphName {
    std::uint32_t codepoint;
    std::string_view name;
};

extern const std::array<KnownGlyphName, 146> kKnownGlyphNames;

/// The code point of a name of the table, or none.
std::optional<std::uint32_t> known_codepoint(std::string_view name);

/// The table's name for a code point (the first entry bearing it), or none.
std::optional<std::string_view> known_name(std::uint32_t codepoint);

/// The mark name of a combining mark of the table ("acute" for U+0301, whose
/// entry is "acutecomb"); none for any other code point.
std::optional<std::string_view> combining_mark_name(std::uint32_t codepoint);

}  // namespace core
