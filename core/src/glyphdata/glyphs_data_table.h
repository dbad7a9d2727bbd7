// The part of the Glyphs glyph data that decides a glyph's class, generated
// by scripts/make_glyphs_data_table (see there for the letters used).
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>

namespace core {

/// Lines "name KC", sorted by bytes: K is "p" for a glyph name of the data, "a"
/// for an alternative or production name only; C is the class letter.
extern const std::string_view glyphs_data_names;

struct GlyphsDataRange {
    std::uint32_t first;
    std::uint32_t last;  ///< included
};

/// The code points the data has an entry for, as ascending ranges.
extern const GlyphsDataRange glyphs_data_ranges[];
extern const std::size_t glyphs_data_range_count;

struct GlyphsDataCodepoint {
    std::uint32_t codepoint;
    char klass;  ///< the class letter
};

/// The code points whose data class differs from their Unicode category's, ascending.
extern const GlyphsDataCodepoint glyphs_data_codepoints[];
extern const std::size_t glyphs_data_codepoint_count;

}  // namespace core
