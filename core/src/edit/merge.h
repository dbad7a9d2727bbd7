// Merging a layer's closed contours into one clean set, and join fusion ("melt").
#pragma once

#include <cstddef>
#include <vector>

#include "geometry/path.h"
#include "model/glyph.h"

namespace core {

/// A boolean result contour as a clean model contour: coordinates rounded to
/// whole units, nodes closer than half a unit merged, then `clean_contour`.
/// Several when the path holds several subpaths.
std::vector<Contour> rebuild_contours(const Path& path);

/// Replaces the layer's closed contours by their non-zero union, rebuilt in
/// whole units and oriented; open contours follow unchanged. Contours the
/// rebuild reduces to almost nothing (area 0.5 or less) disappear. False, with
/// the layer untouched, when the union fails; true for a layer without closed
/// contours, which is left as it is.
bool merge_closed_contours(Layer& layer);

/// One pass of join fusion: the selected contours (all of them when
/// `selection` is empty) are stroked with a round pen of radii rx and ry
/// (elliptical when they differ); pass 0 adds the stroke to the closed
/// bodies, pass 1 takes it away. Running pass 0 then pass 1 fills notches and
/// gaps narrower than about 2 r. `round` false strokes with miter joins and
/// square caps instead. False, with the layer untouched, for a layer without
/// contours, an empty effective selection or a failed boolean.
bool fuse_joins(Layer& layer, const std::vector<std::size_t>& selection, double rx, double ry, int pass, bool round);

}  // namespace core
