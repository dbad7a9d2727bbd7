// The glyph items of the review, in an order that keeps each script together, encoded glyphs first.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <span>
#include <string_view>
#include <vector>

#include "source/loaded_font.h"
#include "view/char_groups.h"

namespace control {

/// A glyph as the item list is made of it: views of its name and code points,
/// which the caller holds while the items are built.
struct GlyphEntry {
    std::string_view name;
    std::span<const std::uint32_t> codes;
};

/// Replaces the font's items with one glyph item per entry, sorted by group, then
/// encoded before unencoded, then character, then name (bytes); rebuilds
/// `item_index` and `char_map` (a code point belongs to the first item that has it).
void build_glyph_items(LoadedFont& font, std::span<const GlyphEntry> glyphs);

/// The same, with the names' first code points found by `code_of` (which must
/// agree with the GlyphCodeMap of the entries) rather than by a map made here.
void build_glyph_items(LoadedFont& font, std::span<const GlyphEntry> glyphs, const GlyphCodeLookup& code_of);

/// The entry of glyph i, for i below the count given with it.
using GlyphEntryAt = std::function<GlyphEntry(std::size_t)>;

/// The same, with the entries given one at a time rather than as a list, so that a
/// caller whose names and code points are already laid out needs no list of views.
void build_glyph_items(LoadedFont& font, std::size_t count, const GlyphEntryAt& glyph_at,
                       const GlyphCodeLookup& code_of);

/// `build_glyph_items` of a list of named glyphs.
void build_glyph_items(LoadedFont& font, const std::vector<NamedCodes>& glyphs);

}  // namespace control
