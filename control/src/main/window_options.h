// The window main asks of the window shell.
#pragma once

#include <optional>

#include "main/command_line.h"
#include "platform/backend.h"
#include "record/settings.h"

namespace control {

/// The window of this program: the size from --size when given, else the settings', and
/// the display-failure message in the settings' language (--lang= plays no part there).
/// The icon is left for the caller, which names what makes it.
WindowOptions window_options(const Settings& settings, const std::optional<WindowSize>& size_override);

}  // namespace control
