// Booleans and round-pen strokes of Bézier paths over Clipper's integer polygons, curves kept.
#pragma once

#include <cstdint>
#include <optional>
#include <vector>

#include "geometry/path.h"

namespace core {

enum class FillRule : std::uint8_t { NonZero, EvenOdd };
enum class BooleanOp : std::uint8_t { Union, Intersection, Difference, Xor };

/// One boolean operation (a op b) over every subpath of both paths, each taken
/// as closed. The result is one closed path per contour; wherever its outline
/// follows an input curve, that curve comes back as a curve (the part of it
/// that is kept), elsewhere as lines. The library's nesting is not kept.
/// None when the library refuses the input: a coordinate that is not finite or
/// lies beyond a billion units, or an internal failure.
std::optional<std::vector<Path>> clip_paths(const Path& a, const Path& b, FillRule fill, BooleanOp op);

struct StrokeStyle {
    bool round = true;         ///< round joins and caps; else miter joins and square caps
    double miter_limit = 4;    ///< as a multiple of the half-width
};

/// The filled outline of the path stroked with a pen `width` units wide:
/// closed subpaths get a band on both sides, open ones get caps. Curves are
/// followed within `tolerance`; the outline is made of lines and is already
/// one union. None on the same refusals as `clip_paths`.
std::optional<Path> stroke_outline(const Path& path, double width, const StrokeStyle& style, double tolerance);

}  // namespace core
