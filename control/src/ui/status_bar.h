// The status bar at the foot of the window: the message line, the drop hint or the shortcut
// legend on the left; what the open font is and what is still running on the right.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "base/lang.h"
#include "base/review_mode.h"
#include "ui/geometry.h"
#include "ui/palette.h"

namespace control {

/// What the status bar shows of the open font.
struct StatusFont {
    std::uint64_t items = 0;
    std::uint64_t styles = 0;
    double upm = 1000;
    ReviewMode mode = ReviewMode::Glyphs;  ///< in the joins mode the items are letter pairs
    bool previous_loaded = false;   ///< a previous version is loaded for comparison
    std::uint64_t measured = 0;     ///< join measurements done
    std::uint64_t visible_styles = 0;
    bool compiling = false;         ///< the proofing context is still being compiled
    /// A new pass asked for and not shown yet: its number (0 for none), and whether its copies
    /// are being read (else copied).
    std::uint64_t pass_under_way = 0;
    bool pass_reading = false;
};

struct StatusBarState {
    Lang lang = Lang::Fr;
    std::optional<std::string> message;  ///< the message line, while it lasts
    std::optional<StatusFont> font;
    /// A review is not on disk as it is (its save failed): said for as long as it lasts.
    bool review_unsaved = false;
};

/// One label of the bar with its palette slot.
struct StatusPiece {
    std::string text;
    int slot = 12;
    bool operator==(const StatusPiece&) const = default;
};

/// The left part: the message, else the drop hint without a font, else the shortcut legend.
StatusPiece status_left(const StatusBarState& state);

/// The left part as drawn in `room` points: as it is while it fits; a legend too long for the
/// room closes up its separators to " · ". What still does not fit is cut with "…" when
/// painted.
StatusPiece fit_status_left(const StatusBarState& state, float room);

/// The right part, from the right end leftwards: first, while a review is unsaved, a notice
/// that says so; then the version without a font; else the summary, the join-measuring
/// percentage and the compiling notice, each only while it applies.
std::vector<StatusPiece> loading_banner(const StatusBarState& state);

/// Opens the status bar panel over `rect` and draws it.
void show_status_bar(const ThemePalette& palette, const StatusBarState& state, const Rect& rect);

}  // namespace control
