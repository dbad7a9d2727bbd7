// The user settings: language, theme, recent fonts, window size and display switches.
#pragma once

#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "result.h"
#include "base/lang.h"

namespace control {

struct Settings {
    Lang lang = Lang::En;
    Theme theme = Theme::Dark;
    /// Newest first; one entry is the path texts opened together as one font.
    std::vector<std::vector<std::string>> recent;
    float window_w = 1380;
    float window_h = 880;
    bool points = false;
    bool context = true;
    bool ghost = true;

    bool operator==(const Settings&) const = default;
};

inline constexpr std::size_t k_recent_limit = 10;

/// The language these locale variables give: French when the first of LC_ALL,
/// LC_MESSAGES and LANG that is set and not empty begins with "fr", else English.
Lang lang_from_locale(const char* lc_all, const char* lc_messages, const char* lang);

/// lang_from_locale of the environment as it is now.
Lang system_lang();

/// The defaults, with the language asked of the system at each call.
Settings default_settings();

/// The data folder joined with "settings.json" (the data folder is created when missing).
std::filesystem::path settings_path();

/// Reads the settings file; the defaults when it is missing or not valid as a whole.
Settings load_settings();

/// Reads settings from the bytes of a settings file; the error says what is wrong
/// (the reader's text with its position).
core::Result<Settings> parse_settings(std::string_view bytes);

/// The settings file's text: pretty JSON, keys in field order, no final line feed.
std::string settings_json(const Settings& settings);

/// Writes the settings file whole (temporary file renamed over it). The application
/// ignores the failure; it is returned for the callers that want to say it.
core::Result<void> save_settings(const Settings& settings);

/// Records a just-opened font at the head of the recent list: equal entries are
/// removed, at most ten are kept. Changes memory only.
void push_recent(Settings& settings, const std::vector<std::filesystem::path>& paths);

}  // namespace control
