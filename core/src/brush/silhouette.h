// Silhouette tracing: the union of a stroke's stamped pieces becomes a few smooth closed contours.
#pragma once

#include <cstddef>
#include <span>
#include <vector>

#include "geometry/path.h"
#include "model/glyph.h"

namespace core {

/// The cutter of one stroke end: the rectangle whose near side runs
/// `half_length` either way of `point` along `direction` and whose far side
/// lies `depth` further along `normal` (pointing away from the stroke). When
/// `reach` holds the end's own stretch of stroke, only the part of the
/// rectangle inside it and outside `rest` (the pieces of the rest of the
/// stroke) cuts, so the cut cannot bite any other part of the stroke that
/// comes near the end.
struct StrokeCut {
    Point point;
    Point direction;
    Point normal;
    double depth = 0;
    double half_length = 0;
    Path reach{};
    Path rest{};

    bool operator==(const StrokeCut&) const = default;
};

/// The fitting accuracy and the first simplification's tolerance of a stroke.
struct TraceTolerances {
    double tol = 0;
    double stol = 0;

    bool operator==(const TraceTolerances&) const = default;
};

TraceTolerances trace_tolerances(double spacing, double thinnest);

/// The raster on which a fit is compared with its polygon: about 40000 cells
/// at most, never more than half a cell per font unit, two units of margin.
struct CheckGrid {
    double x0 = 0;
    double scale = 0;
    std::size_t cols = 0;
    std::vector<double> row_centres;
};

CheckGrid check_grid(const Path& polygon);

/// Rounds of corner-keeping refinement (three when tracing): corners stay
/// sharp, vertices beside short edges get a small chamfer, smooth runs follow
/// the four-point scheme. Stops early below four vertices.
std::vector<Point> subdivide_polygon(std::vector<Point> polygon, int rounds = 3);

/// Drops every vertex closer than 0.5 to the last one kept, then the last
/// vertex when it is that close to the first (and three or more remain).
std::vector<Point> thin_polygon(std::span<const Point> polygon);

/// The closed contours of the union of the pieces (one closed subpath each)
/// with the cut ends taken off: fitted with curves where the fit keeps the
/// shape, else polygons; whole font units, cleaned, outer contours
/// anticlockwise and holes clockwise, by decreasing area. `quality` allows
/// the optimizing fit. Should the union fail, the pieces themselves, each
/// anticlockwise, stand for the stroke (their non-zero fill is its shape).
/// VELLUMAR_INK_TRACE writes one progress line per contour;
/// VELLUMAR_INK_SVG (with it) names a folder for "silhouette-<pid>.svg".
std::vector<Contour> trace_silhouette(const Path& pieces, double spacing, double thinnest, bool quality,
                                      std::span<const StrokeCut> cuts);

}  // namespace core
