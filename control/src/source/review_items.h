// The glyph items of the review, in an order that keeps each script together, encoded glyphs first.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <span>
#include <string_view>
#include <vector>

#include "source/char_groups.h"
#include "source/loaded_font.h"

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

/// Each glyph's code points in one list, lowest first: glyph g's are
/// codes[at[g]] to codes[at[g + 1]].
struct GlyphCodes {
    std::vector<std::uint32_t> at;
    std::vector<std::uint32_t> codes;

    std::span<const std::uint32_t> of(std::size_t g) const {
        return std::span<const std::uint32_t>(codes).subspan(at[g], at[g + 1] - at[g]);
    }
};

/// The same for the glyphs of one file, whose names all differ: glyph g is
/// names[g] with codes.of(g), and `ids` is the index of `names`. That index finds a
/// base name's code points and, renumbered, is the item index: no list of views is
/// made and no name is hashed again.
void build_glyph_items(LoadedFont& font, const std::vector<std::string>& names, const GlyphCodes& codes,
                       const GlyphIdIndex& ids);

/// `build_glyph_items` of a list of named glyphs.
void build_glyph_items(LoadedFont& font, const std::vector<NamedCodes>& glyphs);

}  // namespace control
