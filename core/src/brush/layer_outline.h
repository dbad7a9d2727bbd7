// A layer's outline as drawn, brush strokes inked; a glyph's outline with its components.
#pragma once

#include <string_view>

#include "geometry/path.h"
#include "model/font.h"

namespace core {

/// Every contour of the layer, open and closed, as one path; the layer is inked
/// first when it carries a brush. Components are not included.
Path layer_to_path(const Layer& layer);

/// Appends the layer's outline, mapped through `transform`, then each component's
/// base glyph drawn from its layer keyed `master_id`, depth first. Components
/// whose base or layer is missing are skipped, as are those whose base layer is
/// already being drawn further up (a glyph that uses itself, directly or through
/// others, draws once); below depth 9 components are dropped.
void append_layer_outline(const Font& font, const Layer& layer, std::string_view master_id,
                          const Affine& transform, unsigned depth, Path& path);

/// The full outline of glyph `name` in master `master_id`; empty when the glyph
/// or its layer is missing.
Path glyph_outline(const Font& font, std::string_view name, std::string_view master_id);

}  // namespace core
