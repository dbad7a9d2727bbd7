/*
 * Turns a Glyphs document's pieces into text. It chooses a property's default-language value, and
 * it writes a feature snippet as feature-file code, commenting out each line of a disabled feature
 * block. It also builds a short label that names a snippet in the import's error messages.
 */
#include "glyphs/document.h"

namespace core::glyphs {

std::optional<std::string_view> default_property_text(const GlyphsDocument& doc, std::string_view key) {
    const auto it = doc.properties.find(key);
    if (it == doc.properties.end() || it->second.empty()) return std::nullopt;
    // The language loop is the outer one, so a "dflt" value anywhere in the list wins over an
    // "ENG" value listed before it.
    for (std::string_view lang : {"dflt", "default", "ENG"})
        for (const auto& v : it->second)
            if (v.language == lang) return std::string_view(v.text);
    // If no value has a preferred language, the first value is used; the emptiness check above
    // ensures there is one.
    return std::string_view(it->second.front().text);
}

namespace {

/// The length of the line break at `at` in `text` (0 when there is none): every
/// break the Glyphs build splits lines at, "\r\n" as one.
std::size_t line_break_length(std::string_view text, std::size_t at) {
    // The caller must keep `at` below the text's size. A lone "\r" counts as one break, while
    // "\r\n" counts as a single break of two bytes.
    const char c = text[at];
    if (c == '\r') return at + 1 < text.size() && text[at + 1] == '\n' ? 2 : 1;
    if (c == '\n' || c == '\v' || c == '\f' || c == '\x1c' || c == '\x1d' || c == '\x1e') return 1;
    const std::string_view rest = text.substr(at);
    // Breaks outside ASCII are matched by their UTF-8 bytes, so the caller steps over the whole
    // sequence at once.
    if (rest.starts_with("\xC2\x85")) return 2;                                    // U+0085
    if (rest.starts_with("\xE2\x80\xA8") || rest.starts_with("\xE2\x80\xA9")) return 3;  // U+2028, U+2029
    return 0;
}

/// Each line of the code with "#" before it, one per line: a break at the very end
/// opens no further line.
std::string commented_lines(std::string_view code) {
    std::string out;
    std::size_t line = 0;
    for (std::size_t at = 0; at < code.size();) {
        const std::size_t length = line_break_length(code, at);
        if (length == 0) {
            ++at;
            continue;
        }
        // Each line starts with "\n#", so the output begins with a newline that separates it from
        // the "# disabled" text placed before it. For example, "a\n\nb" becomes "\n#a\n#\n#b".
        out.append("\n#").append(code.substr(line, at - line));
        at += length;
        line = at;
    }
    // The text after the last break becomes a line only if it is not empty, so "a\n" gives "\n#a"
    // and empty code gives an empty string.
    if (line < code.size()) out.append("\n#").append(code.substr(line));
    return out;
}

}  // namespace

std::string snippet_text(const FeatureSnippet& snippet, std::string_view code) {
    std::string out;
    switch (snippet.kind) {
        case SnippetKind::Class:
            if (!snippet.name.starts_with('@')) out += '@';
            // A class named "Latin" becomes "@Latin = [ code\n];". A name that already starts with
            // "@" does not get a second one.
            out.append(snippet.name).append(" = [ ").append(code).append("\n];");
            return out;
        case SnippetKind::Prefix:
            if (!snippet.name.empty()) out.append("# Prefix: ").append(snippet.name).append("\n");
            return out.append(code);
        case SnippetKind::Feature: break;
    }
    out.append("feature ").append(snippet.name).append(" {\n");
    // An enabled block named "liga" becomes "feature liga {\ncode\n} liga;". A disabled block
    // keeps the same frame, but its lines appear only as comments.
    if (snippet.disabled) out.append("# disabled").append(commented_lines(code));
    else out.append(code);
    return out.append("\n} ").append(snippet.name).append(";");
}

std::string snippet_label(const FeatureSnippet& snippet) {
    switch (snippet.kind) {
        // These labels are in French, like the import's failure messages, which add the label
        // after the file path.
        case SnippetKind::Class: return "classe " + snippet.name;
        case SnippetKind::Prefix: return snippet.name.empty() ? std::string("préfixe sans nom") : "préfixe " + snippet.name;
        case SnippetKind::Feature: break;
    }
    return "fonctionnalité " + snippet.name;
}

}  // namespace core::glyphs
