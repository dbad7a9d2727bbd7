/*
 * Checks the mapping from glyph names to code points and back, the component names of precomposed
 * letters, the size and sharing of the name tables, and glyph categories. Each test is a case
 * table run in a loop, with the input printed when a case fails so the failing row can be found.
 */
#include <gtest/gtest.h>

#include <algorithm>

#include "glyphdata/glyph_category.h"
#include "glyphdata/glyph_names.h"
#include "glyphdata/known_glyph_names.h"

using namespace core;

TEST(GlyphNames, CodepointForGlyphName) {
    using O = std::optional<std::uint32_t>;
    struct Case {
        const char* name;
        O cp;
    };
    // A dot suffix is dropped before lookup; "uni" with eight or three digits and "u" with four
    // give nothing, while "u" with five or six digits is read, and hex digits of either case are
    // accepted.
    const Case cases[] = {
        {"A", 0x41}, {"a.sc", 0x61}, {"ellipsis.case", 0x2026}, {"uni00E9", 0xE9}, {"uni00e9", 0xE9},
        {"uni+0E9", 0xE9}, {"u1F600", 0x1F600}, {"u+1F600", 0x1F600}, {"u10FFFF", 0x10FFFF},
        {"uniD800", 0xD800},                 // read as written, scalar value or not
        {"uni00G9", {}},                     // the table is not consulted
        {"uni00410042", {}}, {"uni123", {}}, {"u00E9", {}}, {"u+", {}},
        {"Aacute.ss01", 0xC1}, {".notdef", {}}, {"f_i", {}}, {"fi", 0xFB01}, {"", {}},
        {"Scommaaccent", 0x218}, {"Idotaccent", 0x130},
        // Precomposed u-letters whose names are no hexadecimal number.
        {"uacute", 0xFA}, {"ugrave", 0xF9}, {"ubreve", 0x16D}, {"utilde", 0x169}, {"ucaron", 0x1D4},
        {"umacron", 0x16B}, {"uogonek", 0x173}, {"uacute.sc", 0xFA}, {"udieresis", 0xFC},
        {"uabcde", 0xABCDE},                 // hexadecimal still wins
    };
    for (const auto& c : cases) EXPECT_EQ(codepoint_for_glyph_name(c.name), c.cp) << c.name;
}

TEST(GlyphNames, GlyphNameForCodepoint) {
    struct Case {
        std::uint32_t cp;
        const char* name;
    };
    // Named letters come from the table; the others fall back to "uni" with four uppercase hex
    // digits, or "u" with more digits when four do not suffice, as 0x1F600 and 0xFFFFFFFF show.
    const Case cases[] = {
        {0x41, "A"},           {0xC6, "AE"},         {0xC1, "Aacute"},     {0x1FA, "Aringacute"},
        {0x1FC, "AEacute"},    {0x1FE, "Oslashacute"}, {0x1EA4, "Acircumflexacute"}, {0x130, "Idotaccent"},
        {0x1ECB, "idotbelow"}, {0x1EA2, "uni1EA2"},  {0x1A0, "uni01A0"},   {0x1C4, "uni01C4"},
        {0x1E9E, "uni1E9E"},   {0x1F600, "u1F600"},  {0x0, "uni0000"},     {0x218, "Scommaaccent"},
        {0x122, "Gcedilla"},   {0x301, "acutecomb"}, {0xAC00, "uniAC00"},  {0xD800, "uniD800"},
        {0xFFFFFFFF, "uFFFFFFFF"},
    };
    for (const auto& c : cases) EXPECT_EQ(glyph_name_for_codepoint(c.cp), c.name) << std::hex << c.cp;
}

TEST(GlyphNames, ComponentNames) {
    using V = std::vector<std::string>;
    struct Case {
        std::uint32_t cp;
        std::optional<V> names;
    };
    // An i or j under a mark above becomes its dotless form, while a mark below or an ogonek keeps
    // i; a letter with no decomposition or a surrogate gives no list.
    const Case cases[] = {
        {0xED, V{"idotless", "acutecomb"}},
        {0x1ECB, V{"i", "dotbelowcomb"}},
        {0x12F, V{"i", "ogonekcomb"}},
        {0x1E2F, V{"idotless", "dieresiscomb", "acutecomb"}},
        {0x135, V{"jdotless", "circumflexcomb"}},
        {0xC1, V{"A", "acutecomb"}},
        {0x218, V{"S", "commaaccentcomb"}},
        {0x41, std::nullopt},
        {0x1EA2, std::nullopt},  // hook above has no name
        {0xD800, std::nullopt},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(component_names(c.cp), c.names) << std::hex << c.cp;
        // base_letter must agree with component_names on every case.
        EXPECT_EQ(base_letter(c.cp), c.names);
    }
}

TEST(GlyphNames, TableOfPrecomposedLetters) {
    const auto& table = glyph_name_table();
    EXPECT_EQ(table.size(), 656u);
    const auto named = std::count_if(table.begin(), table.end(), [](const auto& e) { return !e.first.starts_with("uni"); });
    // 656 entries, 402 with proper names, leaving 254 that start with "uni".
    EXPECT_EQ(named, 402);
    // The same address on a second call: one shared table.
    EXPECT_EQ(&table, &glyph_name_table());  // built once
    EXPECT_EQ(kKnownGlyphNames.front().name, "space");
    EXPECT_EQ(kKnownGlyphNames.back().name, "fl");
}

TEST(GlyphCategory, Classes) {
    struct Case {
        const char* name;
        std::vector<std::uint32_t> unicodes;
        GlyphCategory cat;
    };
    using G = GlyphCategory;
    // A given code point decides the category; without one, the name's code point from the table
    // or a "comb" ending decides, else Other; 0x110000, past the Unicode range, also gives Other.
    const Case cases[] = {
        {"foo", {0x41}, G::Upper},        // the name is not read
        {"acutecomb", {}, G::Accent},     // through the table's code point
        {"xcomb", {}, G::Accent},
        {"comb", {}, G::Accent},
        {"foo", {}, G::Other},
        {"a.sc", {}, G::Lower},
        {"nb", {0xA0}, G::Space},        {"tab", {0x09}, G::Space},        {"em", {0x2003}, G::Space},
        {"alef", {0x5D0}, G::Lower},      {"two", {0xB2}, G::Figure},       {"x", {0x2164}, G::Upper},
        {"x", {0x2014}, G::Punctuation},  {"x", {0xBF}, G::Punctuation},    {"x", {0x21}, G::Punctuation},
        {"x", {0x20AC}, G::Symbol},       {"x", {0xD7}, G::Symbol},         {"x", {0x24}, G::Symbol},
        {"x", {0x40}, G::Symbol},         {"x", {0x7F}, G::Symbol},         {"x", {0x3001}, G::Symbol},
        {"x", {0x5E}, G::Accent},         {"x", {0xB4}, G::Accent},         {"x", {0x2DD}, G::Accent},
        {"x", {0x39}, G::Figure},         {"x", {0x661}, G::Figure},
        {"gravecomb", {0xD800}, G::Accent},  // not a scalar value: the name decides
        {"x", {0x110000}, G::Other},
    };
    for (const auto& c : cases) {
        Glyph g;
        g.name = c.name;
        g.unicodes = c.unicodes;
        EXPECT_EQ(glyph_category(g), c.cat) << c.name << " " << std::hex << (c.unicodes.empty() ? 0 : c.unicodes[0]);
    }
}
