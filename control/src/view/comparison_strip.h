// The comparison strip above the style columns: what the previous pass said of the item, and
// the switches between the current outline and the previous version's.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

#include "base/lang.h"
#include "record/review.h"
#include "ui/palette.h"

struct ImDrawList;

namespace control {

inline constexpr float k_comparison_strip_height = 34;
/// How far below the strip's top the body goes on.
inline constexpr float k_comparison_strip_advance = 46;

struct ComparisonStripState {
    const Review* review = nullptr;
    std::size_t pass_index = 0;  ///< the current pass, from 0
    std::string_view item_name;
    bool previous_loaded = false;
    Lang lang = Lang::Fr;
};

/// Whether the strip is drawn: from the second pass on, or while a previous version is loaded.
bool comparison_strip_shown(std::size_t pass_index, bool previous_loaded);

/// Draws the strip at (x0, y), `width` wide, in the current window; a click on its chips
/// toggles `show_old` or `ghost`, which the columns below read in the same frame. Returns the
/// y where the body goes on.
float comparison_strip(ImDrawList* painter, const ThemePalette& palette, const ComparisonStripState& state, float x0,
                       float y, float width, bool& show_old, bool& ghost);

/// "Signalé en passe 1" / "Approved in pass 2" / "Not seen in pass 1": the item's entry in the
/// previous pass (number counted from 1).
std::string previous_pass_line(Lang lang, const Entry* previous, std::size_t previous_number);
/// "dashed mark: 1 note" / "repères en pointillés : 1 · 2"; empty without marks.
std::string dashed_marks_text(Lang lang, const Entry* previous);

}  // namespace control
