// The command line, one argument a line, read as the program reads its arguments; and each
// line as a --keys= script entry. Reading never fails, the same arguments read the same,
// and a script entry never puts a number that is not finite into the view.
#include <cmath>
#include <string>
#include <variant>
#include <vector>

#include "app/scripted_keys.h"
#include "fuzz_support.h"
#include "main/command_line.h"

namespace {

std::vector<std::string_view> lines_of(std::string_view text) {
    std::vector<std::string_view> lines;
    for (std::size_t start = 0; start <= text.size();) {
        const std::size_t end = std::min(text.find('\n', start), text.size());
        lines.push_back(text.substr(start, end - start));
        start = end + 1;
    }
    return lines;
}

void entry_is_sound(std::string_view text) {
    const control::ScriptEntry entry = control::parse_script_entry(text);
    fuzz::check(control::parse_script_entry(text) == entry, "a script entry reads otherwise a second time",
                std::string(text));
    if (const auto* mark = std::get_if<control::ScriptMark>(&entry)) {
        fuzz::check(std::isfinite(mark->x) && std::isfinite(mark->y), "a mark entry is not finite", std::string(text));
    } else if (const auto* zoom = std::get_if<control::ScriptZoom>(&entry)) {
        fuzz::check(zoom->zoom >= 1 && zoom->zoom <= 40, "a zoom entry is out of its range", std::string(text));
        if (zoom->pan)
            fuzz::check(std::isfinite(zoom->pan->first) && std::isfinite(zoom->pan->second),
                        "a zoom entry's pan is not finite", std::string(text));
    } else if (const auto* click = std::get_if<control::ScriptClick>(&entry)) {
        fuzz::check(std::isfinite(click->x) && std::isfinite(click->y), "a click entry is not finite",
                    std::string(text));
    }
    control::RawInput input;
    control::append_script_input(entry, input);
}

}  // namespace

/// Equal, a size that is not a number counting as equal to itself: the parser passes
/// such a size on, and the window shell falls back to its smallest.
bool same_line(control::CommandLine a, control::CommandLine b) {
    for (control::CommandLine* line : {&a, &b}) {
        if (!line->size) continue;
        if (std::isnan(line->size->w)) line->size->w = 0;
        if (std::isnan(line->size->h)) line->size->h = 0;
    }
    return a == b;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::vector<std::string_view> args = lines_of(fuzz::as_text(data, size));
    const control::CommandLine line = control::parse_command_line(args);
    fuzz::check(same_line(control::parse_command_line(args), line), "the same command line reads otherwise a second time");

    std::vector<std::string> keys = line.start.keys;
    for (const std::string& key : keys) entry_is_sound(key);
    for (const std::string_view arg : args) entry_is_sound(arg);
    std::optional<std::filesystem::path> export_path;
    while (!keys.empty()) {
        const control::ScriptStep step = control::take_script_step(keys, export_path);
        fuzz::check(!std::holds_alternative<std::monostate>(step), "a script step was lost");
    }
    return 0;
}
