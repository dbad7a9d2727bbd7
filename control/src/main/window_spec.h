// What main asks of the window shell, and the one message it can show before a window.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "app/settings.h"
#include "main/command_line.h"

namespace control {

inline constexpr std::string_view k_app_id = "vellumar-control";

/// The window the program asks for; everything not named here is the shell's default.
struct WindowSpec {
    std::string app_name;
    std::string title;
    std::string app_id;
    WindowSize initial;  ///< passed on unchecked
    WindowSize min;
    int samples = 4;

    bool operator==(const WindowSpec&) const = default;
};

/// The window of this program: the size from --size when given, else the settings'.
WindowSpec window_spec(const Settings& settings, const std::optional<WindowSize>& size_override);

/// The message box text when the display cannot be initialised, in the language of the
/// settings file (the --lang= override plays no part): a sentence, a blank line, the
/// shell's own description of the error.
std::string display_failure_text(Lang lang, std::string_view shell_error);

}  // namespace control
