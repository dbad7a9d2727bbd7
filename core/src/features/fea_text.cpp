/*
 * Checks glyph names against what the feature syntax carries without escapes, and joins lines with
 * single line feeds.
 */
#include "features/fea_text.h"

namespace core {

namespace {

bool ascii_letter(char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); }

}  // namespace

bool fea_glyph_name_ok(std::string_view name) {
    if (name.empty() || name.size() > 63) return false;
    // "include" starts a file inclusion wherever it stands, even in a rule.
    if (name == "by" || name == "from" || name == "lookup" || name == "NULL" || name == "include") return false;
    constexpr std::string_view start_marks = "_+*:.^~!";
    constexpr std::string_view later_marks = "_.+*:^~!/-";
    // The first character must be a letter or one of the start marks. "1a" and "-a" fail here,
    // while "a-b" passes because "-" is allowed later.
    if (!ascii_letter(name[0]) && start_marks.find(name[0]) == std::string_view::npos) return false;
    for (char c : name.substr(1))
        if (!ascii_letter(c) && !(c >= '0' && c <= '9') && later_marks.find(c) == std::string_view::npos) return false;
    return true;
}

std::string join_lines(const std::vector<std::string>& lines) {
    std::string text;
    for (std::size_t i = 0; i < lines.size(); ++i) {
        // A feed goes only between lines: {"a", "b"} gives "a\nb", and no lines give an empty
        // text.
        if (i > 0) text += '\n';
        text += lines[i];
    }
    return text;
}

}  // namespace core
