// The side panel: the items flagged to fix (with a small drawing of each) or the character
// groups with their progress above, the pass panel or the font panel with its styles below.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "app/start_options.h"
#include "base/lang.h"
#include "base/review_mode.h"
#include "panels/pass_panel.h"
#include "record/review.h"
#include "source/char_groups.h"
#include "source/loaded_font.h"
#include "ui/app_command.h"
#include "ui/geometry.h"
#include "ui/palette.h"
#include "view/outline_cache.h"

namespace control {

/// The filled outline of an item's name in a style, for the to-fix rows' drawings; none
/// when it has none.
using ThumbnailSource = std::function<std::shared_ptr<const CachedOutline>(std::string_view name, std::size_t style)>;

/// What the panel draws from, for one frame. Only the two tab choices are written, as
/// their tabs are clicked.
struct SidePanelView {
    Lang lang = Lang::Fr;
    const ThemePalette* palette = nullptr;
    ReviewMode mode = ReviewMode::Glyphs;
    const LoadedFont* font = nullptr;         ///< the open font; nothing is drawn without one
    const Pass* pass = nullptr;               ///< the current pass: the rows' notes and marks
    std::span<const std::size_t> items;       ///< the current list, as font item indices
    std::optional<std::size_t> current_item;  ///< the font item under review
    std::span<const std::size_t> visible_styles;
    std::span<const std::size_t> fixes;       ///< the positions in `items` flagged "fix", in order
    std::array<StatusCounts, k_char_group_count> groups{};  ///< the list's counts by group
    std::optional<std::uint64_t> group_filter;
    PassPanelState pass_panel;
    ThumbnailSource thumbnail;
    SideTab* side_tab = nullptr;
    MainTab* main_tab = nullptr;
};

/// Draws the panel in the open side panel covering `rect`; answers what its rows and
/// buttons ask for, in the order they were drawn.
std::vector<AppCommand> side_panel_ui(const SidePanelView& view, const Rect& rect);

/// The height of the upper part: 56 % of the panel's height, at least 220.
float side_upper_height(float available);

/// The second line of a to-fix row: the note and the number of marks, and its palette slot.
struct FixRowLine {
    std::string text;
    int slot = 13;
};
FixRowLine fix_row_line(Lang lang, const Entry* entry);

/// "{seen}/{n} · {f} ⚑" with items flagged, else "{approved}/{n}".
std::string group_progress_text(Lang lang, const StatusCounts& counts);

}  // namespace control
