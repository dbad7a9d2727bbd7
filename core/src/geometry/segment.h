// Line, quadratic and cubic Bézier segments, and the exact measures every curve user shares.
#pragma once

#include <variant>
#include <vector>

#include "geometry/path.h"

namespace core {

struct LineSeg {
    Point p0, p1;
    bool operator==(const LineSeg&) const = default;
};

struct QuadSeg {
    Point p0, p1, p2;
    bool operator==(const QuadSeg&) const = default;
};

struct CubicSeg {
    Point p0, p1, p2, p3;
    bool operator==(const CubicSeg&) const = default;
};

using Segment = std::variant<LineSeg, QuadSeg, CubicSeg>;

/// Axis-aligned box; `x0 <= x1` and `y0 <= y1` for every box these functions make.
struct Rect {
    double x0 = 0, y0 = 0, x1 = 0, y1 = 0;

    void include(Point q);
    void include(const Rect& r);
    bool operator==(const Rect&) const = default;
};

Point segment_start(const Segment& s);
Point segment_end(const Segment& s);

/// The point at parameter t in [0, 1].
Point segment_point(const Segment& s, double t);

/// The derivative B'(t) of the segment at t in [0, 1], not normalised.
Point segment_derivative(const Segment& s, double t);

/// The exact area integral ½∫(x dy − y dx) along the segment; positive for
/// counter-clockwise travel with y up.
double segment_area(const Segment& s);

/// The tight bounding box of the curve itself (not of its control points).
Rect segment_bounds(const Segment& s);

/// Appends points along the segment, its start excluded and its end included,
/// so that no chord strays more than `tolerance` from the curve. A tolerance
/// that is not positive is raised to a small floor, and the number of pieces is
/// capped, so hostile coordinates cannot make the output explode.
void flatten_segment(const Segment& s, double tolerance, std::vector<Point>& out);

/// The number of equal parameter steps that keep every chord of the segment within
/// `tolerance` of it: ceil(sqrt(max |second difference| × k / tolerance)) with k = ¼ for
/// a quadratic and ¾ for a cubic, at least 1 (also for a line or a value that is not a
/// number) and at most `max_steps`.
int segment_flatten_steps(const Segment& s, double tolerance, int max_steps);

}  // namespace core
