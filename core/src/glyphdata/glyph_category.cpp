/*
 * Picks a glyph's broad category from one code point: the first of its unicodes, else the one its
 * name maps to. The fixed accent, space and ASCII lists are tried before the Unicode properties
 * read through ICU, so their answers win. Without a valid code point, the name alone decides
 * between Accent and Other.
 */
#include "glyphdata/glyph_category.h"

#include <unicode/uchar.h>

#include <string_view>

#include "glyphdata/glyph_names.h"

namespace core {

namespace {

bool accent_codepoint(std::uint32_t c) {
    return (c >= 0x0300 && c <= 0x036F) || c == 0x00A8 || c == 0x00AF || c == 0x00B4 || c == 0x00B8 ||
           c == 0x005E || c == 0x0060 || (c >= 0x02C6 && c <= 0x02DD);
}

GlyphCategory ascii_category(std::uint32_t c) {
    if (c >= 'A' && c <= 'Z') return GlyphCategory::Upper;
    if (c >= 'a' && c <= 'z') return GlyphCategory::Lower;
    if (c >= '0' && c <= '9') return GlyphCategory::Figure;
    // Any ASCII character left over, such as '#', '+' or '~', counts as a Symbol.
    if (std::string_view("!\"&'()*,-./:;?[\\]_{}").find(static_cast<char>(c)) != std::string_view::npos)
        return GlyphCategory::Punctuation;
    return GlyphCategory::Symbol;
}

bool numeric(UChar32 c) {
    const auto t = u_charType(c);
    return t == U_DECIMAL_DIGIT_NUMBER || t == U_LETTER_NUMBER || t == U_OTHER_NUMBER;
}

bool punctuation_above_ascii(std::uint32_t c) {
    return c == 0x00A1 || c == 0x00AB || c == 0x00B7 || c == 0x00BB || c == 0x00BF ||
           (c >= 0x2010 && c <= 0x2027) || c == 0x2039 || c == 0x203A;
}

}  // namespace

GlyphCategory glyph_category(const Glyph& glyph) {
    const auto cp = glyph.unicodes.empty() ? codepoint_for_glyph_name(glyph.name)
                                           : std::optional<std::uint32_t>(glyph.unicodes.front());
    if (!cp || *cp > 0x10FFFF || (*cp >= 0xD800 && *cp <= 0xDFFF))
        return glyph.name.size() >= 4 && glyph.name.ends_with("comb") ? GlyphCategory::Accent
                                                                       : GlyphCategory::Other;
    const std::uint32_t c = *cp;
    // This is tested before the ASCII lists, so '^' and '`' count as accents, not symbols.
    if (accent_codepoint(c)) return GlyphCategory::Accent;
    if ((c >= 0x09 && c <= 0x0D) || c == 0x20) return GlyphCategory::Space;
    if (c < 0x80) return ascii_category(c);
    const auto u = static_cast<UChar32>(c);
    if (u_hasBinaryProperty(u, UCHAR_WHITE_SPACE)) return GlyphCategory::Space;
    if (u_hasBinaryProperty(u, UCHAR_UPPERCASE)) return GlyphCategory::Upper;
    if (u_hasBinaryProperty(u, UCHAR_LOWERCASE)) return GlyphCategory::Lower;
    // Letters without case, such as U+05D0, land here and are filed with lower case.
    if (u_hasBinaryProperty(u, UCHAR_ALPHABETIC)) return GlyphCategory::Lower;
    if (numeric(u)) return GlyphCategory::Figure;
    // Only code points that no Unicode property above has claimed get this far.
    if (punctuation_above_ascii(c)) return GlyphCategory::Punctuation;
    return GlyphCategory::Symbol;
}

}  // namespace core
