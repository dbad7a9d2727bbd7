/*
 * Pulls `languagesystem` statements out of feature text and writes them back as a sorted list of
 * unique script and language pairs. `take_from` scans the text and skips `#` comments up to the
 * line feed and double-quoted strings up to the closing quote. It takes a statement only where a
 * token starts, records the statement's tags through `add`, and copies every other byte to its
 * result. `m_pairs` keeps pairs in first-met order across any number of `take_from` calls. `lines`
 * then ranks a copy of them.
 */
#include "features/language_system_statements.h"

#include <algorithm>
#include <optional>

namespace core {

namespace {

constexpr std::string_view kKeyword = "languagesystem";

bool space(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; }
// Unlike `space`, this leaves out the line feed, so `all_blank` can test what is left of one line
// without running into the next.
bool blank(char c) { return c == ' ' || c == '\t' || c == '\r'; }

bool all_blank(std::string_view s) { return std::all_of(s.begin(), s.end(), blank); }

struct Statement {
    std::size_t end = 0;  ///< just after the ";"
    std::string script;
    std::string language;
};

/// The statement whose keyword starts at `at`, or none when the text there is
/// not "languagesystem", white space, a tag, white space, a tag and ";".
std::optional<Statement> statement_at(std::string_view text, std::size_t at) {
    // The caller has already matched the keyword at `at`, so parsing starts just past it. For
    // example, "languagesystem latn TRK ;" gives the script "latn", the language "TRK", and an end
    // just after the ";".
    std::size_t i = at + kKeyword.size();
    auto skip_space = [&] {
        const std::size_t from = i;
        while (i < text.size() && space(text[i])) ++i;
        return i > from;
    };
    // A tag stops at white space, ";" or "#". So in "latn;" the tag ends before the semicolon, and
    // an empty tag means there is no statement.
    auto tag = [&] {
        const std::size_t from = i;
        while (i < text.size() && !space(text[i]) && text[i] != ';' && text[i] != '#') ++i;
        return std::string(text.substr(from, i - from));
    };
    Statement s;
    // At least one white space character must follow the keyword, so "languagesystem;" is
    // rejected. Line feeds count, so a statement may span lines.
    if (!skip_space()) return std::nullopt;
    s.script = tag();
    if (s.script.empty() || !skip_space()) return std::nullopt;
    s.language = tag();
    if (s.language.empty()) return std::nullopt;
    // White space before the ";" is optional. Anything else there, a "#" included, rejects the
    // statement and leaves it in the text.
    skip_space();
    if (i >= text.size() || text[i] != ';') return std::nullopt;
    s.end = i + 1;
    return s;
}

}  // namespace

void LanguageSystems::add(std::string script, std::string language) {
    std::pair<std::string, std::string> pair{std::move(script), std::move(language)};
    // A linear search keeps first-met order. Both tags must match exactly, case included, for a
    // pair to count as a duplicate.
    if (std::find(m_pairs.begin(), m_pairs.end(), pair) == m_pairs.end()) m_pairs.push_back(std::move(pair));
}

std::string LanguageSystems::take_from(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    // Index of the first byte not yet appended to `out`. The bytes kept between two removed
    // statements go out in one append.
    std::size_t copied = 0;
    std::size_t i = 0;
    while (i < text.size()) {
        const char c = text[i];
        if (c == '#') {
            // The line feed that ends the comment is kept. A comment on the last line with no line
            // feed ends the scan.
            i = std::min(text.find('\n', i), text.size());
            continue;
        }
        if (c == '"') {
            const std::size_t close = text.find('"', i + 1);
            // An unclosed quote swallows the rest of the text, so no statement after it is taken.
            i = close == std::string_view::npos ? text.size() : close + 1;
            continue;
        }
        // The keyword counts only at the start of the text or after white space, ";" or "}". So
        // "xlanguagesystem" is never matched.
        const bool token_start = i == 0 || space(text[i - 1]) || text[i - 1] == ';' || text[i - 1] == '}';
        const auto statement =
            token_start && text.substr(i).starts_with(kKeyword) ? statement_at(text, i) : std::nullopt;
        if (!statement) {
            ++i;
            continue;
        }
        add(statement->script, statement->language);
        std::size_t from = i;
        std::size_t to = statement->end;
        const std::size_t newline_before = text.rfind('\n', i);
        const std::size_t line_start =
            std::max(copied, newline_before == std::string_view::npos ? 0 : newline_before + 1);
        const std::size_t line_end = std::min(text.find('\n', to), text.size());
        // For example, "  languagesystem DFLT dflt;  \n" is blank on both sides, so the whole line
        // and its line feed go. In "a; languagesystem DFLT dflt;" only the statement goes.
        if (all_blank(text.substr(line_start, i - line_start)) && all_blank(text.substr(to, line_end - to))) {
            from = line_start;
            // On a last line without a line feed, `line_end` is the text size, so this stays in
            // range.
            to = std::min(line_end + 1, text.size());
        }
        out.append(text.substr(copied, from - copied));
        copied = to;
        i = to;
    }
    // Copies whatever follows the last removed statement.
    out.append(text.substr(copied));
    return out;
}

std::vector<std::string> LanguageSystems::lines() const {
    std::vector<std::pair<std::string, std::string>> ordered = m_pairs;
    // DFLT dflt first of all, then the DFLT script, then the rest as met.
    auto rank = [](const std::pair<std::string, std::string>& p) {
        // The comparison is case-sensitive. For example, {latn dflt, DFLT TRK, arab URD, DFLT
        // dflt} ranks 2, 1, 2, 0.
        return p.first != "DFLT" ? 2 : p.second == "dflt" ? 0 : 1;
    };
    // A stable sort keeps first-met order within a rank, so the example comes out as DFLT dflt,
    // DFLT TRK, latn dflt, arab URD.
    std::stable_sort(ordered.begin(), ordered.end(), [&](const auto& a, const auto& b) { return rank(a) < rank(b); });
    std::vector<std::string> out;
    // Always written with single spaces, whatever spacing the original statement had.
    for (const auto& [script, language] : ordered) out.push_back("languagesystem " + script + " " + language + ";");
    return out;
}

}  // namespace core
