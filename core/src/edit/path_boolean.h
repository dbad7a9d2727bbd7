// Path booleans made robust: one retry on slightly shifted copies.
#pragma once

#include <optional>
#include <vector>

#include "edit/clip.h"
#include "geometry/path.h"

namespace core {

/// The contours of (a op b) under the fill rule, one closed path each. When
/// the library refuses the input, the operation is tried once more on copies
/// moved by less than 0.002 units (seeds 0.13 and 0.57); none when that fails too.
std::optional<std::vector<Path>> path_boolean(const Path& a, const Path& b, FillRule fill, BooleanOp op);

/// A copy with every point of subpath k (counted from 1 at the first move, 0
/// before it) moved by (frac(0.618 k + seed), frac(0.414 k + seed)) × 0.002.
Path jitter_paths(const Path& path, double seed);

/// The boolean library sweeps a line across the plane in y, holding every
/// edge that the line crosses: along a long outline that runs across the
/// page, that is every edge at each of thousands of vertices, a time that
/// grows with the square of the outline's length. Turned a quarter, the line
/// crosses such an outline only where it passes. The turn is exact (in
/// floating point as in the library's integers), so the union is the same.
/// True for a path of more than 2048 elements whose bounds are wider than tall.
bool unite_turned(const Path& path);
inline constexpr Affine kQuarterTurn{0, 1, -1, 0, 0, 0};
inline constexpr Affine kQuarterTurnBack{0, -1, 1, 0, 0, 0};

/// `path_boolean` (path, nothing, fill, union), computed turned a quarter
/// when `unite_turned` says so.
std::optional<std::vector<Path>> path_union(const Path& path, FillRule fill);

}  // namespace core
