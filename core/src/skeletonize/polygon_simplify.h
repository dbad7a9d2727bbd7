// Ramer-Douglas-Peucker simplification of polylines and closed polygons.
#pragma once

#include <span>
#include <vector>

#include "geometry/path.h"

namespace core {

/// Appends to `out` the vertices that Ramer-Douglas-Peucker keeps of the open
/// polyline at `tolerance`, all but the polyline's last point (so that pieces
/// can be chained). Two points append the first; fewer append nothing.
void rdp_simplify(std::span<const Point> points, double tolerance, std::vector<Point>& out);

/// The closed polygon simplified at `tolerance`, split at vertex 0 and at the
/// vertex farthest from it (the later one on ties); vertex 0 stays first and
/// is not repeated at the end. Three vertices or fewer come back unchanged.
std::vector<Point> simplify_closed_polygon(std::span<const Point> points, double tolerance);

}  // namespace core
