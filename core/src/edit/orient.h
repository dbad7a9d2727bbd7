// Contour direction from nesting, and the fixed order of inked outlines.
#pragma once

#include <vector>

#include "model/glyph.h"

namespace core {

/// Gives each closed contour the direction its nesting asks for (outer
/// contours anticlockwise with y up, holes clockwise, islands in holes
/// anticlockwise again), then sorts all contours, open ones included, by
/// decreasing absolute area, keeping the order of equals.
void orient_contours(std::vector<Contour>& contours);
void orient_contours(Layer& layer);

}  // namespace core
