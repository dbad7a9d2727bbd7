// The mode tabs at the right end of the top bar: Glyphs and Joins, one button per pass, and
// the new-pass button.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "base/lang.h"
#include "base/review_mode.h"
#include "ui/app_command.h"
#include "ui/geometry.h"
#include "ui/palette.h"

namespace control {

/// A pass as its button shows it.
struct PassTab {
    std::optional<std::uint64_t> listed;  ///< the length of its item list; none when it covers every item
};

struct ModeTabsView {
    Lang lang = Lang::Fr;
    const ThemePalette* palette = nullptr;
    std::span<const PassTab> passes;
    std::uint64_t current = 0;  ///< index of the current pass
    ReviewMode mode = ReviewMode::Glyphs;
};

/// "Passe 1 · tout" / "Pass 2 · 1,204 to review": the word, the pass number (index + 1), and
/// "all" or the count of its list with the language's thousands separator.
std::string pass_label(std::size_t index, const PassTab& pass, Lang lang);

/// Lays the tabs out from the right end of `row` leftwards, vertically centred on it; adds what
/// was clicked to `asked`: another mode, a pass (the current one too), a new pass.
void mode_tabs(const ModeTabsView& view, const Rect& row, std::vector<AppCommand>& asked);

}  // namespace control
