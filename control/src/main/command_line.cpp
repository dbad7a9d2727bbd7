/*
 * Turns the program's arguments into a CommandLine. Bare arguments are font paths, known "--"
 * options fill the start options or the window settings, and --version or --help ends the scan at
 * once. The small parsers for floats, pass numbers, window sizes and key lists return nothing
 * unless they consume the whole text.
 */
#include "main/command_line.h"

#include <charconv>

#include "base/text.h"

namespace control {

namespace {

/// The value of `arg` when it is `option` followed by "=" (given with the "=").
std::optional<std::string_view> value_of(std::string_view arg, std::string_view option_eq) {
    // A plain prefix match, so "--data=" alone yields an empty value.
    if (!arg.starts_with(option_eq)) return std::nullopt;
    return arg.substr(option_eq.size());
}

std::optional<float> parse_float(std::string_view text) {
    // from_chars takes no leading plus sign, so one is dropped; "+-1" and "++1" keep it and then
    // fail.
    if (text.starts_with('+') && !text.starts_with("+-") && !text.starts_with("++"))
        text.remove_prefix(1);
    if (text.empty()) return std::nullopt;
    const char* first = text.data();
    const char* last = first + text.size();
    float value = 0;
    auto [end, ec] = std::from_chars(first, last, value);
    if (ec == std::errc::result_out_of_range) {
        // Too large or too small for a float: the nearest float, infinity or zero.
        double wide = 0;
        auto [wend, wec] = std::from_chars(first, last, wide);
        // The double must also take the whole text, as the float must: "1e50" parses, while
        // "1e50x" does not.
        if (wec != std::errc() || wend != last) return std::nullopt;
        return static_cast<float>(wide);
    }
    if (ec != std::errc() || end != last) return std::nullopt;
    return value;
}

StatusFilter mode_filter(std::string_view word) {
    if (word == "todo") return StatusFilter::NotSeen;
    if (word == "fix") return StatusFilter::ToFix;
    if (word == "ok") return StatusFilter::Approved;
    if (word == "changed") return StatusFilter::Changed;
    if (word == "suspect") return StatusFilter::Suspicious;
    // An unknown word falls back to All.
    return StatusFilter::All;
}

void apply_tab(StartOptions& start, std::string_view word) {
    // An unknown word changes neither tab.
    if (word == "fix") start.side_tab = SideTab::Fix;
    else if (word == "groups") start.side_tab = SideTab::Groups;
    else if (word == "review") start.main_tab = MainTab::Review;
    else if (word == "font") start.main_tab = MainTab::Font;
}

}  // namespace

std::optional<std::uint64_t> parse_pass_number(std::string_view text) {
    // A minus sign is left to from_chars, which rejects it for an unsigned type, so "-3" gives
    // nothing.
    if (text.starts_with('+')) text.remove_prefix(1);
    if (text.empty()) return std::nullopt;
    std::uint64_t value = 0;
    auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (ec != std::errc() || end != text.data() + text.size()) return std::nullopt;
    return value;
}

std::optional<WindowSize> parse_window_size(std::string_view text) {
    // Split at the first 'x': "800x600" gives 800 by 600, while "800" and "800x" give nothing.
    const std::size_t x = text.find('x');
    if (x == std::string_view::npos) return std::nullopt;
    const auto w = parse_float(text.substr(0, x));
    const auto h = parse_float(text.substr(x + 1));
    if (!w || !h) return std::nullopt;
    return WindowSize{*w, *h};
}

std::vector<std::string> split_keys(std::string_view text) {
    std::vector<std::string> keys;
    for (;;) {
        const std::size_t comma = text.find(',');
        // Pieces are trimmed and empty ones dropped: "a, ,b," gives a and b.
        const std::string_view piece = trim_space(text.substr(0, comma));
        if (!piece.empty()) keys.emplace_back(piece);
        if (comma == std::string_view::npos) break;
        text.remove_prefix(comma + 1);
    }
    return keys;
}

CommandLine parse_command_line(std::span<const std::string_view> args) {
    CommandLine cl;
    StartOptions& s = cl.start;
    for (const std::string_view arg : args) {
        if (arg == "--version") {
            cl.stop = CommandStop::Version;
            // The scan stops here, so arguments after --version or --help are never read, while
            // those before it are kept.
            break;
        }
        if (arg == "--help" || arg == "-h") {
            cl.stop = CommandStop::Help;
            break;
        }
        // Anything not starting with "--", a lone "-x" included, is taken as a font path; -h was
        // already checked above.
        if (!arg.starts_with("--")) {
            s.fonts.emplace_back(std::string(arg));
            continue;
        }
        // Later repeats of an option overwrite earlier ones, while font paths accumulate; --lang=
        // gives English only for values starting with "en" and French otherwise, and --theme=
        // gives Light only for "light".
        if (auto v = value_of(arg, "--data=")) cl.data = std::string(*v);
        else if (auto v = value_of(arg, "--lang=")) cl.lang = v->starts_with("en") ? Lang::En : Lang::Fr;
        else if (auto v = value_of(arg, "--theme=")) cl.theme = *v == "light" ? Theme::Light : Theme::Dark;
        else if (auto v = value_of(arg, "--compare=")) s.compare = std::string(*v);
        else if (auto v = value_of(arg, "--import=")) s.import = std::string(*v);
        else if (auto v = value_of(arg, "--pass=")) s.pass = parse_pass_number(*v);
        else if (arg == "--new-pass") s.new_pass = true;
        else if (auto v = value_of(arg, "--glyph=")) s.glyph = std::string(*v);
        else if (auto v = value_of(arg, "--group=")) s.group = std::string(*v);
        else if (auto v = value_of(arg, "--note=")) s.note = std::string(*v);
        else if (auto v = value_of(arg, "--keys=")) s.keys = split_keys(*v);
        else if (auto v = value_of(arg, "--export=")) s.export_ = std::string(*v);
        else if (arg == "--fix") s.fix = true;
        else if (auto v = value_of(arg, "--mode=")) s.mode = mode_filter(*v);
        else if (arg == "--points") cl.points = true;
        else if (arg == "--show-old") s.show_old = true;
        else if (auto v = value_of(arg, "--tab=")) apply_tab(s, *v);
        else if (auto v = value_of(arg, "--size=")) {
            // A size that cannot be read leaves any earlier size in place.
            if (auto size = parse_window_size(*v)) cl.size = size;
        } else if (auto v = value_of(arg, "--screenshot=")) s.screenshot = std::string(*v);
        else if (arg == "--links") s.review_mode = ReviewMode::Joins;
        else if (auto v = value_of(arg, "--links-report=")) s.links_report = std::string(*v);
        // Any other "--" argument is ignored without a word.
    }
    return cl;
}

}  // namespace control
