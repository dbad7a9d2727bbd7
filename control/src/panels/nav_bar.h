// The navigation bar: go-to field, group menu, status filters and display toggles on the left,
// the pass's progress on the right.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "base/lang.h"
#include "ui/geometry.h"

namespace control {

class App;

/// Draws the bar into the current panel over `bar` and writes every change into the app.
void nav_bar(App& app, const Rect& bar);

/// The room of the navigation bar's parts: the go-to field and the group list at their full
/// widths while the row fits beside the progress; narrower, down to their least, and the
/// progress without its counts (shown on hover instead), when that is what lets every filter
/// and toggle be reached.
inline constexpr float k_min_go_to = 100;
inline constexpr float k_min_group = 120;
struct NavRowWidths {
    float go_to = 170;
    float group = 190;
    bool progress_text = true;  ///< the counts beside the progress bar
    float left = 0;             ///< the row's room from the bar's left edge
    bool operator==(const NavRowWidths&) const = default;
};
/// `chips_width`: the filter chips and toggles with their spacing; `counts_width`: the
/// progress counts' text.
NavRowWidths nav_row_widths(float bar_width, float chips_width, float counts_width);

/// One entry of the group menu: no group (all groups) or one group of the pass's items.
struct GroupMenuEntry {
    std::optional<std::uint64_t> group;
    std::string label;
    bool selected = false;

    bool operator==(const GroupMenuEntry&) const = default;
};

/// "All groups" first, then each group that occurs among the pass's items, in group order.
std::vector<GroupMenuEntry> group_menu_contents(App& app, Lang lang);

/// Chooses a status filter or a group: leaves the end of the list and, when the current item
/// no longer passes, moves to the first that does (the back key returns).
void refilter_position(App& app);

/// The suspicious chip's text: the measuring progress in whole percent while measuring, then
/// the number of suspicious pairs.
std::string suspicious_chip_label(App& app);

}  // namespace control
