#include <gtest/gtest.h>

#include <cmath>

#include "links/join_measure.h"
#include "join_shapes.h"

using namespace control;
using namespace control::test;

namespace {

JoinMeasure measure(const core::Path& a, const core::Path& b, double upm = 1000) {
    return measure_join(a.elements, b.elements, upm);
}

bool near(core::Point p, core::Point q, double eps = 1e-9) { return std::abs(p.x - q.x) <= eps && std::abs(p.y - q.y) <= eps; }

}  // namespace

TEST(FlattenOutline, CurvesAndClosing) {
    core::Path p;
    p.move_to({0, 0});
    p.curve_to({0, 100}, {100, 100}, {100, 0});  // |second difference| 141.4: ceil(sqrt(106.1 / 0.5)) = 15 steps
    p.line_to({0, 0});                           // back on the start: becomes the closing edge
    p.close();
    const FlatOutline f = flatten_outline(p.elements, 0.5);
    ASSERT_EQ(f.contours.size(), 1u);
    EXPECT_EQ(f.contours[0].size(), 16u);
    ASSERT_EQ(f.segments[0].size(), 16u);
    EXPECT_EQ(f.contours[0][15], (core::Point{100, 0}));
    EXPECT_DOUBLE_EQ(f.segments[0][0].t1, 1.0 / 15);
    EXPECT_TRUE(std::holds_alternative<core::LineSeg>(f.segments[0][15].curve));

    core::Path huge;  // a wild control point is cut into 64 steps, no more
    huge.move_to({0, 0});
    huge.quad_to({1e12, 1e12}, {0, 10});
    huge.close();
    EXPECT_EQ(flatten_outline(huge.elements, 0.5).contours[0].size(), 65u);

    core::Path degenerate;  // too few points, or no move-to: dropped
    degenerate.move_to({0, 0});
    degenerate.line_to({5, 5});
    degenerate.close();
    degenerate.line_to({9, 9});
    degenerate.line_to({9, 0});
    degenerate.line_to({0, 9});
    EXPECT_TRUE(flatten_outline(degenerate.elements, 0.5).contours.empty());
}

TEST(FlattenOutline, TangentFromTheCurve) {
    core::Path p;
    p.move_to({0, 0});
    p.quad_to({50, 100}, {100, 0});
    p.close();
    const FlatOutline f = flatten_outline(p.elements, 0.5);
    // At the very start the quadratic runs towards its control point, not along the chord.
    const core::Point t = segment_tangent(f, 0, 0, 0);
    EXPECT_NEAR(t.x, 1 / std::sqrt(5.0), 1e-12);
    EXPECT_NEAR(t.y, 2 / std::sqrt(5.0), 1e-12);
    const core::Point closing = segment_tangent(f, 0, f.contours[0].size() - 1, 0.5);
    EXPECT_NEAR(closing.x, -1, 1e-12);
}

TEST(MeasureJoin, Examples) {
    core::Path empty;
    EXPECT_EQ(measure(empty, rect(0, 0, 10, 10)), JoinMeasure::skipped());
    EXPECT_EQ(measure(rect(0, 0, 10, 10), empty), JoinMeasure::skipped());

    // Two squares overlapping at a corner.
    const JoinMeasure corner = measure(rect(0, 0, 100, 100), rect(80, 80, 180, 180));
    ASSERT_EQ(corner.crossings.size(), 2u);
    EXPECT_EQ(corner.crossings[0], (JoinCrossing{100, 80, 90}));
    EXPECT_EQ(corner.crossings[1], (JoinCrossing{80, 100, 90}));
    EXPECT_EQ(corner.corner_angle, 90);
    EXPECT_FALSE(corner.gap);
    EXPECT_FALSE(corner.knot);
    EXPECT_FALSE(corner.skip);

    // A triangle whose vertex lies on the square's edge: two edges meet there, one crossing.
    const JoinMeasure vertex = measure(rect(0, 0, 100, 100), polygon({{100, 50}, {150, 0}, {150, 100}}));
    ASSERT_EQ(vertex.crossings.size(), 1u);
    EXPECT_TRUE(near({vertex.crossings[0].x, vertex.crossings[0].y}, {100, 50}));
    EXPECT_NEAR(vertex.corner_angle, 45, 1e-9);

    // Wholly inside: a blended join.
    const JoinMeasure inside = measure(rect(0, 0, 100, 100), rect(20, 20, 80, 80));
    EXPECT_EQ(inside, JoinMeasure{});

    // Side by side: 0.4 apart is no gap, 0.6 apart is.
    EXPECT_EQ(measure(rect(0, 0, 100, 100), rect(100.4, 0, 200, 100)), JoinMeasure{});
    const JoinMeasure gap = measure(rect(0, 0, 100, 100), rect(100.6, 0, 200, 100));
    ASSERT_TRUE(gap.gap);
    EXPECT_NEAR(gap.gap->distance, 0.6, 1e-9);
    EXPECT_NEAR(gap.gap->from.x, 100, 1e-9);
    EXPECT_NEAR(gap.gap->to.x, 100.6, 1e-9);
    EXPECT_TRUE(gap.crossings.empty());
    EXPECT_EQ(gap.corner_angle, 0);
}

TEST(MeasureJoin, GapBand) {
    struct Case {
        double offset;  // how far right of the first shape's right edge the second begins
        bool gap;
    };
    const Case cases[] = {{400, true}, {401, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.offset);
        const core::Path a = rect(0, 0, 100, 100), b = rect(100 + c.offset, 0, 200 + c.offset, 100);
        const JoinMeasure forward = measure(a, b), backward = measure(b, a);
        EXPECT_EQ(forward.gap.has_value(), c.gap);
        EXPECT_EQ(backward.gap.has_value(), c.gap);
        if (c.gap) {
            EXPECT_DOUBLE_EQ(forward.gap->distance, c.offset);
        }
    }
}

TEST(MeasureJoin, Knot) {
    // A triangle's tip pokes out through the square's edge: the stretch between the two
    // crossings is a notch outside both fills, 10 units from the square.
    const core::Path square = rect(0, 0, 100, 100), tip = polygon({{90, 40}, {110, 50}, {90, 60}});
    const JoinMeasure m = measure(tip, square);
    ASSERT_TRUE(m.knot);
    EXPECT_NEAR(m.knot->size, 10, 1e-9);
    EXPECT_EQ(m.knot->at, (core::Point{110, 50}));
    EXPECT_EQ(m.crossings.size(), 2u);
    EXPECT_NEAR(m.corner_angle, std::acos(1 / std::sqrt(5.0)) * 180 / M_PI, 1e-9);
    // The second letter's side gives the same knot.
    EXPECT_EQ(measure(square, tip).knot, m.knot);
    // At 50 units per em the loop (22.4 units along the tip) is beyond the 6-unit bound.
    EXPECT_FALSE(measure(tip, square, 50).knot);
}

TEST(MeasureJoin, CrossingsHiddenInTheFill) {
    // The second letter crosses the first one's square where the first letter's other
    // contour covers the crossings: they do not show, so nothing is listed.
    core::Path first = rect(0, 0, 100, 100);
    add_polygon(first, {{90, 30}, {110, 30}, {110, 70}, {90, 70}});
    const JoinMeasure m = measure(first, rect(95, 40, 105, 60));
    EXPECT_TRUE(m.crossings.empty());
    EXPECT_EQ(m.corner_angle, 0);
    EXPECT_FALSE(m.gap);  // blended
}
