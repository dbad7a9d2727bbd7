// The compiled font draws what the screen draws: small brush layers exported for one master and
// for two, each compared with the screen's ink (area, extent, holes).
#include <gtest/gtest.h>

#include <cmath>
#include <numbers>
#include <string>
#include <vector>

#include "brush/ink.h"
#include "brush/ink_cache.h"
#include "brush/layer_outline.h"
#include "brush/offset_ink.h"
#include "compile/compatibility.h"
#include "core/build_test_support.h"
#include "core/ink_test_support.h"
#include "geometry/curve_measure.h"
#include "geometry/path_ops.h"
#include "ufo/ufo_master_writer.h"

using namespace core;
using namespace ink_testing;

namespace {

constexpr NodeKind M = NodeKind::Move, L = NodeKind::Line, C = NodeKind::Curve, O = NodeKind::Off;

/// How two non-zero fills compare, cell by cell on a grid of one unit.
struct FillComparison {
    double differ = 0;  ///< square units where exactly one of the two covers
    double screen = 0;  ///< square units the screen covers
};

/// The glyph's export in one master, its stderr lines set aside.
Layer exported(const Font& font, const std::string& master, std::string* err = nullptr) {
    ::testing::internal::CaptureStderr();
    const Layer out = layer_for_export(font, font.glyphs[0], font.glyphs[0].layers.at(master));
    const std::string text = ::testing::internal::GetCapturedStderr();
    if (err) *err = text;
    return out;
}

/// The largest coordinate, either way, of the glyph's exported outline.
double widest_coordinate(const Layer& layer) {
    const Rect b = bounds_of(layer.contours);
    return std::max({-b.x0, b.x1, -b.y0, b.y1});
}

}  // namespace

TEST(BrushExportAgreement, StrokesThatLeaveTheRangeOrAreRefusedAreLeftOutWithALineThatSaysWhere) {
    const Contour ordinary = stroke({node(100, 0, M), node(100, 500, L)});
    const Contour steep_far = stroke({node(32000, 0, M), node(32700, 0, L, {}, 10)});  // runs on to 32,777
    const Contour square_far = stroke({node(32000, 0, M), node(32700, 0, L, {}, 90)});  // ends at 32,700
    struct Case {
        const char* what;
        std::vector<Layer> masters;
        std::vector<std::string> lines;  ///< what each master's export says, in master order
        double widest;                   ///< the widest coordinate every master's export reaches, within 5
    };
    Layer too_wide_in_bold = brushed(round_pen(60), {ordinary, stroke({node(300, 0, M), node(300, 400, L)})});
    too_wide_in_bold.contours[1].ink = round_pen(kMaxStrokeWidth + 1);
    Layer bold_steep = brushed(round_pen(60), {ordinary, stroke({node(32000, 0, M), node(32700, 0, L, {}, 10)})});
    const Case cases[] = {
        {"slanted cut near the range",
         {brushed(round_pen(60), {steep_far, ordinary})},
         {"glyphe l : trait ignoré, son encre dépasserait les coordonnées TrueType (±32767)\n"},
         530},
        {"square cut near the range", {brushed(round_pen(60), {square_far, ordinary})}, {""}, 32700},
        {"slanted cut near the range, two masters",
         {brushed(round_pen(60), {ordinary, stroke({node(32000, 0, M), node(32600, 0, L, {}, 10)})}), bold_steep},
         {"glyphe l : trait ignoré dans le master Regular, car refusé dans le master Bold\n",
          "glyphe l : trait ignoré dans le master Bold, son encre dépasserait les coordonnées TrueType (±32767)\n"},
         530},
        {"too wide in Bold only",
         {brushed(round_pen(60), {ordinary, stroke({node(300, 0, M), node(300, 400, L)})}), too_wide_in_bold},
         {"glyphe l : trait ignoré dans le master Regular, car refusé dans le master Bold\n",
          "glyphe l : trait ignoré dans le master Bold (plus large que le cadratin)\n"},
         530},
    };
    for (const Case& c : cases) {
        const Font font = wght_font_of(c.masters);
        for (std::size_t i = 0; i < font.masters.size(); ++i) {
            const std::string where = std::string(c.what) + ", " + font.masters[i].name;
            std::string err;
            const Layer out = exported(font, font.masters[i].id, &err);
            EXPECT_EQ(err, c.lines[i]) << where;
            EXPECT_NEAR(widest_coordinate(out), c.widest, 5) << where;
        }
        EXPECT_TRUE(find_uninterpolable_glyphs(font).empty()) << c.what;
        ::testing::internal::CaptureStderr();
        EXPECT_EQ(core::testing::compiled_axes(font), font.masters.size() > 1 ? "wght" : "") << c.what;
        ::testing::internal::GetCapturedStderr();
    }
}

TEST(BrushExportAgreement, ALongWaveKeepsToWhatAGlyphHoldsAndBuildsOneVariableFont) {
    // Smooth waves of 2,000 and 2,150 nodes, 60,000 units long and more: drawn in as many
    // offset parts as each curve asks, the first would hold 143,940 points a master, and the
    // second, in one master, 25,800 points once merged; a TrueType glyph holds far fewer.
    auto wave = [](int count) {
        std::vector<Node> nodes;
        const double step = 30, amp = 12;
        for (int i = 0; i < count; ++i) {
            const double x = (i - count / 2) * step, y = (i % 2 ? amp : -amp);
            if (i > 0) {
                nodes.push_back(node(x - step + step / 3, -y, O));
                nodes.push_back(node(x - step / 3, y, O));
            }
            nodes.push_back(node(x, y, i == 0 ? M : C));
        }
        return stroke(nodes);
    };
    struct Case {
        int nodes;
        std::vector<double> widths;  ///< one brush width per master
    };
    for (const Case& c : {Case{2000, {20, 40}}, Case{2150, {40}}}) {
        std::vector<Layer> masters;
        for (const double w : c.widths) masters.push_back(brushed(round_pen(w), {wave(c.nodes)}));
        const Font font = wght_font_of(masters);
        const std::string what = std::to_string(c.nodes) + " nodes, " + std::to_string(masters.size()) + " master(s), ";
        for (const Master& m : font.masters) {
            const Layer out = exported(font, m.id);
            std::size_t points = 0;
            for (const Contour& k : out.contours) points += k.nodes.size();
            EXPECT_LE(points, 24000u) << what << m.name;
            const SweepComparison f = compare_with_sweep(out.contours, font.glyphs[0].layers.at(m.id));
            EXPECT_LT(f.differ, 0.05 * f.swept) << what << m.name;
        }
        ::testing::internal::CaptureStderr();
        EXPECT_EQ(core::testing::compiled_axes(font), masters.size() > 1 ? "wght" : "") << what;
        ::testing::internal::GetCapturedStderr();
    }
}
