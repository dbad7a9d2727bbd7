/*
 * Checks path transforms, curve-true bounds, signed area, flattening error and subpath splitting,
 * and segment derivatives and step limits. Local helpers give a point-to-chord distance, a
 * four-cubic circle and a shoelace polygon area, computed apart from the library under test so its
 * flattening and area results have something to be compared with.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "geometry/path_ops.h"

using namespace core;

namespace {

// Distance from q to the segment a-b.
double chord_distance(Point q, Point a, Point b) {
    // Projects q on the line through a and b and clamps the parameter to [0, 1] so the nearest
    // point stays on the segment; when a and b coincide, t = 0 gives the distance to a.
    const double dx = b.x - a.x, dy = b.y - a.y, len2 = dx * dx + dy * dy;
    double t = len2 > 0 ? ((q.x - a.x) * dx + (q.y - a.y) * dy) / len2 : 0;
    t = std::clamp(t, 0.0, 1.0);
    return std::hypot(q.x - (a.x + t * dx), q.y - (a.y + t * dy));
}

Path circle(double r) {
    const double k = 0.5522847498 * r;
    Path p;
    p.move_to({r, 0});
    p.curve_to({r, k}, {k, r}, {0, r});
    p.curve_to({-k, r}, {-r, k}, {-r, 0});
    p.curve_to({-r, -k}, {-k, -r}, {0, -r});
    p.curve_to({k, -r}, {r, -k}, {r, 0});
    p.close();
    return p;
}

// Shoelace formula with the last point wrapping to the first; positive for anticlockwise order
// with y up.
double polygon_area(const std::vector<Point>& pts) {
    double a = 0;
    for (std::size_t i = 0; i < pts.size(); ++i) {
        const Point p = pts[i], q = pts[(i + 1) % pts.size()];
        a += p.x * q.y - q.x * p.y;
    }
    return a / 2;
}

}  // namespace

TEST(Geometry, TransformAndCompose) {
    Path p;
    p.move_to({1, 2});
    p.quad_to({3, 4}, {5, 6});
    p.close();
    const Affine shift{1, 0, 0, 1, 10, 0}, quarter{0, 1, -1, 0, 0, 0};
    const Path t = transform_path(p, quarter.then_after(shift));  // shift first
    // (1, 2) shifts to (11, 2), then the quarter turn maps (x, y) to (−y, x), giving (−2, 11).
    EXPECT_EQ(t.elements[0].p[0], (Point{-2, 11}));
    EXPECT_EQ(t.elements[1].p[0], (Point{-4, 13}));
    EXPECT_EQ(t.elements[1].p[1], (Point{-6, 15}));
    EXPECT_EQ(t.elements[2], p.elements[2]);  // close carries no point
}

TEST(Geometry, BoundsFollowTheCurveNotItsControls) {
    Path p;
    p.move_to({0, 0});
    p.curve_to({0, 100}, {100, 100}, {100, 0});  // peaks at y = 75
    // Here y(t) = 300 t (1 − t), highest at t = 0.5 with 75, while the controls reach 100.
    const auto b = path_bounds(p);
    ASSERT_TRUE(b);
    EXPECT_DOUBLE_EQ(b->x0, 0);
    EXPECT_DOUBLE_EQ(b->x1, 100);
    EXPECT_DOUBLE_EQ(b->y0, 0);
    EXPECT_DOUBLE_EQ(b->y1, 75);

    Path q;
    q.move_to({-5, 3});
    q.quad_to({10, 20}, {20, 0});
    q.move_to({50, -7});  // a lone move still counts
    const auto c = path_bounds(q);
    ASSERT_TRUE(c);
    EXPECT_DOUBLE_EQ(c->x0, -5);
    EXPECT_DOUBLE_EQ(c->y0, -7);
    EXPECT_DOUBLE_EQ(c->x1, 50);
    // For the quad, y(t) = 3 + 34t − 37t², whose peak at t = 17/37 is 3 + 289/37 = 400/37.
    EXPECT_NEAR(c->y1, 400.0 / 37.0, 1e-12);
    // An empty path has no bounds at all.
    EXPECT_FALSE(path_bounds(Path{}));
}

TEST(Geometry, SignedAreaIsExactForCurves) {
    // The cubic circle's area is known in closed form; the flattened polygon converges to it.
    const Path c = circle(100);
    const double exact = path_signed_area(c);
    EXPECT_NEAR(exact, M_PI * 100 * 100, 0.0003 * M_PI * 100 * 100);
    const auto lines = flatten_path(c, 0.01);
    ASSERT_EQ(lines.size(), 1u);
    // Each chord cuts off at most tolerance × its length.
    EXPECT_NEAR(polygon_area(lines[0].points), exact, 0.01 * 2 * M_PI * 100);

    // Reversed direction, negative area; an open subpath has no closing chord.
    EXPECT_NEAR(path_signed_area(transform_path(c, Affine{1, 0, 0, -1, 0, 0})), -exact, 1e-6);
    Path open;
    open.move_to({0, 0});
    open.line_to({10, 0});
    open.line_to({10, 10});
    // The shoelace sum over (0, 0), (10, 0), (10, 10) is 0 + 100 + 0 = 100, halved to 50; the
    // return chord from (10, 10) to (0, 0) adds 10·0 − 0·10 = 0.
    EXPECT_DOUBLE_EQ(path_signed_area(open), 50);
    open.close();
    EXPECT_DOUBLE_EQ(path_signed_area(open), 50);  // the chord back passes through the origin
}

TEST(Geometry, FlatteningStaysWithinTolerance) {
    const CubicSeg s{{0, 0}, {0, 300}, {400, -200}, {400, 100}};
    for (double tol : {1.0, 0.1, 0.01}) {
        // pts holds the start and flatten_segment appends the following points ending at p3, so
        // pieces is the chord count.
        std::vector<Point> pts{s.p0};
        flatten_segment(s, tol, pts);
        const std::size_t pieces = pts.size() - 1;
        ASSERT_GE(pieces, 1u);
        EXPECT_EQ(pts.back(), s.p3);
        for (std::size_t i = 0; i < pieces; ++i)
            for (int j = 1; j < 8; ++j) {
                // Seven interior samples per chord, taking each chord to span an equal step of t.
                const double t = (i + j / 8.0) / pieces;
                EXPECT_LE(chord_distance(segment_point(s, t), pts[i], pts[i + 1]), tol);
            }
    }
    // Hostile input: no tolerance and huge coordinates stay bounded; NaN gives one chord.
    std::vector<Point> many;
    // A zero tolerance with a control at 1e300 is capped at 1024 points rather than growing
    // without bound.
    flatten_segment(QuadSeg{{0, 0}, {1e300, 1e300}, {0, 1}}, 0, many);
    EXPECT_LE(many.size(), 1024u);
    std::vector<Point> nan;
    flatten_segment(QuadSeg{{0, 0}, {NAN, 0}, {1, 1}}, 0.1, nan);
    // The vectors start empty, so a size of 1 means only the end point was appended: one chord.
    EXPECT_EQ(nan.size(), 1u);
}

TEST(Geometry, FlattenSplitsSubpaths) {
    Path p;
    p.line_to({5, 0});  // before any move: from the origin
    p.move_to({0, 10});
    p.line_to({10, 10});
    p.line_to({10, 20});
    p.close();
    p.line_to({0, 0});  // after a close: from the subpath start
    const auto lines = flatten_path(p, 0.5);
    ASSERT_EQ(lines.size(), 3u);
    EXPECT_EQ(lines[0], (Polyline{{{0, 0}, {5, 0}}, false}));
    EXPECT_EQ(lines[1], (Polyline{{{0, 10}, {10, 10}, {10, 20}}, true}));
    EXPECT_EQ(lines[2], (Polyline{{{0, 10}, {0, 0}}, false}));
}

TEST(Geometry, DerivativeMatchesFiniteDifferences) {
    const Segment segs[] = {LineSeg{{0, 0}, {3, 4}}, QuadSeg{{0, 0}, {50, 100}, {100, 0}},
                            CubicSeg{{0, 0}, {10, 90}, {80, -40}, {100, 10}}};
    for (const Segment& s : segs) {
        for (const double t : {0.0, 0.3, 0.5, 1.0}) {
            // Central difference, clamped to [0, 1] so the ends use a one-sided step.
            const double h = 1e-6, a = std::max(0.0, t - h), b = std::min(1.0, t + h);
            const Point p = segment_point(s, a), q = segment_point(s, b);
            const Point d = segment_derivative(s, t);
            EXPECT_NEAR(d.x, (q.x - p.x) / (b - a), 1e-3);
            EXPECT_NEAR(d.y, (q.y - p.y) / (b - a), 1e-3);
        }
    }
    // The control at 1e300 is held to the cap of 64 steps; a straight line needs one.
    EXPECT_EQ(segment_flatten_steps(QuadSeg{{0, 0}, {1e300, 1e300}, {0, 1}}, 0.5, 64), 64);
    EXPECT_EQ(segment_flatten_steps(LineSeg{{0, 0}, {1, 1}}, 0.5, 64), 1);
}
