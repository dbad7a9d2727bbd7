/*
 * Answers read-only questions about a ShapingFont by asking the shaper. Each public function
 * builds a shaper font through font_of, either at the default location or at the one given, and
 * returns an empty or default result when the ShapingFont has no face data. Names, the character
 * map and named instances are read at the default location. Metrics and advances use the requested
 * location, so variations apply. No state is kept between calls.
 */
#include "shaping/font_queries.h"

#include "shaping/shaper_face.h"

namespace core {

namespace {

/// The shaper's font at a location; null for a ShapingFont without face data.
HbFont font_of(const ShapingFont& font, const std::vector<AxisSetting>& location) {
    return font.face ? font.face->font_at(location) : HbFont();
}

std::string name_in(hb_face_t* face, unsigned name_id, hb_language_t language) {
    // A first call with no buffer returns only the string's length in UTF-8 bytes; zero means
    // there is no record for that id and language.
    unsigned size = hb_ot_name_get_utf8(face, name_id, language, nullptr, nullptr);
    if (size == 0) return {};
    // One extra byte holds the NUL the shaper writes. Capacity goes in as the room and comes back
    // as the count written, so the resize drops the NUL.
    std::string text(size + 1, '\0');
    unsigned capacity = size + 1;
    hb_ot_name_get_utf8(face, name_id, language, &capacity, text.data());
    text.resize(capacity);
    return text;
}

}  // namespace

std::string font_name(const ShapingFont& font, unsigned name_id) {
    HbFont hb = font_of(font, {});
    if (!hb) return {};
    hb_face_t* face = hb_font_get_face(hb.get());
    // An English record wins when it decodes to something; otherwise the records of that id are
    // tried in table order.
    if (std::string text = name_in(face, name_id, hb_language_from_string("en", -1)); !text.empty()) return text;
    unsigned count = 0;
    const hb_ot_name_entry_t* entries = hb_ot_name_list_names(face, &count);
    for (unsigned i = 0; i < count; ++i) {
        if (entries[i].name_id != name_id) continue;
        if (std::string text = name_in(face, name_id, entries[i].language); !text.empty()) return text;
    }
    return {};
}

std::vector<std::pair<std::uint32_t, std::uint32_t>> character_map(const ShapingFont& font) {
    std::vector<std::pair<std::uint32_t, std::uint32_t>> map;
    HbFont hb = font_of(font, {});
    if (!hb) return map;
    hb_set_t* set = hb_set_create();
    hb_face_collect_unicodes(hb_font_get_face(hb.get()), set);
    // All the code points at once, then their glyphs in one call per run of mapped
    // ones: the shaper's per-call dispatch was most of the time.
    std::vector<hb_codepoint_t> codes(hb_set_get_population(set));
    // Starting from HB_SET_VALUE_INVALID fills from the lowest member upward, which gives the map
    // its order.
    codes.resize(hb_set_next_many(set, HB_SET_VALUE_INVALID, codes.data(), static_cast<unsigned>(codes.size())));
    hb_set_destroy(set);
    std::vector<hb_codepoint_t> glyphs(codes.size());
    map.reserve(codes.size());
    for (std::size_t at = 0; at < codes.size();) {
        const auto rest = static_cast<unsigned>(codes.size() - at);
        // Stops before the first code point the font does not map, which is left out.
        const unsigned mapped = hb_font_get_nominal_glyphs(hb.get(), rest, &codes[at], sizeof(hb_codepoint_t),
                                                           &glyphs[at], sizeof(hb_codepoint_t));
        for (unsigned i = 0; i < mapped; ++i) map.emplace_back(codes[at + i], glyphs[at + i]);
        // The extra one skips the unmapped code point. For example, with codes U+0041, U+0042,
        // U+0300, U+0043 and U+0300 unmapped, the first call returns 2, at becomes 3, and the next
        // call maps U+0043.
        at += mapped + 1;
    }
    return map;
}

std::vector<NamedInstance> named_instances(const ShapingFont& font) {
    std::vector<NamedInstance> instances;
    HbFont hb = font_of(font, {});
    if (!hb) return instances;
    hb_face_t* face = hb_font_get_face(hb.get());
    const unsigned count = hb_ot_var_get_named_instance_count(face);
    for (unsigned i = 0; i < count; ++i) {
        NamedInstance instance;
        instance.subfamily_name_id = hb_ot_var_named_instance_get_subfamily_name_id(face, i);
        // The null call returns the axis count; the second call's written count then trims the
        // vector.
        unsigned axes = hb_ot_var_named_instance_get_design_coords(face, i, nullptr, nullptr);
        instance.coordinates.resize(axes);
        hb_ot_var_named_instance_get_design_coords(face, i, &axes, instance.coordinates.data());
        instance.coordinates.resize(axes);
        instances.push_back(std::move(instance));
    }
    return instances;
}

VerticalMetrics vertical_metrics_at(const ShapingFont& font, const std::vector<AxisSetting>& location) {
    VerticalMetrics metrics;
    HbFont hb = font_of(font, location);
    if (!hb) return metrics;
    hb_position_t v = 0;
    // The fallback call always yields ascender and descender; x-height and cap height use the
    // plain call, so their fields stay empty when the font lacks them.
    hb_ot_metrics_get_position_with_fallback(hb.get(), HB_OT_METRICS_TAG_HORIZONTAL_ASCENDER, &v);
    metrics.ascender = v;
    hb_ot_metrics_get_position_with_fallback(hb.get(), HB_OT_METRICS_TAG_HORIZONTAL_DESCENDER, &v);
    metrics.descender = v;
    if (hb_ot_metrics_get_position(hb.get(), HB_OT_METRICS_TAG_X_HEIGHT, &v)) metrics.x_height = v;
    if (hb_ot_metrics_get_position(hb.get(), HB_OT_METRICS_TAG_CAP_HEIGHT, &v)) metrics.cap_height = v;
    return metrics;
}

std::optional<double> glyph_advance_at(const ShapingFont& font, std::uint32_t glyph_id,
                                       const std::vector<AxisSetting>& location) {
    HbFont hb = font_of(font, location);
    // Glyph ids at or past the face's glyph count are refused before the shaper is asked.
    if (!hb || glyph_id >= hb_face_get_glyph_count(hb_font_get_face(hb.get()))) return std::nullopt;
    return static_cast<double>(hb_font_get_glyph_h_advance(hb.get(), glyph_id));
}

}  // namespace core
