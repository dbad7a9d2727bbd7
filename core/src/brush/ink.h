// Inking: a layer's skeleton strokes turned into filled outlines.
#pragma once

#include "model/glyph.h"

namespace core {

/// The layer as drawn: when it carries a brush, a copy whose open contours are
/// replaced by the filled outlines of their strokes and in which every `ink`
/// (the layer's and the contours') is empty; otherwise the layer unchanged.
/// `quality` asks for the export quality instead of the display quality.
/// Never fails.
Layer ink_layer(const Layer& layer, bool quality);

}  // namespace core
