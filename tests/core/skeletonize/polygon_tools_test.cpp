/*
 * Tests the Ramer–Douglas–Peucker simplifier on open point runs and closed polygons, and the
 * coverage mask, each from a table of cases. The mask helpers build paths, join them into one
 * path, rasterize onto a 10 × 10 grid sampled at row centres and count set cells. Each mask check
 * therefore compares a count, or one cell indexed row * 10 + column.
 */
#include <gtest/gtest.h>

#include <numeric>

#include "scan/coverage_mask.h"
#include "skeletonize/polygon_simplify.h"

namespace polygon_tools_test {

using namespace core;

namespace {

using Points = std::vector<Point>;

// Needs at least one point, since pts[0] is read unchecked; with close false the subpath is left
// open.
Path closed_path(const Points& pts, bool close = true) {
    Path p;
    p.move_to(pts[0]);
    for (std::size_t i = 1; i < pts.size(); ++i) p.line_to(pts[i]);
    if (close) p.close();
    return p;
}

// Appends b's elements to a's copy, so both outlines become subpaths of one path and fill
// together.
Path concat(Path a, const Path& b) {
    a.elements.insert(a.elements.end(), b.elements.begin(), b.elements.end());
    return a;
}

// A 10 × 10 grid of unit cells over (0, 0)–(10, 10).
std::vector<std::uint8_t> mask_of(const Path& p) {
    std::vector<double> rows(10);
    // Each row is sampled at y = r + 0.5, so a vertex on a whole y never meets a sample line.
    for (int r = 0; r < 10; ++r) rows[static_cast<std::size_t>(r)] = r + 0.5;
    return rasterize_path(p, 0, 1, 10, rows);
}

int cells(const std::vector<std::uint8_t>& m) { return std::accumulate(m.begin(), m.end(), 0); }

}  // namespace

TEST(PolygonSimplify, RamerDouglasPeucker) {
    struct Case {
        Points in;
        double tolerance;
        Points out;
    };
    // Worked numbers: (5, 1) lies 1 from the chord (0, 0)–(10, 0), so it stays at 0.5 and goes at
    // 1; in the last case (1, 1) splits first, then (3, 1) lies 2/√10 ≈ 0.63 from (1, 1)–(4, 0),
    // under 0.8.
    const Case cases[] = {
        {{}, 1, {}},
        {{{1, 1}}, 1, {}},
        {{{0, 0}, {5, 5}}, 1, {{0, 0}}},
        {{{0, 0}, {1, 1}, {2, 2}}, 0, {{0, 0}}},                   // collinear: no farthest point
        {{{0, 0}, {5, 1}, {10, 0}}, 0.5, {{0, 0}, {5, 1}}},        // the last point is never appended
        {{{0, 0}, {5, 1}, {10, 0}}, 1, {{0, 0}}},                  // a distance equal to the tolerance goes
        {{{0, 0}, {1, 1}, {3, 1}, {4, 0}}, 0.8, {{0, 0}, {1, 1}}},  // equal distances: the first splits
    };
    for (const Case& c : cases) {
        Points out;
        rdp_simplify(c.in, c.tolerance, out);
        EXPECT_EQ(out, c.out) << c.in.size() << " points at " << c.tolerance;
    }
}

TEST(PolygonSimplify, ClosedPolygons) {
    struct Case {
        Points in;
        double tolerance;
        Points out;
    };
    // At tolerance 100 the pentagon keeps only vertex 0 and the vertex it splits at.
    const Case cases[] = {
        {{{0, 0}, {1, 0}, {2, 0}, {2, 2}, {0, 2}}, 0.5, {{0, 0}, {2, 0}, {2, 2}, {0, 2}}},
        {{{0, 0}, {4, 0}, {0, 3}}, 100, {{0, 0}, {4, 0}, {0, 3}}},  // a triangle comes back as it is
        {{}, 1, {}},
        // (5, 0), (3, 4) and (0, 5) all lie 5 from vertex 0: the last of them splits.
        {{{0, 0}, {5, 0}, {3, 4}, {0, 5}, {-1, 1}}, 100, {{0, 0}, {0, 5}}},
    };
    for (const Case& c : cases) EXPECT_EQ(simplify_closed_polygon(c.in, c.tolerance), c.out);
}

TEST(CoverageMask, NonZeroFillOnCellCentres) {
    struct Case {
        const char* what;
        Path path;
        int set;
    };
    const Path outer = closed_path({{0, 0}, {10, 0}, {10, 10}, {0, 10}});
    const Path inner_cw = closed_path({{3, 3}, {3, 7}, {7, 7}, {7, 3}});
    // Counts: the open 2–8 square still gives 6 × 6 = 36, so the fill closes it; two 6 × 6 squares
    // overlapping in 2 × 2 give 36 + 36 − 4 = 68 under non-zero, where even-odd would give 64; x
    // 2.6–3.4 holds no centre.
    const Case cases[] = {
        {"subpath without a close", closed_path({{2, 2}, {8, 2}, {8, 8}, {2, 8}}, false), 36},
        {"ring", concat(outer, inner_cw), 100 - 16},
        {"overlap of the same direction",
         concat(closed_path({{0, 0}, {6, 0}, {6, 6}, {0, 6}}), closed_path({{4, 4}, {10, 4}, {10, 10}, {4, 10}})), 68},
        {"span without a cell centre", closed_path({{2.6, 0}, {3.4, 0}, {3.4, 10}, {2.6, 10}}), 0},
        {"empty path", Path{}, 0},
    };
    for (const Case& c : cases) {
        const auto m = mask_of(c.path);
        EXPECT_EQ(cells(m), c.set) << c.what;
        EXPECT_TRUE(std::all_of(m.begin(), m.end(), [](std::uint8_t v) { return v <= 1; })) << c.what;
    }
    // Cell (5, 5), centre (5.5, 5.5), lies in the clockwise hole, where the windings cancel.
    EXPECT_EQ(mask_of(concat(outer, inner_cw))[5 * 10 + 5], 0);
}

TEST(CoverageMask, TurningVertexOnARowCountsTwiceOrNotAtAll) {
    // Apex exactly on row 5's centre (y 5.5), and a bottom vertex on row 4's (y 4.5).
    const auto apex = mask_of(closed_path({{0, 0}, {10, 0}, {5, 5.5}}));
    const auto trough = mask_of(closed_path({{0, 10}, {5, 4.5}, {10, 10}}));
    for (int c = 0; c < 10; ++c) {
        EXPECT_EQ(apex[5 * 10 + static_cast<std::size_t>(c)], 0) << c;
        EXPECT_EQ(trough[4 * 10 + static_cast<std::size_t>(c)], 0) << c;
    }
    EXPECT_GT(cells(apex), 0);
    // At y 9.5 the trough spans x ≈ 0.45 to 9.55, so centre 5.5 is inside.
    EXPECT_EQ(trough[9 * 10 + 5], 1);  // the row above is filled as usual
}

}  // namespace polygon_tools_test
