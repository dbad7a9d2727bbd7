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

/// Per closed contour with nodes, in order, whether to reverse it so that the
/// closed contours wind one way only (anticlockwise, y up) over exactly what
/// their non-zero fill covers as drawn: each then winds as many times as the
/// drawing did, whatever its direction. Anticlockwise outlines added on top
/// (inked strokes) then only add ink, as the screen's union does. Contours
/// that do not cross each other are turned exactly; nested contours drawn
/// the same way round stay filled, a clockwise outer contour is turned.
std::vector<bool> closed_contours_against_fill(const std::vector<Contour>& contours);

/// Reverses the closed contours that `closed_contours_against_fill` names.
void turn_closed_contours_to_fill(std::vector<Contour>& contours);

}  // namespace core
