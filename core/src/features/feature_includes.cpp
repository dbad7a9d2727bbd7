#include "features/feature_includes.h"

#include "io/file_bytes.h"

namespace core {

namespace fs = std::filesystem;

namespace {

// The feature compiler's own character classes for names.
bool is_letter(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }
bool is_digit(char c) { return c >= '0' && c <= '9'; }
bool starts_name(char c) {
    return is_letter(c) || c == '_' || c == '+' || c == '*' || c == ':' || c == '.' || c == '^' || c == '~' ||
           c == '!' || c == '\\';
}
bool continues_name(char c) {
    return is_letter(c) || is_digit(c) || c == '_' || c == '.' || c == '+' || c == '*' || c == ':' || c == '^' ||
           c == '~' || c == '!' || c == '/' || c == '-';
}

/// The compiler follows includes while fewer than five files are open (the
/// top one counted): text at depth 4 or deeper has its includes left alone.
constexpr int deepest_file = 4;

std::string expand(std::string_view code, const fs::path& folder, int depth) {
    std::string out;
    out.reserve(code.size());
    std::size_t copied = 0;
    std::size_t i = 0;
    const std::size_t n = code.size();
    while (i < n) {
        const char c = code[i];
        if (c == '#') {
            while (i < n && code[i] != '\n' && code[i] != '\r') ++i;
        } else if (c == '"') {
            const std::size_t close = code.find('"', i + 1);
            i = close == std::string_view::npos ? n : close + 1;
        } else if (c == '@') {
            for (++i; i < n && continues_name(code[i]);) ++i;
        } else if (is_digit(c)) {
            while (i < n && (is_digit(code[i]) || code[i] == '.')) ++i;
        } else if (starts_name(c)) {
            const std::size_t start = i;
            for (++i; i < n && continues_name(code[i]);) ++i;
            if (code.substr(start, i - start) != "include") continue;
            std::size_t open = i;
            while (open < n && (code[open] == ' ' || code[open] == '\t' || code[open] == '\n' || code[open] == '\r'))
                ++open;
            if (open >= n || code[open] != '(') continue;
            const std::size_t close = code.find(')', open + 1);
            if (close == std::string_view::npos) break;
            i = close + 1;
            if (depth >= deepest_file) continue;
            const fs::path name(std::string(code.substr(open + 1, close - open - 1)));
            Result<std::string> text = read_file_bytes(name.is_absolute() ? name : folder / name);
            if (!text) continue;
            out.append(code.substr(copied, start - copied));
            out += expand(*text, folder, depth + 1);
            // The statement's own ";" follows; a comment on the file's last line must not swallow it.
            if (!out.empty() && out.back() != '\n') out += '\n';
            copied = i;
        } else {
            ++i;
        }
    }
    out.append(code.substr(copied));
    return out;
}

}  // namespace

std::string expand_feature_includes(std::string_view code, const fs::path& folder) {
    if (folder.empty()) return std::string(code);
    return expand(code, folder, 0);
}

}  // namespace core
