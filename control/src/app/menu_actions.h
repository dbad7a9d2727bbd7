// What the screens report for one frame: the menu entries chosen, the header's own controls and
// the action word of the item bar. The application object acts on them after the panels ran.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <vector>

#include "ui/lang.h"

namespace control {

/// The menu entries chosen this frame, in the order the application acts on them.
struct MenuActions {
    std::optional<bool> mode;  ///< joins mode on or off
    bool open = false;
    bool open_ufo_folder = false;
    std::optional<std::vector<std::string>> recent;  ///< the path texts of a recent font
    bool reload = false;
    bool compare = false;
    bool stop_comparing = false;
    bool export_ = false;
    bool import = false;
    bool copy_list = false;
    bool close = false;
    bool quit = false;
    bool approve = false;
    bool toggle_fix = false;
    bool write_note = false;
    bool previous = false;
    bool new_pass = false;
    bool delete_pass = false;
    bool clear_pass = false;
    std::optional<Theme> theme;
    std::optional<Lang> lang;
    std::optional<std::size_t> toggle_style;
    bool help = false;

    bool operator==(const MenuActions&) const = default;
};

/// What the header panel reports: its menus, then its own controls, acted on in this order.
struct HeaderChoices {
    MenuActions menu;
    std::optional<bool> mode_tab;       ///< a review mode chosen on the mode tabs
    std::optional<std::size_t> pass;    ///< a pass chosen in the pass selector
    bool new_pass = false;
    bool close = false;                 ///< the close-font button

    bool operator==(const HeaderChoices&) const = default;
};

/// What the panels below the header report: the item bar's action word ("back", "fix",
/// "next" or empty) and the open requests of the welcome screen (through `menu`).
struct BodyChoices {
    std::string action_word;
    MenuActions menu;

    bool operator==(const BodyChoices&) const = default;
};

}  // namespace control
