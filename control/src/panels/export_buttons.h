// The two button rows of the pass panel: export, import and copy the list; compare with a
// previous version and stop comparing. They only answer the command; the caller has it run.
#pragma once

#include <optional>

#include "base/lang.h"
#include "ui/app_command.h"
#include "ui/palette.h"

namespace control {

/// Export, import or copy the list when one of the export row's buttons was clicked; the
/// command is left untouched otherwise.
void export_row(const ThemePalette& palette, Lang lang, std::optional<AppCommand>& action);

/// Compare with a previous version, or stop comparing; Stop comparing is shown only while the
/// pass has a previous version.
void compare_row(const ThemePalette& palette, Lang lang, bool has_previous, std::optional<AppCommand>& action);

}  // namespace control
