// The top bar's content: the wordmark, the menu bar and, with a font open, the document tab
// with its close button and the mode tabs.
#pragma once

#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "base/lang.h"
#include "panels/menus.h"
#include "panels/mode_tabs.h"
#include "ui/app_command.h"
#include "ui/geometry.h"
#include "ui/palette.h"
#include "ui/wordmark.h"

namespace control {

/// What the top bar reads of the application, for one frame.
struct DocumentBarView {
    Lang lang = Lang::Fr;
    const ThemePalette* palette = nullptr;
    std::span<const LogoLetter> logo;
    /// The open font's path texts, in the order opened; none without a font.
    std::optional<std::span<const std::string>> font_paths;
    MenuView menu;
    ViewToggles toggles;
    ModeTabsView tabs;  ///< read only with a font open
};

/// Where the fixed pieces of the bar sit, left to right.
struct DocumentBarLayout {
    Rect wordmark;     ///< the wordmark's box, the bar's full height
    float divider_x = 0;
    Rect menu_block;   ///< 238 wide in French, 196 in English, the bar's full height
    float tab_x = 0;   ///< the left edge of the document tab
    bool operator==(const DocumentBarLayout&) const = default;
};

DocumentBarLayout document_bar_layout(Lang lang, const Rect& bar);

/// The document tab's widest extent for the width left at its left edge:
/// min(300, max(140, available − 420)).
float document_tab_max_width(float available);

/// The tab's text, shortened a character at a time with "…" until it fits `max_width` with the
/// tab's 44 of margins; never below three characters of the names, which are never shortened
/// when they have three or fewer.
std::string document_tab_text(std::string_view names, float max_width);

/// Draws the bar inside the top panel, which covers `bar` (the panel paints its fill and its
/// bottom hairline); answers what was asked in it: the menus' commands, then the mode tabs',
/// then the close button's.
std::vector<AppCommand> document_bar(const DocumentBarView& view, const Rect& bar);

}  // namespace control
