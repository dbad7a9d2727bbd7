/*
 * Turns --keys= script entries into actions and paces their replay. parse_script_entry dispatches
 * by prefix to per-kind parsers built on parse_finite, and falls back to a key name.
 * script_frame_due decides on which frames take_script_step pulls the next entry; once the list is
 * empty, that step yields the pending export exactly once. append_script_input turns key, text and
 * click entries into synthetic events and leaves marks, zooms and skips to the caller.
 */
#include "app/scripted_keys.h"

#include <charconv>
#include <cmath>

#include "app/shortcuts.h"

namespace control {

namespace {

// A whole number text in the usual decimal or exponent form, one optional sign; none when any
// character is left over or the value is not finite.
template <class T>
std::optional<T> parse_finite(std::string_view text) {
    // from_chars refuses a leading '+', so one is dropped here; "+2.5" reads 2.5. "+-1" and "++1"
    // keep their prefix and fail, instead of reading as -1 or +1.
    if (text.size() > 1 && text[0] == '+' && text[1] != '-' && text[1] != '+') text.remove_prefix(1);
    T value{};
    const char* end = text.data() + text.size();
    auto [stop, ec] = std::from_chars(text.data(), end, value, std::chars_format::general);
    // isfinite rejects inf and nan, which the general format accepts. A value outside T's range
    // comes back as an error code and also fails.
    if (ec != std::errc() || stop != end || !std::isfinite(value)) return std::nullopt;
    return value;
}

std::optional<std::string_view> after_prefix(std::string_view entry, std::string_view prefix) {
    if (!entry.starts_with(prefix)) return std::nullopt;
    return entry.substr(prefix.size());
}

ScriptEntry parse_mark(std::string_view rest) {
    std::string_view parts[4];
    std::size_t count = 0;
    // Only the first three ';' split, so the note keeps any further ones: "1;2;s;a;b" gives the
    // note "a;b".
    while (count < 3) {
        std::size_t cut = rest.find(';');
        if (cut == std::string_view::npos) break;
        parts[count++] = rest.substr(0, cut);
        rest.remove_prefix(cut + 1);
    }
    parts[count++] = rest;
    // Fewer than three ';' leave fewer than four parts, and the entry is skipped.
    if (count != 4) return ScriptSkip{};
    // A coordinate that does not parse becomes 0 instead of skipping the mark.
    return ScriptMark{parse_finite<double>(parts[0]).value_or(0), parse_finite<double>(parts[1]).value_or(0),
                      std::string(parts[2]), std::string(parts[3])};
}

ScriptEntry parse_zoom(std::string_view rest) {
    const std::size_t at = rest.find('@');
    // Without '@', at is npos and substr takes the whole rest. A zoom that does not parse reaches
    // settle_zoom as 1.
    const ZoomStep step = settle_zoom(parse_finite<float>(rest.substr(0, at)).value_or(1.0f));
    ScriptZoom zoom{step.zoom, step.recentre, std::nullopt};
    if (at != std::string_view::npos) {
        std::string_view place = rest.substr(at + 1);
        std::size_t cut = place.find(';');
        if (cut != std::string_view::npos) {
            auto x = parse_finite<double>(place.substr(0, cut));
            auto y = parse_finite<double>(place.substr(cut + 1));
            // A pan is set only when both numbers parse; "zoom:2@3" has no ';' and gets none.
            if (x && y) zoom.pan = std::pair{*x, *y};
        }
    }
    return zoom;
}

// "x;y", both finite numbers; a click anywhere else is no click.
ScriptEntry parse_click(std::string_view rest) {
    const std::size_t cut = rest.find(';');
    if (cut == std::string_view::npos) return ScriptSkip{};
    const auto x = parse_finite<float>(rest.substr(0, cut));
    // y is read from everything after the first ';', so "1;2;3" fails and the click is skipped.
    const auto y = parse_finite<float>(rest.substr(cut + 1));
    if (!x || !y) return ScriptSkip{};
    return ScriptClick{*x, *y};
}

std::optional<Key> named_key(std::string_view entry) {
    struct Named {
        std::string_view name;
        Key key;
    };
    static constexpr Named k_named[] = {{"left", Key::Left},   {"right", Key::Right}, {"space", Key::Space},
                                        {"enter", Key::Enter}, {"slash", Key::Slash}, {"escape", Key::Escape}};
    for (const Named& n : k_named) {
        if (entry == n.name) return n.key;
    }
    // Names not found in the table go to key_from_name with ASCII letters uppercased, so "a" and
    // "A" give the same key.
    std::string upper(entry);
    for (char& ch : upper) {
        if (ch >= 'a' && ch <= 'z') ch = char(ch - 'a' + 'A');
    }
    return key_from_name(upper);
}

}  // namespace

ScriptEntry parse_script_entry(std::string_view entry) {
    // Prefixes are tried before key names. A text entry keeps its rest verbatim, even when that
    // rest is empty.
    if (auto rest = after_prefix(entry, "mark:")) return parse_mark(*rest);
    if (auto rest = after_prefix(entry, "zoom:")) return parse_zoom(*rest);
    if (auto rest = after_prefix(entry, "text:")) return ScriptText{std::string(*rest)};
    if (auto rest = after_prefix(entry, "click:")) return parse_click(*rest);
    if (auto key = named_key(entry)) return ScriptKey{*key};
    return ScriptSkip{};
}

bool script_frame_due(std::uint32_t& script_frames, bool font_open) {
    if (!font_open) return false;
    // The counter advances only while a font is open and saturates. Steps fall due at counts 20,
    // 24, 28 and so on, never at 21 to 23.
    if (script_frames < UINT32_MAX) ++script_frames;
    return script_frames >= k_script_first_frame && script_frames % k_script_spacing == 0;
}

ScriptStep take_script_step(std::vector<std::string>& keys, std::optional<std::filesystem::path>& export_path) {
    if (keys.empty()) {
        // The export comes only after every entry has been taken; resetting export_path makes it
        // come once.
        if (!export_path) return std::monostate{};
        ScriptExport step{std::move(*export_path)};
        export_path.reset();
        return step;
    }
    ScriptEntry entry = parse_script_entry(keys.front());
    keys.erase(keys.begin());
    return entry;
}

bool append_script_input(const ScriptEntry& entry, RawInput& input) {
    if (const auto* key = std::get_if<ScriptKey>(&entry)) {
        // Each key gives a press event followed by a release event in the same input.
        input.events.emplace_back(std::in_place_type<KeyEvent>, KeyEvent{key->key, true, false, 0});
        input.events.emplace_back(std::in_place_type<KeyEvent>, KeyEvent{key->key, false, false, 0});
        return true;
    }
    if (const auto* text = std::get_if<ScriptText>(&entry)) {
        input.events.emplace_back(std::in_place_type<TextEvent>, TextEvent{text->text});
        return true;
    }
    if (const auto* click = std::get_if<ScriptClick>(&entry)) {
        // Three pointer events at the same point, with pressed false, true and false: a move, a
        // press and a release.
        for (bool pressed : {false, true, false}) input.events.push_back(PointerEvent{click->x, click->y, pressed});
        return true;
    }
    // Marks, zooms and skips add no events here.
    return false;
}

}  // namespace control
