// The glyph-definition class (base, mark, ligature) that a Glyphs source's own
// build gives each glyph, from the category the file sets or the glyph data.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace core {

enum class GlyphClass : std::uint8_t { None, Base, Ligature, Mark };

/// What the source says of a glyph; an empty or absent category or
/// subcategory leaves it to the glyph data.
struct GlyphClassInput {
    std::string_view name;
    const std::vector<std::uint32_t>* unicodes = nullptr;
    std::optional<std::string_view> category;      ///< "Mark", "Letter"…
    std::optional<std::string_view> sub_category;  ///< "Nonspacing", "Spacing", "Ligature"…
    bool attaching_anchor = false;  ///< an anchor whose name does not begin with "_"
};

/// As the Glyphs build classes it: a mark when its category is Mark and its
/// subcategory Nonspacing or Spacing Combining; a ligature when its subcategory
/// is Ligature and it has an attaching anchor; else a base when it has one.
/// Without the file's word, the glyph data answers by name, then by code
/// point: U+00A8 dieresis is a spacing mark (so a base with its anchors),
/// dieresiscomb a nonspacing one, f_i a ligature of letters.
GlyphClass designer_glyph_class(const GlyphClassInput& glyph);

/// Whether the glyph's category is Mark and its subcategory Nonspacing (the
/// file's words, else the glyph data's): the Glyphs build gives it no advance.
bool designer_nonspacing_mark(const GlyphClassInput& glyph);

/// "base", "ligature", "mark", or empty for `None`: the compiler's words.
std::string_view glyph_class_word(GlyphClass c);

}  // namespace core
