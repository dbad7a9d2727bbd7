// Whether the masters of a font interpolate: the structural comparison of a glyph's layers.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "model/font.h"

namespace core {

/// A glyph that cannot be interpolated, with the first difference found.
struct IncompatibleGlyph {
    std::string name;
    std::string reason;

    bool operator==(const IncompatibleGlyph&) const = default;
};

/// Every exported glyph whose layers do not match, in glyph order; empty for
/// a font with fewer than two masters. Never fails.
std::vector<IncompatibleGlyph> find_uninterpolable_glyphs(const Font& font);

/// The first difference between the glyph's reference layer (its first
/// master's, or the first master that draws it when the source leaves it out
/// of that one) and its other layers (masters first, then every layer by id),
/// as far as the compiler needs them to match: outlines and components, not
/// anchors; stand-ins (masters the source leaves the glyph out of) are not
/// asked. None when it matches or has no first-master layer to judge by. A
/// glyph drawn with a brush is then
/// also judged by its inked outlines, master by master, as the compiler
/// receives them. The font must have a master.
std::optional<std::string> check_glyph_compatibility(const Font& font, const Glyph& glyph);

/// The first structural difference between two layers, or none. Only contour,
/// node, component and anchor-name structure counts, never coordinates.
std::optional<std::string> compare_layers(const Layer& a, const Layer& b);

/// Anchor names in byte order, duplicates kept.
std::vector<std::string> sorted_anchor_names(const std::vector<Anchor>& anchors);

}  // namespace core
