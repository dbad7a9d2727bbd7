/*
 * Checks how a font's brace layers, masters and rules become designspace sources and rules. A
 * location lists every font axis in axis order under the axis name: a given user value is mapped
 * through the axis map, and an absent one takes the axis default. Rule conditions find their axis
 * by tag and store float bounds. Substitutions are kept only when valid_substitution accepts them.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "model/designspace_sources.h"

using namespace core;

namespace {

Font sans() {
    Font f = default_font();
    f.info.family = "Sans";
    // Two axes, each given as tag, name, minimum, default, maximum and an empty map.
    f.axes = {Axis{"wght", "Weight", 100, 400, 900, {}}, Axis{"wdth", "Width", 50, 100, 200, {}}};
    return f;
}

// A location entry with only a name and an x value; the two optional fields are left empty.
DesignspaceDimension dim(const char* name, float x) { return {name, std::nullopt, x, std::nullopt}; }

}  // namespace

TEST(DesignspaceSources, BraceLayerSource) {
    const Font f = sans();
    // The source name joins the family and the layer key, the master name stays empty, and Width
    // appears at its default of 100.
    const auto s = brace_layer_source(f, "Sans-Regular.ufo", "{wght=500}");
    ASSERT_TRUE(s);
    EXPECT_EQ(*s, (DesignspaceSource{"Sans", std::nullopt, "Sans {wght=500}", "Sans-Regular.ufo", "{wght=500}",
                                     {dim("Weight", 500), dim("Width", 100)}}));
    // The key is kept exactly as given, white space included.
    EXPECT_EQ(brace_layer_source(f, "x.ufo", "{ wght = 500 }")->layer, "{ wght = 500 }");

    // Keys that are not a braced list of numbers yield no source.
    for (const char* key : {"{wght=bold}", "Regular", ""}) EXPECT_FALSE(brace_layer_source(f, "x.ufo", key)) << key;
    // Tags the font lacks are dropped and an empty list is allowed, so every axis falls back to
    // its default.
    for (const char* key : {"{ital=1}", "{}"})
        EXPECT_EQ(brace_layer_source(f, "x.ufo", key)->location,
                  (std::vector<DesignspaceDimension>{dim("Weight", 400), dim("Width", 100)}));

    Font mapped = sans();
    // The map is linear between points: 500 lies halfway from 100 to 900, so it becomes 20 + 0.5 ×
    // 200 = 120.
    mapped.axes[0].map = {{100, 20}, {900, 220}};
    EXPECT_EQ(brace_layer_source(mapped, "x.ufo", "{wght=500}")->location[0], dim("Weight", 120));

    Font no_axes = sans();
    no_axes.axes.clear();
    // With no axes the source still exists, with an empty location.
    EXPECT_TRUE(brace_layer_source(no_axes, "x.ufo", "{wght=500}")->location.empty());
}

TEST(DesignspaceSources, MasterSource) {
    Font f = sans();
    Master bold = default_master();
    bold.name = "Bold";
    bold.location = {{"wght", 900}};
    // The master's name fills the second field and is joined to the family name in the source
    // name; no layer is set.
    EXPECT_EQ(master_source(f, "Sans-Bold.ufo", bold),
              (DesignspaceSource{"Sans", "Bold", "Sans Bold", "Sans-Bold.ufo", std::nullopt,
                                 {dim("Weight", 900), dim("Width", 100)}}));
}

TEST(DesignspaceSources, Rules) {
    const Font f = sans();
    // Pairs with an empty name, a control character on either side (0x7f and C1 code points
    // included) or broken UTF-8 are left out. The valid pairs keep their order.
    const Rule rule{"heavy", "wght", 0.1, 700, {{"a", "a.alt"}, {"", "b"}, {"c", "c.alt"}, {"d", "d\t"},
                                               {"e", "e\xC2\x85"}, {"\x7F", "f"}, {"g", "g\xC3"}}};
    const auto r = designspace_rule(f, rule);
    ASSERT_TRUE(r);
    EXPECT_EQ(r->name, "heavy");
    ASSERT_EQ(r->conditionsets.size(), 1u);
    EXPECT_EQ(r->conditionsets[0], (std::vector<DesignspaceCondition>{{"Weight", 0.1f, 700.0f}}));
    // The double 0.1 narrows to the nearest float, so the stored bound is that float's exact
    // value, not 0.1.
    EXPECT_EQ(*r->conditionsets[0][0].minimum, 0.100000001490116119384765625f);
    EXPECT_EQ(r->subs, (std::vector<DesignspaceSubstitution>{{"a", "a.alt"}, {"c", "c.alt"}}));

    // The rule's axis is looked up by tag only, so the name Weight matches nothing and no rule
    // results.
    EXPECT_FALSE(designspace_rule(f, Rule{"by name", "Weight", 0, 1, {}}));
    // Bounds beyond the float range narrow to infinity, and a minimum above the maximum is not
    // refused.
    const auto bare = designspace_rule(f, Rule{"", "wdth", 1e300, -1e300, {}});
    ASSERT_TRUE(bare);
    EXPECT_TRUE(bare->subs.empty());
    EXPECT_EQ(bare->conditionsets[0][0].name, "Width");
    EXPECT_TRUE(std::isinf(*bare->conditionsets[0][0].minimum));  // no undefined narrowing
}

TEST(DesignspaceSources, ValidSubstitution) {
    EXPECT_EQ(valid_substitution({"a", "b"}), (DesignspaceSubstitution{"a", "b"}));
    EXPECT_EQ(valid_substitution({"\xC3\xA9", "\xE2\x82\xAC"}), (DesignspaceSubstitution{"\xC3\xA9", "\xE2\x82\xAC"}));
    EXPECT_FALSE(valid_substitution({"a", ""}));
    EXPECT_FALSE(valid_substitution({"a\n", "b"}));
    EXPECT_FALSE(valid_substitution({"a", "\xC2\x9F"}));
    // U+00A0 lies above the C1 range and is accepted, while U+009F, the last C1 code point, is
    // refused.
    EXPECT_TRUE(valid_substitution({"a", "\xC2\xA0"}));
}
