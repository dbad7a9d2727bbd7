/*
 * Tests the item queries on a small two-master project and on a compiled variable font: outline
 * and advance lookups by name and style, their index forms, contour counts, character lookup,
 * shaping in a style, and outline comparison. Source outlines give three kinds of answer: none
 * when the glyph or its layer is missing, an empty path for a layer with nothing drawn, and a
 * drawn path, with components placed by their transform. Compiled outlines are read at each
 * style's axis location. outlines_differ is checked in a strict mode, with a tolerance under 0.01
 * per coordinate, and in a coarse mode that allows small changes in area and bounds but no change
 * in contour count.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <limits>
#include <thread>

#include "test_files.h"
#include "geometry/path_ops.h"
#include "shaping/glyph_outline.h"
#include "source/background_compile.h"
#include "source/item_queries.h"
#include "source/joins_mode.h"
#include "source/load_font.h"
#include "source_fixtures.h"

namespace item_queries_test {

using namespace control;
using namespace control::testutil;
namespace fs = std::filesystem;
using namespace std::chrono_literals;

namespace {

// The compiled-font tests open the variable font from under this root.
const fs::path fixtures = testfiles::fixture("");

LoadedFont open_ok(const fs::path& path, bool compile = false) {
    auto font = load_font({path}, compile);
    EXPECT_TRUE(font) << font.error();
    return font ? std::move(font).value() : LoadedFont{};
}

// value() throws when the name is absent, and gtest reports that as a failure of the test.
std::size_t item_of(const LoadedFont& f, const std::string& name) { return f.item_named(name).value(); }

// Five elements: a move, three lines and a close, going round (x0,y0), (x1,y0), (x1,y1), (x0,y1).
core::Path rect(double x0, double y0, double x1, double y1) {
    core::Path p;
    p.move_to({x0, y0});
    p.line_to({x1, y0});
    p.line_to({x1, y1});
    p.line_to({x0, y1});
    p.close();
    return p;
}

core::Path translated(core::Path p, double dx, double dy) { return core::transform_path(std::move(p), {1, 0, 0, 1, dx, dy}); }

// Style 0 is Light (m01) and style 1 is Bold (m02) in the project below.
const std::string two_masters = R"("masters":[{"id":"m01","name":"Light"},{"id":"m02","name":"Bold"}])";

}  // namespace

TEST(ItemQueries, SourceOutlinesAreNoneEmptyOrDrawn) {
    TempFolder dir;
    // a: both masters; b: Light only; space: a layer without drawing; acomp: a by component.
    const std::string space = R"({"name":"space","unicodes":[32],"export":true,"layers":{"m01":{"width":250},"m02":{"width":300}}})";
    // acomp has only an m01 layer, which draws a shifted 10 units to the right.
    LoadedFont f = open_ok(write_project(
        dir,
        project_json({glyph_json("a", {0x61}, {"m01", "m02"}), glyph_json("b", {0x62}, {"m01"}), space,
                      R"({"name":"acomp","unicodes":[],"export":true,"layers":{"m01":{"width":50,"components":[{"base":"a","xform":[1,0,0,1,10,0]}]}}})"},
                     two_masters)));
    // A closed contour of three line nodes: each segment drawn, back to the start, then closed.
    core::Path triangle;
    triangle.move_to({0, 0});
    triangle.line_to({100, 0});
    triangle.line_to({100, 100});
    triangle.line_to({0, 0});
    triangle.close();
    // The default drawing glyph_json gives a is exactly this triangle in style 0.
    EXPECT_EQ(item_outline(f, "a", 0), triangle);
    struct Case {
        std::string name;
        std::size_t style;
        std::optional<std::size_t> elements;  // none: no outline at all
        std::optional<double> advance;
    };
    // b and acomp in Bold, an unknown name, and style 2 of a two-master project give none for both
    // outline and advance; space gives 0 elements but still reports its width.
    const Case cases[] = {
        {"a", 1, 5, 200}, {"b", 0, 5, 200}, {"b", 1, std::nullopt, std::nullopt}, {"space", 0, 0, 250},
        {"space", 1, 0, 300}, {"acomp", 0, 5, 50}, {"acomp", 1, std::nullopt, std::nullopt},
        {"nothing", 0, std::nullopt, std::nullopt}, {"a", 2, std::nullopt, std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name + " in style " + std::to_string(c.style));
        auto outline = item_outline(f, c.name, c.style);
        EXPECT_EQ(outline.has_value(), c.elements.has_value());
        if (outline && c.elements) {
            EXPECT_EQ(outline->elements.size(), *c.elements);
        }
        EXPECT_EQ(item_advance(f, c.name, c.style), c.advance);
    }
    // The component is drawn where its transform puts it.
    EXPECT_EQ(item_outline(f, "acomp", 0)->elements.at(0).p[0], (core::Point{10, 0}));
    // Contour counts take an item index: a has one closed contour, and b, with no Bold layer,
    // counts 0.
    EXPECT_EQ(item_contour_count(f, item_of(f, "a"), 0), 1u);
    EXPECT_EQ(item_contour_count(f, item_of(f, "b"), 1), 0u);
    // Unlike the name forms, the index forms give an empty path and advance 0 for an index one
    // past the last item.
    EXPECT_TRUE(item_outline_at(f, f.items.size(), 0).empty());
    EXPECT_EQ(item_advance_at(f, f.items.size(), 0), 0);
    EXPECT_EQ(item_advance_at(f, item_of(f, "b"), 1), 0) << "no layer: 0, not a failure";
    EXPECT_EQ(glyph_name_for_char(f, 0x62), "b");
    EXPECT_EQ(glyph_name_for_char(f, 0x63), std::nullopt);
}

TEST(ItemQueries, CompiledOutlinesFollowTheStyleLocation) {
    // A compiled font answers outlines without any compilation, so none is requested.
    LoadedFont f = open_ok(fixtures / "fonts/MutatorSans-VF.ttf");
    ASSERT_EQ(f.styles.at(0).name, "LightCondensed");
    ASSERT_EQ(f.styles.at(3).name, "BoldWide");
    // The glyph id lets the test read the same glyph straight from the font for comparison.
    const std::uint32_t a_id = f.compiled[0].glyph_id("A").value();
    auto light = item_outline(f, "A", 0);
    auto bold = item_outline(f, "A", 3);
    ASSERT_TRUE(light && bold);
    // LightCondensed sits at wdth 0 and wght 0, and BoldWide at 1000 on both axes; item_outline
    // must equal the font read at those coordinates.
    EXPECT_EQ(*light, core::glyph_outline_at(*f.compiled[0].font, a_id, {{"wdth", 0}, {"wght", 0}}));
    EXPECT_EQ(*bold, core::glyph_outline_at(*f.compiled[0].font, a_id, {{"wdth", 1000}, {"wght", 1000}}));
    EXPECT_TRUE(outlines_differ(*light, *bold, false));
    EXPECT_EQ(item_advance(f, "A", 0), 396);
    EXPECT_EQ(item_advance(f, "A", 3), 1290);
    EXPECT_EQ(item_outline(f, "space", 0), core::Path{}) << "a known glyph without contours is empty, not none";
    EXPECT_EQ(item_outline(f, "nothing", 0), std::nullopt);
    EXPECT_EQ(item_advance(f, "nothing", 0), std::nullopt);
    // This file has 12 instances, so style 12 is one past the end.
    EXPECT_EQ(item_outline(f, "A", 12), std::nullopt);
    EXPECT_EQ(glyph_name_for_char(f, 'A'), "A");
    // Compiled fonts shape at once, with their own names.
    auto run = shape_in_style(f, 0, "TA", {});
    ASSERT_TRUE(run);
    EXPECT_EQ(run->at(0).name, "T");
    EXPECT_EQ(run->at(0).advance, 365);

    // An unreadable font still knows its names: an empty outline, no advance.
    LoadedFont broken;
    // One default style on font index 0, and one compiled entry whose ShapingFont is empty but
    // which still has a name list and its id index.
    broken.styles = {FontStyle{}};
    const std::vector<std::string> broken_names = {".notdef", "a"};
    broken.compiled.push_back({std::make_shared<const core::ShapingFont>(), broken_names, GlyphIdIndex(broken_names)});
    // a is a known name, so its outline is empty rather than none, but its advance cannot be read,
    // so it is none.
    EXPECT_EQ(item_outline(broken, "a", 0), core::Path{});
    EXPECT_EQ(item_advance(broken, "a", 0), std::nullopt);
    EXPECT_EQ(item_outline(broken, "b", 0), std::nullopt);
    // A font_index past the compiled entries makes every name unknown.
    broken.styles[0].font_index = 1;
    EXPECT_EQ(item_outline(broken, "a", 0), std::nullopt);
}

TEST(ItemQueries, CompiledFontPairsAnswerAtOnce) {
    LoadedFont f = open_ok(fixtures / "fonts/MutatorSans-VF.ttf");
    // Compiled fonts need no background compile, so the pair is shaped on its first request.
    enter_joins_mode(f, {{22, 'T', 'A'}});
    auto pair = shaped_pair(f, 0, 0);
    ASSERT_TRUE(pair);
    EXPECT_EQ(pair->glyphs, (std::vector<PairGlyph>{{"T", 0, 0, false}, {"A", 365, 0, true}}));
    // The pair advance is T's 365 plus A's 396 in style 0.
    EXPECT_EQ(pair->advance, 365 + 396);
}

TEST(ItemQueries, StrictComparison) {
    const core::Path square = rect(0, 0, 100, 100);
    core::Path nudged = square;
    struct Case {
        double dx;
        bool differ;
    };
    // Each case moves the square's first point by dx: 0.0099 either way still matches, 0.01
    // differs, and NaN compares unequal to everything, so it differs.
    const Case cases[] = {{0, false}, {0.0099, false}, {-0.0099, false}, {0.01, true}, {-0.01, true},
                          {std::numeric_limits<double>::quiet_NaN(), true}};
    for (const Case& c : cases) {
        nudged.elements[0].p[0].x = c.dx;  // from exactly 0, so that 0.01 is exactly 0.01 away
        EXPECT_EQ(outlines_differ(square, nudged, true), c.differ) << c.dx;
        // Both argument orders are checked, so the result cannot depend on which path comes first.
        EXPECT_EQ(outlines_differ(nudged, square, true), c.differ) << c.dx;
    }
    // Two empty paths agree; a drawn path against an empty one differs.
    EXPECT_FALSE(outlines_differ({}, {}, true));
    EXPECT_TRUE(outlines_differ(square, {}, true));
    core::Path curved = square;
    // The points are unchanged, yet a quad where a line was counts as a difference in strict mode.
    curved.elements[1] = {core::PathVerb::Quad, {core::Point{100, 0}, core::Point{100, 0}, {}}};
    EXPECT_TRUE(outlines_differ(square, curved, true)) << "another kind of element";
    core::Path longer = square;
    longer.line_to({0, 0});
    // One extra element differs, even though it only returns to the start.
    EXPECT_TRUE(outlines_differ(square, longer, true));
}

TEST(ItemQueries, CoarseComparison) {
    // Coarse cases compare against a 1000 by 1000 square, area 1,000,000 units².
    const core::Path square = rect(0, 0, 1000, 1000);
    // The same box with its top-left corner cut by a triangle of area a·b/2.
    auto cut = [](double a, double b) {
        core::Path p;
        p.move_to({0, 0});
        p.line_to({1000, 0});
        p.line_to({1000, 1000});
        p.line_to({a, 1000});
        p.line_to({0, 1000 - b});
        p.close();
        return p;
    };
    core::Path two = square;
    const core::Path inner = rect(10, 10, 20, 20);
    two.elements.insert(two.elements.end(), inner.elements.begin(), inner.elements.end());
    struct Case {
        const char* what;
        core::Path b;
        bool differ;
    };
    // Worked numbers: cut(80, 99.9) removes 80·99.9/2 = 3996 units², 0.3996 %, inside the
    // allowance; cut(80, 101) removes 4040, 0.404 %, beyond it. Moving the right edge by 2.01
    // changes the area by only 0.201 %, so it is the shift of the bounds that makes it differ; a
    // whole shape moved by 2.01 keeps its area and still differs.
    const Case cases[] = {
        {"same", square, false},
        {"other element order and kinds, same shape", translated(rect(1000, 1000, 0, 0), 0, 0), false},
        {"area 0.4 % smaller", cut(80, 99.9), false},
        {"area 0.404 % smaller", cut(80, 101), true},
        {"edge moved by 2", rect(0, 0, 1002, 1000), false},
        {"edge moved by 2.01", rect(0, 0, 1002.01, 1000), true},
        {"whole shape moved by 2.01", translated(square, 0, -2.01), true},
        {"one more contour", two, true},
        {"no contour", core::Path{}, true},
    };
    for (const Case& c : cases) EXPECT_EQ(outlines_differ(square, c.b, false), c.differ) << c.what;
    EXPECT_FALSE(outlines_differ({}, {}, false));
    // Below 1 unit² the allowance is 0.004 unit².
    EXPECT_FALSE(outlines_differ(rect(0, 0, 0.5, 1), rect(0, 0, 0.5, 1.007), false));
    // Here 1.007 adds 0.5·0.007 = 0.0035 unit², within 0.004, while 1.01 adds 0.005, beyond it.
    EXPECT_TRUE(outlines_differ(rect(0, 0, 0.5, 1), rect(0, 0, 0.5, 1.01), false));
}

}  // namespace item_queries_test
