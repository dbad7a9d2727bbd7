// Anchors that composite glyphs of a Glyphs source take from their components, as the designer's build gives them.
#pragma once

#include <map>
#include <string>
#include <unordered_map>
#include <vector>

#include "model/font.h"

namespace core {

/// What the model does not keep of a Glyphs layer and the propagation needs.
struct GlyphsLayerLinks {
    /// Model id of the master the layer belongs to: where its components are
    /// drawn from when their glyph has no layer of the same id.
    std::string master_id;
    /// One per component, in order: the anchor it is set on ("top_2"), or empty.
    std::vector<std::string> component_anchors;

    bool operator==(const GlyphsLayerLinks&) const = default;
};

/// Glyph name, then layer id, to the layer's links. A layer without components needs
/// none: it takes no anchors, whatever its links say.
using GlyphsLinks = std::unordered_map<std::string, std::map<std::string, GlyphsLayerLinks>>;

/// Adds to every layer with components the anchors of its components, by
/// glyphsLib's rule: each anchor of the base components (those without a "_"
/// anchor), moved by the component's transform, numbered "top_1", "top_2"…
/// when several bases have it, unless the layer already has an anchor whose
/// name begins with it; then each mark component moves the anchor it sits on
/// ("top" over "_top", or the anchor the file names) to its own "top". A mark
/// made of marks takes the one nearest the origin as its base. Added anchors
/// follow the layer's own, sorted by name. Components are drawn from the layer
/// of the same id, else from the layer of its master; missing glyphs are
/// passed over and a glyph that uses itself is visited once. Never fails.
void propagate_anchors(Font& font, const GlyphsLinks& links);

}  // namespace core
