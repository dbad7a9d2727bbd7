#include <gtest/gtest.h>

#include "source/char_groups.h"

using namespace control;

namespace {

/// Each glyph with code points to its first one, a later glyph of the same name replacing an
/// earlier one, as the item builder maps them. It views the names of `glyphs`.
GlyphCodeMap glyph_code_map(const std::vector<NamedCodes>& glyphs) {
    GlyphCodeMap map;
    map.reserve(glyphs.size());
    for (const NamedCodes& g : glyphs)
        if (!g.codes.empty()) map.insert_or_assign(g.name, g.codes.front());
    return map;
}

}  // namespace

TEST(CharGroups, CodepointGroups) {
    struct Case {
        std::uint32_t c;
        std::uint64_t group;
    };
    const Case cases[] = {
        {0x0000, 12}, {0x001F, 12}, {0x0020, 0},  {0x0041, 0},   {0x007E, 0},   {0x007F, 20},  {0x009F, 20},
        {0x00A0, 1},  {0x00E9, 1},  {0x0100, 2},  {0x02AF, 2},   {0x02B0, 3},   {0x0301, 3},   {0x0370, 4},
        {0x0416, 5},  {0x0531, 6},  {0x05D0, 7},  {0x0627, 8},   {0x0915, 9},   {0x0E01, 10},  {0x4E00, 11},
        {0x2014, 12}, {0x20AC, 12}, {0x20D7, 3},  {0x2102, 18},  {0x2103, 12},  {0x211D, 18},  {0x2124, 18},
        {0x2192, 13}, {0x2200, 14}, {0x2318, 15}, {0x2500, 16},  {0x25A0, 17},  {0x27C0, 14},  {0x27F0, 13},
        {0x1D400, 14}, {0x1D538, 18}, {0x1D56B, 18}, {0x1D56C, 14}, {0x1F600, 17}, {0xE000, 19}, {0xE0B0, 15},
        {0xFB01, 2},  {0xFB13, 6},  {0xFB1D, 7},  {0xFE20, 3},   {0xFE30, 12},  {0xFE70, 8},   {0xFF21, 12},
        {0x0710, 20}, {0x10FFFF, 19}, {0x20000, 11}, {0x40000, 20},
    };
    for (const Case& c : cases) EXPECT_EQ(codepoint_group(c.c), c.group) << std::hex << c.c;
}

TEST(CharGroups, TableHasTwentyFiveLabelledRows) {
    EXPECT_EQ(CHAR_GROUPS[0].fr, "Latin de base");
    EXPECT_EQ(CHAR_GROUPS[20].en, "Other");
    EXPECT_EQ(CHAR_GROUPS[24].fr, "Liaisons : arabe");
    EXPECT_EQ(char_group_label(22, true), "Joins: capital and lowercase");
    EXPECT_EQ(char_group_label(25, false), std::nullopt);
}

TEST(CharGroups, ClassifiesGlyphsByWhatTheyStandFor) {
    const std::vector<NamedCodes> glyphs = {
        {"a", {0x61}},         {"a.sc", {}},         {".notdef", {}},   {"f_i", {}},      {"f", {0x66}},
        {"i", {0x69}},         {"lam-ar", {0x644}},  {"alef-ar", {0x627}}, {"lam_alef-ar", {}}, {"x_nothing", {}},
        {"Aring", {0xC5, 0x212B}}, {"a_b", {0x1234}}, {"zzz.alt", {}},  {"_part", {}},
    };
    const std::vector<GlyphClass> k = classify_glyph_names(glyphs, glyph_code_map(glyphs));
    ASSERT_EQ(k.size(), glyphs.size());

    EXPECT_EQ(k[1].suffix, "sc");
    EXPECT_EQ(k[1].base_char, 0x61u);
    EXPECT_EQ(k[1].group, 0u);
    EXPECT_TRUE(k[1].no_own_codes);
    // A leading "." starts no suffix; nothing knows ".notdef".
    EXPECT_EQ(k[2].suffix, "");
    EXPECT_EQ(k[2].group, 20u);
    EXPECT_EQ(k[2].key_char, 0x10FFFFu);
    EXPECT_EQ(k[2].base_char, std::nullopt);
    // Ligatures: every part found, the parts' script borrowed from the base.
    EXPECT_EQ(k[3].components, (std::vector<std::uint32_t>{0x66, 0x69}));
    EXPECT_EQ(k[3].base_char, 0x66u);
    EXPECT_EQ(k[8].components, (std::vector<std::uint32_t>{0x644, 0x627}));
    EXPECT_EQ(k[8].group, 8u);
    // One part unknown: no components, and the base alone decides.
    EXPECT_TRUE(k[9].components.empty());
    EXPECT_EQ(k[9].group, 20u);
    // Own code points decide, in their order; a "_" in an encoded name is no ligature.
    EXPECT_EQ(k[10].key_char, 0xC5u);
    EXPECT_EQ(k[10].group, 1u);
    EXPECT_FALSE(k[10].no_own_codes);
    EXPECT_TRUE(k[11].components.empty());
    EXPECT_EQ(k[11].group, codepoint_group(0x1234));
    EXPECT_EQ(k[12].group, 20u);
    // An empty part needs the base's script suffix; "_part" has none.
    EXPECT_TRUE(k[13].components.empty());
    EXPECT_EQ(k[13].group, 20u);
}

TEST(CharGroups, ComponentCodepoints) {
    const GlyphCodeMap names = {{"lam-ar", 0x644}, {"alef-ar", 0x627}, {"-ar", 0x600}, {"f", 0x66}};
    struct Case {
        const char* part;
        const char* base;
        std::optional<std::uint32_t> code;
    };
    const Case cases[] = {
        {"lam", "lam_alef-ar", 0x644},    // borrowed script suffix
        {"alef-ar", "lam_alef-ar", 0x627},
        {"beh", "lam_beh-ar", std::nullopt},
        {"f", "f_f", 0x66},
        {"i", "f_i", 0x69},               // glyph-name knowledge
        {"", "lam__ar-ar", 0x600},        // an empty part is the suffix alone
        {"", "f__i", std::nullopt},
        {"x-y", "a_x-y-ar", std::nullopt},  // a part with its own script is not suffixed again
        {"lam", "lam_alef-", std::nullopt}, // an empty suffix is none
    };
    for (const Case& c : cases) EXPECT_EQ(component_codepoint(c.part, c.base, names), c.code) << c.part << " " << c.base;
}
