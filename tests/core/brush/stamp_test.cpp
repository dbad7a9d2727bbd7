/*
 * Tests the brush stamping steps one at a time: how pressure, gamma and taper set a stamp's width,
 * the polygon a round or broad nib leaves, the convex hull of points, how a contour is sampled and
 * resampled at a spacing, and how the hulls of neighbouring stamps make up a path. Each case
 * builds small inputs by hand and checks exact or near values. The sampling tests also check the
 * sample limit and the rejection of non-finite coordinates, reading what these calls print on
 * stderr.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "brush/stamp.h"
#include "core/ink_test_support.h"

namespace stamp_test {

using namespace core;
using namespace ink_testing;

namespace {

// A round-nib brush with the given min and max widths, gamma and taper. The four trailing fields
// stay zero. The broad nib below sets two of them.
Brush round_brush(double min, double max, double gamma = 1, double taper = 0) {
    return Brush{"r", Nib::Round, min, max, gamma, taper, 0, 0, 0, 0};
}

// Measures only the first vertex. The polygon test checks the radius there.
double radius_of(const std::vector<Point>& poly, Point centre) {
    return std::hypot(poly[0].x - centre.x, poly[0].y - centre.y);
}

}  // namespace

// The cases follow width = min + (max − min) · pressure^gamma. For example, with pressure 0.5 and
// gamma 2 the width is 10 + 40 · 0.25 = 20, and with gamma 1 it is 30. Pressure above 1 and NaN
// pressure both give the full 50, and a zero-width brush still gives 1.
TEST(StrokeWidth, PressureGammaAndFloor) {
    struct Case {
        Brush brush;
        double pressure;
        double width;
    };
    const Case cases[] = {
        {round_brush(10, 50), 1, 50},
        {round_brush(10, 50), 0, 10},
        {round_brush(10, 50), 0.5, 30},
        {round_brush(10, 50, 2), 0.5, 20},
        {round_brush(10, 50, 0), 0.5, 10 + 40 * std::pow(0.5, 0.1)},  // gamma below 0.1 acts as 0.1
        {round_brush(10, 50), 7, 50},                                  // pressure clamped
        {round_brush(0, 0), 1, 1},                                     // never thinner than 1
        {round_brush(10, 50), std::numeric_limits<double>::quiet_NaN(), 50},
    };
    // The pressure goes into the failure message so that a failing case can be told apart from the
    // others.
    for (const Case& c : cases) EXPECT_DOUBLE_EQ(stroke_width(c.brush, c.pressure), c.width) << c.pressure;
}

// With a taper of 90 on a stroke of length 100, the width scales with the distance to the nearer
// end over 90. It falls to an 8 % floor at both ends: 8 for a full width of 100.
TEST(StampWidth, TaperNarrowsBothEnds) {
    const Brush b = round_brush(100, 100, 1, 90);
    // Position 50 lies 50 units from each end, inside both tapers, so the full 100 is scaled by
    // 50/90, about 55.6.
    EXPECT_DOUBLE_EQ(stamp_width(b, 1, 50, 100), 100 * 50.0 / 90);
    EXPECT_DOUBLE_EQ(stamp_width(b, 1, 0, 100), 8);
    EXPECT_DOUBLE_EQ(stamp_width(b, 1, 100, 100), 8);
    EXPECT_DOUBLE_EQ(stamp_width(round_brush(5, 5, 1, 90), 1, 0, 100), 1);  // 8 % of 5, raised to 1
    EXPECT_DOUBLE_EQ(stamp_width(round_brush(100, 100), 1, 0, 100), 100);   // no taper
}

// The vertex count of a round nib grows with the width: 8 at width 1, 10 at 40 and 20 at 130 and
// at 1000, where it no longer rises. Width 0.2 gives the same octagon of radius 0.5 as width 1.
TEST(StampPolygon, RoundAndBroadNibs) {
    struct Case {
        double width;
        std::size_t vertices;
        double radius;
    };
    const Case cases[] = {{1, 8, 0.5}, {0.2, 8, 0.5}, {40, 10, 20}, {130, 20, 65}, {1000, 20, 500}};
    for (const Case& c : cases) {
        // The centre is (10, 20) rather than the origin, so these checks also show that the
        // polygon is placed around the centre. The brush's own widths play no part because the
        // width is passed in.
        const auto poly = stamp_polygon(round_brush(1, 1), {10, 20}, c.width);
        EXPECT_EQ(poly.size(), c.vertices) << c.width;
        EXPECT_NEAR(radius_of(poly, {10, 20}), c.radius, 1e-12) << c.width;
        EXPECT_NEAR(poly[0].y, 20, 1e-12) << "first vertex on the +x side";
        EXPECT_GT(poly[1].y, 20) << "anticlockwise";
    }
    // With edge 40 and stamp width 100, the rectangle reaches 20 from the centre on x and 50 on y.
    const Brush broad{"b", Nib::Broad, 0, 0, 1, 0, 90, 40, 0, 0};
    const auto rect = stamp_polygon(broad, {0, 0}, 100);
    ASSERT_EQ(rect.size(), 4u);
    // Only the absolute coordinates are checked, so the order of the four corners is left open.
    for (int k = 0; k < 4; ++k) {
        EXPECT_NEAR(std::abs(rect[static_cast<std::size_t>(k)].x), 20, 1e-9);
        EXPECT_NEAR(std::abs(rect[static_cast<std::size_t>(k)].y), 50, 1e-9);
    }
    Brush thin = broad;
    thin.edge = 0;  // acts as 1
    const auto sliver = stamp_polygon(thin, {0, 0}, 10);
    // Corners 0 and 3 lie 1 apart on x: the zero edge has been raised to a width of 1.
    EXPECT_NEAR(std::abs(sliver[0].x - sliver[3].x), 1, 1e-9);
}

// The results start at the lowest x (then lowest y) and run anticlockwise. Inner points, points in
// the middle of an edge and repeated points are dropped.
TEST(ConvexHull, MonotoneChain) {
    using Points = std::vector<Point>;
    struct Case {
        Points in;
        Points hull;
    };
    // In the last case the hull keeps (0, 1) rather than the point 1e-10 above it, so points that
    // close together give a single vertex.
    const Case cases[] = {
        {{{1, 1}}, {{1, 1}}},
        {{{2, 2}, {0, 0}, {1, 1}}, {{0, 0}, {2, 2}}},  // collinear: too few to be a piece
        {{{0, 0}, {2, 0}, {2, 2}, {0, 2}, {1, 1}, {1, 0}, {0, 0}}, {{0, 0}, {2, 0}, {2, 2}, {0, 2}}},
        {{{0, 1}, {0, 0}, {0, 1 + 1e-10}, {3, 0}}, {{0, 0}, {3, 0}, {0, 1}}},
    };
    for (const Case& c : cases) EXPECT_EQ(convex_hull(c.in), c.hull);
}

TEST(SampleContour, StepsPressuresAndDegenerateContours) {
    // A line shorter than the spacing still takes two steps; pressure runs linearly.
    const auto line = sample_contour(stroke({node(0, 0, NodeKind::Move, 0), node(6, 0, NodeKind::Line, 1)}), 10);
    ASSERT_EQ(line.size(), 3u);
    EXPECT_EQ(line[1], (InkSample{3, 0, 0.5}));
    // Two segments share their joining sample.
    const auto two = sample_contour(
        stroke({node(0, 0, NodeKind::Move), node(30, 0, NodeKind::Line), node(30, 10, NodeKind::Line)}), 10);
    // Each segment takes at least two steps: the 30-unit segment takes three at spacing 10 and the
    // 10-unit one takes two. The joining sample is counted once, so 1 + 3 + 2 = 6.
    EXPECT_EQ(two.size(), 1u + 3 + 2);
    // A zero-length segment: samples at its start, pressure by parameter.
    const auto still = sample_contour(stroke({node(5, 5, NodeKind::Move, 0), node(5, 5, NodeKind::Off),
                                                    node(5, 5, NodeKind::Curve, 1)}), 10);
    ASSERT_EQ(still.size(), 3u);
    EXPECT_EQ(still[1], (InkSample{5, 5, 0.5}));
    // Pressure follows arc length on a curve whose parameter runs unevenly.
    const auto curve = sample_contour(stroke({node(0, 0, NodeKind::Move, 0), node(0, 0, NodeKind::Off),
                                                    node(90, 0, NodeKind::Off), node(100, 0, NodeKind::Curve, 1)}), 50);
    ASSERT_EQ(curve.size(), 3u);
    EXPECT_NEAR(curve[1].pressure, curve[1].x / 100, 0.005);

    // A lone Move node gives one sample that keeps its own pressure. A contour of only Off nodes,
    // or an empty contour, gives none.
    EXPECT_EQ(sample_contour(stroke({node(7, 8, NodeKind::Move, 0.25)}), 10), (std::vector<InkSample>{{7, 8, 0.25}}));
    EXPECT_TRUE(sample_contour(stroke({node(7, 8, NodeKind::Off), node(9, 8, NodeKind::Off)}), 10).empty());
    EXPECT_TRUE(sample_contour(Contour{}, 10).empty());
    // NaN pressure counts as a full press.
    const auto nan = sample_contour(stroke({node(0, 0, NodeKind::Move, std::nan("")), node(10, 0, NodeKind::Line)}), 10);
    for (const InkSample& s : nan) EXPECT_EQ(s.pressure, 1);
}

TEST(SampleContour, AbsurdStrokesAreNotSampled) {
    ::testing::internal::CaptureStderr();
    const double inf = std::numeric_limits<double>::infinity();
    // A 1e12-unit line at spacing 5 would need far more than 100,000 samples, so nothing is
    // returned. An infinite or NaN coordinate is refused with its own message.
    EXPECT_TRUE(sample_contour(stroke({node(0, 0, NodeKind::Move), node(1e12, 0, NodeKind::Line)}), 5).empty());
    EXPECT_TRUE(sample_contour(stroke({node(0, 0, NodeKind::Move), node(inf, 0, NodeKind::Line)}), 5).empty());
    EXPECT_TRUE(sample_contour(stroke({node(0, std::nan(""), NodeKind::Move), node(1, 0, NodeKind::Line)}), 5).empty());
    const std::string err = ::testing::internal::GetCapturedStderr();
    EXPECT_NE(err.find("plus de 100000 échantillons"), std::string::npos) << err;
    EXPECT_NE(err.find("coordonnée non finie"), std::string::npos) << err;
    // Just within the bound: 100,000 units at spacing 1 take 99,999 steps… plus one.
    EXPECT_EQ(sample_contour(stroke({node(0, 0, NodeKind::Move), node(99999, 0, NodeKind::Line)}), 1).size(), 100000u);
}

TEST(ResampleStroke, UniformSpacing) {
    // A single sample comes back as it is.
    EXPECT_EQ(resample_stroke(std::vector<InkSample>{{1, 2, 0.5}}, 4), (std::vector<InkSample>{{1, 2, 0.5}}));
    // Along 10 units at spacing 4, samples fall at 0, 4 and 8 and then at the end, 10. Pressure is
    // interpolated: 0.4 at 4 and 0.8 at 8.
    const auto r = resample_stroke(std::vector<InkSample>{{0, 0, 0}, {10, 0, 1}}, 4);
    ASSERT_EQ(r.size(), 4u);
    EXPECT_EQ(r[1], (InkSample{4, 0, 0.4}));
    EXPECT_EQ(r[2], (InkSample{8, 0, 0.8}));
    EXPECT_EQ(r[3], (InkSample{10, 0, 1}));
    // The walk carries on across input samples; a last point close to the last emitted one is dropped.
    const auto bend = resample_stroke(std::vector<InkSample>{{0, 0, 1}, {3, 0, 1}, {3, 1.8, 1}}, 4);
    ASSERT_EQ(bend.size(), 2u);
    EXPECT_EQ(bend[1], (InkSample{3, 1, 1}));
    // Repeated samples are skipped.
    EXPECT_EQ(resample_stroke(std::vector<InkSample>{{0, 0, 1}, {0, 0, 1}, {8, 0, 1}}, 4).size(), 3u);
}

TEST(ResampleStroke, BoundedLikeSampling) {
    // Two samples far apart (a cut end's extension sample on a brush a billion units wide):
    // walking them at the spacing would need far more samples than any stroke may have.
    ::testing::internal::CaptureStderr();
    // 1e8 units at spacing 50 is 2,000,000 steps, over the limit. The infinite case is refused as
    // well.
    EXPECT_TRUE(resample_stroke(std::vector<InkSample>{{0, 0, 1}, {1e8, 0, 1}}, 50).empty());
    const double inf = std::numeric_limits<double>::infinity();
    EXPECT_TRUE(resample_stroke(std::vector<InkSample>{{0, 0, 1}, {inf, 0, 1}}, 50).empty());
    const std::string err = ::testing::internal::GetCapturedStderr();
    EXPECT_NE(err.find("plus de 100000 échantillons"), std::string::npos) << err;
    // Just within the bound.
    EXPECT_EQ(resample_stroke(std::vector<InkSample>{{0, 0, 1}, {99999, 0, 1}}, 1).size(), 100000u);
}

TEST(StrokePieces, HullsOfNeighbouringFootprints) {
    const Brush b = round_brush(10, 10);
    // A single sample is just its own stamp, with no pairing.
    const Path one = stroke_pieces(b, std::vector<InkSample>{{0, 0, 1}});
    EXPECT_EQ(one.elements.size(), 8u + 1);  // an octagon of radius 5 and its close
    const Path three = stroke_pieces(b, std::vector<InkSample>{{0, 0, 1}, {10, 0, 1}, {20, 0, 1}});
    // Each piece is one closed subpath, so counting Close verbs counts pieces. Three samples give
    // two pieces, one for each neighbouring pair.
    const auto closes = std::count_if(three.elements.begin(), three.elements.end(),
                                      [](const PathElement& e) { return e.verb == PathVerb::Close; });
    EXPECT_EQ(closes, 2);
    EXPECT_TRUE(stroke_pieces(b, {}).empty());
}

}  // namespace stamp_test
