#include <gtest/gtest.h>

#include "join_shapes.h"
#include "links/knot.h"

using namespace control;
using namespace control::test;

TEST(CrossingVisible, Samples) {
    const FlatOutline square = flat(rect(0, 0, 100, 100)), corner = flat(rect(80, 80, 180, 180));
    const FlatOutline none;
    struct Case {
        const char* what;
        const FlatOutline& other;
        core::Point p, q, x;
        bool visible;
    };
    const Case cases[] = {
        {"a plain crossing", corner, {100, 0}, {100, 100}, {100, 80}, true},
        {"closer than 0.3 to both ends", corner, {100, 79.8}, {100, 80.2}, {100, 80}, false},
        {"only the side before is sampled", corner, {100, 70}, {100, 80.2}, {100, 80}, true},
        {"only the side after is sampled, and it is filled", corner, {100, 79.8}, {100, 90}, {100, 80}, false},
        // Well inside the square, everything around the point is filled.
        {"inside the fill", none, {20, 0}, {20, 100}, {20, 50}, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(crossing_is_visible(FlatPair{square, c.other}, c.p, c.q, c.x), c.visible);
    }
}

TEST(LoopPoints, Wrapping) {
    const double arcs[] = {5, 10, 50, 90, 95};
    using V = std::vector<std::size_t>;
    // The last crossing (90) back to the first (10) wraps round the start.
    EXPECT_EQ(loop_points(arcs, 0, 5, 2, 1, 90, 10), (V{0, 4}));
    // Between the crossings at 10 and 90: strictly.
    EXPECT_EQ(loop_points(arcs, 0, 5, 2, 0, 10, 90), (V{2}));
    EXPECT_EQ(loop_points(arcs, 1, 3, 2, 0, 0, 100), (V{1, 2}));
}

TEST(FindKnot, Loops) {
    // A square whose bottom edge carries a point at (5, 0), arc 5; the other glyph sits
    // far away unless a case covers the loop.
    const FlatOutline own = flat(polygon({{0, 0}, {5, 0}, {10, 0}, {10, 10}, {0, 10}}));
    const FlatOutline far = flat(rect(100, 100, 110, 110));
    const FlatOutline covering = flat(rect(4, -2, 6, 2));
    const FlatOutline near_edge = flat(rect(0, -20, 10, -3));
    auto hit = [](double arc) { return JoinHit{{arc, 0}, 0, arc}; };
    struct Case {
        const char* what;
        std::vector<JoinHit> hits;
        const FlatOutline& other;
        double bound;
        std::optional<JoinKnot> knot;
    };
    const Case cases[] = {
        {"no hits", {}, far, 10, std::nullopt},
        {"one hit", {hit(4)}, far, 10, std::nullopt},
        {"0.5 apart is no loop", {hit(4.75), hit(5.25)}, far, 10, std::nullopt},
        {"0.51 apart is, 60 deep at most", {hit(5.255), hit(4.745)}, far, 10, JoinKnot{60, {5, 0}}},
        {"beyond the bound", {hit(1), hit(9)}, far, 7.9, std::nullopt},
        {"within the bound", {hit(1), hit(9)}, far, 8, JoinKnot{60, {5, 0}}},
        {"a pocket filled by the other glyph", {hit(4), hit(6)}, covering, 10, std::nullopt},
        {"depth to the other glyph's nearest edge", {hit(4), hit(6)}, near_edge, 10, JoinKnot{3, {5, 0}}},
        // Only the stretch from the last hit round to the first is short enough (14 of
        // the 40 units); its first point is the contour's start.
        {"the wrapping pair", {hit(12), hit(38)}, far, 20, JoinKnot{60, {0, 0}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const FlatPair pair{own, c.other};
        EXPECT_EQ(find_knot(own.contours, c.other.contours, c.hits, c.bound, pair), c.knot);
    }
}
