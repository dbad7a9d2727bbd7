// Path data in the SVG form, for debug drawings.
#pragma once

#include <string>

#include "geometry/path.h"

namespace core {

/// The shortest decimal text that reads back as the same value, without an
/// exponent and without a decimal point for whole values ("20", "0.5").
std::string svg_number(double v);

/// "M x,y", "L x,y", "Q x1,y1 x,y", "C x1,y1 x2,y2 x,y" and "Z", separated by
/// single spaces.
std::string path_svg_data(const Path& path);

}  // namespace core
