/*
 * Shapes one run of text. The location picks a shaper font, and feature toggles become global
 * requests. The text fills a buffer whose script, direction and language are guessed, with the
 * language optionally replaced. The shaped glyph infos and positions are then copied into
 * ShapedGlyph values.
 */
#include "shaping/shape_text.h"

#include <algorithm>
#include <limits>

#include "shaping/shaper_face.h"

namespace core {

std::vector<ShapedGlyph> shape_text(const ShapingFont& font, std::string_view text,
                                    const std::vector<FeatureToggle>& features,
                                    const std::vector<AxisSetting>& location,
                                    std::optional<std::string_view> language) {
    // The shaper's buffer takes the length as an int, so longer text is refused.
    if (!font.face || text.size() > static_cast<std::size_t>(std::numeric_limits<int>::max())) return {};
    HbFont hb_font = font.face->font_at(location);

    std::vector<hb_feature_t> requests;
    for (const FeatureToggle& toggle : features) {
        auto tag = padded_tag(toggle.tag);
        if (!tag) continue;
        // The global start and end make each toggle cover the whole buffer; a disabled toggle
        // requests value 0.
        requests.push_back({tag_value(*tag), toggle.enabled ? 1u : 0u, HB_FEATURE_GLOBAL_START, HB_FEATURE_GLOBAL_END});
    }

    HbBuffer buffer(hb_buffer_create());
    const auto length = static_cast<int>(text.size());
    hb_buffer_add_utf8(buffer.get(), text.data(), length, 0, length);
    // Guessing first means the language set below replaces the guessed one, while script and
    // direction stay guessed.
    hb_buffer_guess_segment_properties(buffer.get());
    if (language && !language->empty()) {
        std::string lang(*language);
        std::transform(lang.begin(), lang.end(), lang.begin(), [](char c) {
            // For example, "pt_BR" becomes "pt-br" before the shaper parses it.
            return c == '_' ? '-' : c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
        });
        hb_buffer_set_language(buffer.get(), hb_language_from_string(lang.data(), static_cast<int>(lang.size())));
    }
    if (!hb_shape_full(hb_font.get(), buffer.get(), requests.data(), static_cast<unsigned>(requests.size()), nullptr))
        return {};

    unsigned count = 0;
    const hb_glyph_info_t* info = hb_buffer_get_glyph_infos(buffer.get(), &count);
    const hb_glyph_position_t* pos = hb_buffer_get_glyph_positions(buffer.get(), &count);
    std::vector<ShapedGlyph> run(count);
    // After shaping, the info's codepoint field holds the glyph id. Clusters are byte offsets
    // because the whole text was added from offset 0.
    for (unsigned i = 0; i < count; ++i)
        run[i] = {info[i].codepoint, info[i].cluster, double(pos[i].x_advance), double(pos[i].x_offset),
                  double(pos[i].y_offset)};
    return run;
}

std::vector<ShapedGlyph> shape_text_no_language(const ShapingFont& font, std::string_view text,
                                                const std::vector<FeatureToggle>& features,
                                                const std::vector<AxisSetting>& location) {
    return shape_text(font, text, features, location, std::nullopt);
}

}  // namespace core
