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

}  // namespace core
