// The navigation bar: go-to field, group menu, status filters and display toggles on the left,
// the pass's progress on the right.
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
#include "record/review.h"
#include "record/status_filter.h"
#include "source/loaded_font.h"
#include "ui/app_command.h"
#include "ui/geometry.h"
#include "ui/palette.h"

namespace control {

/// How far the joins mode's measuring has got, for the suspicious chip.
struct SuspiciousCount {
    std::size_t measured = 0;    ///< slots measured
    std::size_t total = 0;       ///< pairs × visible styles
    std::size_t suspicious = 0;  ///< the suspicious pairs; read only once every slot is measured
};

/// The three display toggles as they stand; a click on a chip asks for its toggle.
struct NavToggles {
    bool points = false;
    bool mark_mode = false;
    bool context = false;
};

/// What the bar draws from, for one frame. The go-to field writes its text and takes its focus
/// request through it; all else the bar asks for comes back as commands.
struct NavBarView {
    Lang lang = Lang::Fr;
    const ThemePalette* palette = nullptr;
    ReviewMode mode = ReviewMode::Glyphs;
    /// The open review's key: the go-to field belongs to it, so that another font's field
    /// starts afresh though the toolkit still holds the old one's text.
    std::string_view review_key;
    std::string* goto_text = nullptr;  ///< the go-to field's text
    bool* focus_goto = nullptr;        ///< set: the field takes the keyboard, and clears it
    StatusFilter filter = StatusFilter::All;
    std::optional<std::uint64_t> group_filter;
    std::span<const std::size_t> items;      ///< the pass's items, as indices into `font_items`
    std::span<const ReviewItem> font_items;  ///< the open font's items
    bool changes = false;                    ///< the change set is computed: its chip is offered
    SuspiciousCount suspicious;              ///< read in the joins mode only
    StatusCounts counts;                     ///< the pass's progress
    NavToggles toggles;
};

/// Draws the bar into the current panel over `bar`; answers what was asked in it, in order: a
/// jump from the go-to field, a group chosen, a status filter chosen, a toggle clicked.
std::vector<AppCommand> nav_bar(const NavBarView& view, const Rect& bar);

/// The room of the navigation bar's parts. The progress at the right end, its bar and its
/// counts, is laid out first; the row from the left takes what it leaves. When the row does not
/// fit there at its full widths it gives way step by step, each step only as far as needed:
/// the go-to field and the group list narrow, down to their least; the chips close up their
/// padding and spacing; the progress bar shortens, down to half its length. Only a row that
/// still does not fit shows the counts on hover instead, so that every filter and toggle can
/// always be reached.
inline constexpr float k_min_go_to = 100;
inline constexpr float k_min_group = 120;
inline constexpr float k_chip_padding = 8;
inline constexpr float k_close_chip_padding = 5;
inline constexpr float k_chip_spacing = 8;
inline constexpr float k_close_chip_spacing = 4;
inline constexpr float k_progress_bar = 120;
inline constexpr float k_min_progress_bar = 60;
struct NavRowWidths {
    float go_to = 170;
    float group = 190;
    float chip_padding = k_chip_padding;  ///< left and right of a chip's text
    float chip_spacing = k_chip_spacing;  ///< between two chips of one group
    float progress_bar = k_progress_bar;
    bool progress_text = true;  ///< the counts beside the progress bar
    float left = 0;             ///< the row's room from the bar's left edge
    bool operator==(const NavRowWidths&) const = default;
};
/// What the row and the progress hold: the texts of the filter chips and of the toggles, how
/// many of each, and the progress counts' text.
struct NavRowContent {
    float chip_texts = 0;
    std::size_t filters = 0;
    std::size_t toggles = 0;
    float counts = 0;
};
NavRowWidths nav_row_widths(float bar_width, const NavRowContent& content);

/// One entry of the group menu: no group (all groups) or one group of the pass's items.
struct GroupMenuEntry {
    std::optional<std::uint64_t> group;
    std::string label;
    bool selected = false;

    bool operator==(const GroupMenuEntry&) const = default;
};

/// "All groups" first, then each group that occurs among the pass's items (indices into
/// `font_items`), in group order; `selected` is the group filter.
std::vector<GroupMenuEntry> group_menu_contents(std::span<const std::size_t> items,
                                                std::span<const ReviewItem> font_items,
                                                std::optional<std::uint64_t> selected, Lang lang);

/// The suspicious chip's text: the measuring progress in whole percent while measuring, then
/// the number of suspicious pairs.
std::string suspicious_chip_label(Lang lang, const SuspiciousCount& count);

}  // namespace control
