// The item bar: go back, flag the item, write what is wrong, approve and go on.
#pragma once

#include <optional>
#include <string>

#include "base/lang.h"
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

/// What was done in the bar this frame.
struct ItemBarAnswer {
    /// "back", "fix" or "next" (the last control that fired wins), or none.
    std::optional<std::string> word;
    bool note_changed = false;  ///< the note field's text changed: the note is to be kept
};

/// Draws the bar into the current panel over `bar`.
ItemBarAnswer item_bar(const ItemBarView& view, const Rect& bar);

}  // namespace control
