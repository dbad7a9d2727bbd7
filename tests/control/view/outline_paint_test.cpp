#include "view/outline_paint.h"

#include <gtest/gtest.h>
#include <imgui.h>
#include <imgui_internal.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <numbers>
#include <string>
#include <vector>

#include "../links/join_shapes.h"
#include "brush/layer_outline.h"
#include "fill_shapes.h"
#include "pixel_coverage.h"
#include "test_files.h"
#include "ufo/ufo_import.h"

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

// The outline filled as the canvas fills it, on a canvas big enough for it at that placement.
testing::PaintedCoverage filled(const Path& outline, const Placement& at, int w, int h) {
    const FillMesh mesh = tessellate_outline(outline.elements, 0.25f);
    return testing::painted_pixels(w, h, [&](ImDrawList* painter) {
        outline_fill(painter, mesh, at, IM_COL32(255, 255, 255, 255));
    });
}

// The largest difference of one pixel's ink from the reference's share of the pixel, and
// where it is.
struct WorstPixel {
    double difference = 0;
    int x = 0, y = 0;
};
template <class Reference>
WorstPixel worst_pixel(const testing::PaintedCoverage& painted, const Reference& reference, int w, int h) {
    WorstPixel worst;
    for (int y = 0; y < h; ++y) {
        for (int x = 0; x < w; ++x) {
            const double d = std::fabs(painted.at(x, y) - reference.at(x, y));
            if (d > worst.difference) worst = {d, x, y};
        }
    }
    return worst;
}

// The pixels away from the outline's edges whose ink is not the reference's: a hole where the
// rule fills, or ink where it leaves a counter open. Away means farther than the flattening
// tolerance and the anti-aliased edge reach, the edge's mitre at a sharp tip up to two pixels.
struct WrongPixels {
    int count = 0;
    int x = 0, y = 0;  ///< the first of them
};
WrongPixels wrong_pixels_off_the_edges(const testing::PaintedCoverage& painted, const testing::NonZeroRaster& reference,
                                       int w, int h, double margin) {
    WrongPixels wrong;
    for (int y = 0; y < h; ++y) {
        for (int x = 0; x < w; ++x) {
            if (std::fabs(painted.at(x, y) - reference.at(x, y)) <= 0.02) continue;
            if (reference.distance_to_edge(x + 0.5, y + 0.5) <= margin) continue;
            if (wrong.count++ == 0) wrong.x = x, wrong.y = y;
        }
    }
    return wrong;
}

// Every case of the table, from a list row's scale to a close-up, drawn as the canvas draws
// it: away from the edges each pixel is filled or empty as a non-zero rasteriser sampling 16
// points a pixel finds it, and the ink in all is the area it fills.
TEST(OutlineFill, FillsByTheNonZeroRuleAtEveryZoom) {
    for (const fill_shapes::Shape& c : fill_shapes::nonzero_cases()) {
        for (const Placement at : {Placement{1.3f, 17.4f, 0.05f}, Placement{2.3f, 40.6f, 0.12f},
                                   Placement{3.7f, 114.2f, 0.37f}, Placement{4.5f, 310.7f, 1.0f},
                                   Placement{1.2f, 635.4f, 2.1f}}) {
            const int size = int(300 * at.s) + 8;
            const testing::PaintedCoverage painted = filled(c.outline, at, size, size);
            const testing::NonZeroRaster reference(c.outline.elements, at, size, size, 4);
            const WrongPixels wrong = wrong_pixels_off_the_edges(painted, reference, size, size, 0.25 * at.s + 2);
            EXPECT_EQ(wrong.count, 0) << c.what << " at scale " << at.s << ", first at (" << wrong.x << ", " << wrong.y
                                      << ")";
            EXPECT_NEAR(painted.total(), reference.total(), 0.015 * reference.total() + 3) << c.what << " at scale "
                                                                                         << at.s;
        }
    }
}

// Where the border meets itself (a contour crossing itself, a counter's corner on the fill's),
// each corner of fill around the point moves in along its own bisector, so that the edges
// there are anti-aliased like any other: every pixel within a third of the rasteriser's share.
// Kept still, such a point left the edges that end there without their soft edge.
TEST(OutlineFill, WhereTheBorderMeetsItselfItsEdgesStaySmooth) {
    const fill_shapes::Shape cases[] = {
        {"a bowtie", fill_shapes::bowtie()},
        {"a curve that loops over itself", fill_shapes::looped_curve()},
        {"a disc crossed by a bar drawn the other way", fill_shapes::disc_less_bar()},
    };
    for (const fill_shapes::Shape& c : cases) {
        for (const Placement at : {Placement{3.7f, 114.2f, 0.37f}, Placement{4.5f, 310.7f, 1.0f}}) {
            const int size = int(300 * at.s) + 8;
            const testing::PaintedCoverage painted = filled(c.outline, at, size, size);
            const testing::NonZeroRaster reference(c.outline.elements, at, size, size);
            const WorstPixel worst = worst_pixel(painted, reference, size, size);
            EXPECT_LE(worst.difference, 0.35) << c.what << " at scale " << at.s << ", pixel (" << worst.x << ", "
                                             << worst.y << ")";
        }
    }
}

// Contours of one direction laid over each other draw exactly the pixels of the single
// contour around their union, at every zoom and wherever they fall between pixels: the
// overlap's inner corners are no border, and nothing of it is left out.
TEST(OutlineFill, OverlapsOfOneDirectionDrawThePixelsOfTheirUnion) {
    using fill_shapes::box;
    // A disc of twelve arcs whose corners at 60°, 120°, 240° and 300° lie on the bar's sides.
    constexpr double k_step = std::numbers::pi / 6;
    auto on_circle = [](int i) { return Point{150 + 100 * std::cos(i * k_step), 150 + 100 * std::sin(i * k_step)}; };
    Path disc_and_bar_union;
    disc_and_bar_union.move_to(on_circle(10));
    for (int i : {10, 11, 0, 1}) fill_shapes::arc_to(disc_and_bar_union, 150, 150, 100, i * k_step, (i + 1) * k_step);
    disc_and_bar_union.line_to({on_circle(2).x, 290});
    disc_and_bar_union.line_to({on_circle(4).x, 290});
    disc_and_bar_union.line_to(on_circle(4));
    for (int i : {4, 5, 6, 7}) fill_shapes::arc_to(disc_and_bar_union, 150, 150, 100, i * k_step, (i + 1) * k_step);
    disc_and_bar_union.line_to({on_circle(8).x, 10});
    disc_and_bar_union.line_to({on_circle(10).x, 10});
    disc_and_bar_union.close();
    struct Case {
        const char* what;
        Path overlapping, union_of_them;
    };
    const Case cases[] = {
        {"a disc crossed by a bar",
         fill_shapes::joined({fill_shapes::disc(150, 150, 100, true, 12),
                              box(on_circle(4).x, 10, on_circle(2).x, 290)}),
         disc_and_bar_union},
        {"a bar inside a square", fill_shapes::joined({box(20, 20, 280, 280), box(100, 60, 200, 240)}),
         box(20, 20, 280, 280)},
        {"two overlapping squares", fill_shapes::joined({box(20, 20, 180, 180), box(100, 100, 280, 280)}),
         fill_shapes::polygon({{20, 20}, {180, 20}, {180, 100}, {280, 100}, {280, 280}, {100, 280}, {100, 180}, {20, 180}})},
    };
    for (const Case& c : cases) {
        for (const Placement at : {Placement{1.3f, 17.4f, 0.05f}, Placement{2.6f, 41.3f, 0.13f},
                                   Placement{3.5f, 153.5f, 0.5f}, Placement{4.25f, 306.75f, 1.0f},
                                   Placement{1.7f, 665.1f, 2.2f}}) {
            const int size = int(300 * at.s) + 8;
            const testing::PaintedCoverage overlapping = filled(c.overlapping, at, size, size);
            const testing::PaintedCoverage union_of_them = filled(c.union_of_them, at, size, size);
            const WorstPixel worst = worst_pixel(overlapping, union_of_them, size, size);
            EXPECT_LE(worst.difference, 0.02) << c.what << " at scale " << at.s << ", pixel (" << worst.x << ", "
                                             << worst.y << ")";
        }
    }
}

// Source Sans 3 Black draws the bar of its dollar as two contours over the S, all three turning
// the same way: solid where they overlap, as the rule says and the compiled font shows. Its
// B keeps its counters open; its cent, Euro and Bstroke overlap their parts too.
TEST(OutlineFill, SourceSansBlackGlyphsFillAsTheNonZeroRuleSays) {
    const std::string path = testfiles::corpus("source-sans-3-roman/master_2/SourceSans_Black.ufo");
    if (!std::filesystem::exists(path)) GTEST_SKIP() << "the corpus has no " << path;
    auto font = core::load_ufo(path);
    ASSERT_TRUE(font.ok()) << font.error();
    for (const char* name : {"dollar", "cent", "B", "Euro", "Bstroke"}) {
        const Path outline = core::glyph_outline(*font, name, font->masters.at(0).id);
        ASSERT_FALSE(outline.empty()) << name;
        for (const float s : {0.06f, 0.3f, 0.7f}) {
            const Placement at{8.3f, 800 * s + 4.6f, s};
            const int w = int(800 * s) + 16, h = int(1100 * s) + 16;
            const testing::PaintedCoverage painted = filled(outline, at, w, h);
            const testing::NonZeroRaster reference(outline.elements, at, w, h, 4);
            const WrongPixels wrong = wrong_pixels_off_the_edges(painted, reference, w, h, 0.25 * s + 2);
            EXPECT_EQ(wrong.count, 0) << name << " at scale " << s << ", first at (" << wrong.x << ", " << wrong.y << ")";
            EXPECT_NEAR(painted.total(), reference.total(), 0.01 * reference.total()) << name << " at scale " << s;
        }
    }
}

}  // namespace outline_paint_test
}  // namespace control
