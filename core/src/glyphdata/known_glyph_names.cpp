/*
 * Holds the fixed table of conventional glyph names and answers lookups in both directions: from a
 * name to its code point, and from a code point to its name. Each lookup builds its own hash map
 * from the table on its first call and keeps it for the life of the process. The map keeps the
 * first entry for each key, so the table's order settles any clash. `combining_mark_name` builds
 * on the code-point lookup and keeps only entries whose name ends in "comb".
 */
#include "glyphdata/known_glyph_names.h"

namespace core {

// Searched in this order; the first match wins both by name and by code point.
const std::array<KnownGlyphName, 146> kKnownGlyphNames = {{
    {0x0020, "space"},
    {0x0021, "exclam"},
    {0x0022, "quotedbl"},
    {0x0023, "numbersign"},
    {0x0024, "dollar"},
    {0x0025, "percent"},
    {0x0026, "ampersand"},
    {0x0027, "quotesingle"},
    {0x0028, "parenleft"},
    {0x0029, "parenright"},
    {0x002A, "asterisk"},
    {0x002B, "plus"},
    {0x002C, "comma"},
    {0x002D, "hyphen"},
    {0x002E, "period"},
    {0x002F, "slash"},
    {0x0030, "zero"},
    {0x0031, "one"},
    {0x0032, "two"},
    {0x0033, "three"},
    {0x0034, "four"},
    {0x0035, "five"},
    {0x0036, "six"},
    {0x0037, "seven"},
    {0x0038, "eight"},
    {0x0039, "nine"},
    {0x003A, "colon"},
    {0x003B, "semicolon"},
    {0x003C, "less"},
    {0x003D, "equal"},
    {0x003E, "greater"},
    {0x003F, "question"},
    {0x0040, "at"},
    {0x005B, "bracketleft"},
    {0x005C, "backslash"},
    {0x005D, "bracketright"},
    {0x005E, "asciicircum"},
    {0x005F, "underscore"},
    {0x0060, "grave"},
    {0x007B, "braceleft"},
    {0x007C, "bar"},
    {0x007D, "braceright"},
    {0x007E, "asciitilde"},
    {0x00A0, "nbspace"},
    {0x00A1, "exclamdown"},
    {0x00A2, "cent"},
    {0x00A3, "sterling"},
    {0x00A4, "currency"},
    {0x00A5, "yen"},
    {0x00A6, "brokenbar"},
    {0x00A7, "section"},
    {0x00A8, "dieresis"},
    {0x00A9, "copyright"},
    {0x00AA, "ordfeminine"},
    {0x00AB, "guillemetleft"},
    {0x00AC, "logicalnot"},
    {0x00AD, "softhyphen"},
    {0x00AE, "registered"},
    {0x00AF, "macron"},
    {0x00B0, "degree"},
    {0x00B1, "plusminus"},
    {0x00B2, "twosuperior"},
    {0x00B3, "threesuperior"},
    {0x00B4, "acute"},
    {0x00B5, "micro"},
    {0x00B6, "paragraph"},
    {0x00B7, "periodcentered"},
    {0x00B8, "cedilla"},
    {0x00B9, "onesuperior"},
    {0x00BA, "ordmasculine"},
    {0x00BB, "guillemetright"},
    {0x00BC, "onequarter"},
    {0x00BD, "onehalf"},
    {0x00BE, "threequarters"},
    {0x00BF, "questiondown"},
    {0x00C6, "AE"},
    {0x00D0, "Eth"},
    {0x00D7, "multiply"},
    {0x00D8, "Oslash"},
    {0x00DE, "Thorn"},
    {0x00DF, "germandbls"},
    {0x00E6, "ae"},
    {0x00F0, "eth"},
    {0x00F7, "divide"},
    {0x00F8, "oslash"},
    {0x00FE, "thorn"},
    {0x0131, "idotless"},
    {0x0141, "Lslash"},
    {0x0142, "lslash"},
    {0x0152, "OE"},
    {0x0153, "oe"},
    {0x0237, "jdotless"},
    {0x02C6, "circumflex"},
    {0x02C7, "caron"},
    {0x02D8, "breve"},
    {0x02D9, "dotaccent"},
    {0x02DA, "ring"},
    {0x02DB, "ogonek"},
    {0x02DC, "tilde"},
    {0x02DD, "hungarumlaut"},
    {0x0300, "gravecomb"},
    {0x0301, "acutecomb"},
    {0x0302, "circumflexcomb"},
    {0x0303, "tildecomb"},
    {0x0304, "macroncomb"},
    {0x0306, "brevecomb"},
    {0x0307, "dotaccentcomb"},
    {0x0308, "dieresiscomb"},
    {0x030A, "ringcomb"},
    {0x030B, "hungarumlautcomb"},
    {0x030C, "caroncomb"},
    {0x0323, "dotbelowcomb"},
    {0x0326, "commaaccentcomb"},
    {0x0327, "cedillacomb"},
    {0x0328, "ogonekcomb"},
    {0x2013, "endash"},
    {0x2014, "emdash"},
    {0x2018, "quoteleft"},
    {0x2019, "quoteright"},
    {0x201A, "quotesinglbase"},
    {0x201C, "quotedblleft"},
    {0x201D, "quotedblright"},
    {0x201E, "quotedblbase"},
    {0x2020, "dagger"},
    {0x2021, "daggerdbl"},
    {0x2022, "bullet"},
    {0x2026, "ellipsis"},
    {0x2030, "perthousand"},
    {0x2039, "guilsinglleft"},
    {0x203A, "guilsinglright"},
    {0x2044, "fraction"},
    {0x20AC, "euro"},
    {0x2116, "numero"},
    {0x2122, "trademark"},
    {0x2212, "minus"},
    {0x2190, "leftArrow"},
    {0x2191, "upArrow"},
    {0x2192, "rightArrow"},
    {0x2193, "downArrow"},
    {0x221E, "infinity"},
    {0x2248, "approxequal"},
    {0x2260, "notequal"},
    {0x2264, "lessequal"},
    {0x2265, "greaterequal"},
    {0xFB01, "fi"},
    {0xFB02, "fl"},
}};

}  // namespace core

#include <string>
#include <unordered_map>

namespace core {

// Called once per glyph name read, so it looks the name up in a hash map instead of scanning the
// table. The map is built on the first call, and C++ guarantees that a function-local static is
// initialized only once, even across threads.
std::optional<std::uint32_t> known_codepoint(std::string_view name) {
    static const auto by_name = [] {
        std::unordered_map<std::string_view, std::uint32_t> m;
        // `emplace` leaves an existing key untouched, so when two entries share a name, the
        // earlier entry's code point is the one returned.
        for (const auto& e : kKnownGlyphNames) m.emplace(e.name, e.codepoint);  // first entry wins
        return m;
    }();
    // The keys are views into the table's string literals, so a `string_view` argument is looked
    // up without building a `std::string`.
    const auto it = by_name.find(name);
    if (it == by_name.end()) return std::nullopt;
    return it->second;
}

// The returned view refers to the table's literal, which lives as long as the program, so callers
// may keep it.
std::optional<std::string_view> known_name(std::uint32_t codepoint) {
    // Naming a font's characters asks once per code point: a map, not a scan of the table.
    static const auto by_codepoint = [] {
        std::unordered_map<std::uint32_t, std::string_view> m;
        // As with names, `emplace` keeps the earlier entry for a repeated code point, which gives
        // the "first entry bearing it" rule.
        for (const auto& e : kKnownGlyphNames) m.emplace(e.codepoint, e.name);  // first entry wins
        return m;
    }();
    const auto it = by_codepoint.find(codepoint);
    if (it == by_codepoint.end()) return std::nullopt;
    return it->second;
}

// Only a code point that is in the table and whose name ends in "comb" counts as a mark. U+00B4 is
// named "acute", without "comb", so it yields none even though U+0301 yields "acute".
std::optional<std::string_view> combining_mark_name(std::uint32_t codepoint) {
    const auto name = known_name(codepoint);
    // The test "size() <= 3" keeps `substr` below from ever receiving a negative length.
    // "acutecomb" has nine letters, so it becomes substr(0, 5), which is "acute".
    if (!name || name->size() <= 3 || !name->ends_with("comb")) return std::nullopt;
    return name->substr(0, name->size() - 4);
}

}  // namespace core
