// Putting a font's letter pairs under review, or its glyphs again.
#pragma once

#include "base/review_mode.h"
#include "source/loaded_font.h"

namespace control {

/// In the joins mode, the font's items become the pairs of `join_pair_alphabet` over the
/// letters it maps (`font_maps_char`), with an empty shaped-pair cache; in the glyph mode, its
/// glyph items come back. Switching to the mode the font is already in changes nothing (the
/// cache keeps its entries).
void set_joins_mode(LoadedFont& font, ReviewMode mode);

}  // namespace control
