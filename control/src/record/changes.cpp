#include "record/changes.h"

#include "source/item_queries.h"
#include "source/loaded_font.h"

namespace control {

bool item_changed(const LoadedFont& font, const LoadedFont& previous, std::string_view name) {
    const bool strict = font.is_source() == previous.is_source();
    for (std::size_t s = 0; s < font.styles.size(); ++s) {
        const auto previous_style = match_previous_style(font.styles, previous.styles, s);
        if (!previous_style) continue;
        const auto before = item_outline(previous, name, *previous_style);
        const auto now = item_outline(font, name, s);
        // An item the previous version lacks is new, unless the font lacks it there too.
        if (!before) {
            if (now) return true;
            continue;
        }
        if (outlines_differ(*before, now.value_or(core::Path{}), strict)) return true;
    }
    return false;
}

}  // namespace control
