/*
 * Turns typed axis settings into the per-axis design coordinates the shaper takes. padded_tag
 * checks and pads a tag. design_coordinates starts each axis at its default, applies the settings
 * in order and converts the 16.16 results to floats.
 */
#include "shaping/location.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace core {

std::optional<Tag> padded_tag(std::string_view text) {
    if (text.empty() || text.size() > 4) return std::nullopt;
    Tag tag = make_tag("    ");
    bool after_space = false;
    for (std::size_t i = 0; i < text.size(); ++i) {
        const auto b = static_cast<std::uint8_t>(text[i]);
        const bool allowed = i == 0 ? b >= 0x21 && b <= 0x7E : b >= 0x20 && b <= 0x7E;
        if (!allowed || (after_space && b != 0x20)) return std::nullopt;
        // Once a space is seen, only spaces may follow; "a b" fails at "b".
        after_space = after_space || b == 0x20;
        tag[i] = b;
    }
    return tag;
}

std::vector<float> design_coordinates(const std::vector<RawAxis>& axes, const std::vector<AxisSetting>& location) {
    std::vector<std::int32_t> fixed(axes.size());
    std::transform(axes.begin(), axes.end(), fixed.begin(), [](const RawAxis& a) { return a.default_; });
    bool any = false;
    for (const AxisSetting& setting : location) {
        auto tag = padded_tag(setting.tag);
        // NaN settings are skipped; infinities survive to the clamp below and pin to the 16.16
        // range's ends.
        if (!tag || std::isnan(setting.value)) continue;
        // To 16.16, halves away from zero; values past the 16.16 range pin to its ends.
        const double scaled = std::clamp(static_cast<double>(setting.value) * 65536.0,
                                         double(std::numeric_limits<std::int32_t>::min()),
                                         double(std::numeric_limits<std::int32_t>::max()));
        const auto v = static_cast<std::int32_t>(std::lround(scaled));
        for (std::size_t i = 0; i < axes.size(); ++i) {
            if (axes[i].tag != *tag) continue;
            // Using max(min, max) keeps the clamp's range valid even when an axis stores max below
            // min. For example, 400.5 scales to 26247168 and is kept if it lies in range.
            fixed[i] = std::clamp(v, axes[i].min, std::max(axes[i].min, axes[i].max));
            any = true;
        }
    }
    // Returns empty rather than the defaults when nothing matched, so callers see the default
    // location.
    if (!any) return {};
    std::vector<float> design(fixed.size());
    std::transform(fixed.begin(), fixed.end(), design.begin(),
                   [](std::int32_t v) { return static_cast<float>(v / 65536.0); });
    return design;
}

}  // namespace core
