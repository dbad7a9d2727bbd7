/*
 * Tests the boolean path operations and the layer operations built on them: per-subpath jitter,
 * union and difference of curved paths, merging a layer's closed contours into their union, and
 * fuse_joins, which joins parts separated by narrow gaps. The checks rest on areas, bounds,
 * element counts and whether every coordinate lands on a whole unit.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <numbers>

#include "core/ink_test_support.h"
#include "edit/merge.h"
#include "edit/path_boolean.h"
#include "geometry/path_ops.h"
#include "model/outline.h"

using namespace core;
using namespace ink_testing;

namespace {

// Handle length, as a fraction of the radius, that lets one cubic follow a quarter circle closely.
constexpr double kQuarter = 0.5522847498;

// Closed circle of four cubics, starting at its rightmost point and running anticlockwise through
// the top, left and bottom.
Path circle(Point c, double r) {
    const double k = kQuarter * r;
    Path p;
    p.move_to({c.x + r, c.y});
    p.curve_to({c.x + r, c.y + k}, {c.x + k, c.y + r}, {c.x, c.y + r});
    p.curve_to({c.x - k, c.y + r}, {c.x - r, c.y + k}, {c.x - r, c.y});
    p.curve_to({c.x - r, c.y - k}, {c.x - k, c.y - r}, {c.x, c.y - r});
    p.curve_to({c.x + k, c.y - r}, {c.x + r, c.y - k}, {c.x + r, c.y});
    p.close();
    return p;
}

bool whole_units(const Layer& l) {
    for (const Contour& c : l.contours)
        for (const Node& n : c.nodes)
            if (n.x != std::round(n.x) || n.y != std::round(n.y)) return false;
    return true;
}

// Bounds of the contour's path, or an empty Rect when path_bounds finds none.
Rect bounds_of(const Contour& c) {
    Path p;
    append_contour_to_path(c, p);
    return path_bounds(p).value_or(Rect{});
}

}  // namespace

TEST(PathBoolean, JitterMovesEachSubpathByItsOwnSmallOffset) {
    Path p;
    p.move_to({0, 0});
    p.curve_to({1, 1}, {2, 2}, {3, 3});
    p.close();
    p.move_to({10, 10});
    // The offsets are thousandths of a unit: the first subpath's x offset is fmod(1×0.618 + 0.13,
    // 1)×0.002 = 0.748×0.002 = 0.001496, and the second's uses 2×0.618, giving 0.366×0.002 =
    // 0.000732.
    const Path j = jitter_paths(p, 0.13);
    EXPECT_NEAR(j.elements[0].p[0].x, 0.001496, 1e-12);
    EXPECT_NEAR(j.elements[0].p[0].y, 0.001088, 1e-12);
    EXPECT_NEAR(j.elements[1].p[2].x - 3, 0.001496, 1e-12);  // every point of a curve
    EXPECT_NEAR(j.elements[3].p[0].x - 10, std::fmod(2 * 0.618 + 0.13, 1.0) * 0.002, 1e-12);
}

TEST(PathBoolean, CurvesComeBackAsCurves) {
    Path two = circle({0, 0}, 100);
    const Path other = circle({120, 0}, 100);
    // Both circles go into one path with an empty second operand, so the union joins them by the
    // fill rule alone.
    two.elements.insert(two.elements.end(), other.elements.begin(), other.elements.end());
    const auto u = path_boolean(two, Path{}, FillRule::NonZero, BooleanOp::Union);
    ASSERT_TRUE(u);
    ASSERT_EQ(u->size(), 1u);
    const Path& p = u->front();
    const auto cubics = std::count_if(p.elements.begin(), p.elements.end(), [](const PathElement& e) { return e.verb == PathVerb::Cubic; });
    // Refitted curves rather than many flattened line pieces: at least six cubics, and no more
    // than twelve elements in all.
    EXPECT_GE(cubics, 6);
    EXPECT_LE(p.elements.size(), 12u);  // no chords of the flattening left behind
    // Two discs of radius 100 whose centres lie 120 apart.
    const double lens = 2 * 100 * 100 * std::acos(0.6) - 120 * std::sqrt(100 * 100 - 60 * 60);
    // For r = 100 and d = 120 the lens is 2r²·acos(0.6) − d·√(r² − 60²) with √(10000 − 3600) = 80,
    // so its second term is 9600; the union is two discs less one lens, the difference one disc
    // less a lens.
    EXPECT_NEAR(std::abs(path_signed_area(p)), 2 * std::numbers::pi * 1e4 - lens, 50);

    const auto d = path_boolean(circle({0, 0}, 100), circle({120, 0}, 100), FillRule::NonZero, BooleanOp::Difference);
    ASSERT_TRUE(d);
    ASSERT_EQ(d->size(), 1u);
    EXPECT_NEAR(std::abs(path_signed_area(d->front())), std::numbers::pi * 1e4 - lens, 50);

    // Coordinates the library cannot take fail twice and give nothing.
    Path far;
    far.move_to({0, 0});
    far.line_to({1e12, 0});
    far.line_to({0, 10});
    far.close();
    EXPECT_FALSE(path_boolean(far, Path{}, FillRule::NonZero, BooleanOp::Union));
}

TEST(MergeClosedContours, UnionInWholeUnitsOrderedAndOriented) {
    Layer overlapping;
    // The squares overlap in a 50×50 corner, so the union is 2×10000 − 2500 = 17500, and the
    // fractional starting offsets must come back on whole units.
    overlapping.contours = {square(0.4, 0, 100), square(50, 50.3, 100)};
    ASSERT_TRUE(merge_closed_contours(overlapping));
    ASSERT_EQ(overlapping.contours.size(), 1u);
    EXPECT_TRUE(whole_units(overlapping));
    EXPECT_DOUBLE_EQ(contour_signed_area(overlapping.contours[0]), 2 * 10000 - 2500);

    Layer apart;
    // Disjoint squares stay two contours, larger first, and both come out anticlockwise whichever
    // way they were drawn.
    apart.contours = {square(0, 0, 10), square(100, 0, 50, false)};
    ASSERT_TRUE(merge_closed_contours(apart));
    ASSERT_EQ(apart.contours.size(), 2u);
    EXPECT_DOUBLE_EQ(contour_signed_area(apart.contours[0]), 2500);
    EXPECT_DOUBLE_EQ(contour_signed_area(apart.contours[1]), 100);

    // A hole drawn against its outer contour stays a hole, clockwise.
    Layer ring;
    ring.contours = {square(20, 20, 60, false), square(0, 0, 100)};
    ASSERT_TRUE(merge_closed_contours(ring));
    ASSERT_EQ(ring.contours.size(), 2u);
    EXPECT_DOUBLE_EQ(contour_signed_area(ring.contours[0]), 10000);
    EXPECT_DOUBLE_EQ(contour_signed_area(ring.contours[1]), -3600);
}

TEST(MergeClosedContours, OpenContoursStayAndLayersWithoutClosedOnesAreLeft) {
    // An open stroke with fractional coordinates is kept as it is, not rounded.
    const Contour line = ink_testing::stroke({node(0, 0, NodeKind::Move), node(10.5, 3.25, NodeKind::Line)});
    Layer only_open;
    only_open.contours = {line};
    EXPECT_TRUE(merge_closed_contours(only_open));
    EXPECT_EQ(only_open.contours, std::vector<Contour>{line});

    Layer mixed;
    // The closed contours are merged and placed first; the open stroke follows them unchanged.
    mixed.contours = {line, square(0, 0, 10), square(5, 5, 10)};
    ASSERT_TRUE(merge_closed_contours(mixed));
    ASSERT_EQ(mixed.contours.size(), 2u);
    EXPECT_TRUE(mixed.contours[0].closed);
    EXPECT_EQ(mixed.contours[1], line);

    // A sliver that rounds to almost nothing disappears.
    Layer sliver;
    sliver.contours = {square(0, 0, 100), square(300, 0, 0.6)};
    ASSERT_TRUE(merge_closed_contours(sliver));
    EXPECT_EQ(sliver.contours.size(), 1u);
}

TEST(FuseJoins, GrowThenShrinkBridgesNarrowGaps) {
    Layer empty;
    // A layer without contours reports false, whereas merge_closed_contours on a layer with
    // nothing closed reports true.
    EXPECT_FALSE(fuse_joins(empty, {}, 5, 5, 0, true));

    // Two squares 4 units apart: a melt of radius 5 joins them into one.
    Layer l;
    // Joined, the two 100-unit squares span 0 to 204, so the expected area is 204×100, within 100.
    l.contours = {square(0, 0, 100), square(104, 0, 100)};
    // Each fuse_joins call is followed by merge_closed_contours; the joined outline must end up as
    // one contour on whole units.
    ASSERT_TRUE(fuse_joins(l, {}, 5, 5, 0, true));
    ASSERT_TRUE(merge_closed_contours(l));
    ASSERT_TRUE(fuse_joins(l, {}, 5, 5, 1, true));
    ASSERT_TRUE(merge_closed_contours(l));
    ASSERT_EQ(l.contours.size(), 1u);
    const Rect b = bounds_of(l.contours[0]);
    EXPECT_NEAR(b.x0, 0, 1);
    EXPECT_NEAR(b.x1, 204, 1);
    EXPECT_NEAR(contour_signed_area(l.contours[0]), 204 * 100, 100);
    EXPECT_TRUE(whole_units(l));

    // Shrinking by more than half of a part's thickness removes that part.
    Layer thin;
    thin.contours = {square(0, 0, 100), Contour{}};
    thin.contours[1] = square(200, 0, 10);
    // The 10-wide square is gone because 8 exceeds half its width; the 100 square's sides move in
    // by 8, to 8 and 92.
    ASSERT_TRUE(fuse_joins(thin, {}, 8, 8, 1, true));
    ASSERT_EQ(thin.contours.size(), 1u);
    const Rect s = bounds_of(thin.contours[0]);
    EXPECT_NEAR(s.x0, 8, 0.5);
    EXPECT_NEAR(s.x1, 92, 0.5);

    // Contours left out of the selection are kept as they are, after the others.
    Layer some;
    some.contours = {square(0, 0, 100), square(200, 0, 10)};
    // Only contour 0 is selected; the small square keeps its exact nodes and comes after it.
    ASSERT_TRUE(fuse_joins(some, {0}, 8, 8, 1, true));
    ASSERT_EQ(some.contours.size(), 2u);
    EXPECT_EQ(some.contours[1], square(200, 0, 10));
}
