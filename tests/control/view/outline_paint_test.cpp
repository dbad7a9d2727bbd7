#include "view/outline_paint.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>

namespace control {
namespace {

using core::Path;
using core::Point;

// Writes the events as "M", "L" and "Z", and keeps the points.
class Recorder final : public FlattenSink {
public:
    void move(Point p) override { events += 'M', points.push_back(p); }
    void line(Point p) override { events += 'L', points.push_back(p); }
    void close() override { events += 'Z'; }
    std::string events;
    std::vector<Point> points;
};

TEST(FlattenCurve, CutsCurvesIntoOneToSixtyFourChords) {
    Path degenerate;
    degenerate.move_to({5, 5});
    degenerate.quad_to({5, 5}, {5, 5});
    degenerate.close();
    Recorder one;
    flatten_curve(degenerate.elements, 0.25, one);
    EXPECT_EQ(one.events, "MLZ") << "a degenerate curve still reaches its end point";

    Path long_curve;
    long_curve.move_to({0, 0});
    long_curve.curve_to({0, 50000}, {50000, 50000}, {50000, 0});
    Recorder many;
    flatten_curve(long_curve.elements, 0, many);
    EXPECT_EQ(many.events, "M" + std::string(64, 'L'));
    EXPECT_EQ(many.points.back(), (Point{50000, 0}));

    // After a close the pen is back at the contour's start: the next curve starts there.
    Path after_close;
    after_close.move_to({0, 0});
    after_close.line_to({100, 0});
    after_close.close();
    after_close.quad_to({50, 50}, {100, 100});
    Recorder rec;
    flatten_curve(after_close.elements, 1000, rec);
    ASSERT_EQ(rec.events, "MLZL");
    EXPECT_EQ(rec.points.back(), (Point{100, 100}));
}

TEST(FlattenCurve, HostileCoordinatesDoNotMultiplyChords) {
    Path p;
    p.move_to({0, 0});
    p.curve_to({1e300, -1e300}, {NAN, 1}, {1e308, 1e308});
    Recorder rec;
    flatten_curve(p.elements, 0.001, rec);
    EXPECT_LE(rec.points.size(), 65u);
}

}  // namespace
}  // namespace control
