// Broad classes of glyphs (letters by case, figures, punctuation, accents…) for generated features.
#pragma once

#include <cstdint>

#include "model/glyph.h"

namespace core {

enum class GlyphCategory : std::uint8_t {
    Upper,
    Lower,        ///< lower case, and letters without case
    Figure,       ///< digits and other numbers
    Punctuation,
    Symbol,       ///< symbols, and any encoded character no other class claims
    Accent,       ///< combining and spacing accents, unencoded "…comb" glyphs
    Space,
    Other,        ///< unencoded glyphs that are not marks
};

/// The class of a glyph, by its first code point, else the one its name stands
/// for; only `name` and `unicodes` are read.
GlyphCategory glyph_category(const Glyph& glyph);

}  // namespace core
