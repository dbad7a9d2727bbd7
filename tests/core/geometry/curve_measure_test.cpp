/*
 * Exercises arc length, sub-segments, nearest points and winding numbers on cubic circles, then
 * SVG number and path text and curve fitting of sampled polygons. Helpers build a four-cubic
 * circle in either direction, a regular polygon's vertices, the largest distance of sample points
 * from a flattened path, and a count of one verb; the fitting tests combine them to bound how many
 * curves a fit yields, how far it strays and how much area it changes.
 */
#include <gtest/gtest.h>

#include "core/ink_test_support.h"

#include <cmath>
#include <numbers>

#include "geometry/curve_fit.h"
#include "geometry/curve_measure.h"
#include "geometry/path_ops.h"
#include "geometry/svg_path.h"

namespace curve_measure_test {

using namespace core;
using namespace ink_testing;

namespace {

// Fraction of the radius at which a cubic's inner controls make it follow a quarter circle; the
// arc-length test expects 50π from it at radius 100.
constexpr double kQuarter = 0.5522847498;

Path circle(Point c, double r, bool anticlockwise = true) {
    // s = −1 mirrors every y offset, so the clockwise circle visits the same points in reverse;
    // both directions start and end at (c.x + r, c.y).
    const double k = kQuarter * r, s = anticlockwise ? 1 : -1;
    Path p;
    p.move_to({c.x + r, c.y});
    p.curve_to({c.x + r, c.y + s * k}, {c.x + k, c.y + s * r}, {c.x, c.y + s * r});
    p.curve_to({c.x - k, c.y + s * r}, {c.x - r, c.y + s * k}, {c.x - r, c.y});
    p.curve_to({c.x - r, c.y - s * k}, {c.x - k, c.y - s * r}, {c.x, c.y - s * r});
    p.curve_to({c.x + k, c.y - s * r}, {c.x + r, c.y - s * k}, {c.x + r, c.y});
    p.close();
    return p;
}

std::vector<Point> regular_polygon_path(int n, double r) {
    std::vector<Point> pts;
    // Vertex k sits at angle 2πk/n counted from (r, 0); the first point is not repeated at the
    // end.
    for (int k = 0; k < n; ++k) pts.push_back({r * std::cos(2 * std::numbers::pi * k / n), r * std::sin(2 * std::numbers::pi * k / n)});
    return pts;
}

// Largest distance of any of the points from the path's chords.
double farthest_from(const std::vector<Point>& pts, const Path& path) {
    double worst = 0;
    for (Point q : pts) {
        double best = 1e300;
        // The path is flattened again for each point, and index (i + 1) % size joins the last
        // point back to the first, so each polyline is measured as closed.
        for (const Polyline& line : flatten_path(path, 0.01))
            for (std::size_t i = 0; i < line.points.size(); ++i)
                best = std::min(best, point_segment_distance(q, line.points[i], line.points[(i + 1) % line.points.size()]));
        worst = std::max(worst, best);
    }
    return worst;
}

std::size_t count_verb(const Path& p, PathVerb v) {
    return static_cast<std::size_t>(std::count_if(p.elements.begin(), p.elements.end(), [&](const PathElement& e) { return e.verb == v; }));
}

}  // namespace

TEST(CurveMeasure, ArcLengthSubCurvesAndNearestPoints) {
    const CubicSeg quarter{{100, 0}, {100, 100 * kQuarter}, {100 * kQuarter, 100}, {0, 100}};
    // 50π is a quarter of the circumference 200π of a radius-100 circle.
    EXPECT_NEAR(segment_arc_length(quarter, 0.1), 50 * std::numbers::pi, 0.1);
    EXPECT_DOUBLE_EQ(segment_arc_length(LineSeg{{0, 0}, {3, 4}}, 0.1), 5);
    // A half of the quarter measures half of it, and the two halves meet.
    const Segment first = segment_subsegment(quarter, 0, 0.5), second = segment_subsegment(quarter, 0.5, 1);
    EXPECT_NEAR(segment_arc_length(first, 0.01), 25 * std::numbers::pi, 0.05);
    EXPECT_EQ(segment_end(first), segment_start(second));
    // Backwards: the same part, the other way round.
    const Segment back = segment_subsegment(quarter, 0.75, 0.25);
    EXPECT_EQ(segment_start(back), segment_end(segment_subsegment(quarter, 0.25, 0.75)));
    const NearestPoint n = segment_nearest_point(quarter, {0, 0}, 0.1);
    EXPECT_NEAR(n.distance, 100, 0.2);
    // Past the line's end the nearest point is the endpoint (10, 0), at distance hypot(5, 3).
    EXPECT_NEAR(segment_nearest_point(LineSeg{{0, 0}, {10, 0}}, {15, 3}, 0.1).distance, std::hypot(5, 3), 1e-12);
}

TEST(CurveMeasure, WindingNumbers) {
    EXPECT_EQ(path_winding_number(circle({0, 0}, 100), {0, 0}), 1);
    EXPECT_EQ(path_winding_number(circle({0, 0}, 100, false), {10, -20}), -1);
    // (95, 30) lies 99.62 from the centre, inside the radius, yet 95 + 30 > 100 puts it beyond the
    // chord x + y = 100 of the first quarter; (99, 30) lies 103.4 away, outside.
    EXPECT_EQ(path_winding_number(circle({0, 0}, 100), {95, 30}), 1);   // inside the curve, beyond its chords
    EXPECT_EQ(path_winding_number(circle({0, 0}, 100), {99, 30}), 0);   // just outside it
    EXPECT_EQ(path_winding_number(circle({0, 0}, 100), {101, 0}), 0);
    EXPECT_EQ(path_winding_number(circle({0, 0}, 100), {-150, 0}), 0);
}

TEST(SvgPath, ShortestNumbersWithoutExponent) {
    struct Case {
        double v;
        const char* text;
    };
    // No case uses an exponent: 1e21 is written out in full and 1e-7 as a decimal, while 1/3 keeps
    // the shortest digits that read back as the same double.
    const Case cases[] = {{20, "20"}, {0.5, "0.5"}, {-3.25, "-3.25"}, {1e21, "1000000000000000000000"},
                          {0.1, "0.1"}, {1.0 / 3, "0.3333333333333333"}, {1e-7, "0.0000001"}};
    for (const Case& c : cases) EXPECT_EQ(svg_number(c.v), c.text) << c.v;
    Path p;
    p.move_to({0, 0});
    p.line_to({10, 0.5});
    p.quad_to({1, 2}, {3, 4});
    p.curve_to({5, 6}, {7, 8}, {9, 10});
    p.close();
    EXPECT_EQ(path_svg_data(p), "M0,0 L10,0.5 Q1,2 3,4 C5,6 7,8 9,10 Z");
}

TEST(CurveFit, SmoothPolygonBecomesFewCurvesWithinTheAccuracy) {
    const std::vector<Point> pts = regular_polygon_path(64, 100);
    for (CurveFitMode mode : {CurveFitMode::Subdividing, CurveFitMode::Optimizing}) {
        const auto fit = fit_curves(polygon_path(pts), 0.5, 1.0, mode);
        ASSERT_TRUE(fit);
        // Sixty-four vertices of a radius-100 circle must become at most eight cubics with no
        // lines, every vertex within 0.6 of the result and the area within 1 % of the polygon's.
        EXPECT_LE(count_verb(*fit, PathVerb::Cubic), 8u);
        EXPECT_EQ(count_verb(*fit, PathVerb::Line), 0u);
        EXPECT_LE(farthest_from(pts, *fit), 0.6);
        EXPECT_NEAR(path_signed_area(*fit), path_signed_area(polygon_path(pts)), 0.01 * path_signed_area(polygon_path(pts)));
    }
}

TEST(CurveFit, CornersStaySharpAndStraightRunsStayLines) {
    // A square whose sides carry extra vertices: four lines between four corners.
    const std::vector<Point> square{{0, 0}, {50, 0}, {100, 0}, {100, 50}, {100, 100}, {50, 100}, {0, 100}, {0, 50}};
    const auto fit = fit_curves(polygon_path(square), 0.5, 1.0, CurveFitMode::Subdividing);
    ASSERT_TRUE(fit);
    EXPECT_EQ(count_verb(*fit, PathVerb::Line), 4u);
    EXPECT_EQ(count_verb(*fit, PathVerb::Cubic), 0u);
    // The square's vertices run anticlockwise with y up, so its area of 100 × 100 comes out
    // positive.
    EXPECT_DOUBLE_EQ(path_signed_area(*fit), 10000);
    // A half disc: the diameter's two ends are corners, the arc one smooth run.
    std::vector<Point> half;
    // 33 points from angle 0 to π; closing from (−100, 0) back to (100, 0) is the diameter, which
    // must stay the one line.
    for (int k = 0; k <= 32; ++k) half.push_back({100 * std::cos(std::numbers::pi * k / 32), 100 * std::sin(std::numbers::pi * k / 32)});
    const auto arc = fit_curves(polygon_path(half), 0.5, 1.0, CurveFitMode::Optimizing);
    ASSERT_TRUE(arc);
    EXPECT_EQ(count_verb(*arc, PathVerb::Line), 1u);
    EXPECT_LE(count_verb(*arc, PathVerb::Cubic), 3u);
    EXPECT_LE(farthest_from(half, *arc), 0.6);
}

}  // namespace curve_measure_test
