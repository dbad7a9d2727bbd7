/*
 * Tests the contour editing helpers: conversion between a contour's node list and the editor's
 * per-node form with handles, clean_contour's removal of needless handles, nodes and small
 * self-crossing loops, and orient_contours, which sorts closed contours by area and sets each
 * one's direction from how deeply it is nested. Results are compared through a compact text form
 * of the nodes or through signed areas, where positive means anticlockwise.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "core/ink_test_support.h"
#include "edit/clean_contour.h"
#include "edit/edit_node.h"
#include "edit/orient.h"
#include "model/outline.h"

namespace contour_cleanup_test {

using namespace core;
using namespace ink_testing;

namespace {

// Short aliases keep the node tables below readable; `shape` prints the same letters.
constexpr NodeKind M = NodeKind::Move, L = NodeKind::Line, C = NodeKind::Curve, O = NodeKind::Off;

// Writes each node as its kind letter and coordinates in %g form, so a line node at (3,4) becomes
// "L3,4"; the letter is picked by the enum's integer value, so the text matches only while
// NodeKind's values run Move, Line, Curve, Off from zero.
std::string shape(const Contour& c) {
    std::string s;
    for (const Node& n : c.nodes) {
        if (!s.empty()) s += ' ';
        s += "MLCO"[static_cast<int>(n.kind)];
        char buf[64];
        std::snprintf(buf, sizeof buf, "%g,%g", n.x, n.y);
        s += buf;
    }
    return s;
}

// Closed four-line rectangle; with anticlockwise set the corners go (x0,y0), (x1,y0), (x1,y1),
// (x0,y1), giving a positive signed area, and the reverse order otherwise.
Contour rect(double x0, double y0, double x1, double y1, bool anticlockwise) {
    return anticlockwise ? contour_of(true, {{x0, y0, L}, {x1, y0, L}, {x1, y1, L}, {x0, y1, L}})
                         : contour_of(true, {{x0, y0, L}, {x0, y1, L}, {x1, y1, L}, {x1, y0, L}});
}

}  // namespace

TEST(EditForm, RoundTripAndSingleNodes) {
    // Three on-curve nodes; the off-curve pair before each curve node becomes the previous node's
    // out handle and that node's in handle, and the last pair wraps round to node 0 because the
    // contour is closed.
    const Contour c = contour_of(true, {{0, 0, C}, {100, 0, L}, {100, 50, O}, {50, 100, O}, {0, 100, C}, {-20, 50, O}, {-20, 20, O}});
    const std::vector<EditNode> e = segments_from_contour(c);
    ASSERT_EQ(e.size(), 3u);
    EXPECT_EQ(e[1].out_handle, (Point{100, 50}));
    EXPECT_EQ(e[2].in_handle, (Point{50, 100}));
    EXPECT_EQ(e[0].in_handle, (Point{-20, 20}));
    // Turning the segments back must give the same nodes, in the same order and with the same
    // kinds.
    Contour back = contour_from_segments(e, true);
    EXPECT_EQ(shape(back), shape(c));

    EditNode one;
    one.x = 3;
    one.y = 4;
    // A lone node becomes a line node when closed and a move node when open; no segments give no
    // nodes.
    EXPECT_EQ(shape(contour_from_segments({one}, true)), "L3,4");
    EXPECT_EQ(shape(contour_from_segments({one}, false)), "M3,4");
    EXPECT_TRUE(contour_from_segments({}, true).nodes.empty());
}

TEST(CleanContour, HandlesAndNodes) {
    struct Case {
        const char* what;
        Contour in;
        const char* out;
    };
    // The 1.4 and 1.5 cases bracket the distance below which two nodes merge, the first taking
    // over the second's handles; a node 0.3 off the straight line between its neighbours is
    // dropped, while one lying beyond its neighbour is kept; a handle pointing back or
    // overshooting is pulled onto its own node.
    const Case cases[] = {
        {"handles within 0.5 of their nodes", contour_of(false, {{0, 0, M}, {0.3, 0.2, O}, {99.8, 0.3, O}, {100, 0, C}}),
         "M0,0 L100,0"},
        {"handles hugging the chord", contour_of(false, {{0, 0, M}, {30, 0.5, O}, {70, -0.5, O}, {100, 0, C}}), "M0,0 L100,0"},
        {"a handle on the chord's line beyond its end", contour_of(false, {{0, 0, M}, {120, 0, O}, {80, 10, O}, {100, 0, C}}),
         "M0,0 O120,0 O80,10 C100,0"},
        {"an outgoing handle pointing back", contour_of(false, {{0, 0, M}, {-10, 10, O}, {90, 30, O}, {100, 0, C}}),
         "M0,0 O0,0 O90,30 C100,0"},
        {"an incoming handle pointing on past its node", contour_of(false, {{0, 0, M}, {30, 40, O}, {110, 5, O}, {100, 0, C}}),
         "M0,0 O30,40 O100,0 C100,0"},
        {"nodes 1.4 apart: the first takes the second's handle",
         contour_of(false, {{0, 0, M}, {50, 50, L}, {51.4, 50, L}, {70, 40, O}, {90, 10, O}, {100, 0, C}}),
         "M0,0 L50,50 O70,40 O90,10 C100,0"},
        {"nodes 1.5 apart", contour_of(false, {{0, 0, M}, {50, 50, L}, {51.5, 50, L}, {100, 0, L}}),
         "M0,0 L50,50 L51.5,50 L100,0"},
        {"a node inside a straight run", contour_of(false, {{0, 0, M}, {50, 0.3, L}, {100, 0, L}}), "M0,0 L100,0"},
        {"a spike beyond its neighbour", contour_of(false, {{0, 0, M}, {120, 0, L}, {100, 0, L}}), "M0,0 L120,0 L100,0"},
        {"the ends of an open contour", contour_of(false, {{0, 0, M}, {1, 0, L}, {1, 1, L}}), "M0,0 L1,1"},
        {"a crowded closed triangle keeps two nodes", contour_of(true, {{0, 0, L}, {1, 0, L}, {0, 1, L}}), "L1,0 L0,1"},
        {"a closed square's straight-run first node",
         contour_of(true, {{50, 0, L}, {100, 0, L}, {100, 100, L}, {0, 100, L}, {0, 0, L}}), "L100,0 L100,100 L0,100 L0,0"},
    };
    // Each case cleans a copy and checks the node text; cleaning must never change whether the
    // contour is closed.
    for (const Case& c : cases) {
        Contour got = c.in;
        clean_contour(got);
        EXPECT_EQ(shape(got), c.out) << c.what;
        EXPECT_EQ(got.closed, c.in.closed) << c.what;
    }
}

TEST(OrientContours, NestingDecidesTheDirection) {
    // An outer square drawn clockwise, a hole drawn like it, and an island in the hole.
    Layer layer;
    // Areas are 100×100 = 10000, 60×60 = 3600 and 20×20 = 400, listed out of size order so the
    // sort is tested too.
    layer.contours = {rect(40, 40, 60, 60, false), rect(0, 0, 100, 100, false), rect(20, 20, 80, 80, false)};
    layer.contours.push_back(contour_of(false, {{0, 0, M}, {10, 0, L}}));  // open: only sorted
    // Closed contours end up sorted by absolute area, largest first, with the open one after them,
    // and nesting depth alternates the sign of the area.
    orient_contours(layer);
    ASSERT_EQ(layer.contours.size(), 4u);
    EXPECT_DOUBLE_EQ(contour_signed_area(layer.contours[0]), 10000);   // outer: anticlockwise, largest first
    EXPECT_DOUBLE_EQ(contour_signed_area(layer.contours[1]), -3600);   // hole: clockwise
    EXPECT_DOUBLE_EQ(contour_signed_area(layer.contours[2]), 400);     // island: anticlockwise again
    EXPECT_FALSE(layer.contours[3].closed);

    // Equal areas keep their order; a hole drawn like its outer contour is reversed.
    Layer twins;
    // The two 10×10 squares tie on area and keep their order; the second, drawn clockwise, becomes
    // anticlockwise, and the 6×6 square inside the first, drawn like it, turns into a -36 hole.
    twins.contours = {rect(0, 0, 10, 10, true), rect(20, 0, 30, 10, false), rect(2, 2, 8, 8, true)};
    orient_contours(twins);
    EXPECT_EQ(twins.contours[0].nodes[0].x, 0);
    EXPECT_GE(twins.contours[1].nodes[0].x, 20);
    EXPECT_DOUBLE_EQ(contour_signed_area(twins.contours[1]), 100);
    EXPECT_DOUBLE_EQ(contour_signed_area(twins.contours[2]), -36);
}

TEST(OrientContours, ContoursThatTouchAtTheirStartKeepTheDirectionOfTheirNesting) {
    // Each contour starts on another's outline, as the union's contours often do where they
    // touch at a vertex; the expected signed areas say which is outer and which is a hole.
    auto poly = [](std::vector<Point> points) {
        Contour c;
        c.closed = true;
        for (Point p : points) c.nodes.push_back(node(p.x, p.y, L));
        return c;
    };
    const Contour outer = poly({{0, 0}, {100, 0}, {100, 100}, {0, 100}});
    struct Case {
        const char* what;
        std::vector<Contour> contours;
        std::vector<double> areas;  // after orienting, largest first
    };
    // Expected areas follow from the shapes: the diamond's diagonals 90 and 80 give 90×80/2 =
    // 3600, triangles with base 60 and height 50 give 1500, and (0,0), (50,20), (20,50) gives
    // |50×50 − 20×20|/2 = 1050.
    const Case cases[] = {
        {"outer squares touching at a corner, the first starting there",
         {poly({{100, 100}, {0, 100}, {0, 0}, {100, 0}}), poly({{100, 100}, {200, 100}, {200, 200}, {100, 200}})},
         {10000, 10000}},
        {"hole starting on the outer contour's left edge", {outer, poly({{0, 50}, {50, 10}, {90, 50}, {50, 90}})},
         {10000, -3600}},
        {"hole starting on the outer contour's top edge", {outer, poly({{50, 100}, {20, 50}, {80, 50}})},
         {10000, -1500}},
        {"hole starting on the outer contour's right edge", {outer, poly({{100, 50}, {50, 80}, {50, 20}})},
         {10000, -1500}},
        {"hole starting at the outer contour's top corner", {outer, poly({{100, 100}, {50, 80}, {80, 50}})},
         {10000, -1050}},
        {"island starting at its hole's corner",
         {poly({{-50, -50}, {150, -50}, {150, 150}, {-50, 150}}), outer, poly({{0, 0}, {50, 20}, {20, 50}})},
         {40000, -10000, 1050}},
    };
    // Each case is oriented as a plain vector of contours; the areas must match exactly, sign and
    // order included.
    for (const Case& c : cases) {
        std::vector<Contour> contours = c.contours;
        orient_contours(contours);
        std::vector<double> areas;
        for (const Contour& k : contours) areas.push_back(contour_signed_area(k));
        EXPECT_EQ(areas, c.areas) << c.what;
    }
}

TEST(CleanContour, SmallLoopsAreCutOutAndLargeOnesKept) {
    // A square whose bottom is a cubic with crossed handles: it curls round once on its way.
    auto curled = [](double reach, double depth) {
        return contour_of(true, {{0, 0, L}, {100 + reach, -depth, O}, {-reach, -depth, O}, {100, 0, C},
                                 {100, 100, L}, {0, 100, L}});
    };
    struct Case {
        const char* what;
        Contour contour;
        bool loop_kept;
    };
    const Case cases[] = {
        {"a curl of about 9 square units", curled(30, 6), false},
        {"a curl of about 42 square units", curled(50, 10), false},
        {"a loop of hundreds of square units", curled(100, 40), true},
    };
    for (const Case& c : cases) {
        // Every case must start out self-crossing, so the check after cleaning means something.
        ASSERT_TRUE(crosses_itself(c.contour)) << c.what;
        Contour cleaned = c.contour;
        clean_contour(cleaned);
        EXPECT_EQ(crosses_itself(cleaned), c.loop_kept) << c.what << ": " << shape(cleaned);
        // Cleaning leaves every coordinate on a whole unit.
        for (const Node& n : cleaned.nodes) EXPECT_EQ(n.x, std::round(n.x)) << c.what;
        if (!c.loop_kept) {
            // Where the loop is cut out, what is left stays within 300 square units of the 100×100
            // square.
            EXPECT_NEAR(contour_signed_area(cleaned), 10000, 300) << c.what;
        }
    }
}

}  // namespace contour_cleanup_test
