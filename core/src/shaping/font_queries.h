// What a reviewer's tools read of a compiled font besides shaping: names, character map, instances, metrics.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "shaping/location.h"
#include "shaping/shaping_font.h"

namespace core {

/// The name-table string of a name id, decoded by the shaper: the English record
/// when there is one, else the first readable record of that id. Empty when the
/// font has no such name (or no name table).
std::string font_name(const ShapingFont& font, unsigned name_id);

/// Every (code point, glyph id) of the character map the shaper uses, lowest code
/// point first. Empty for a font without a usable character map.
std::vector<std::pair<std::uint32_t, std::uint32_t>> character_map(const ShapingFont& font);

/// A named instance of `fvar`: its subfamily name id and its coordinates, one per
/// axis in axis order, as stored (16.16 converted to float, never clamped).
struct NamedInstance {
    unsigned subfamily_name_id = 0;
    std::vector<float> coordinates;

    bool operator==(const NamedInstance&) const = default;
};

/// The named instances in table order; empty for a font without `fvar`.
std::vector<NamedInstance> named_instances(const ShapingFont& font);

/// Vertical metrics at a location, in font units. Ascender and descender always
/// have a value (the shaper's fallbacks when the font has neither OS/2 nor hhea);
/// x-height and cap height are absent when the font does not give them.
struct VerticalMetrics {
    double ascender = 0;
    double descender = 0;
    std::optional<double> x_height;
    std::optional<double> cap_height;

    bool operator==(const VerticalMetrics&) const = default;
};

/// The metrics at a location of user values (empty: the default), with the
/// font's metric variations applied.
VerticalMetrics vertical_metrics_at(const ShapingFont& font, const std::vector<AxisSetting>& location);

/// The horizontal advance of a glyph at a location of user values, unscaled;
/// none for a glyph id outside the font or a font the shaper cannot read.
std::optional<double> glyph_advance_at(const ShapingFont& font, std::uint32_t glyph_id,
                                       const std::vector<AxisSetting>& location);

}  // namespace core
