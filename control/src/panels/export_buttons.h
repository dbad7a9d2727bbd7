// The two button rows of the pass panel: export, import and copy the list; compare with a
// previous version and stop comparing. They only name the action; the caller runs it.
#pragma once

#include <string>

#include "base/lang.h"
#include "ui/palette.h"

namespace control {

/// "export", "import" or "copy" when one of the export row's buttons was clicked; the
/// word is left untouched otherwise.
void export_row(const ThemePalette& palette, Lang lang, std::string& action);

/// "compare" or "stop"; Stop comparing is shown only while the pass has a previous version.
void compare_row(const ThemePalette& palette, Lang lang, bool has_previous, std::string& action);

}  // namespace control
