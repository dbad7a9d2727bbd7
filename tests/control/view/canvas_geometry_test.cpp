/*
 * Checks how canvas geometry maps font units to screen pixels. canvas_placement turns the column
 * rect, the content box, a base scale and a CanvasView (zoom plus optional pan) into a Placement,
 * and the view changes (zoom under the pointer, pan, double-click zoom) must keep the font point
 * under the pointer where it was. Hit-testing of marks, labelling of metric lines, the knot ring
 * and the thinning of join crossings are checked on placements where one screen unit is one font
 * unit.
 */
#include "view/canvas_geometry.h"

#include <gtest/gtest.h>

#include <cmath>

namespace control {
namespace {

// The column's centre is (300, 350), and the placement at rest must put the content box's centre
// there.
const Rect k_rect{100, 50, 500, 650};
const ContentBox k_box{-70, -270, 570, 870};
constexpr float k_base = 0.5f;

void expect_near(core::Point a, core::Point b, double tolerance, const char* what) {
    EXPECT_NEAR(a.x, b.x, tolerance) << what;
    EXPECT_NEAR(a.y, b.y, tolerance) << what;
}

TEST(CanvasPlacement, PutsTheViewCentreOnTheColumnCentre) {
    const Placement p = canvas_placement(k_rect, k_box, k_base, {});
    const ImVec2 centre = p.to_screen(k_box.centre());
    EXPECT_FLOAT_EQ(centre.x, 300);
    EXPECT_FLOAT_EQ(centre.y, 350);
    // Placement{x, y, s} maps font (fx, fy) to (x + s·fx, y − s·fy), with y flipped. For example,
    // (10, 20) lands at (100 + 20, 300 − 40) = (120, 260).
    const Placement q{100, 300, 2};
    EXPECT_FLOAT_EQ(q.to_screen({10, 20}).x, 120);
    EXPECT_FLOAT_EQ(q.to_screen({10, 20}).y, 260);
    expect_near(q.to_font(ImVec2(120, 260)), {10, 20}, 1e-6, "the inverse");
}

TEST(ZoomUnderPointer, KeepsTheFontPointUnderThePointer) {
    struct Case {
        CanvasView from;
        float factor;
        ImVec2 pointer;
    };
    // The last case asks for 39 × 1.1 = 42.9, which is capped at 40; the pointer's point must
    // still hold at the capped zoom.
    const Case cases[] = {
        {{1, std::nullopt}, 1.1f, ImVec2(140, 90)},
        {{1, std::nullopt}, 2.5f, ImVec2(480, 600)},
        {{3, core::Point{120, 400}}, 1.25f, ImVec2(300, 350)},
        {{6, core::Point{-20, 10}}, 0.8f, ImVec2(210, 133)},
        {{39, core::Point{250, 300}}, 1.1f, ImVec2(450, 70)},  // stops at 40
    };
    for (const Case& c : cases) {
        const core::Point before = canvas_placement(k_rect, k_box, k_base, c.from).to_font(c.pointer);
        const CanvasView to = zoom_under_pointer(c.from, c.factor, c.pointer, k_rect, k_box, k_base);
        EXPECT_FLOAT_EQ(to.zoom, std::min(c.from.zoom * c.factor, 40.0f));
        ASSERT_TRUE(to.pan.has_value());
        // Even from a view with no pan, the result carries one, and re-placing with it sends the
        // pointer back to the font point it showed before.
        expect_near(canvas_placement(k_rect, k_box, k_base, to).to_font(c.pointer), before, 1e-3, "same point");
    }
}

// Below 1 the view snaps to rest, pan included: 1.05 × 0.9 = 0.945 gives the default CanvasView. A
// factor of 1.00005 leaves the view exactly as it was.
TEST(ZoomUnderPointer, StaysWithinOneToFortyAndRecentresAtOne) {
    const CanvasView rest;
    EXPECT_EQ(zoom_under_pointer(rest, 0.9f, ImVec2(200, 200), k_rect, k_box, k_base), rest);
    const CanvasView zoomed{1.05f, core::Point{3, 4}};
    EXPECT_EQ(zoom_under_pointer(zoomed, 0.9f, ImVec2(200, 200), k_rect, k_box, k_base), rest);
    EXPECT_EQ(zoom_under_pointer(zoomed, 1.00005f, ImVec2(200, 200), k_rect, k_box, k_base), zoomed) << "no zoom";
}

TEST(PanBy, MovesOnlyWhileZoomed) {
    EXPECT_EQ(pan_by({}, ImVec2(30, -12), k_rect, k_box, k_base), CanvasView{});
    const CanvasView zoomed{2, std::nullopt};
    const CanvasView moved = pan_by(zoomed, ImVec2(30, -12), k_rect, k_box, k_base);
    ASSERT_TRUE(moved.pan.has_value());
    // The content follows the pointer: what was at p is now at p + delta.
    const Placement before = canvas_placement(k_rect, k_box, k_base, zoomed);
    const Placement after = canvas_placement(k_rect, k_box, k_base, moved);
    // After a drag of (30, −12), screen point (230, 188) shows what (200, 200) showed before.
    expect_near(after.to_font(ImVec2(230, 188)), before.to_font(ImVec2(200, 200)), 1e-3, "dragged content");
}

// From rest, a double click zooms to 3 around the click; a second one on the zoomed view returns
// to rest.
TEST(DoubleClickZoom, ZoomsToThreeAroundTheClickAndBack) {
    const ImVec2 click(420, 180);
    const core::Point under = canvas_placement(k_rect, k_box, k_base, {}).to_font(click);
    const CanvasView in = double_click_zoom({}, click, k_rect, k_box, k_base);
    EXPECT_FLOAT_EQ(in.zoom, 3);
    expect_near(canvas_placement(k_rect, k_box, k_base, in).to_font(click), under, 1e-3, "clicked point stays");
    EXPECT_EQ(double_click_zoom(in, click, k_rect, k_box, k_base), CanvasView{});
}

TEST(MarkUnderPointer, TakesTheNearestOfTheColumnAndTheEarlierOnATie) {
    const Placement p{0, 0, 1};  // font (x, y) at screen (x, -y)
    const std::vector<Mark> marks = {
        {0, 0, "Bold", ""}, {10, 0, "", ""}, {30, 0, "", ""}, {20, 0, "Regular", ""}, {100, 0, "", ""},
    };
    struct Case {
        ImVec2 pointer;
        std::string_view style;
        std::optional<std::size_t> found;
    };
    // Marks with an empty style are found in the Regular column, and a styled mark only in its
    // own. A tie goes to the lower index, not the smaller x. The reach is 17 inclusive: 117 finds
    // the mark at 100, but 117.5 finds none.
    const Case cases[] = {
        {ImVec2(1, 0), "Regular", 1},        // the Bold mark at 0 is not in this column
        {ImVec2(1, 0), "Bold", 0},
        {ImVec2(25, 0), "Regular", 2},       // 20 (index 3) and 30 (index 2) tie: the earlier wins
        {ImVec2(117, 0), "Regular", 4},      // exactly 17 away still answers
        {ImVec2(117.5f, 0), "Regular", std::nullopt},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(mark_under_pointer(marks, c.style, p, c.pointer), c.found) << c.pointer.x << " " << c.style;
    }
}

TEST(MarkDropPoint, RoundsHalvesAwayFromZero) {
    const Placement p{0, 0, 1};
    // Screen (10.5, 3.5) is font (10.5, −3.5), and both halves round away from zero.
    const core::Point q = mark_drop_point(p, ImVec2(10.5f, 3.5f));
    EXPECT_EQ(q.x, 11);
    EXPECT_EQ(q.y, -4);
}

TEST(MetricLines, LabelsOnlyLinesMoreThanThirteenPointsBelowTheLastLabel) {
    const StyleMetrics metrics{800, 700, 500, -200};
    struct Case {
        float s;
        std::vector<bool> labelled;
    };
    const Case cases[] = {
        {0.5f, {true, true, true, true, true}},
        {0.02f, {true, false, false, true, false}},
        {0.01f, {true, false, false, false, false}},
    };
    for (const Case& c : cases) {
        const auto lines = metric_lines(metrics, Placement{0, 500, c.s}, Lang::En, true);
        ASSERT_EQ(lines.size(), 5u);
        for (std::size_t i = 0; i < 5; ++i) EXPECT_EQ(lines[i].labelled, c.labelled[i]) << c.s << " line " << i;
    }
    const auto off = metric_lines(metrics, Placement{0, 500, 0.5f}, Lang::En, false);
    for (const MetricLine& line : off) EXPECT_FALSE(line.labelled);
}

TEST(MetricLines, EqualHeightsKeepTheirOrderAndTheBaselineHasNoNumber) {
    // Cap height and x-height share 500: the cap line stays first and takes the label, while the
    // x-height line, 0 rows below it, gets none.
    const auto lines = metric_lines({750, 500, 500, -250}, Placement{0, 500, 0.5f}, Lang::Fr, true);
    EXPECT_EQ(lines[1].word, "capitales");
    EXPECT_TRUE(lines[1].labelled);
    EXPECT_EQ(lines[2].word, "hauteur d'x");
    EXPECT_FALSE(lines[2].labelled);
    EXPECT_EQ(lines[1].y, lines[2].y);
    EXPECT_EQ(metric_label(lines[1]), "capitales 500");
    EXPECT_EQ(metric_label(lines[3]), "ligne de base");
    EXPECT_EQ(metric_label(lines[4]), "descendante -250");
}

// The ring starts at the centre plus (13, 0), and its 29 points close on themselves, so point 7 is
// a quarter turn on, at y = 60 + 13.
TEST(CirclePoints, RingOfRadiusThirteenClosedOnItself) {
    const auto points = circle_points(ImVec2(50, 60));
    EXPECT_FLOAT_EQ(points[0].x, 63);
    EXPECT_FLOAT_EQ(points[0].y, 60);
    EXPECT_EQ(points[28].x, points[0].x);
    EXPECT_EQ(points[28].y, points[0].y);
    EXPECT_NEAR(points[7].y, 73, 1e-4);
}

// Of the two crossings crowded at x 0 and 10, only the angle 50 is drawn. Of those at 100 and 200,
// the 29.999 is dropped and the 30 is kept.
TEST(CrossingsToDraw, KeepsTheSharpestOfCrowdedCrossings) {
    const Placement p{0, 0, 1};
    const JoinCrossing crossings[] = {
        {0, 0, 40}, {10, 0, 50}, {100, 0, 29.999}, {200, 0, 30},
    };
    const auto drawn = crossings_to_draw(crossings, p);
    ASSERT_EQ(drawn.size(), 2u);
    EXPECT_EQ(drawn[0].angle, 50);
    EXPECT_EQ(drawn[1].angle, 30);
    EXPECT_FALSE(knot_is_drawn(3, 1000));
    EXPECT_TRUE(knot_is_drawn(4, 1000));
}

}  // namespace
}  // namespace control
