// From contours of typed nodes to Bézier paths and back.
#pragma once

#include <cstddef>
#include <span>
#include <vector>

#include "geometry/path.h"
#include "geometry/segment.h"
#include "model/font.h"

namespace core {

/// One segment of a contour, between two consecutive on-curve nodes.
struct ContourSegment {
    Segment seg;
    std::vector<std::size_t> offs;  ///< every off-curve node passed, in contour order
    std::size_t start = 0;          ///< position of the start node in `nodes`
    std::size_t end = 0;            ///< position of the end node in `nodes`

    bool operator==(const ContourSegment&) const = default;
};

/// The contour cut into segments. A closed contour starts at its first on-curve
/// node and its last segment comes back to it; an open one must start on-curve.
/// No off-curve node: a line; one: a quadratic; more: a cubic on the first and
/// last of them. Empty when the contour has no usable start node.
std::vector<ContourSegment> contour_segments(const Contour& contour);

/// Appends one subpath for the contour (closed with a close element when the
/// contour is); nothing for a contour without a usable start node.
void append_contour_to_path(const Contour& contour, Path& path);

/// Signed area of the contour as drawn, without a closing chord for an open one;
/// positive for counter-clockwise with y up, 0 when nothing is drawn.
double contour_signed_area(const Contour& contour);

/// Reverses the direction in place; on-curve kinds move along so that each still
/// describes the segment arriving at its node.
void reverse_contour(Contour& contour);

/// Sets `smooth` on on-curve nodes beside an off-curve node whose two neighbours
/// lie in opposite, aligned directions, and clears it on the others examined.
void mark_smooth_nodes(Contour& contour);

/// Contours with node kinds and smooth marks from path elements; quadratics are
/// raised to cubics.
std::vector<Contour> contours_from_path(std::span<const PathElement> elements);

}  // namespace core
