// Outlines flattened into closed polylines that remember their curves, and the queries the join measurement asks of them.
#pragma once

#include <cstddef>
#include <optional>
#include <span>
#include <vector>

#include "geometry/path.h"
#include "geometry/segment.h"

namespace control {

/// The curve one polyline edge was cut from, so that tangents come from the curve
/// and not from the chord. A line edge keeps its own line and covers [0, 1].
struct FlatSegment {
    core::Segment curve;
    double t0 = 0;
    double t1 = 1;

    bool operator==(const FlatSegment&) const = default;
};

/// Closed polylines of at least 3 points (the last joined back to the first) and, for
/// each, one segment per edge: edge i runs from point i to point i + 1, the last edge
/// from the last point back to point 0.
struct FlatOutline {
    std::vector<std::vector<core::Point>> contours;
    std::vector<std::vector<FlatSegment>> segments;

    bool operator==(const FlatOutline&) const = default;
};

/// One edge of a flattened outline, with where it comes from.
struct WindowSegment {
    core::Point p, q;
    std::size_t contour = 0;
    std::size_t edge = 0;

    bool operator==(const WindowSegment&) const = default;
};

/// Arc positions along a closed polyline: the length from point 0 to each point, and
/// the whole closed length.
struct ContourArcs {
    std::vector<double> positions;
    double perimeter = 0;
};

/// At most 64 equal steps per curve, however small the tolerance.
inline constexpr int k_max_flat_steps = 64;

/// Flattens the outline's curves into equal parameter steps within `tolerance`.
/// Contours with fewer than 3 distinct points, and elements before any move-to, are
/// dropped; an end point within 1e-9 of the start closes the contour without an extra
/// edge. Never fails.
FlatOutline flatten_outline(std::span<const core::PathElement> outline, double tolerance);

/// Every edge, in contour and edge order, whose bounding box meets the rectangle
/// (bounds inclusive).
std::vector<WindowSegment> segments_in_window(const std::vector<std::vector<core::Point>>& contours,
                                              const core::Rect& window);

ContourArcs contour_arc_lengths(std::span<const core::Point> points);

/// The unit tangent of the edge's source curve at the local parameter s in [0, 1] of
/// the edge; the chord's direction where the curve has no usable derivative, and a
/// degenerate chord (shorter than 1e-12) as it is.
core::Point segment_tangent(const FlatOutline& flat, std::size_t contour, std::size_t edge, double s);

/// Whether the point is inside the contours taken together, by the nonzero winding
/// rule. No contours contain no point.
bool inside_outline(core::Point point, const std::vector<std::vector<core::Point>>& contours);

/// The box of every point of the contours; none without a point.
std::optional<core::Rect> flat_bounds(const std::vector<std::vector<core::Point>>& contours);

}  // namespace control
