// The glyph items of the review, in an order that keeps each script together, encoded glyphs first.
#pragma once

#include <cstdint>
#include <vector>

#include "source/loaded_font.h"
#include "view/char_groups.h"

namespace control {

/// Replaces the font's items with one glyph item per entry, sorted by group, then
/// encoded before unencoded, then character, then name (bytes); rebuilds
/// `item_index` and `char_map` (a code point belongs to the first item that has it).
void build_glyph_items(LoadedFont& font, const std::vector<NamedCodes>& glyphs);

/// Item name to its index; the later index for a name met twice.
std::unordered_map<std::string, std::size_t> index_items(const std::vector<ReviewItem>& items);

}  // namespace control
