// The welcome screen shown while no font is open: wordmark, explanation, the two open cards,
// the three steps, the recent fonts and the closing line.
#pragma once

#include <cstddef>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "base/lang.h"
#include "ui/app_command.h"
#include "ui/geometry.h"
#include "ui/palette.h"
#include "ui/wordmark.h"

namespace control {

/// What the welcome screen reads.
struct WelcomeState {
    Lang lang = Lang::Fr;
    const ThemePalette* palette = nullptr;
    std::span<const std::vector<std::string>> recent;  ///< path lists, newest first
    std::span<const LogoLetter> logo;
};

/// The column the screen is laid out in: its left edge, width and top.
struct WelcomeColumn {
    float x0 = 0;
    float width = 0;
    float top = 0;
};

/// width = clamp(panel width − 64, 320, 760), centred; top = panel top + clamp(0.09 × height, 28, 84).
WelcomeColumn welcome_column(const Rect& panel);

/// At most this many recent entries are listed.
inline constexpr std::size_t k_welcome_recent_rows = 6;

/// Paints the screen into the current panel over `panel`; answers the click of this frame: the
/// open dialog, the UFO folder dialog, or the fonts of a recent entry.
std::optional<AppCommand> welcome_screen(const WelcomeState& state, const Rect& panel);

}  // namespace control
