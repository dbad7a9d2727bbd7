// Menu rows, menu entries with their shortcut shown on the right, and counts written for the
// language.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "base/lang.h"

namespace control {

/// The count in decimal digits with the language's thousands separator: a no-break space
/// (U+00A0) in French, "," in English. 1204 → "1 204" / "1,204".
std::string format_count(std::uint64_t count, Lang lang);

/// Opens a row of menus `width` wide and one interactive row high, its top-left corner at
/// (x, y), over the current panel, to be filled with the toolkit's menus. The row itself has no
/// margin; the menus opened from it keep the theme's inner margin on every side. When it
/// answers true, end_menu_row() closes it.
bool begin_menu_row(float x, float y, float width);
void end_menu_row();

/// Inside an open menu or drop-down: Escape closes it (and the menus it was opened from), as a
/// click beside it would.
void close_popup_on_escape();

/// An entry of the open menu with the shortcut text right-aligned beside the label; true in the
/// frame it is clicked, which also closes the menu holding it.
bool menu_entry(const char* label, const char* shortcut);

/// The same, drawn greyed and never answering true while `enabled` is false.
bool menu_entry_gated(bool enabled, const char* label, const char* shortcut);

}  // namespace control
