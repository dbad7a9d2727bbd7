/*
 * Tests shape_text and shape_text_no_language on fixture fonts. The areas covered are advances
 * wider than a signed 16-bit number, feature toggles and how they change glyphs and clusters, and
 * kerning with malformed toggle tags. Language tags that replace the guessed language are checked
 * too, as is input with nothing to shape. Runs are compared as lists of glyph names through
 * names_of and lists of clusters through clusters_of.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <sstream>

#include "core/font_test_support.h"
#include "test_files.h"
#include "shaping/font_queries.h"
#include "shaping/shape_text.h"

using namespace core;
using namespace testing_fonts;

namespace {

// Uses at(), so a glyph id outside glyph_names throws instead of reading past the end.
std::vector<std::string> names_of(const ShapingFont& font, const std::vector<ShapedGlyph>& run) {
    std::vector<std::string> names;
    for (const ShapedGlyph& g : run) names.push_back(font.glyph_names.at(g.glyph_id));
    return names;
}

std::vector<std::uint32_t> clusters_of(const std::vector<ShapedGlyph>& run) {
    std::vector<std::uint32_t> clusters;
    for (const ShapedGlyph& g : run) clusters.push_back(g.cluster);
    return clusters;
}

using Names = std::vector<std::string>;

}  // namespace

// hmtx advances are unsigned 16-bit numbers; the fixture's "A" is 40000 units wide and its
// "B" is 32500 at the default location and past 32767 where its HVAR delta grows.
TEST(ShapeText, AdvancesPast32767StayPositive) {
    const ShapingFont wide = load_font_file(fixture("fonts/MutatorSans-VF.wide-advances.ttf"));
    const ShapingFont plain = load_font_file(fixture("fonts/MutatorSans-VF.ttf"));
    struct Case {
        const char* glyph;
        double base;  // the fixture's hmtx advance
        std::vector<AxisSetting> location;
    };
    const std::vector<AxisSetting> ends = {{"wdth", 1000}, {"wght", 1000}};
    const Case cases[] = {{"A", 40000, {}}, {"A", 40000, ends}, {"B", 32500, {}}, {"B", 32500, ends},
                          {"B", 32500, {{"wght", 600}}}};
    bool crossed = false;
    for (const Case& c : cases) {
        const auto at = std::find(wide.glyph_names.begin(), wide.glyph_names.end(), c.glyph);
        ASSERT_NE(at, wide.glyph_names.end()) << c.glyph;
        const auto gid = static_cast<std::uint32_t>(at - wide.glyph_names.begin());
        // The untouched font's advances are small, its variation delta the same as the fixture's.
        const auto plain_default = glyph_advance_at(plain, gid, {});
        const auto plain_here = glyph_advance_at(plain, gid, c.location);
        ASSERT_TRUE(plain_default && plain_here) << c.glyph;
        // The expected advance is the base plus the delta measured in the plain font. For example,
        // B at 32500 with a delta of 300 must give 32800, which a signed 16-bit read would turn
        // negative.
        const double want = c.base + (*plain_here - *plain_default);
        // Records that at least one case really crosses 32767; without it the test could pass
        // while never reaching the overflow.
        crossed = crossed || (c.base < 32768 && want >= 32768);
        const std::string where = std::string(c.glyph) + " at " + std::to_string(c.location.size()) + " axes";
        // The direct advance query and the shaper's single-glyph run must both give the computed
        // value.
        EXPECT_EQ(glyph_advance_at(wide, gid, c.location), want) << where;
        const auto run = shape_text_no_language(wide, c.glyph, {{"kern", false}}, c.location);
        ASSERT_EQ(run.size(), 1u) << where;
        EXPECT_EQ(run[0].x_advance, want) << where;
    }
    EXPECT_TRUE(crossed) << "no case where the variation delta carries an advance past 32767";
}

TEST(ShapeText, FeatureTogglesChangeTheGlyphs) {
    const ShapingFont vibes = load_font_file(fixture("fonts/GreatVibes-Regular.subset.ttf"));
    const ShapingFont mutator = load_font_file(fixture("fonts/MutatorSans-VF.ttf"));
    const ShapingFont harmattan = load_font_file(fixture("fonts/Harmattan-Regular.v4.400.subset.ttf"));
    const std::string bsm = "\xD8\xA8\xD8\xB3\xD9\x85";  // ب س م
    struct Case {
        const char* name;
        const ShapingFont& font;
        std::string text;
        std::vector<FeatureToggle> features;
        std::vector<AxisSetting> location;
        Names glyphs;
        std::vector<std::uint32_t> clusters;
    };
    // Clusters are byte offsets into the UTF-8 text. In "office", the ffi ligature keeps cluster
    // 1, and the next glyph, c, starts at 4. The two-byte character pushes x to offset 2. The
    // Arabic runs come out right to left, so their clusters fall 4, 2, 0.
    const Case cases[] = {
        {"ligature", vibes, "office", {}, {}, {"o", "f_f_i", "c", "e"}, {0, 1, 4, 5}},
        {"ligature off", vibes, "office", {{"liga", false}}, {}, {"o", "f", "f", "i", "c", "e"}, {0, 1, 2, 3, 4, 5}},
        {"fi", vibes, "fi", {}, {}, {"fi"}, {0}},
        {"fi without liga", vibes, "fi", {{"liga", false}}, {}, {"f", "i"}, {0, 1}},
        {"two-byte character", vibes, "\xC3\xA9x", {}, {}, {"eacute", "x"}, {0, 2}},
        {"Arabic joining forms, right to left", harmattan, bsm, {}, {}, {"uni0645.fina", "uni0633.medi", "uni0628.init"}, {4, 2, 0}},
        {"joining forms off", harmattan, bsm, {{"init", false}, {"medi", false}, {"fina", false}}, {},
         {"uni0645", "uni0633", "uni0628"}, {4, 2, 0}},
        {"rvrn at the narrow default", mutator, "I", {}, {}, {"I.narrow"}, {0}},
        {"rvrn off", mutator, "I", {{"rvrn", false}}, {}, {"I"}, {0}},
        {"rvrn at full width", mutator, "I", {}, {{"wdth", 1000}}, {"I"}, {0}},
    };
    for (const Case& c : cases) {
        const auto run = shape_text_no_language(c.font, c.text, c.features, c.location);
        EXPECT_EQ(names_of(c.font, run), c.glyphs) << c.name;
        EXPECT_EQ(clusters_of(run), c.clusters) << c.name;
    }
}

TEST(ShapeText, KerningTogglesAndInvalidTags) {
    const ShapingFont font = load_font_file(fixture("fonts/MutatorSans-VF.ttf"));
    const auto kerned = shape_text_no_language(font, "AV", {}, {});
    const auto unkerned = shape_text_no_language(font, "AV", {{"kern", false}}, {});
    ASSERT_EQ(kerned.size(), 2u);
    ASSERT_EQ(unkerned.size(), 2u);
    // Kerning the AV pair must shorten the advance of A.
    EXPECT_LT(kerned[0].x_advance, unkerned[0].x_advance);
    EXPECT_EQ(shape_text_no_language(font, "AV", {{"kern ", false}, {" ker", false}, {"kerning", false}, {"", false}}, {}),
              kerned) << "toggles with invalid tags are ignored";
    EXPECT_EQ(shape_text_no_language(font, "AV", {}, {{"wdth", 0}, {"wght", 0}}), kerned)
        << "the default location written out shapes like the empty one";
    EXPECT_EQ(shape_text_no_language(font, "AV", {{"kern", false}, {"kern", true}}, {}), kerned) << "the last toggle wins";
}

TEST(ShapeText, LanguageReplacesTheGuessedOne) {
    const ShapingFont font = load_font_file(fixture("fonts/GreatVibes-Regular.subset.ttf"));
    struct Case {
        std::optional<std::string_view> language;
        Names glyphs;
    };
    const Case cases[] = {{std::nullopt, {"i"}}, {"", {"i"}}, {"tr", {"i.loclTRK"}}, {"TR", {"i.loclTRK"}},
                          {"tr_TR", {"i.loclTRK"}}, {"fr", {"i"}}};
    // tr, TR and tr_TR all select the localized i, an empty tag acts like no tag, and fr has no
    // localized form.
    for (const Case& c : cases)
        EXPECT_EQ(names_of(font, shape_text(font, "i", {}, {}, c.language)), c.glyphs) << c.language.value_or("(none)");
}

TEST(ShapeText, NothingToShape) {
    const ShapingFont font = load_font_file(fixture("fonts/TestTTF.ttf"));
    // Empty text and a font that was never loaded both give an empty run rather than an error.
    EXPECT_TRUE(shape_text_no_language(font, "", {}, {}).empty());
    EXPECT_TRUE(shape_text_no_language(ShapingFont{}, "abc", {}, {}).empty());
    const auto notdef = shape_text_no_language(font, "Z", {}, {});
    ASSERT_EQ(notdef.size(), 1u);
    // An unmapped character still takes one glyph, id 0, so the run keeps its length.
    EXPECT_EQ(notdef[0].glyph_id, 0u) << "a character the font lacks shapes to .notdef";
}
