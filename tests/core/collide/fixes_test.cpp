/*
 * Tests three ligature fix helpers against tables of expected answers: a check on whether a glyph
 * name holds an "i" piece, a check on whether a font holds the ligature a fix asks for, and a
 * check on whether a fix pair lacks an "i". The availability check runs on a font made from six
 * named glyphs.
 */
#include <gtest/gtest.h>

#include "collide/fixes.h"
#include "glyphdata/ligature_has_i.h"

using namespace core;

TEST(LigatureHasI, PiecesBetweenUnderscores) {
    struct Case {
        const char* name;
        bool has_i;
    };
    // The expected answers accept "i" only as a whole piece between underscores, or before a dot
    // suffix, so "idotless", "ij" and "I" fail. Doubled or trailing underscores do not hide it.
    const Case cases[] = {
        {"i", true},         {"f_i", true},  {"i.sc", true},  {"f_i.alt", true}, {"i_j", true},
        {"f__i", true},      {"idotless", false}, {"ij", false}, {"f_l", false}, {"i.", true},
        {"f_idotless", false}, {"", false}, {"_", false},    {"I", false},      {"f_i_", true},
    };
    for (const auto& c : cases) EXPECT_EQ(ligature_has_i(c.name), c.has_i) << c.name;
}

TEST(Fixes, LigatureAvailability) {
    Font f = default_font();
    for (const char* name : {"f", "i", "f_i", "f_f", "f_f_i", "l"}) f.glyphs.push_back(new_glyph(name, std::nullopt));
    // The index is rebuilt once all six glyphs are added. The cleared index at the end shows the
    // availability answer does not depend on it.
    rebuild_glyph_index(f);
    struct Case {
        Fix fix;
        bool available;
    };
    // The ligature asked for is the two names joined by "_", so ("f", "l") needs "f_l", which is
    // not among the six glyphs.
    const Case cases[] = {
        {{"f", "i", FixKind::Ligature}, true},
        {{"f_f", "i", FixKind::Ligature}, true},   // asks for f_f_i
        {{"f", "l", FixKind::Ligature}, false},    // no f_l
        {{"f", "i", FixKind::Alternate}, false},   // never, whatever glyphs exist
        {{"F", "i", FixKind::Ligature}, false},    // names are case-sensitive
        {{"x", "i", FixKind::Ligature}, false},
    };
    for (const auto& c : cases) EXPECT_EQ(ligature_fix_available(f, c.fix), c.available) << c.fix.first << c.fix.second;
    f.glyph_index.clear();  // a stale index changes nothing
    EXPECT_TRUE(ligature_fix_available(f, {"f", "i", FixKind::Ligature}));
}

TEST(Fixes, WithoutI) {
    // These answers match the name check's: "i.sc" counts as an "i" piece, while "idotless" and a
    // pair without any "i" do not.
    EXPECT_FALSE(ligature_fix_without_i({"f", "i", FixKind::Ligature}));
    EXPECT_FALSE(ligature_fix_without_i({"f", "i.sc", FixKind::Ligature}));
    EXPECT_FALSE(ligature_fix_without_i({"i", "j", FixKind::Ligature}));
    EXPECT_TRUE(ligature_fix_without_i({"f", "l", FixKind::Ligature}));
    EXPECT_TRUE(ligature_fix_without_i({"f", "idotless", FixKind::Ligature}));
}
