// The side panel: the items flagged to fix (with a small drawing of each) or the character
// groups with their progress above, the pass panel or the font panel with its styles below.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

#include "base/lang.h"
#include "record/review.h"
#include "ui/geometry.h"

namespace control {

class App;
class FrameContext;

/// Draws the panel in the open side panel covering `rect`, and carries out what its rows
/// and buttons ask for.
void side_panel_ui(App& app, FrameContext& frame, const Rect& rect);

/// The height of the upper part: 56 % of the panel's height, at least 220.
float side_upper_height(float available);

/// The positions of the current list whose item is flagged "fix", in list order; kept
/// until the review, the list or the font changes.
const std::vector<std::size_t>& fix_list_positions(App& app);

/// The second line of a to-fix row: the note and the number of marks, and its palette slot.
struct FixRowLine {
    std::string text;
    int slot = 13;
};
FixRowLine fix_row_line(Lang lang, const Entry* entry);

/// "{seen}/{n} · {f} ⚑" with items flagged, else "{approved}/{n}".
std::string group_progress_text(Lang lang, const StatusCounts& counts);

/// Moves the review to a position the side panel chose: when the filters hide it they are
/// cleared first; a move pushes the old position on the back-stack.
void side_panel_go_to(App& app, std::size_t position);

/// A click on a group: the same group again clears the group filter; another one becomes
/// the filter and the review moves to its first item not seen yet, else its first item.
void side_panel_pick_group(App& app, std::uint64_t group);

}  // namespace control
