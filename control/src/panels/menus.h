// The four menus of the top bar (File, Review, View, Help): their entries, when each is
// enabled, and the commands of what the user chose, which the application carries out.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "base/lang.h"
#include "base/review_mode.h"
#include "ui/app_command.h"
#include "ui/palette.h"

namespace control {

/// A style of the open font as the View menu lists it.
struct MenuStyle {
    std::string name;
    bool visible = true;
};

/// What the menus read of the application, for one frame.
struct MenuView {
    Lang lang = Lang::Fr;
    Theme theme = Theme::Dark;
    bool font_open = false;
    ReviewMode mode = ReviewMode::Glyphs;
    bool previous_loaded = false;   ///< a previous version of the font is loaded
    bool pass_has_before = false;   ///< the current pass names files of a previous version
    std::uint64_t current_pass = 0;
    std::span<const std::vector<std::string>> recent;  ///< newest first
    std::span<const MenuStyle> styles;
    const ThemePalette* palette = nullptr;
};

/// The View menu's display switches as they stand; a click asks for the switch's toggle.
struct ViewToggles {
    bool points = false;
    bool context = false;
    bool ghost = false;
    bool show_old = false;
};

/// One line of a menu, with its label and shortcut text in the view's language.
struct MenuLine {
    enum Kind : std::uint8_t { Entry, Separator, RecentSubmenu } kind = Entry;
    std::string_view label;
    std::string_view shortcut;
    bool enabled = true;
    AppCommand command;  ///< what an entry asks for
};

/// The File menu, top to bottom.
std::vector<MenuLine> file_menu_lines(const MenuView& view);
/// The Review menu, top to bottom.
std::vector<MenuLine> review_menu_lines(const MenuView& view);

/// Which of the View menu's switches can be used.
struct ViewMenuRules {
    bool joins = false;       ///< Letter joins: a font is open
    bool ghost = false;       ///< Previous outline: a previous version is loaded
    bool show_old = false;    ///< Show the previous version: likewise
    bool styles = false;      ///< the Styles shown submenu is there: a font is open
    bool operator==(const ViewMenuRules&) const = default;
};
ViewMenuRules view_menu_rules(const MenuView& view);

/// The smallest widths of the four menus.
inline constexpr float k_file_menu_width = 250;
inline constexpr float k_review_menu_width = 270;
inline constexpr float k_view_menu_width = 240;
inline constexpr float k_help_menu_width = 260;

/// The width of the key column of the Help menu's shortcut table: at least 56, and enough for
/// the widest key in the language.
float help_key_cell_width(Lang lang);

/// The four menu buttons, inside a menu bar the caller has begun; each open menu adds the
/// command of the choice made in it to `asked`.
void menu_bar(const MenuView& view, const ViewToggles& toggles, std::vector<AppCommand>& asked);

/// The site the help pages live on (no trailing slash).
inline constexpr std::string_view k_site_address = "https://vellumar.org";

/// The tools page: "outils.html" in French, "en/outils.html" in English, under the site.
std::string help_page_url(Lang lang);

}  // namespace control
