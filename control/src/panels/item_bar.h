// The item bar: go back, flag the item, write what is wrong, approve and go on.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "base/lang.h"
#include "ui/app_command.h"
#include "ui/geometry.h"
#include "ui/palette.h"

namespace control {

/// What the bar draws from. Only the note field writes, as it is typed.
struct ItemBarView {
    Lang lang = Lang::Fr;
    const ThemePalette* palette = nullptr;
    bool flagged = false;                ///< the current item's status is "fix"
    std::string* note_draft = nullptr;   ///< the note field's text
    bool* focus_note = nullptr;          ///< set: the field takes the keyboard, and clears it
};

/// Draws the bar into the current panel over `bar`; answers what was done in it: the note
/// kept when its field's text changed, then a step back, the flag or the approval (the last
/// control that fired wins).
std::vector<AppCommand> item_bar(const ItemBarView& view, const Rect& bar);

}  // namespace control
