#include <gtest/gtest.h>

#include <cmath>

#include "brush/ink.h"
#include "brush/offset_ink.h"
#include "compile/compatibility.h"
#include "compile/compile.h"
#include "core/build_test_support.h"
#include "brush_export_support.h"
#include "core/ink_test_support.h"
#include "geometry/curve_measure.h"
#include "geometry/path_ops.h"
#include "model/outline.h"
#include "model/project_reader.h"
#include "shaping/glyph_outline.h"
#include "shaping/shaping_font.h"
#include "ufo/ufo_master_writer.h"
#include "test_files.h"

namespace brush_export_test {

using namespace core;
using namespace ink_testing;
using namespace brush_export_support;

namespace {

/// A font of one master and one glyph "l" drawn with the given strokes and brush.
Font one_glyph_font(const std::vector<Contour>& strokes, const Brush& brush) {
    Font font;
    font.masters = {Master{}};
    Glyph g;
    g.name = "l";
    g.unicodes = {0x6C};
    g.layers["m01"] = brushed(brush, strokes);
    font.glyphs.push_back(std::move(g));
    rebuild_glyph_index(font);
    return font;
}

/// Puts the font of `one_glyph_font` on a wght axis, its master Regular at 400, and adds a
/// Bold master at 700 that draws the glyph as `bold`.
void add_bold_master(Font& font, const Layer& bold) {
    font.axes = {{"wght", "Weight", 400, 400, 700, {}}};
    font.masters[0].location = {{"wght", 400}};
    Master m;
    m.id = "m02";
    m.name = "Bold";
    m.location = {{"wght", 700}};
    font.masters.push_back(m);
    font.glyphs[0].layers["m02"] = bold;
}

constexpr NodeKind M = NodeKind::Move, L = NodeKind::Line;

}  // namespace

TEST(BrushExport, TwoMastersAreInkedAlikeForTheCompiler) {
    const Font font = fixture_font("two-masters.vellumar");
    ASSERT_EQ(font.masters.size(), 2u);
    const OutUfo regular = write_ufo_master(font, font.masters[0], true);
    const OutUfo bold = write_ufo_master(font, font.masters[1], true);
    for (const char* name : {"n", "o", "i", "c", "x", "s"}) {
        const OutGlyph* r = ufo_glyph(regular, name);
        const OutGlyph* b = ufo_glyph(bold, name);
        ASSERT_TRUE(r && b) << name;
        ASSERT_FALSE(r->contours.empty()) << name;
        for (const UfoContour& c : r->contours) EXPECT_TRUE(c.closed()) << name;
        EXPECT_EQ(structure(*r), structure(*b)) << name;
    }
    // The arch of "n" turns sharply into its leg in Bold only; both masters split there.
    const Glyph& n = font.glyphs[static_cast<std::size_t>(*find_glyph_index(font, "n"))];
    EXPECT_TRUE(corner_nodes(n.layers.at("m01").contours[1]).empty());
    EXPECT_EQ(corner_nodes(n.layers.at("m02").contours[1]), std::vector<std::size_t>{3});
    EXPECT_EQ(inked_contours(n, n.layers.at("m01")).contours.size(), 3u);

    // A single master is inked on its own, merged.
    const Font one = single_master_font(font, "m02");
    const Glyph& n1 = one.glyphs[static_cast<std::size_t>(*find_glyph_index(one, "n"))];
    EXPECT_EQ(layer_for_export(one, n1, n1.layers.at("m02")), ink_layer_for_export(n1.layers.at("m02")));
    EXPECT_EQ(ufo_glyph(write_ufo_master(one, one.masters[0], true), "n")->contours.size(), 1u);
}

TEST(BrushExport, ExportRefusesExactlyWhatTheScreenRefuses) {
    // Either side of each bound: width, length along the nodes, number of samples.
    std::vector<Node> many;  // 50,001 segments of one unit: two samples each, too many in all
    for (int i = 0; i <= 50001; ++i) many.push_back(node(i % 2, i / 2, i == 0 ? M : L));
    std::vector<Node> crowd;  // 60,000 nodes, 350,000 units long
    for (int i = 0; i < 60000; ++i) crowd.push_back(node(i % 2 ? 300 : 0, i / 10.0, i == 0 ? M : L));
    struct Case {
        const char* what;
        Contour stroke;
        double width;
        bool refused;
    };
    const Case cases[] = {
        {"widest", stroke({node(0, 0, M), node(100, 0, L)}), kMaxStrokeWidth, false},
        {"too wide", stroke({node(0, 0, M), node(100, 0, L)}), kMaxStrokeWidth + 1, true},
        {"longest", stroke({node(0, 0, M), node(kMaxStrokeLength / 2 - 10, 0, L), node(0, 10, L)}), 40, false},
        {"too long", stroke({node(0, 0, M), node(kMaxStrokeLength / 2, 0, L), node(0, 1, L)}), 40, true},
        {"too many samples", stroke(many), 10, true},
        {"60,000 nodes", stroke(crowd), 40, true},
        {"not finite", stroke({node(0, 0, M), node(std::nan(""), 0, L)}), 40, true},
    };
    for (const Case& c : cases) {
        const Contour other = stroke({node(0, 0, M), node(0, 300, L)}, round_pen(40));
        const Layer layer = brushed(round_pen(c.width), {c.stroke, other});
        const std::size_t alone = offset_ink_layer(brushed(round_pen(c.width), {other}), std::nullopt).contours.size();
        ::testing::internal::CaptureStderr();
        const Layer shown = ink_layer(layer, false);
        const std::string shown_err = ::testing::internal::GetCapturedStderr();
        ::testing::internal::CaptureStderr();
        const Layer offset = offset_ink_layer(layer, std::nullopt);
        const std::string offset_err = ::testing::internal::GetCapturedStderr();
        EXPECT_EQ(!shown_err.empty(), c.refused) << c.what << ": " << shown_err;
        EXPECT_EQ(offset_err, shown_err) << c.what;
        // The other stroke is inked either way; the refused one adds nothing.
        EXPECT_EQ(offset.contours.size() == alone, c.refused) << c.what;
        EXPECT_FALSE(shown.contours.empty()) << c.what;
    }
}

TEST(BrushExport, StrokesWhoseInkLeavesTheTrueTypeRangeAreLeftOut) {
    const Contour ordinary = stroke({node(100, 0, M), node(100, 500, L)});
    struct Case {
        const char* what;
        Contour stroke;
        bool left_out;
    };
    const Case cases[] = {
        {"40,000 units", stroke({node(0, 0, M), node(40000, 0, L)}), true},
        {"99,999 units", stroke({node(-49999, 0, M), node(50000, 0, L)}), true},
        {"ink just inside", stroke({node(0, 0, M), node(32767 - 36, 0, L)}), false},
        {"ink just past", stroke({node(0, 0, M), node(0, -(32767 - 35), L)}), true},
    };
    for (const Case& c : cases) {
        const Font font = one_glyph_font({c.stroke, ordinary}, round_pen(72));
        ::testing::internal::CaptureStderr();
        const OutUfo ufo = write_ufo_master(font, font.masters[0], true);
        const std::string err = ::testing::internal::GetCapturedStderr();
        EXPECT_LE(widest_coordinate(ufo), 32767) << c.what;
        EXPECT_EQ(err.find("glyphe l : trait ignoré") != std::string::npos && err.find("32767") != std::string::npos,
                  c.left_out)
            << c.what << ": " << err;
        const Rect box = bounds_of(layer_for_export(font, font.glyphs[0], font.glyphs[0].layers.at("m01")).contours);
        EXPECT_EQ(box.x1 < 200, c.left_out) << c.what << ": the ordinary stroke alone is left";
    }

    // Out of range in Bold only: left out of both masters, which keep one structure.
    Font two = one_glyph_font({stroke({node(0, 0, M), node(30000, 0, L)}), ordinary}, round_pen(40));
    Layer bold = two.glyphs[0].layers.at("m01");
    bold.contours[0].nodes[1].x = 33000;
    add_bold_master(two, bold);
    ::testing::internal::CaptureStderr();
    const OutUfo regular_ufo = write_ufo_master(two, two.masters[0], true);
    const OutUfo bold_ufo = write_ufo_master(two, two.masters[1], true);
    ::testing::internal::GetCapturedStderr();
    EXPECT_LE(widest_coordinate(bold_ufo), 32767);
    EXPECT_LT(widest_coordinate(regular_ufo), 1000);
    EXPECT_EQ(structure(*ufo_glyph(regular_ufo, "l")), structure(*ufo_glyph(bold_ufo, "l")));
}

TEST(BrushExport, MastersShareWhatTheirOutlinesNeed) {
    // Regular inks hairlines, Bold wide strokes over the same skeletons: a curve that Regular
    // follows in three parts and Bold only in more, and a closed square drawn clockwise that a
    // stroke crosses. Each master must still cover what its brush sweeps, with one structure.
    const Contour tight = stroke({node(200, 300, M), node(420, 300, NodeKind::Off), node(420, 420, NodeKind::Off),
                                  node(200, 420, NodeKind::Curve)});
    const Contour across = stroke({node(0, 100, M), node(400, 100, L)});
    const Contour clockwise = square(100, 0, 200, false);
    Font font = one_glyph_font({tight, across, clockwise}, round_pen(2));
    Layer bold = font.glyphs[0].layers.at("m01");
    bold.ink = round_pen(300);
    add_bold_master(font, bold);
    const Glyph& g = font.glyphs[0];
    const Layer regular_out = layer_for_export(font, g, g.layers.at("m01"));
    const Layer bold_out = layer_for_export(font, g, g.layers.at("m02"));
    ASSERT_EQ(regular_out.contours.size(), bold_out.contours.size());
    for (std::size_t i = 0; i < regular_out.contours.size(); ++i)
        EXPECT_EQ(regular_out.contours[i].nodes.size(), bold_out.contours[i].nodes.size()) << i;
    for (const auto& [id, out] : {std::pair{"m01", regular_out}, std::pair{"m02", bold_out}}) {
        const SweepComparison c = compare_with_sweep(out.contours, g.layers.at(id));
        EXPECT_LT(c.differ, 0.01 * c.swept) << id;
        EXPECT_NE(path_winding_number(outline_of(out.contours), {200, 100}), 0) << id << ": the stroke over the square";
    }
}

}  // namespace brush_export_test
