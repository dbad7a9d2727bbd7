// Curve fitting: cubic Bézier curves through the vertices of polygon paths.
#pragma once

#include <cstdint>
#include <optional>

#include "geometry/path.h"

namespace core {

enum class CurveFitMode : std::uint8_t {
    Subdividing,  ///< fast: one curve per run, split where it strays too far
    Optimizing,   ///< slow: the fewest curves that stay within the accuracy
};

/// Curves through the vertices of every subpath of `polygon` (curved input
/// elements are flattened first), each vertex within about `accuracy` font
/// units of the result. A vertex is kept as a corner when the unit tangents
/// t1, t2 on its two sides have |cross(t1, t2)| > corner_threshold × |dot(t1, t2)|;
/// the ends of an open subpath are corners. Nearly straight runs become lines.
/// Subdividing mode always answers; optimizing mode answers none when an
/// internal result stops being finite.
std::optional<Path> fit_curves(const Path& polygon, double accuracy, double corner_threshold, CurveFitMode mode);

}  // namespace core
