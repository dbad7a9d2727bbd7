// The pass panel: where the review stands in the current pass, what the next pass will
// hold, and which previous version the pass is compared with.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "base/lang.h"
#include "base/review_mode.h"
#include "record/review.h"
#include "ui/app_command.h"
#include "ui/palette.h"

namespace control {

/// What the panel shows, read from the application each frame.
struct PassPanelState {
    Lang lang = Lang::Fr;
    ReviewMode mode = ReviewMode::Glyphs;
    std::size_t pass_index = 0;   ///< the current pass, from 0
    const Pass* pass = nullptr;   ///< the current pass
    StatusCounts counts;          ///< over the pass's item list
    std::string_view previous_error;
    /// Items changed since the previous version; none while not computed.
    std::optional<std::size_t> changed;
    /// The change walk is still going: the count is a lower bound and is shown as such.
    bool changes_running = false;
};

/// Draws the panel; the command of the button clicked (a new pass, export, import, copy the
/// list, compare, stop comparing), or none.
std::optional<AppCommand> pass_panel(const ThemePalette& palette, const PassPanelState& state);

// ---- its texts, also for tests --------------------------------------------------------

/// "glyphe"/"glyphes", "paire"/"paires" (and English): singular for 0 and 1.
std::string_view item_noun(Lang lang, ReviewMode mode, std::uint64_t count);
/// The date of a creation text: its first ten bytes, empty when it is shorter or cut
/// inside a character.
std::string_view created_date(std::string_view created);
std::string pass_scope_text(Lang lang, ReviewMode mode, std::size_t pass_index);
std::string pass_created_line(Lang lang, ReviewMode mode, std::string_view created, std::uint64_t total);
std::string pass_status_line(Lang lang, const StatusCounts& counts);
std::string new_pass_button_label(Lang lang, ReviewMode mode, std::uint64_t fix);
std::string change_sentence(Lang lang, ReviewMode mode, std::uint64_t changed);

}  // namespace control
