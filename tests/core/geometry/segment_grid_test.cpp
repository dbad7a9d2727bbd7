// The segment grid answers exactly what trying every segment answers.
#include <gtest/gtest.h>

#include <cmath>
#include <random>
#include <vector>

#include "geometry/curve_measure.h"
#include "geometry/segment_grid.h"

using namespace core;

namespace {

struct Chord {
    Point a, b;
};

// Starts as the zero-size box at a and grows to include b.
Rect box_of(const Chord& c) {
    Rect r{c.a.x, c.a.y, c.a.x, c.a.y};
    r.include(c.b);
    return r;
}

// Closed intervals, so boxes that only touch count as meeting.
bool boxes_meet(const Rect& p, const Rect& q) { return p.x0 <= q.x1 && q.x0 <= p.x1 && p.y0 <= q.y1 && q.y0 <= p.y1; }

}  // namespace

TEST(SegmentGrid, NearestAndNearBoxAgreeWithTryingEverySegment) {
    std::mt19937 rng(34);
    std::uniform_real_distribution<double> where(-500, 500), step(-20, 20), far(-5000, 5000);
    // Short chords in a cloud, a few long ones across it, and a degenerate one.
    std::vector<Chord> chords;
    for (int i = 0; i < 400; ++i) {
        const Point a{where(rng), where(rng)};
        chords.push_back({a, {a.x + step(rng), a.y + step(rng)}});
    }
    for (int i = 0; i < 5; ++i) chords.push_back({{where(rng), where(rng)}, {where(rng), where(rng)}});
    // A zero-length chord whose box is a single point.
    chords.push_back({{3, 3}, {3, 3}});
    std::vector<Rect> boxes;
    for (const Chord& c : chords) boxes.push_back(box_of(c));
    const SegmentGrid grid(boxes, 14);
    for (int i = 0; i < 300; ++i) {
        // Queries inside the cloud and far outside it.
        const Point q = i % 3 == 0 ? Point{far(rng), far(rng)} : Point{where(rng), where(rng)};
        double brute = 1e300;
        for (const Chord& c : chords) brute = std::min(brute, point_segment_distance(q, c.a, c.b));
        const double found =
            grid.nearest(q, [&](std::size_t k) { return point_segment_distance(q, chords[k].a, chords[k].b); }, 1e300);
        EXPECT_EQ(found, brute) << "query " << q.x << ", " << q.y;

        const Rect probe = box_of({q, {q.x + step(rng), q.y + step(rng)}});
        const std::vector<std::size_t> near = grid.near_box(probe);
        // near_box returns sorted indices and must include every box meeting the probe; extra
        // indices are allowed.
        EXPECT_TRUE(std::is_sorted(near.begin(), near.end()));
        for (std::size_t k = 0; k < chords.size(); ++k) {
            if (boxes_meet(boxes[k], probe)) {
                EXPECT_TRUE(std::binary_search(near.begin(), near.end(), k)) << "segment " << k << " left out";
            }
        }
    }
    // With no boxes, the initial bound comes back as the result.
    EXPECT_EQ(SegmentGrid({}, 1).nearest({0, 0}, [](std::size_t) { return 0.0; }, -1), -1);
}
