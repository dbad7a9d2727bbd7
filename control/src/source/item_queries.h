// Item geometry and shaping in one style: outlines, advances, shaped text and shaped join pairs.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "geometry/path.h"
#include "shaping/shape_text.h"
#include "source/loaded_font.h"

namespace control {

// Every query answers none (0, or an empty outline for the `_at` forms) for an
// unknown item, style, glyph, layer or pair, and for a source whose compilation
// is pending or failed; nothing is reported. None of them waits for a compilation.

/// The item's outline in a style: a pair item's glyphs placed side by side, a
/// compiled glyph at the style's location, or a source glyph's layer for the
/// style's master with its components. None when the item is unknown there,
/// which callers keep apart from an empty outline.
std::optional<core::Path> item_outline(const LoadedFont& font, std::string_view name, std::size_t style);

/// `item_outline` of items[item]; empty past the end or when none.
core::Path item_outline_at(const LoadedFont& font, std::size_t item, std::size_t style);

/// The number of contours (move-to elements) of `item_outline_at`.
std::size_t item_contour_count(const LoadedFont& font, std::size_t item, std::size_t style);
/// The number of contours of an outline: its move-to elements.
std::size_t path_contour_count(const core::Path& path);

/// The advance width in font units: a pair's shaped advance, a compiled glyph's
/// advance at the style's location, or the width of a source glyph's layer.
std::optional<double> item_advance(const LoadedFont& font, std::string_view name, std::size_t style);

/// `item_advance` of items[item]; 0 past the end or when none.
double item_advance_at(const LoadedFont& font, std::size_t item, std::size_t style);

/// The name of the glyph item that the code point maps to, wherever the glyph
/// items currently are.
std::optional<std::string> glyph_name_for_char(const LoadedFont& font, std::uint32_t c);

/// Whether `char_map` holds the code point.
bool font_maps_char(const LoadedFont& font, std::uint32_t c);

/// One glyph of a shaped run, in run order.
struct NamedGlyph {
    std::string name;      ///< empty when the font names no glyph at that id
    double pen_x = 0;      ///< the sum of the advances before it
    double x_offset = 0;
    double y_offset = 0;
    double advance = 0;
    std::uint32_t cluster = 0;  ///< byte offset in the UTF-8 text

    bool operator==(const NamedGlyph&) const = default;
};

struct PlacedGlyph {
    std::string name;
    double x = 0;  ///< pen_x + x_offset
    double y = 0;  ///< y_offset

    bool operator==(const PlacedGlyph&) const = default;
};

struct ShapedWidth {
    std::vector<PlacedGlyph> glyphs;
    double advance = 0;  ///< the sum of every glyph's advance

    bool operator==(const ShapedWidth&) const = default;
};

/// Shapes with one compiled font (no language) and names each glyph from `names`.
std::vector<NamedGlyph> shape_with_font(const core::ShapingFont& font, std::string_view text,
                                        const std::vector<core::FeatureToggle>& toggles,
                                        const std::vector<core::AxisSetting>& location,
                                        const std::vector<std::string>& names);

/// Text shaped in a style with the font's own features: the style's compiled file,
/// or for a source its compiled context (the variable font at the style's
/// location, or the style's master font). None while a source's context is not
/// ready, or when its master did not compile.
std::optional<std::vector<NamedGlyph>> shape_in_style(const LoadedFont& font, std::size_t style, std::string_view text,
                                                      const std::vector<core::FeatureToggle>& toggles);

/// `shape_in_style` as placed glyphs and the run's total advance.
std::optional<ShapedWidth> shaped_text_width(const LoadedFont& font, std::size_t style, std::string_view text,
                                             const std::vector<core::FeatureToggle>& toggles);

/// The pair of `joins_state` shaped in a style, in its joining forms (shaped
/// between companions, which are left out). Cached per (pair, style) once shaped;
/// a pair that cannot be shaped yet is not cached, so it succeeds as soon as the
/// compile slot holds a context. Null outside joins mode and when none.
std::shared_ptr<const ShapedPair> shaped_pair(const LoadedFont& font, std::size_t pair, std::size_t style);

/// The glyphs of a pair's first letter and of its second, each as one outline in
/// the pair's frame. A ligature has an empty `second`.
struct PairOutlines {
    core::Path first;
    core::Path second;
    bool ligature = false;

    bool operator==(const PairOutlines&) const = default;
};

std::optional<PairOutlines> pair_outlines(const LoadedFont& font, std::size_t pair, std::size_t style);

/// Whether two outlines differ. Strict: same elements in order with every
/// coordinate within 0.01 font units. Coarse (a source against compiled fonts,
/// whose outlines never match element for element): the same number of contours,
/// areas within 0.4 % of the larger (at least 1 unit²) and bounding boxes within
/// 2 units.
bool outlines_differ(const core::Path& a, const core::Path& b, bool strict);

}  // namespace control
