// Whole-path algorithms on the shared path type: transforms, bounds, area, flattening.
#pragma once

#include <optional>
#include <span>
#include <vector>

#include "geometry/path.h"
#include "geometry/segment.h"

namespace core {

/// Maps every point of the elements through the transform, in place.
void transform_elements(std::span<PathElement> elements, const Affine& m);

Path transform_path(Path path, const Affine& m);

/// The drawn segments of a path in order. A close element contributes the chord
/// back to its subpath's start when that chord has length; elements before any
/// move-to start from the origin, as a pen that was never lifted.
std::vector<Segment> path_segments(const Path& path);

/// Tight bounds of everything the path draws, lone move-tos included; none for
/// an empty path.
std::optional<Rect> path_bounds(const Path& path);

/// Sum of the exact area integrals of the drawn segments. Only a close element
/// adds a closing chord, so an open subpath counts its drawn segments alone.
/// Positive for counter-clockwise outlines with y up.
double path_signed_area(const Path& path);

struct Polyline {
    std::vector<Point> points;
    bool closed = false;

    bool operator==(const Polyline&) const = default;
};

/// One polyline per subpath, curves replaced by chords that stay within
/// `tolerance` of them (see `flatten_segment` for the limits). A closed
/// polyline does not repeat its first point at the end.
std::vector<Polyline> flatten_path(const Path& path, double tolerance);

}  // namespace core
