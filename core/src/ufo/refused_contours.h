// Contours written for the compiler that its outline builder cannot take.
#pragma once

#include <optional>
#include <string>

#include "ufo/glif.h"
#include "ufo/ufo_writer.h"

namespace core {

/// Why the compiler cannot build the contour, in French, or nothing when it can: a line
/// point that ends a run of off-curve points ("le point de ligne en (200, 0) suit un point
/// hors courbe"), a curve point after fewer than two, or, in a variable build (which makes
/// its quadratics alike in every master), after more than two. Points are counted round a
/// closed contour: off-curve points at its end come before its first point.
std::optional<std::string> refused_contour_reason(const UfoContour& contour, bool variable);

/// The compile's error for the glyphs of a UFO whose contours the compiler would refuse,
/// or nothing when there are none: "2 glyphe(s) au contour refusé par le compilateur :
/// a (Regular : …), b (wght=550 : …)", each glyph with its layer (`master_name` for the
/// default one) and the first reason, at most eight, then "…".
std::optional<std::string> refused_contours_error(const OutUfo& ufo, const std::string& master_name, bool variable);

}  // namespace core
