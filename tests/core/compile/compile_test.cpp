/*
 * Tests compiling a font and reducing a multi-master font to one master. The compile tests check
 * that masters that cannot interpolate, or a font with nothing to export, fail with a French
 * message and leave no build folder behind. The single-master tests check that single_master_font
 * leaves its input untouched and keeps only the requested master. It also drops axes, instances,
 * rules and other layers, and applies the substitutions of rules whose conditions hold at that
 * master. Finally, is_single_master_font must agree with whether the copy comes back equal to the
 * input.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <functional>
#include <iterator>

#include "core/build_test_support.h"
#include "compile/compile.h"
#include "glyphs/import.h"
#include "shaping/glyph_outline.h"
#include "shaping/shape_text.h"
#include "shaping/shaping_font.h"
#include "test_files.h"
#include "ufo/designspace_import.h"

using namespace core;
using namespace core::testing;
namespace fs = std::filesystem;

namespace {

}  // namespace

TEST(Compile, IncompatibleMastersAreNotCompiled) {
    Font f = two_master_font();
    // Two separate faults are set up: i gets an extra contour in m02, and f_i loses its m02 layer.
    // The message must report both, in glyph order.
    f.glyphs[1].layers["m02"].contours.push_back(rectangle(0, 0, 1, 1));
    f.glyphs[2].layers.erase("m02");
    Result<FontBytes> bytes = compile_font(f);
    ASSERT_FALSE(bytes);
    EXPECT_EQ(bytes.error(),
              "2 glyphe(s) non interpolable(s) : i (Bold : 1 contours contre 2), f_i (Bold : calque absent)");
    EXPECT_TRUE(leftover_build_folders().empty());

    std::vector<IncompatibleGlyph> many;
    // With ten glyphs the count stays 10, but only the first eight are listed, followed by an
    // ellipsis. Nine behaves the same way, and at exactly eight there is no ellipsis.
    for (int i = 1; i <= 10; ++i) many.push_back({"g" + std::to_string(i), "r"});
    const std::string eight = "g1 (r), g2 (r), g3 (r), g4 (r), g5 (r), g6 (r), g7 (r), g8 (r)";
    EXPECT_EQ(uninterpolable_message(many), "10 glyphe(s) non interpolable(s) : " + eight + "…");
    many.resize(9);
    EXPECT_EQ(uninterpolable_message(many), "9 glyphe(s) non interpolable(s) : " + eight + "…");
    many.resize(8);
    EXPECT_EQ(uninterpolable_message(many), "8 glyphe(s) non interpolable(s) : " + eight);
}

TEST(Compile, NothingToExportCreatesNoFolder) {
    Font f = two_master_font();
    // Every glyph is unexported, so the run fails before leaving any build folder.
    for (Glyph& g : f.glyphs) g.exported = false;
    Result<FontBytes> bytes = run_compiler(f);
    ASSERT_FALSE(bytes);
    EXPECT_EQ(bytes.error(), "la fonte ne contient aucun glyphe à exporter");
    EXPECT_TRUE(leftover_build_folders().empty());
    Font empty = default_font();
    // A font with no masters must also fail to compile.
    empty.masters.clear();
    EXPECT_FALSE(compile_font(empty));
}

TEST(SingleMasterFont, KeepsOneMasterAndAppliesItsRules) {
    Font f = two_master_font();
    // An intermediate layer and an instance are added only so the test can check that both are
    // dropped from the copy.
    f.glyphs[0].layers["{wght=500}"] = f.glyphs[0].layers["m01"];
    f.instances = {Instance{"Medium", {{"wght", 500}}}};
    // This rule swaps f for f_i between wght 600 and 700, and m02 lies at 700. So the bold copy's
    // f takes f_i's m02 drawing while keeping the name f.
    f.rules = {Rule{"heavy f", "wght", 600, 700, {{"f", "f_i"}}}};
    const Font original = f;

    const Font bold = single_master_font(f, "m02");
    // The source font must come back unchanged.
    EXPECT_EQ(f, original);
    ASSERT_EQ(bold.masters.size(), 1u);
    EXPECT_EQ(bold.masters[0].id, "m02");
    EXPECT_TRUE(bold.masters[0].location.empty());
    EXPECT_TRUE(bold.axes.empty());
    EXPECT_TRUE(bold.instances.empty());
    EXPECT_TRUE(bold.rules.empty());
    EXPECT_EQ(bold.glyphs[0].layers.size(), 1u);
    EXPECT_EQ(bold.glyphs[0].layers.at("m02"), f.glyphs[2].layers.at("m02"));  // f drawn as f_i at 700
    EXPECT_EQ(bold.glyphs[0].name, "f");
    EXPECT_EQ(bold.features, f.features);
    // Glyph order is kept, so space is still at index 3.
    EXPECT_EQ(find_glyph_index(bold, "space"), 3u);

    const Font regular = single_master_font(f, "m01");
    EXPECT_EQ(regular.glyphs[0].layers.at("m01"), f.glyphs[0].layers.at("m01"));

    // An unknown id falls back to m01 rather than failing, and each glyph keeps only that one
    // layer.
    const Font unknown = single_master_font(f, "m99");
    ASSERT_EQ(unknown.masters.size(), 1u);
    EXPECT_EQ(unknown.masters[0].id, "m01");
    EXPECT_EQ(unknown.glyphs[1].layers.size(), 1u);
    EXPECT_EQ(unknown.glyphs[1].layers.count("m01"), 1u);
}

TEST(SingleMasterFont, AFontOfItsOneMasterAloneIsCompiledAsItIs) {
    // What the compile takes as it is, uncopied, must be exactly what the copy would be.
    const Font one = single_master_font(two_master_font(), "m01");
    struct Case {
        const char* what;
        std::function<void(Font&)> change;
        const char* master;
        bool already;    ///< is_single_master_font
        bool copy_same;  ///< single_master_font gives the font back unchanged
    };
    // For "another master asked for", the font is not already single for m02. Yet the copy is
    // still equal, because the unknown id falls back to m01, the font's only master.
    const Case cases[] = {
        {"one master", [](Font&) {}, "m01", true, true},
        {"a glyph without a layer", [](Font& f) { f.glyphs[1].layers.clear(); }, "m01", true, true},
        {"another master asked for", [](Font&) {}, "m02", false, true},
        {"two masters", [](Font& f) { f.masters.push_back(f.masters[0]), f.masters[1].id = "m02"; }, "m01", false, false},
        {"a location", [](Font& f) { f.masters[0].location = {{"wght", 700}}; }, "m01", false, false},
        {"an axis", [](Font& f) { f.axes = {{"wght", "Weight", 100, 400, 900, {}}}; }, "m01", false, false},
        {"an instance", [](Font& f) { f.instances = {Instance{"Medium", {}}}; }, "m01", false, false},
        {"a rule that holds everywhere",
         [](Font& f) { f.rules = {Rule{"always", "", 0, 0, {{"f", "f_i"}}, {}, {{}}}}; }, "m01", false, false},
        {"an intermediate layer",
         [](Font& f) { f.glyphs[0].layers["{wght=500}"] = f.glyphs[0].layers.at("m01"); }, "m01", false, false},
        {"a layer of another master",
         [](Font& f) { f.glyphs[0].layers["m02"] = f.glyphs[0].layers.at("m01"); }, "m01", false, false},
    };
    for (const Case& c : cases) {
        Font f = one;
        c.change(f);
        EXPECT_EQ(is_single_master_font(f, c.master), c.already) << c.what;
        // copy_same guards the shortcut: a font counted as already single must equal its own copy.
        EXPECT_EQ(single_master_font(f, c.master) == f, c.copy_same) << c.what;
    }
}

// Several rule conditions must all hold at a master for S to become S.closed. Here that happens at
// m01 and m03, but not at m02 or m04.
TEST(SingleMasterFont, RuleConditionsAllHoldAtTheMaster) {
    // MutatorSans closes the terminals of S at any width but only up to weight 500.
    Result<Font> font = load_designspace(testfiles::fixture("mutatorsans/MutatorSans.designspace"));
    ASSERT_TRUE(font) << font.error();
    const Glyph* open = find_glyph(*font, "S");
    const Glyph* closed = find_glyph(*font, "S.closed");
    ASSERT_TRUE(open && closed);
    struct Case {
        const char* master;
        bool closed;
    };
    const Case cases[] = {{"m01", true}, {"m02", false}, {"m03", true}, {"m04", false}};
    for (const Case& c : cases) {
        // Open and closed must differ at each master, or the check below would pass whichever
        // drawing was chosen.
        ASSERT_FALSE(open->layers.at(c.master) == closed->layers.at(c.master)) << c.master;
        const Font single = single_master_font(*font, c.master);
        const Glyph* s = find_glyph(single, "S");
        ASSERT_NE(s, nullptr);
        EXPECT_TRUE(s->layers.at(c.master) == (c.closed ? closed : open)->layers.at(c.master))
            << c.master << " should draw " << (c.closed ? "S.closed" : "S");
    }
}

namespace {

}  // namespace
