// Putting a font's letter pairs under review, or its glyphs again.
#pragma once

#include "source/loaded_font.h"

namespace control {

/// With `on`, the font's items become the pairs of `join_pair_alphabet` over the
/// letters it maps (`font_maps_char`), with an empty shaped-pair cache; without, its glyph items come
/// back. Switching to the mode the font is already in changes nothing (the cache
/// keeps its entries).
void set_joins_mode(LoadedFont& font, bool on);

}  // namespace control
