/*
 * Tests the tracing of a brush silhouette: tolerances and the check grid derived from stamp
 * spacing and thinnest width, polygon subdivision and thinning, tracing a straight stroke's
 * stamped pieces into one smooth contour, cut ends, and the fallback when the union of the pieces
 * fails. The last test covers the stderr trace and the SVG debug file, which are switched by
 * environment variables. The helpers build a square piece, the stamped pieces of a straight stroke
 * of constant width, and the text of a file.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <unistd.h>

#include "brush/fit_silhouette.h"
#include "brush/silhouette.h"
#include "brush/stamp.h"
#include "core/ink_test_support.h"
#include "geometry/path_ops.h"
#include "model/outline.h"
#include "skeletonize/polygon_simplify.h"

namespace silhouette_test {

using namespace core;
using namespace ink_testing;
namespace fs = std::filesystem;

namespace {

Path square_piece(double x0, double y0, double x1, double y1) { return polygon_path({{x0, y0}, {x1, y0}, {x1, y1}, {x0, y1}}); }

/// The pieces of a horizontal stroke of constant width, as the inker stamps them.
Path straight_pieces(double length, double width, double spacing) {
    const Brush b = round_pen(width);
    // Two samples with the same third value, 1, at both ends, respaced at the given spacing before
    // stamping.
    const std::vector<InkSample> samples = resample_stroke(std::vector<InkSample>{{0, 0, 1}, {length, 0, 1}}, spacing);
    return stroke_pieces(b, samples);
}

std::string read_text(const fs::path& p) {
    // Binary mode reads the bytes unaltered; a missing file gives an empty string.
    std::ifstream in(p, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), {}};
}

}  // namespace

TEST(TraceSilhouette, TolerancesAndCheckGrid) {
    struct Tolerances {
        double spacing, thinnest, tol, stol;
    };
    // Pairs of expected values; the second case shows that stol can fall below tol (0.5 against
    // 0.8).
    const Tolerances tols[] = {{20, 10, 1.0, 1.0}, {5, 1, 0.8, 0.5}, {50, 130, 12.5, 12.5}, {43.33, 8, 0.8, 0.8}};
    for (const Tolerances& t : tols) {
        const TraceTolerances got = trace_tolerances(t.spacing, t.thinnest);
        EXPECT_DOUBLE_EQ(got.tol, t.tol) << t.spacing << " " << t.thinnest;
        EXPECT_DOUBLE_EQ(got.stol, t.stol) << t.spacing << " " << t.thinnest;
    }
    struct Grid {
        double w, h, scale;
        std::size_t cols, rows;
    };
    // The piece is grown by a margin of 2 on each side, hence x0 = 8 for a piece starting at 10.
    // For the first grid, 104 * 0.5 = 52 cells each way. For the second, 1004 * scale ≈ 223.5
    // rounds up to 224 columns and 804 * scale ≈ 178.98 to 179 rows; the first row centre sits
    // half a cell above 18.
    const Grid grids[] = {{100, 100, 0.5, 52, 52}, {1000, 800, std::sqrt(40000.0 / (1004.0 * 804.0)), 224, 179}};
    for (const Grid& g : grids) {
        const CheckGrid got = check_grid(square_piece(10, 20, 10 + g.w, 20 + g.h));
        EXPECT_NEAR(got.scale, g.scale, 1e-12);
        EXPECT_EQ(got.cols, g.cols);
        EXPECT_EQ(got.row_centres.size(), g.rows);
        EXPECT_DOUBLE_EQ(got.x0, 8);
        EXPECT_DOUBLE_EQ(got.row_centres[0], 18 + 0.5 / g.scale);
    }
}

TEST(TraceSilhouette, SubdivisionKeepsCornersAndThinningDropsCrowdedVertices) {
    // Every vertex of a square is a corner: the rounds only add edge midpoints,
    // which the 0.3 simplification takes out again.
    const std::vector<Point> square{{0, 0}, {100, 0}, {100, 100}, {0, 100}};
    const std::vector<Point> refined = subdivide_polygon(square);
    // Three rounds of midpoints double four vertices to 32.
    EXPECT_EQ(refined.size(), 4u * 8);
    EXPECT_EQ(simplify_closed_polygon(refined, 0.3), square);
    // Below four vertices nothing is refined.
    const std::vector<Point> triangle{{0, 0}, {10, 0}, {0, 10}};
    EXPECT_EQ(subdivide_polygon(triangle), triangle);
    // A vertex beside a short edge is chamfered: a quarter of the way along
    // its outgoing edge, three quarters along its incoming one.
    const std::vector<Point> notch{{0, 0}, {100, 0}, {100, 2}, {50, 60}, {0, 2}};
    const std::vector<Point> once = subdivide_polygon(notch, 1);
    // The edge from (100, 0) to (100, 2) is 2 long. (100, 0) gives way to (100, 0.5), a quarter
    // along that edge, and to (75, 0), three quarters along the incoming edge from (0, 0).
    EXPECT_NE(std::find(once.begin(), once.end(), Point{100, 0.5}), once.end());
    EXPECT_NE(std::find(once.begin(), once.end(), Point{75, 0}), once.end());
    EXPECT_EQ(std::find(once.begin(), once.end(), Point{100, 0}), once.end());

    // (0.3, 0) crowds (0, 0) and is dropped, and so is (0.2, 0.3), which closes back onto (0, 0).
    EXPECT_EQ(thin_polygon(std::vector<Point>{{0, 0}, {0.3, 0}, {10, 0}, {10, 10}, {0.2, 0.3}}),
              (std::vector<Point>{{0, 0}, {10, 0}, {10, 10}}));
    EXPECT_EQ(thin_polygon(std::vector<Point>{{0, 0}, {0.3, 0}}), (std::vector<Point>{{0, 0}}));
}

TEST(TraceSilhouette, RoundStrokeBecomesOneSmoothAnticlockwiseContour) {
    // An empty path gives no contours.
    EXPECT_TRUE(trace_silhouette(Path{}, 10, 10, false, {}).empty());
    const std::vector<Contour> out = trace_silhouette(straight_pieces(300, 40, 13.3), 13.3, 40, false, {});
    ASSERT_EQ(out.size(), 1u);
    const Contour& c = out[0];
    EXPECT_TRUE(c.closed);
    EXPECT_GT(contour_signed_area(c), 0);
    EXPECT_TRUE(std::any_of(c.nodes.begin(), c.nodes.end(), [](const Node& n) { return n.kind == NodeKind::Curve; }));
    for (const Node& n : c.nodes) {
        // Traced nodes land on whole coordinates.
        EXPECT_EQ(n.x, std::round(n.x));
        EXPECT_EQ(n.y, std::round(n.y));
    }
    const Rect b = bounds_of(out);
    const double tol = trace_tolerances(13.3, 40).tol;
    // The stroke's centre line runs from 0 to 300; a width of 40 puts the edges 20 beyond it,
    // within twice the tolerance plus one.
    EXPECT_NEAR(b.x0, -20, 2 * tol + 1);
    EXPECT_NEAR(b.x1, 320, 2 * tol + 1);
    EXPECT_NEAR(b.y0, -20, 2 * tol + 1);
    EXPECT_NEAR(b.y1, 20, 2 * tol + 1);
}

TEST(TraceSilhouette, CutEndsAndTheirFailures) {
    const Path bar = square_piece(0, -10, 100, 10);
    // This cutter ends the bar at x 80.
    const StrokeCut cut{{80, 0}, {0, 1}, {1, 0}, 50, 30};
    EXPECT_NEAR(bounds_of(trace_silhouette(bar, 10, 20, false, std::vector<StrokeCut>{cut})).x1, 80, 1e-9);
    // A cutter the boolean cannot take leaves the stroke uncut.
    StrokeCut broken = cut;
    broken.depth = std::nan("");
    EXPECT_NEAR(bounds_of(trace_silhouette(bar, 10, 20, false, std::vector<StrokeCut>{broken})).x1, 100, 1e-9);
    // Tiny pieces disappear.
    EXPECT_TRUE(trace_silhouette(square_piece(0, 0, 1, 1), 10, 1, false, {}).empty());
}

TEST(TraceSilhouette, FailedUnionKeepsThePiecesVisible) {
    // Coordinates beyond what the boolean library takes: the union fails.
    Path pieces = square_piece(0, 0, 40, 40);
    // With the far piece at 3e9 the union fails, and each piece is kept as its own contour.
    const Path far = square_piece(3e9, 0, 3e9 + 40, 40);
    const Path cw = polygon_path({{100, 0}, {100, 30}, {130, 30}, {130, 0}});  // a clockwise piece still fills
    pieces.elements.insert(pieces.elements.end(), far.elements.begin(), far.elements.end());
    pieces.elements.insert(pieces.elements.end(), cw.elements.begin(), cw.elements.end());
    ::testing::internal::CaptureStderr();
    const std::vector<Contour> out = trace_silhouette(pieces, 10, 20, false, {});
    const std::string err = ::testing::internal::GetCapturedStderr();
    EXPECT_NE(err.find("union des morceaux impossible"), std::string::npos) << err;
    ASSERT_EQ(out.size(), 3u);
    for (const Contour& c : out) EXPECT_GT(contour_signed_area(c), 0);
    // The clockwise 30 by 30 piece comes back with a positive area of 900.
    EXPECT_DOUBLE_EQ(contour_signed_area(out[2]), 900);
}

TEST(TraceSilhouette, TraceLinesAndDebugDrawing) {
    const Path pieces = straight_pieces(200, 30, 10);
    // The process id in the folder name keeps parallel runs apart.
    const fs::path folder = fs::temp_directory_path() / ("vellumar-svg-test-" + std::to_string(::getpid()));
    fs::create_directories(folder);
    const fs::path svg = folder / ("silhouette-" + std::to_string(::getpid()) + ".svg");
    {
        // The SVG folder alone, with no trace variable, prints nothing and writes no file.
        ScopedEnv svg_only("VELLUMAR_INK_SVG", folder.c_str());
        ScopedEnv no_trace("VELLUMAR_INK_TRACE", nullptr);
        ::testing::internal::CaptureStderr();
        trace_silhouette(pieces, 10, 30, false, {});
        EXPECT_EQ(::testing::internal::GetCapturedStderr(), "");
        EXPECT_FALSE(fs::exists(svg));
    }
    {
        // An empty trace value still turns the stderr report on, but without an SVG folder no file
        // is written.
        ScopedEnv trace("VELLUMAR_INK_TRACE", "");
        ScopedEnv no_svg("VELLUMAR_INK_SVG", nullptr);
        ::testing::internal::CaptureStderr();
        trace_silhouette(pieces, 10, 30, false, {});
        const std::string err = ::testing::internal::GetCapturedStderr();
        EXPECT_TRUE(err.starts_with("silhouette : ")) << err;
        EXPECT_NE(err.find(" sommets → "), std::string::npos) << err;
        EXPECT_NE(err.find("pour une précision 2.5, masques différents de "), std::string::npos) << err;
        EXPECT_FALSE(fs::exists(svg));
    }
    {
        // With both variables set, the SVG is written with its file name taken from the process
        // id.
        ScopedEnv trace("VELLUMAR_INK_TRACE", "1");
        ScopedEnv with_svg("VELLUMAR_INK_SVG", folder.c_str());
        ::testing::internal::CaptureStderr();
        trace_silhouette(pieces, 10, 30, false, {});
        ::testing::internal::GetCapturedStderr();
        const std::string text = read_text(svg);
        EXPECT_TRUE(text.starts_with("<svg xmlns='http://www.w3.org/2000/svg' viewBox='")) << text;
        EXPECT_NE(text.find("' width='1200'><g transform='scale(1,-1)'><path d='M"), std::string::npos) << text;
        EXPECT_NE(text.find("' fill='none' stroke='#888' stroke-width='1'/><path d='M"), std::string::npos) << text;
        EXPECT_TRUE(text.ends_with("' fill='none' stroke='#d33' stroke-width='1.5'/></g></svg>")) << text;
        // The whole SVG is written on one line.
        EXPECT_EQ(text.find('\n'), std::string::npos);
    }
    fs::remove_all(folder);
}

}  // namespace silhouette_test
