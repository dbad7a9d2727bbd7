// Glyph outlines of a compiled font at a point of its design space.
#pragma once

#include <cstdint>
#include <vector>

#include "geometry/path.h"
#include "shaping/location.h"
#include "shaping/shaping_font.h"

namespace core {

/// The outline of a glyph at a location (empty for the default), unscaled and
/// unhinted, in font units with y up; each contour ends with a line back to its
/// start when it does not already end there, then a close. Never fails: a glyph id
/// outside the font, a glyph without outline or a font the scaler cannot read give
/// an empty path, and a glyph whose drawing breaks off gives what was drawn.
/// Safe to call from several threads on one font.
Path glyph_outline_at(const ShapingFont& font, std::uint32_t glyph_id, const std::vector<AxisSetting>& location);

}  // namespace core
