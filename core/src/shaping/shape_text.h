// Shaping runs of text with a compiled font's own OpenType features.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "shaping/location.h"
#include "shaping/shaping_font.h"

namespace core {

/// A feature switched on (value 1) or off (value 0) over the whole run.
struct FeatureToggle {
    std::string tag;  ///< as typed: 1 to 4 characters
    bool enabled = true;

    bool operator==(const FeatureToggle&) const = default;
};

/// One glyph of a shaped run; distances in font units, y up.
struct ShapedGlyph {
    std::uint32_t glyph_id = 0;
    std::uint32_t cluster = 0;  ///< byte offset in the UTF-8 text of the cluster's first character
    double x_advance = 0;
    double x_offset = 0;
    double y_offset = 0;

    bool operator==(const ShapedGlyph&) const = default;
};

/// Shapes UTF-8 text at a location (empty for the default) with the font's default
/// features plus the toggles (toggles with an invalid tag are skipped). Script and
/// direction are guessed from the text; a non-empty language (such as "tr" or
/// "pt_BR") replaces the guessed one. Never fails: a run the shaper refuses gives
/// an empty list. Safe to call from several threads on one font.
std::vector<ShapedGlyph> shape_text(const ShapingFont& font, std::string_view text,
                                    const std::vector<FeatureToggle>& features,
                                    const std::vector<AxisSetting>& location,
                                    std::optional<std::string_view> language);

/// `shape_text` with the language guessed from the text.
std::vector<ShapedGlyph> shape_text_no_language(const ShapingFont& font, std::string_view text,
                                                const std::vector<FeatureToggle>& features,
                                                const std::vector<AxisSetting>& location);

}  // namespace core
