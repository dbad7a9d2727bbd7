/*
 * Turns model sources and rules into the designspace records written for compilation. A location
 * becomes one dimension per font axis, its value mapped to design space and narrowed to float by
 * to_f32, which the rule conditions use too. A rule keeps only the condition sets whose every tag
 * names an axis, and only the substitutions whose glyph names pass valid_glyph_name.
 */
#include "model/designspace_sources.h"

#include <unicode/utf8.h>

#include <algorithm>
#include <limits>

#include "model/location.h"
#include "model/names.h"

namespace core {

namespace {

// Nearest 32-bit float; beyond its range infinity, where a bare cast is undefined.
float to_f32(double v) {
    constexpr double overflow = 0x1.ffffffp127;  // halfway between the largest float and 2^128
    if (v >= overflow) return std::numeric_limits<float>::infinity();
    if (v <= -overflow) return -std::numeric_limits<float>::infinity();
    return static_cast<float>(v);
}

}  // namespace

std::vector<DesignspaceDimension> location_dimensions(const Font& font, const Location& location) {
    std::vector<DesignspaceDimension> out;
    out.reserve(font.axes.size());
    for (const auto& axis : font.axes) {
        const auto it = location.find(axis.tag);
        const double v = it == location.end() ? axis.default_ : it->second;
        // Only xvalue is filled; the user and y values stay absent.
        out.push_back({axis.name, std::nullopt, to_f32(map_axis_value(axis, v)), std::nullopt});
    }
    return out;
}

DesignspaceSource master_source(const Font& font, const std::string& file, const Master& master) {
    // The family and the master name fill familyname and stylename, and no layer is named.
    return DesignspaceSource{font.info.family,
                             master.name,
                             font.info.family + " " + master.name,
                             file,
                             std::nullopt,
                             location_dimensions(font, master.location)};
}

std::optional<DesignspaceSource> brace_layer_source(const Font& font, const std::string& file,
                                                     const std::string& layer_key) {
    const auto location = parse_braced_pairs(layer_key);
    if (!location) return std::nullopt;
    // A key such as "{wght=500}" in family "Sans titre" gives the name "Sans titre {wght=500}" and
    // keeps the key as the layer, with no style name.
    return DesignspaceSource{font.info.family,         std::nullopt, font.info.family + " " + layer_key, file,
                             layer_key,                location_dimensions(font, *location)};
}

std::optional<DesignspaceRule> designspace_rule(const Font& font, const Rule& rule) {
    DesignspaceRule out;
    out.name = rule.name;
    for (const std::vector<RuleCondition>& set : rule_condition_sets(rule)) {
        std::vector<DesignspaceCondition> conditions;
        for (const RuleCondition& c : set) {
            const auto axis = std::find_if(font.axes.begin(), font.axes.end(),
                                           [&](const Axis& a) { return a.tag == c.axis; });
            // Stopping early leaves the set short of its size, which drops it below.
            if (axis == font.axes.end()) break;
            conditions.push_back({axis->name, to_f32(c.min), to_f32(c.max)});
        }
        // A set missing one of its conditions would hold where the rule does
        // not; a set that has none holds everywhere, as it does in the model.
        if (conditions.size() == set.size()) out.conditionsets.push_back(std::move(conditions));
    }
    if (out.conditionsets.empty()) return std::nullopt;
    // Substitutions are filtered after the sets are checked, so a rule kept for its sets may end
    // with no substitution.
    for (const auto& pair : rule.subs)
        if (auto sub = valid_substitution(pair)) out.subs.push_back(std::move(*sub));
    return out;
}

bool valid_glyph_name(std::string_view name) {
    if (name.empty()) return false;
    const auto* p = reinterpret_cast<const uint8_t*>(name.data());
    // U8_NEXT works on int32_t offsets: each call advances i past one code point and gives a
    // negative c for an ill-formed sequence.
    const auto n = static_cast<int32_t>(name.size());
    for (int32_t i = 0; i < n;) {
        UChar32 c;
        U8_NEXT(p, i, n, c);
        if (c < 0x20 || (c >= 0x7F && c <= 0x9F)) return false;  // c < 0: broken UTF-8
    }
    return true;
}

std::optional<DesignspaceSubstitution> valid_substitution(const std::pair<std::string, std::string>& pair) {
    if (!valid_glyph_name(pair.first) || !valid_glyph_name(pair.second)) return std::nullopt;
    return DesignspaceSubstitution{pair.first, pair.second};
}

}  // namespace core
