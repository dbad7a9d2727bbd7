// Tests on collision fixes that the generated collisions block relies on.
#pragma once

#include "model/font.h"

namespace core {

/// True for a `Ligature` fix whose glyphs first, second and first_second all
/// exist in the font (names compared exactly).
bool ligature_fix_available(const Font& font, const Fix& fix);

/// True when neither glyph of the fix holds the letter i (see `ligature_has_i`),
/// so that the ligature may still apply in Turkic languages.
bool ligature_fix_without_i(const Fix& fix);

}  // namespace core
