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

FillComparison compare_fills(const std::vector<Contour>& exported, const std::vector<Contour>& shown) {
    FillComparison out;
    Rect box = bounds_of(exported);
    const Rect other = bounds_of(shown);
    box.include(Point{other.x0, other.y0});
    box.include(Point{other.x1, other.y1});
    const std::vector<Polyline> a = flatten_path(outline_of(exported), 0.05);
    const std::vector<Polyline> b = flatten_path(outline_of(shown), 0.05);
    // Each row: the lengths covered by one fill and not the other, from their crossings.
    for (double y = std::floor(box.y0) + 0.5; y < box.y1; y += 1) {
        auto spans = [&](const std::vector<Polyline>& lines) {
            std::vector<std::pair<double, double>> out;
            int w = 0;
            const auto crossings = row_crossings(lines, y);
            for (std::size_t k = 0; k + 1 < crossings.size(); ++k) {
                w += crossings[k].second;
                if (w != 0) out.emplace_back(crossings[k].first, crossings[k + 1].first);
            }
            return out;
        };
        const auto sa = spans(a), sb = spans(b);
        auto covered = [](const std::vector<std::pair<double, double>>& s, double x) {
            for (const auto& [x0, x1] : s)
                if (x >= x0 && x < x1) return true;
            return false;
        };
        for (double x = std::floor(box.x0) + 0.5; x < box.x1; x += 1) {
            const bool in_a = covered(sa, x), in_b = covered(sb, x);
            if (in_b) out.screen += 1;
            if (in_a != in_b) out.differ += 1;
        }
    }
    return out;
}

bool filled(const std::vector<Contour>& contours, Point q) { return path_winding_number(outline_of(contours), q) != 0; }

/// The glyph's export in one master, its stderr lines set aside.
Layer exported(const Font& font, const std::string& master, std::string* err = nullptr) {
    ::testing::internal::CaptureStderr();
    const Layer out = layer_for_export(font, font.glyphs[0], font.glyphs[0].layers.at(master));
    const std::string text = ::testing::internal::GetCapturedStderr();
    if (err) *err = text;
    return out;
}

Layer shown(const Layer& layer) {
    ::testing::internal::CaptureStderr();
    const Layer out = ink_layer_for_display(layer);
    ::testing::internal::GetCapturedStderr();
    return out;
}

Layer with_brush(Layer layer, double width) {
    layer.ink = round_pen(width);
    return layer;
}

}  // namespace

TEST(BrushExportAgreement, TheExportFillsWhatTheScreenFills) {
    struct Case {
        const char* what;
        std::vector<Layer> masters;
    };
    const Layer one_node = brushed(round_pen(80), {stroke({node(250, 300, M)})});
    const Layer one_point = brushed(round_pen(80), {stroke({node(250, 300, M), node(250, 300, L), node(250, 300, L)})});
    const Layer offs_first =
        brushed(round_pen(80), {stroke({node(100, 100, O), node(200, 200, O), node(300, 100, C), node(400, 100, L)})});
    const Layer steep = brushed(round_pen(60), {stroke({node(100, 0, M), node(800, 0, L, {}, 10)})});
    const Layer steep_start = brushed(round_pen(60), {stroke({node(100, 0, M, {}, 170), node(800, 0, L)})});
    // A closed loop of radius 60 in four quarter arcs.
    const double k = 0.5523 * 60;
    const Contour loop = stroke({node(360, 300, M), node(360, 300 + k, O), node(300 + k, 360, O), node(300, 360, C),
                                 node(300 - k, 360, O), node(240, 300 + k, O), node(240, 300, C),
                                 node(240, 300 - k, O), node(300 - k, 240, O), node(300, 240, C),
                                 node(300 + k, 240, O), node(360, 300 - k, O), node(360, 300, C)});
    const Layer ring_wide = brushed(round_pen(130), {loop});
    // A hairpin whose two slanted cut ends lie 10 units apart: each end runs on into the other.
    const Layer hairpin = brushed(round_pen(60), {stroke({node(100, 300, M, {}, 107), node(400, 250, L), node(480, 250, O),
                                                           node(480, 360, O), node(400, 360, C),
                                                           node(100, 310, L, {}, 111)})});
    const Contour bar = stroke({node(0, 100, M), node(500, 100, L)});
    const Layer nested_ccw = brushed(round_pen(40), {square(50, 50, 400), square(150, 150, 200), bar});
    const Layer nested_cw = brushed(round_pen(40), {square(50, 50, 400, false), square(150, 150, 200, false), bar});
    const Case cases[] = {
        {"one node, one master", {one_node}},
        {"one node, two masters", {one_node, with_brush(one_node, 120)}},
        {"nodes at one point, one master", {one_point}},
        {"nodes at one point, two masters", {one_point, with_brush(one_point, 120)}},
        {"off-curve nodes first, one master", {offs_first}},
        {"off-curve nodes first, two masters", {offs_first, with_brush(offs_first, 120)}},
        {"steep end cut, one master", {steep}},
        {"steep end cut, two masters", {steep, with_brush(steep, 90)}},
        {"steep start cut, two masters", {steep_start, with_brush(steep_start, 90)}},
        {"hairpin with close cut ends, one master", {hairpin}},
        {"hairpin with close cut ends, two masters", {hairpin, with_brush(hairpin, 80)}},
        {"counter in Bold only", {ring_wide, with_brush(ring_wide, 40)}},
        {"nested squares anticlockwise", {nested_ccw, with_brush(nested_ccw, 60)}},
        {"nested squares clockwise", {nested_cw, with_brush(nested_cw, 60)}},
    };
    for (const Case& c : cases) {
        const Font font = wght_font_of(c.masters);
        for (const Master& m : font.masters) {
            const std::string where = std::string(c.what) + ", " + m.name;
            const Layer& drawn = font.glyphs[0].layers.at(m.id);
            const Layer screen = shown(drawn);
            const Layer out = exported(font, m.id);
            const FillComparison f = compare_fills(out.contours, screen.contours);
            const Rect a = bounds_of(out.contours), b = bounds_of(screen.contours);
            const double off = std::max({std::abs(a.x0 - b.x0), std::abs(a.x1 - b.x1), std::abs(a.y0 - b.y0),
                                         std::abs(a.y1 - b.y1)});
            ASSERT_GT(f.screen, 1000) << where;
            EXPECT_TRUE(f.differ < 0.06 * f.screen && off < 6)
                << where << ": " << f.differ << " of " << f.screen << " units² differ, extent off by " << off
                << " (x " << a.x0 << "…" << a.x1 << " against " << b.x0 << "…" << b.x1 << ")";
            std::vector<Contour> closed;
            for (const Contour& k : drawn.contours)
                if (k.closed) closed.push_back(k);
            for (const Point q : {Point{300, 300}, Point{250, 250}}) {
                EXPECT_EQ(filled(out.contours, q), filled(screen.contours, q)) << where << " at " << q.x << ", " << q.y;
                // What the closed contours fill as drawn (non-zero) stays filled, whatever their directions.
                if (filled(closed, q)) {
                    EXPECT_TRUE(filled(out.contours, q)) << where << " at " << q.x << ", " << q.y;
                }
            }
        }
    }
}

namespace {

}  // namespace

TEST(BrushExportAgreement, TheScreenNamesTheGlyphOfARefusedStrokeAsTheExportDoes) {
    Layer layer = brushed(round_pen(60), {stroke({node(100, 0, M), node(100, 500, L)})});
    layer.contours[0].ink = round_pen(kMaxStrokeWidth + 1);
    Font font = wght_font_of({layer});
    // "m" draws "l" as a component: the refused stroke is l's.
    Glyph m;
    m.name = "m";
    m.layers["m01"].components.push_back(Component{"l"});
    font.glyphs.push_back(std::move(m));
    rebuild_glyph_index(font);
    std::string exported_line;
    exported(font, "m01", &exported_line);
    EXPECT_EQ(exported_line, "glyphe l : trait ignoré (plus large que le cadratin)\n");
    for (const char* drawn : {"l", "m"}) {
        thread_ink_cache().clear();
        ::testing::internal::CaptureStderr();
        glyph_outline(font, drawn, "m01");
        EXPECT_EQ(::testing::internal::GetCapturedStderr(), exported_line) << "drawing " << drawn;
    }
    // Inked outside any glyph, the line names none.
    thread_ink_cache().clear();
    ::testing::internal::CaptureStderr();
    ink_layer_for_display(layer);
    EXPECT_EQ(::testing::internal::GetCapturedStderr(), "encrage : trait ignoré (plus large que le cadratin)\n");
}

TEST(BrushExportAgreement, StrokesOfCornersFarShorterThanTheBrushExportAsTheBrushSweepsThem) {
    // A scribble whose every node turns a corner, a few units apart under a brush 20 to 40
    // wide: gathered into few outlines, the export still follows the sweep, and the counter of
    // a scribbled ring stays open.
    Brush pressed{"rond", Nib::Round, 20, 40, 1, 0, 0, 0, 0, 0};
    auto pressure = [](int i) { return 0.5 + 0.5 * std::sin(i * 0.1); };
    std::vector<Node> zigzag, ring, teeth;
    for (int i = 0; i <= 600; ++i)
        zigzag.push_back(node(0.84 * i, (i % 2) * 2.67, i == 0 ? M : L, pressure(i)));
    // Teeth as deep as the brush is wide: the sweep leaves notches between them.
    for (int i = 0; i <= 40; ++i) teeth.push_back(node(10.0 * i, (i % 2) * 10.0, i == 0 ? M : L));
    for (int i = 0; i <= 144; ++i) {
        const double a = 2 * std::numbers::pi * i / 144, r = 40 + (i % 2 ? 1.5 : -1.5);
        ring.push_back(node(300 + r * std::cos(a), 300 + r * std::sin(a), i == 0 ? M : L, 0.5));
    }
    struct Case {
        const char* what;
        Layer layer;
        std::optional<Point> counter;  ///< a point of the ring's counter, bare in the sweep
    };
    const Case cases[] = {
        {"dense zigzag", brushed(pressed, {stroke(zigzag)}), std::nullopt},
        {"scribbled ring", brushed(pressed, {stroke(ring)}), Point{300, 300}},
        {"teeth of the brush's size", brushed(round_pen(30), {stroke(teeth)}), std::nullopt},
    };
    for (const Case& c : cases) {
        const Layer out = exported(wght_font_of({c.layer}), "m01");
        const SweepComparison f = compare_with_sweep(out.contours, c.layer, 0.5);
        EXPECT_LT(f.differ, 0.03 * f.swept) << c.what << ": " << f.differ << " of " << f.swept;
        if (c.counter) {
            EXPECT_FALSE(filled(out.contours, *c.counter)) << c.what;
        }
    }
}
