#include "view/outline_paint.h"

#include <gtest/gtest.h>
#include <imgui.h>
#include <imgui_internal.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "../links/join_shapes.h"
#include "pixel_coverage.h"

namespace control {
namespace outline_paint_test {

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


// A vertical stroke half a pixel wide, and a horizontal one, wherever they fall between pixel
// centres: each row (or column) across them shows a grey line, never nothing, and as much ink
// as the stroke covers, neither lighter nor heavier.
TEST(OutlineFill, StrokesThinnerThanAPixelStayVisibleWhereverTheyFall) {
    struct Case {
        double x0, y0, x1, y1;  ///< screen pixels
        bool vertical;
        double coverage;  ///< of a pixel row or column across the stroke
    };
    const Case cases[] = {
        {10.1, 2, 10.6, 30, true, 0.5},   {10.3, 2, 10.8, 30, true, 0.5}, {10.55, 2, 11.05, 30, true, 0.5},
        {10.8, 2, 11.3, 30, true, 0.5},   {2, 10.1, 30, 10.6, false, 0.5}, {2, 10.55, 30, 11.05, false, 0.5},
        {10.2, 2, 10.45, 30, true, 0.25}, {10.3, 2, 16.8, 30, true, 6.5},
    };
    for (const Case& c : cases) {
        // Font units at a scale of 0.5: the screen box doubled, y up from the origin at 40.
        Path bar;
        bar.move_to({c.x0 * 2, (40 - c.y1) * 2});
        bar.line_to({c.x1 * 2, (40 - c.y1) * 2});
        bar.line_to({c.x1 * 2, (40 - c.y0) * 2});
        bar.line_to({c.x0 * 2, (40 - c.y0) * 2});
        bar.close();
        const FillMesh mesh = tessellate_outline(bar.elements, 0.25f);
        ImDrawListSharedData shared;
        ImDrawList painter(&shared);
        painter._ResetForNewFrame();
        painter.PushClipRectFullScreen();
        outline_fill(&painter, mesh, Placement{0, 40, 0.5f}, IM_COL32(255, 255, 255, 255));
        testing::PaintedCoverage cover(40, 40);
        cover.paint(painter);
        double across = 0, most = 0;
        for (int i = 0; i < 40; ++i) {
            const double a = c.vertical ? cover.at(i, 16) : cover.at(16, i);
            across += a;
            most = std::max(most, a);
        }
        const std::string what = (c.vertical ? "vertical " : "horizontal ") + std::to_string(c.x0) + ".." +
                                 std::to_string(c.x1) + " × " + std::to_string(c.y0) + ".." + std::to_string(c.y1);
        EXPECT_GE(most, std::min(0.2, c.coverage / 2)) << what;
        EXPECT_GE(across, c.coverage - 0.15) << what;
        EXPECT_LE(across, c.coverage + 0.15) << what;
    }
}

Path circle(double cx, double cy, double r, bool anticlockwise) {
    const double k = 0.5523 * r, turn = anticlockwise ? 1 : -1;
    Path p;
    p.move_to({cx + r, cy});
    p.curve_to({cx + r, cy + turn * k}, {cx + k, cy + turn * r}, {cx, cy + turn * r});
    p.curve_to({cx - k, cy + turn * r}, {cx - r, cy + turn * k}, {cx - r, cy});
    p.curve_to({cx - r, cy - turn * k}, {cx - k, cy - turn * r}, {cx, cy - turn * r});
    p.curve_to({cx + k, cy - turn * r}, {cx + r, cy - turn * k}, {cx + r, cy});
    p.close();
    return p;
}

Path joined(std::initializer_list<Path> parts) {
    Path all;
    for (const Path& p : parts) all.elements.insert(all.elements.end(), p.elements.begin(), p.elements.end());
    return all;
}

// Shapes one pixel a font unit, wherever they fall between pixel centres: the fill moved in
// and the fringe put down the shape's own area, within a hundredth where the shape is thicker
// than a pixel, within 3 % for hairlines (whose square ends, not much longer than the pixel
// they fall on, are shaded by a pixel's rule of thumb). A ring a little over a pixel thick is
// where the tessellator's long slivers across the ring folded over as the border moved in,
// spilling ink into the counter.
TEST(OutlineFill, PutsDownTheInkOfTheExactCoverage) {
    struct Case {
        const char* what;
        Path outline;
        double tolerance;
    };
    const Case cases[] = {
        {"a bar 0.6 wide", test::rect(0, 0, 0.6, 40), 0.03},
        {"a bar 1.5 wide", test::rect(0, 0, 1.5, 40), 0.01},
        {"a square", test::rect(0, 0, 30, 30), 0.01},
        {"a disc", circle(30, 30, 20, true), 0.01},
        {"a ring 1.2 thick", joined({circle(30, 30, 20, true), circle(30, 30, 18.8, false)}), 0.01},
        {"a ring 0.4 thick", joined({circle(30, 30, 20, true), circle(30, 30, 19.6, false)}), 0.03},
        {"an H of hairlines",
         joined({test::rect(0, 0, 0.7, 40), test::rect(20, 0, 20.7, 40), test::rect(0.3, 20, 20.3, 20.6)}), 0.03},
    };
    for (const Case& c : cases) {
        const FillMesh mesh = tessellate_outline(c.outline.elements, 0.01f);
        for (const float shift : {0.0f, 0.3f, 0.5f, 0.7f}) {
            ImDrawListSharedData shared;
            ImDrawList painter(&shared);
            painter._ResetForNewFrame();
            painter.PushClipRectFullScreen();
            const Placement at{5 + shift, 70 + shift * 0.7f, 1};
            outline_fill(&painter, mesh, at, IM_COL32(255, 255, 255, 255));
            testing::PaintedCoverage cover(80, 80);
            cover.paint(painter);
            EXPECT_NEAR(cover.total() / testing::placed_area(mesh, at), 1, c.tolerance)
                << c.what << " shifted by " << shift;
        }
    }
}

}  // namespace outline_paint_test
}  // namespace control
