#include <gtest/gtest.h>

#include <cmath>
#include <numbers>

#include "brush/ink.h"
#include "brush/offset_ink.h"
#include "core/ink_test_support.h"
#include "geometry/curve_measure.h"
#include "geometry/path_ops.h"
#include "model/outline.h"

using namespace core;
using namespace ink_testing;

namespace {

std::size_t count_kind(const Contour& c, NodeKind kind) {
    return static_cast<std::size_t>(std::count_if(c.nodes.begin(), c.nodes.end(), [&](const Node& n) { return n.kind == kind; }));
}

/// A stroke from (0, 0) along +x for 100 units, then turning by `degrees` for another 100.
Contour bent(double degrees) {
    const double a = degrees * std::numbers::pi / 180;
    return stroke({node(0, 0, NodeKind::Move), node(100, 0, NodeKind::Line),
                   node(100 + 100 * std::cos(a), 100 * std::sin(a), NodeKind::Line)});
}

}  // namespace

TEST(OffsetInk, StraightStrokeWithRoundCapsOrSquareCuts) {
    const Layer round = offset_ink_layer(brushed(round_pen(60), {stroke({node(0, 0, NodeKind::Move), node(300, 0, NodeKind::Line)})}), {});
    ASSERT_EQ(round.contours.size(), 1u);
    const Contour& c = round.contours[0];
    EXPECT_EQ(count_kind(c, NodeKind::Line), 2u);   // the two sides
    EXPECT_EQ(count_kind(c, NodeKind::Curve), 4u);  // two quarter arcs per cap
    EXPECT_NEAR(contour_signed_area(c), 300 * 60 + std::numbers::pi * 900, 30);  // anticlockwise
    EXPECT_EQ(bounds_of(round.contours), (Rect{-30, -30, 330, 30}));

    const Layer cut = offset_ink_layer(
        brushed(round_pen(60), {stroke({node(0, 0, NodeKind::Move, {}, 90), node(300, 0, NodeKind::Line, {}, 90)})}), {});
    ASSERT_EQ(cut.contours.size(), 1u);
    EXPECT_EQ(count_kind(cut.contours[0], NodeKind::Curve), 0u);
    EXPECT_NEAR(contour_signed_area(cut.contours[0]), 300 * 60, 1e-6);
    const Rect b = bounds_of(cut.contours);
    EXPECT_NEAR(b.x0, 0, 1e-9);
    EXPECT_NEAR(b.x1, 300, 1e-9);
    // A cap lying along the stroke does not cut.
    const Layer along = offset_ink_layer(
        brushed(round_pen(60), {stroke({node(0, 0, NodeKind::Move), node(300, 0, NodeKind::Line, {}, 0)})}), {});
    EXPECT_NEAR(bounds_of(along.contours).x1, 330, 1e-9);
}

TEST(OffsetInk, StrokeBackAtItsStartBecomesARing) {
    // Drawn anticlockwise and ending 1.4 units from its start; kept in one run by the plan.
    const Layer loop = brushed(round_pen(20), {stroke({node(0, 0, NodeKind::Move), node(100, 0, NodeKind::Off),
                                                      node(100, 100, NodeKind::Off), node(0, 100, NodeKind::Curve),
                                                      node(-50, 50, NodeKind::Off), node(1, 1, NodeKind::Curve)})});
    const Layer inked = offset_ink_layer(loop, CornerPlan{{}});
    ASSERT_EQ(inked.contours.size(), 2u);
    const double outer = contour_signed_area(inked.contours[1]), inner = contour_signed_area(inked.contours[0]);
    EXPECT_GT(outer, 0);
    EXPECT_LT(inner, 0);
    EXPECT_GT(outer, -inner);
    // At least three parts a curve, as many on either side; no caps.
    EXPECT_EQ(count_kind(inked.contours[0], NodeKind::Curve), count_kind(inked.contours[1], NodeKind::Curve));
    EXPECT_GE(count_kind(inked.contours[0], NodeKind::Curve), 6u);
    // Without the plan the loop splits at its corner and gets caps instead.
    EXPECT_EQ(offset_ink_layer(loop, std::nullopt).contours.size(), 2u);
    EXPECT_GT(contour_signed_area(offset_ink_layer(loop, std::nullopt).contours[1]), 0);
}

TEST(OffsetInk, CornersSplitRunsThatShareTheirNode) {
    EXPECT_EQ(corner_nodes(bent(30)), std::vector<std::size_t>{1});
    EXPECT_TRUE(corner_nodes(bent(20)).empty());
    EXPECT_TRUE(corner_nodes(stroke({node(0, 0, NodeKind::Move), node(50, 0, NodeKind::Line)})).empty());

    Contour capped = bent(30);
    capped.nodes[0].cap = 90;
    capped.nodes[1].cap = 45;  // an interior cap has no effect and goes with the split
    capped.nodes[2].cap = 10;
    const std::vector<Contour> runs = split_contour_at_corners(capped);
    ASSERT_EQ(runs.size(), 2u);
    EXPECT_EQ(runs[0].nodes.size(), 2u);
    EXPECT_EQ(runs[0].nodes.back().x, runs[1].nodes.front().x);
    EXPECT_EQ(runs[1].nodes.front().kind, NodeKind::Line);
    EXPECT_EQ(runs[0].nodes.front().cap, 90);
    EXPECT_FALSE(runs[0].nodes.back().cap);
    EXPECT_FALSE(runs[1].nodes.front().cap);
    EXPECT_EQ(runs[1].nodes.back().cap, 10);
    // The last segment's end node and unknown indices are no split nodes.
    EXPECT_EQ(split_contour_at(capped, {2, 7}).size(), 1u);
    EXPECT_EQ(split_contour_at(stroke({node(0, 0, NodeKind::Move), node(9, 0, NodeKind::Line)}), {0}).size(), 1u);
}

TEST(OffsetInk, SharedCornerPlanAcrossMasters) {
    const Layer light = brushed(round_pen(20), {bent(30), bent(0)});
    const Layer bold = brushed(round_pen(60), {bent(0), bent(40)});
    Layer plain;  // no brush: not counted
    plain.contours = {bent(90)};
    EXPECT_EQ(shared_corner_plan({&light, &plain, &bold}), (CornerPlan{{1}, {1}}));
    const Layer fewer = brushed(round_pen(60), {bent(30)});
    EXPECT_TRUE(shared_corner_plan({&light, &fewer}).empty());
    EXPECT_TRUE(shared_corner_plan({&plain}).empty());
    // With the plan, the straight stroke of the light master is split like the bold one's.
    const CornerPlan plan = shared_corner_plan({&light, &bold});
    EXPECT_EQ(offset_ink_layer(light, plan).contours.size(), 4u);
    EXPECT_EQ(offset_ink_layer(light, std::nullopt).contours.size(), 3u);
    // A plan of another length is ignored.
    EXPECT_EQ(offset_ink_layer(light, CornerPlan{{1}}).contours.size(), 3u);
}

TEST(OffsetInk, NormalsAtDegenerateDerivatives) {
    // The first control point sits on its node: the run starts with the normal (0, 1).
    const Layer l = offset_ink_layer(
        brushed(round_pen(20), {stroke({node(0, 0, NodeKind::Move), node(0, 0, NodeKind::Off), node(100, 0, NodeKind::Off),
                                        node(100, 0, NodeKind::Curve)})}),
        {});
    ASSERT_EQ(l.contours.size(), 1u);
    const auto& n = l.contours[0].nodes;
    EXPECT_NE(std::find_if(n.begin(), n.end(), [](const Node& x) { return x.x == 0 && x.y == 10 && x.kind != NodeKind::Off; }), n.end());
    EXPECT_GT(contour_signed_area(l.contours[0]), 0);
}

TEST(OffsetInk, CutCubicAtLine) {
    struct Case {
        const char* what;
        CubicSeg cubic;
        bool at_end;
        Point result;
        bool shortened;
    };
    const CubicSeg line{{0, 0}, {100.0 / 3, 0}, {200.0 / 3, 0}, {100, 0}};
    const Case cases[] = {
        {"end beyond the line", line, true, {80, 0}, true},
        {"start beyond the line", {{100, 0}, {200.0 / 3, 0}, {100.0 / 3, 0}, {0, 0}}, false, {80, 0}, true},
        {"start short of the line", {{60, 5}, {40, 0}, {20, 0}, {0, 0}}, false, {80, 5}, false},
        {"end short of the line slides onto it", {{0, 0}, {20, 0}, {40, 0}, {60, 5}}, true, {80, 5}, false},
    };
    for (const Case& c : cases) {
        CubicSeg cubic = c.cubic;
        const Point got = cut_cubic_at_line(cubic, {80, 0}, {1, 0}, {1, 0}, c.at_end);
        EXPECT_NEAR(got.x, c.result.x, 1e-6) << c.what;
        EXPECT_NEAR(got.y, c.result.y, 1e-6) << c.what;
        EXPECT_EQ(!(cubic == c.cubic), c.shortened) << c.what;
    }
    // A slide parallel to the line leaves the end where it is.
    CubicSeg cubic = line;
    const Point still = cut_cubic_at_line(cubic, {200, 0}, {1, 0}, {0, 1}, true);
    EXPECT_EQ(still, (Point{100, 0}));
}

TEST(InkForExport, OffsetInkerOnlyForRoundUntaperedBrushes) {
    const Contour s = stroke({node(0, 0, NodeKind::Move), node(300, 0, NodeKind::Line)});
    // Round without taper or melt: the offset outline, merged.
    const Layer round = ink_layer_for_export(brushed(round_pen(60), {s}));
    ASSERT_EQ(round.contours.size(), 1u);
    EXPECT_EQ(bounds_of(round.contours), (Rect{-30, -30, 330, 30}));
    Brush broad = round_pen(60);
    broad.nib = Nib::Broad;
    Brush tapered = round_pen(60);
    tapered.taper = 10;
    Brush melting = round_pen(60);
    melting.melt = 0.2;
    Brush nan_taper = round_pen(60);
    nan_taper.taper = std::nan("");
    for (const Brush& b : {broad, tapered, melting, nan_taper}) {
        const Layer l = brushed(b, {s});
        EXPECT_EQ(ink_layer_for_export(l), ink_layer(l, true)) << static_cast<int>(b.nib) << " " << b.taper << " " << b.melt;
    }
    // A contour's own brush counts too.
    Contour own = s;
    own.ink = tapered;
    const Layer mixed = brushed(round_pen(60), {own});
    EXPECT_EQ(ink_layer_for_export(mixed), ink_layer(mixed, true));
    Layer plain;
    plain.contours = {s};
    EXPECT_EQ(ink_layer_for_export(plain), plain);
}

namespace {

/// A circle of radius r about the origin as four cubics, drawn anticlockwise from (r, 0) back to it.
Contour loop_of_radius(double r) {
    const double k = 0.5523 * r;
    constexpr NodeKind M = NodeKind::Move, O = NodeKind::Off, C = NodeKind::Curve;
    return stroke({node(r, 0, M), node(r, k, O), node(k, r, O), node(0, r, C), node(-k, r, O), node(-r, k, O),
                   node(-r, 0, C), node(-r, -k, O), node(-k, -r, O), node(0, -r, C), node(k, -r, O), node(r, -k, O),
                   node(r, 0, C)});
}

double relative_difference(const std::vector<Contour>& outline, const Layer& layer) {
    const SweepComparison c = compare_with_sweep(outline, layer);
    return c.differ / c.swept;
}

/// How far, on average, the outline lies from the swept brush's edge: the area where they
/// differ over the outline's length.
double mean_distance_from_sweep(const std::vector<Contour>& outline, const Layer& layer) {
    double length = 0;
    for (const Polyline& line : flatten_path(outline_of(outline), 0.1))
        for (std::size_t k = 0; k < line.points.size(); ++k) {
            const Point a = line.points[k], b = line.points[(k + 1) % line.points.size()];
            length += std::hypot(b.x - a.x, b.y - a.y);
        }
    return compare_with_sweep(outline, layer, 0.5).differ / length;
}

}  // namespace

TEST(OffsetInk, RingFillsWhatTheBrushCovers) {
    struct Case {
        double width;
        bool hole;
    };
    for (const Case& c : {Case{20, true}, Case{50, true}, Case{70, false}, Case{100, false}}) {
        const Layer layer = brushed(round_pen(c.width), {loop_of_radius(30)});
        const std::string what = "width " + std::to_string(static_cast<int>(c.width));
        for (const Layer& inked : {offset_ink_layer(layer, std::nullopt), ink_layer_for_export(layer)}) {
            EXPECT_EQ(path_winding_number(outline_of(inked.contours), {0, 0}) == 0, c.hole) << what;
            EXPECT_LT(mean_distance_from_sweep(inked.contours, layer), 0.5) << what;
        }
        // Merged for a single master: one outline, and a hole where the brush leaves one.
        const Layer merged = ink_layer_for_export(layer);
        ASSERT_EQ(merged.contours.size(), c.hole ? 2u : 1u) << what;
        for (const Contour& k : merged.contours) EXPECT_FALSE(crosses_itself(k)) << what;
    }
}

TEST(OffsetInk, OffsetCurvesFollowTheSweptBrushWhereTheCurveTurnsFast) {
    const Contour tight = stroke({node(200, 300, NodeKind::Move), node(420, 300, NodeKind::Off),
                                  node(420, 420, NodeKind::Off), node(200, 420, NodeKind::Curve)});
    for (const double width : {40.0, 100.0, 300.0}) {
        const Layer layer = brushed(round_pen(width), {tight});
        const std::string what = "width " + std::to_string(static_cast<int>(width));
        EXPECT_LT(relative_difference(offset_ink_layer(layer, std::nullopt).contours, layer), 0.01) << what;
        EXPECT_LT(relative_difference(ink_layer_for_export(layer).contours, layer), 0.01) << what;
    }
}

TEST(OffsetInk, ShapesTakenFromTheReferenceKeepMastersAlike) {
    // The reference's ring has a hole that the wide brush of the other master fills, and its
    // thin brush follows its curves in fewer parts. Both draw what the reference decides.
    const Layer reference = brushed(round_pen(20), {loop_of_radius(30)});
    const Layer wide = brushed(round_pen(100), {loop_of_radius(35)});
    const ShapePlan shapes = run_shapes(reference, CornerPlan{{}});
    const Layer a = offset_ink_layer(reference, CornerPlan{{}}, &shapes);
    const Layer b = offset_ink_layer(wide, CornerPlan{{}}, &shapes);
    ASSERT_EQ(a.contours.size(), b.contours.size());
    for (std::size_t i = 0; i < a.contours.size(); ++i) {
        ASSERT_EQ(a.contours[i].nodes.size(), b.contours[i].nodes.size()) << i;
        for (std::size_t k = 0; k < a.contours[i].nodes.size(); ++k)
            EXPECT_EQ(a.contours[i].nodes[k].kind, b.contours[i].nodes[k].kind) << i << " " << k;
    }
    EXPECT_NE(path_winding_number(outline_of(b.contours), {0, 0}), 0) << "the wide brush fills the middle";
    EXPECT_EQ(path_winding_number(outline_of(a.contours), {0, 0}), 0);
}
