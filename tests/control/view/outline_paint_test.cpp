#include "view/outline_paint.h"

#include <gtest/gtest.h>
#include <imgui.h>
#include <imgui_internal.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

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

namespace edge_coverage {

// How much of each pixel the painter's triangles cover, read at pixel centres the way a
// renderer without multisampling reads them: colour alpha interpolated over each triangle,
// triangles laid over each other in order.
class Coverage {
public:
    Coverage(int w, int h) : m_w(w), m_h(h), m_alpha(std::size_t(w) * std::size_t(h), 0.0) {}

    void paint(const ImDrawList& painter) {
        for (const ImDrawCmd& cmd : painter.CmdBuffer) {
            for (unsigned k = cmd.IdxOffset; k + 2 < cmd.IdxOffset + cmd.ElemCount; k += 3) {
                const ImDrawVert* v[3];
                for (unsigned j = 0; j < 3; ++j) v[j] = &painter.VtxBuffer[int(cmd.VtxOffset + painter.IdxBuffer[int(k + j)])];
                triangle(*v[0], *v[1], *v[2]);
            }
        }
    }
    double at(int x, int y) const { return m_alpha[std::size_t(y) * std::size_t(m_w) + std::size_t(x)]; }

private:
    void triangle(const ImDrawVert& a, const ImDrawVert& b, const ImDrawVert& c) {
        const double area = (b.pos.x - a.pos.x) * (c.pos.y - a.pos.y) - (c.pos.x - a.pos.x) * (b.pos.y - a.pos.y);
        if (area == 0) return;
        const int x0 = std::max(0, int(std::floor(std::min({a.pos.x, b.pos.x, c.pos.x}))));
        const int x1 = std::min(m_w - 1, int(std::ceil(std::max({a.pos.x, b.pos.x, c.pos.x}))));
        const int y0 = std::max(0, int(std::floor(std::min({a.pos.y, b.pos.y, c.pos.y}))));
        const int y1 = std::min(m_h - 1, int(std::ceil(std::max({a.pos.y, b.pos.y, c.pos.y}))));
        auto alpha = [](const ImDrawVert& v) { return double(v.col >> IM_COL32_A_SHIFT) / 255; };
        for (int y = y0; y <= y1; ++y) {
            for (int x = x0; x <= x1; ++x) {
                const double px = x + 0.5, py = y + 0.5;
                const double wa = ((b.pos.x - px) * (c.pos.y - py) - (c.pos.x - px) * (b.pos.y - py)) / area;
                const double wb = ((c.pos.x - px) * (a.pos.y - py) - (a.pos.x - px) * (c.pos.y - py)) / area;
                const double wc = 1 - wa - wb;
                if (wa < 0 || wb < 0 || wc < 0) continue;
                const double src = wa * alpha(a) + wb * alpha(b) + wc * alpha(c);
                double& dst = m_alpha[std::size_t(y) * std::size_t(m_w) + std::size_t(x)];
                dst = src + dst * (1 - src);
            }
        }
    }
    int m_w, m_h;
    std::vector<double> m_alpha;
};

}  // namespace edge_coverage

// A vertical stroke half a pixel wide, and a horizontal one, wherever they fall between pixel
// centres: each row (or column) across them shows a grey line, never nothing. A pixel whose
// centre the fill covers is painted whole, so a stroke may read up to a pixel heavier, never
// lighter.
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
        edge_coverage::Coverage cover(40, 40);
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
        EXPECT_LE(across, c.coverage + 1) << what;
    }
}

}  // namespace
}  // namespace control
