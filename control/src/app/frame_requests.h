// What the top bar asks of one frame: the menu actions, the mode tabs' requests and the close
// button, carried out by the frame update after the bar.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <vector>

#include "base/lang.h"
#include "base/review_mode.h"
#include "ui/palette.h"

namespace control {

/// What the menus were asked for in one frame; empty at the start of every frame.
struct MenuActions {
    std::optional<ReviewMode> mode_choice;  ///< View › Letter joins, ticked or not
    bool open_font = false;
    bool open_ufo_folder = false;
    std::optional<std::vector<std::string>> open_recent;  ///< the path texts of the entry
    bool reload = false;
    bool compare = false;
    bool stop_compare = false;
    bool export_review = false;
    bool import_review = false;
    bool copy_list = false;
    bool close = false;
    bool quit = false;
    bool approve = false;
    bool flag_fix = false;
    bool write_note = false;
    bool previous_item = false;
    bool new_pass = false;
    bool delete_pass = false;
    bool clear_pass = false;
    std::optional<Theme> theme_choice;
    std::optional<Lang> language_choice;
    std::optional<std::size_t> style_toggle;
    bool help_page = false;
    bool operator==(const MenuActions&) const = default;
};

/// What the tabs were asked for in one frame.
struct ModeTabRequests {
    std::optional<ReviewMode> mode;
    std::optional<std::size_t> pass;  ///< a pass button was clicked (the current one too)
    bool new_pass = false;
    bool operator==(const ModeTabRequests&) const = default;
};

/// Everything the top bar was asked for in one frame, carried out by the frame update after
/// the bar: the menu actions, then the mode tabs' requests, then the close button's.
struct TopBarRequests {
    MenuActions menu;
    ModeTabRequests tabs;
    bool close = false;
    bool operator==(const TopBarRequests&) const = default;
};

}  // namespace control
