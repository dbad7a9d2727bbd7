// Offset inking for export: stroke outlines built straight from the skeleton, alike in every master.
#pragma once

#include <cstddef>
#include <optional>
#include <vector>

#include "geometry/segment.h"
#include "model/glyph.h"

namespace core {

/// Per open contour (stroke) of a layer, in order, the ascending node indices
/// at which the stroke is split.
using CornerPlan = std::vector<std::vector<std::size_t>>;

/// How one run of a stroke is closed: as a ring (its ends meet), else with a
/// cut or a round cap at each end.
struct RunShape {
    bool ring = false;
    bool cut_start = false;
    bool cut_end = false;
    /// A ring keeps its inner side as a hole; false where the brush covers the loop's middle.
    bool hole = true;
    /// Per segment of the run, the number of parts its offset is drawn in.
    std::vector<int> part_counts;

    bool operator==(const RunShape&) const = default;
};

/// Per stroke of a layer, in order, the shape of each of its runs.
using ShapePlan = std::vector<std::vector<RunShape>>;

/// The most points an inked glyph is given: a TrueType glyph holds 65,535,
/// the compiler turns each cubic curve into one or more quadratic ones, and
/// a variable font keeps each master's changes to a glyph in 65,535 bytes.
inline constexpr std::size_t kMostGlyphPoints = 24000;

/// The single-master export inking: the offset inker, merged, when every
/// brush in the layer is round without taper or melt and the merge succeeds;
/// otherwise `ink_layer` at export quality. The offset outlines are held to
/// `kMostGlyphPoints` as `keep_within_points` holds them, and consecutive
/// straight runs much shorter than the brush are outlined together as the
/// hull of their footprints where that keeps within a quarter unit of the
/// brush's sweep. A layer without a brush comes back unchanged. Never fails.
Layer ink_layer_for_export(const Layer& layer);

/// Each stroke split into runs (at the plan's nodes when the plan holds one
/// list per stroke, else at its own corners) and every run outlined by
/// offsetting its segments by the half-width either side, with round caps or
/// cuts at the end nodes' `cap` angles; a run that comes back within 2 units
/// of its start becomes a ring of two contours. Outlines run anticlockwise,
/// inner rings clockwise; nothing is merged. Only the width range, `gamma`,
/// pressures and caps count: every nib acts round and untapered. A layer
/// without a brush comes back unchanged.
Layer offset_ink_layer(const Layer& layer, const std::optional<CornerPlan>& plan);

/// The same, with the shape of every run taken from `shapes` (when it holds
/// one entry per run of this layer's strokes, split the same way) instead of
/// this layer's own geometry: the masters of a glyph then all ring, cut and
/// round the same ends, and their outlines keep one structure. A cut that the
/// shapes ask for where this layer's `cap` is missing or lies along the
/// stroke is made square.
Layer offset_ink_layer(const Layer& layer, const std::optional<CornerPlan>& plan, const ShapePlan* shapes);

/// The shapes that the layer's own geometry gives its runs, its strokes split
/// as `offset_ink_layer` splits them with this plan: ring when the run comes
/// back within 2 units of its start, cut at an end whose `cap` does not lie
/// within about 10 degrees of the stroke.
ShapePlan run_shapes(const Layer& layer, const std::optional<CornerPlan>& plan);

/// Widens `shapes` by what another master's own shapes (`other`) need, where
/// both split their strokes alike: each part count is raised to the one
/// `other` gives the same segment, and a ring keeps its hole when `other`
/// draws that ring with a real hole (a master whose brush covers the middle
/// then draws the hole collapsed). The rest is left.
void widen_shapes(ShapePlan& shapes, const ShapePlan& other);

/// Lowers the part counts of `shapes` to one common ceiling, the highest that
/// keeps an outline of `points` points (drawn with these shapes) within
/// `most`: every curve part costs three points a side. Counts already below
/// the ceiling are kept; nothing changes when the outline fits.
void keep_within_points(ShapePlan& shapes, std::size_t points, std::size_t most);

/// The union of every brush layer's corners, stroke by stroke, so that all
/// masters split alike; empty when the layers hold different numbers of
/// strokes or none has a brush.
CornerPlan shared_corner_plan(const std::vector<const Layer*>& layers);

/// Ascending indices of the nodes where the contour turns by more than 25°.
std::vector<std::size_t> corner_nodes(const Contour& contour);

/// The contour cut at those of the nodes that end a segment other than the
/// last; neighbouring runs share their split node, which loses its `cap`.
std::vector<Contour> split_contour_at(const Contour& contour, const std::vector<std::size_t>& nodes);
std::vector<Contour> split_contour_at_corners(const Contour& contour);

/// Cuts the cubic's end (its start unless `at_end`) at the line through
/// `point` with normal `normal`, and answers the cut end point. An end short
/// of the line is left and slid along `slide` onto it instead.
Point cut_cubic_at_line(CubicSeg& cubic, Point point, Point normal, Point slide, bool at_end);

}  // namespace core
