#include "record/settings.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdlib>
#include <cstring>

#include "base/data_dir.h"
#include "base/file_io.h"
#include "base/text.h"
#include "json/record_reader.h"
#include "json/writer.h"

namespace core::json {

template <>
struct Enum<control::Lang> {
    static constexpr std::array<std::string_view, 2> names{"Fr", "En"};
};

template <>
struct Enum<control::Theme> {
    static constexpr std::array<std::string_view, 2> names{"Dark", "Light"};
};

template <>
struct Record<control::Settings> {
    using S = control::Settings;
    static constexpr std::string_view name = "Settings";
    static constexpr auto fields = json::fields(
        field("lang", &S::lang), field("theme", &S::theme), field("recent", &S::recent),
        field("window_w", &S::window_w), field("window_h", &S::window_h), field("points", &S::points),
        field("context", &S::context), field("ghost", &S::ghost));
    static S make_default() { return control::default_settings(); }
};

}  // namespace core::json

namespace control {

namespace {

/// A size without a JSON number form would make the whole file unreadable; the
/// default stands in for it.
float storable(float size, float fallback) { return std::isfinite(size) ? size : fallback; }

}  // namespace

Lang lang_from_locale(const char* lc_all, const char* lc_messages, const char* lang) {
    for (const char* value : {lc_all, lc_messages, lang}) {
        if (value == nullptr || *value == '\0') continue;
        return std::strncmp(value, "fr", 2) == 0 ? Lang::Fr : Lang::En;
    }
    return Lang::En;
}

Lang system_lang() {
    return lang_from_locale(std::getenv("LC_ALL"), std::getenv("LC_MESSAGES"), std::getenv("LANG"));
}

Settings default_settings() {
    Settings s;
    s.lang = system_lang();
    return s;
}

std::filesystem::path settings_path() { return data_dir() / "settings.json"; }

core::Result<Settings> parse_settings(std::string_view bytes) {
    // The file is read as text: bytes that are not UTF-8, even in a member that
    // would be skipped, make it unreadable.
    if (!is_utf8(bytes)) return core::fail("stream did not contain valid UTF-8");
    core::Result<Settings> settings = core::json::read_document<Settings>(bytes);
    // A size past the range of a float reads as infinite, which the next save could not
    // write: the default stands in for it at once, as it would in the file.
    if (settings) {
        const Settings defaults;
        settings->window_w = storable(settings->window_w, defaults.window_w);
        settings->window_h = storable(settings->window_h, defaults.window_h);
    }
    return settings;
}

std::string settings_json(const Settings& s) {
    using core::json::Value;
    const Settings defaults;
    Value recent = Value::array();
    for (const auto& entry : s.recent) {
        Value paths = Value::array();
        for (const auto& path : entry) paths.push(Value(path));
        recent.push(std::move(paths));
    }
    Value root = Value::object();
    root.set("lang", s.lang == Lang::Fr ? "Fr" : "En");
    root.set("theme", s.theme == Theme::Dark ? "Dark" : "Light");
    root.set("recent", std::move(recent));
    root.set("window_w", storable(s.window_w, defaults.window_w));
    root.set("window_h", storable(s.window_h, defaults.window_h));
    root.set("points", s.points);
    root.set("context", s.context);
    root.set("ghost", s.ghost);
    return core::json::to_pretty_string(root);
}

Settings load_settings() {
    auto bytes = read_file(settings_path());
    if (!bytes) return default_settings();
    auto settings = parse_settings(*bytes);
    return settings ? std::move(settings).value() : default_settings();
}

core::Result<void> save_settings(const Settings& settings) {
    return write_file_whole(settings_path(), settings_json(settings));
}

void push_recent(Settings& settings, const std::vector<std::filesystem::path>& paths) {
    std::vector<std::string> entry = path_texts(paths);
    auto& recent = settings.recent;
    recent.erase(std::remove(recent.begin(), recent.end(), entry), recent.end());
    recent.insert(recent.begin(), std::move(entry));
    if (recent.size() > k_recent_limit) recent.resize(k_recent_limit);
}

}  // namespace control
