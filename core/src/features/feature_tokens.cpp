#include "features/feature_tokens.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <limits>
#include <memory>
#include <variant>

#include <re2/re2.h>

namespace core {

namespace {

bool space_char(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f' || c == '\v'; }

/// A word character as the Glyphs build's patterns read one: ASCII letters,
/// digits and "_", and every byte of a non-ASCII character.
bool word_char(char c) {
    const auto u = static_cast<unsigned char>(c);
    return u >= 0x80 || (c >= '0' && c <= '9') || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '_';
}

char lower(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

/// The rest of a predicate being read, white space skipped where the build skips it.
struct Reader {
    std::string_view rest;

    void skip_space() {
        while (!rest.empty() && space_char(rest.front())) rest.remove_prefix(1);
    }
    /// A case-blind prefix, taken when present.
    bool take(std::string_view word) {
        if (rest.size() < word.size()) return false;
        for (std::size_t i = 0; i < word.size(); ++i)
            if (lower(rest[i]) != lower(word[i])) return false;
        rest.remove_prefix(word.size());
        return true;
    }
    std::string_view word() {
        std::size_t n = 0;
        while (n < rest.size() && word_char(rest[n])) ++n;
        const std::string_view w = rest.substr(0, n);
        rest.remove_prefix(n);
        return w;
    }
};

/// The glyph properties a predicate may name that this program knows.
constexpr std::array<std::string_view, 6> k_read_properties{"name", "category", "subCategory", "leftKerningGroup",
                                                            "rightKerningGroup", "unicode"};
const std::optional<std::string>* property_of(const TokenGlyph& g, std::size_t property) {
    switch (property) {
        case 1: return &g.category;
        case 2: return &g.sub_category;
        case 3: return &g.left_group;
        case 4: return &g.right_group;
        default: return &g.unicode;
    }
}

using Value = std::variant<std::string, bool, long long>;

/// The build stops on this predicate: on the comparison that begins `at` (up to
/// the predicate's end).
struct Unreadable {
    std::string_view at;
};

/// A token this program will not expand, though the build might: a number
/// past its range, an expression or pattern nested past its bound, a pattern
/// its engine refuses. The text says which.
struct Refused {
    std::string text;
};

/// The start of a token, for an error text: whole characters, up to the end of its line.
std::string excerpt(std::string_view token) {
    constexpr std::size_t k_shown = 40;
    const std::size_t line = std::min(token.find_first_of("\r\n"), token.size());
    if (line <= k_shown) return std::string(token.substr(0, line));
    std::size_t cut = k_shown;
    while (cut > 0 && (static_cast<unsigned char>(token[cut]) & 0xC0) == 0x80) --cut;
    return std::string(token.substr(0, cut)) + "…";
}

/// A refused "$[…]" token for an error text: its start when the part the build
/// stops on (`refused`, a view into `token`, may be empty) shows there, else "$[…"
/// and that part.
std::string refusal_excerpt(std::string_view token, std::string_view refused) {
    const std::string whole = excerpt(token);
    if (refused.empty() || refused.data() < token.data() || refused.data() >= token.data() + token.size()) return whole;
    const auto from = static_cast<std::size_t>(refused.data() - token.data());
    if (from + std::min<std::size_t>(refused.size(), 12) <= whole.size() - (whole.ends_with("…") ? 3 : 0)) return whole;
    return "$[…" + excerpt(token.substr(from));
}

/// The deepest group nesting a "matches" pattern may have: deeper patterns
/// are refused rather than handed to the pattern engine.
constexpr int k_max_pattern_depth = 200;

/// The length of the UTF-8 character that begins `text` (1 for a stray byte).
std::size_t character_length(std::string_view text) {
    std::size_t n = 1;
    while (n < text.size() && (static_cast<unsigned char>(text[n]) & 0xC0) == 0x80) ++n;
    return n;
}

/// Where `segment` ("?" any character) matches at the start of `text`: the
/// length it takes, or none.
std::optional<std::size_t> segment_length(std::string_view text, std::string_view segment) {
    std::size_t at = 0;
    for (const char c : segment) {
        if (at >= text.size()) return std::nullopt;
        if (c == '?') at += character_length(text.substr(at));
        else if (text[at] == c) ++at;
        else return std::nullopt;
    }
    return at;
}

/// "like": "?" any character, "*" any run, every other character itself,
/// matched from the start of the text (the text may go on after the pattern).
/// Each run between stars is taken at its first place, which is where a glob
/// that ends open has to take it: no backtracking.
bool like(std::string_view text, std::string_view pattern) {
    std::size_t star = pattern.find('*');
    const auto first = segment_length(text, pattern.substr(0, star));
    if (!first) return false;
    text.remove_prefix(*first);
    while (star != std::string_view::npos) {
        pattern.remove_prefix(star + 1);
        star = pattern.find('*');
        const std::string_view segment = pattern.substr(0, star);
        for (;; text.remove_prefix(character_length(text))) {
            if (const auto n = segment_length(text, segment)) {
                text.remove_prefix(*n);
                break;
            }
            if (text.empty()) return false;
        }
    }
    return true;
}

/// "matches": a pattern searched anywhere in the text, by an engine whose
/// time grows with the text's length only (a file's pattern cannot make it
/// backtrack) and that recurses on nothing. A pattern it refuses is Refused.
std::shared_ptr<const RE2> matches_pattern(const std::string& expected) {
    int depth = 0;
    for (std::size_t i = 0; i < expected.size(); ++i) {
        if (expected[i] == '\\') ++i;
        else if (expected[i] == '(' && ++depth > k_max_pattern_depth)
            throw Refused{"motif trop imbriqué (plus de " + std::to_string(k_max_pattern_depth) +
                          " groupes) : " + excerpt(expected)};
        else if (expected[i] == ')') --depth;
    }
    RE2::Options options;
    options.set_log_errors(false);
    auto pattern = std::make_shared<const RE2>(expected, options);
    if (!pattern->ok()) throw Refused{"motif refusé (" + pattern->error() + ") : " + excerpt(expected)};
    return pattern;
}

struct Comparison {
    std::string_view text;     ///< the predicate from this comparison on
    std::size_t property = 0;  ///< in k_read_properties
    bool invert = false;       ///< "not" before it
    std::string op;
    Value expected;
    std::shared_ptr<const RE2> pattern;  ///< for "matches"
};

bool compare(const std::optional<std::string>& got, const Comparison& c) {
    const std::string* want = std::get_if<std::string>(&c.expected);
    if (c.op == "==" || c.op == "!=") return (got && want && *got == *want) == (c.op == "==");
    if (!want) throw Unreadable{c.text};  // a number or yes/no against a text
    const std::string text = got ? *got : "None";
    if (c.op == ">=" || c.op == "<=") {
        if (!got) throw Unreadable{c.text};
        return c.op == ">=" ? text >= *want : text <= *want;
    }
    if (c.op == "beginswith") return text.starts_with(*want);
    if (c.op == "endswith") return text.ends_with(*want);
    if (c.op == "contains") return text.find(*want) != std::string::npos;
    if (c.op == "like") return like(text, *want);
    return RE2::PartialMatch(text, *c.pattern);  // matches
}

std::optional<Value> read_value(Reader& r) {
    r.skip_space();
    if (!r.rest.empty() && (r.rest.front() == '"' || r.rest.front() == '\'')) {
        const std::size_t close = r.rest.find(r.rest.front(), 1);
        if (close != std::string_view::npos && close > 1) {
            std::string text(r.rest.substr(1, close - 1));
            r.rest.remove_prefix(close + 1);
            return text;
        }
    }
    if (r.take("yes") || r.take("true")) return true;
    if (r.take("no") || r.take("false")) return false;
    if (!r.rest.empty() && r.rest.front() >= '0' && r.rest.front() <= '9') {
        const std::string_view number = r.rest.substr(0, r.rest.find_first_not_of("0123456789"));
        long long n = 0;
        while (!r.rest.empty() && r.rest.front() >= '0' && r.rest.front() <= '9') {
            const int digit = r.rest.front() - '0';
            if (n > (std::numeric_limits<long long>::max() - digit) / 10)
                throw Refused{"nombre hors limites : " + excerpt(number)};
            n = n * 10 + digit;
            r.rest.remove_prefix(1);
        }
        return n;
    }
    const std::string_view w = r.word();
    if (w.empty()) return std::nullopt;
    return std::string(w);
}

std::optional<std::string> read_comparator(Reader& r) {
    r.skip_space();
    static constexpr std::array<std::string_view, 18> ops{"beginswith", "contains", "endswith", "like", "matches",
                                                          "==", "=", ">=", "=>", "<=", "=<", "!=", "<>", ">", "<",
                                                          "between", "in", ""};
    for (const std::string_view op : ops) {
        if (op.empty() || !r.take(op)) continue;
        r.skip_space();
        std::string word(op);
        std::transform(word.begin(), word.end(), word.begin(), lower);
        if (word == "=") return "==";
        if (word == "=>") return ">=";
        if (word == "=<") return "<=";
        if (word == "<>") return "!=";
        return word;
    }
    return std::nullopt;
}

/// One comparison of a predicate, "not" included, or Unreadable. "not" and "!"
/// are taken in any case, followed by white space, as the current Glyphs build
/// takes them.
Comparison read_comparison(Reader& r) {
    Comparison c;
    r.skip_space();
    c.text = r.rest;
    Reader probe = r;
    if ((probe.take("not") || probe.take("!")) && !probe.rest.empty() && space_char(probe.rest.front())) {
        probe.skip_space();
        r = probe;
        c.invert = true;
    }
    const std::string_view object = r.word();
    const auto known = std::find(k_read_properties.begin(), k_read_properties.end(), object);
    if (known == k_read_properties.end()) throw Unreadable{c.text};  // unknown, or not read by this program
    c.property = static_cast<std::size_t>(known - k_read_properties.begin());
    const std::optional<std::string> op = read_comparator(r);
    // "between" and "in" want a list, and ">" and "<" no comparison: the build stops on them.
    if (!op || *op == "between" || *op == "in" || *op == ">" || *op == "<") throw Unreadable{c.text};
    c.op = *op;
    std::optional<Value> value = read_value(r);
    if (!value) throw Unreadable{c.text};
    c.expected = std::move(*value);
    if (c.op == "like" || c.op == "matches") {
        const std::string* text = std::get_if<std::string>(&c.expected);
        if (!text) throw Unreadable{c.text};
        if (c.op == "matches") c.pattern = matches_pattern(*text);
    }
    return c;
}

/// The glyphs (by position, in glyph order) one comparison selects.
std::vector<std::size_t> chosen_by(const Comparison& c, const std::vector<TokenGlyph>& glyphs) {
    std::vector<std::size_t> chosen;
    for (std::size_t i = 0; i < glyphs.size(); ++i) {
        const bool hit = c.property == 0 ? compare(glyphs[i].name, c) : compare(*property_of(glyphs[i], c.property), c);
        if (hit != c.invert) chosen.push_back(i);
    }
    return chosen;
}

/// The glyphs a predicate's tail has selected so far, in the order the build
/// lists them, each once.
class Selection {
public:
    explicit Selection(std::size_t glyph_count) : m_in(glyph_count, 0), m_rank(glyph_count, 0) {}

    /// "chosen or (this)": the chosen glyphs first, then the others as they were.
    void put_first(const std::vector<std::size_t>& chosen) {
        for (auto g = chosen.rbegin(); g != chosen.rend(); ++g) {
            if (!m_in[*g]) m_members.push_back(*g);
            m_in[*g] = 1;
            m_rank[*g] = --m_front;
        }
    }
    /// "chosen and (this)": the chosen glyphs that are here, in their order.
    void keep_only(const std::vector<std::size_t>& chosen) {
        std::vector<std::size_t> kept;
        for (const std::size_t g : chosen)
            if (m_in[g]) kept.push_back(g);
        for (const std::size_t g : m_members) m_in[g] = 0;
        m_members.clear();
        put_first(kept);
    }
    std::vector<std::size_t> in_order() && {
        std::sort(m_members.begin(), m_members.end(),
                  [&](std::size_t a, std::size_t b) { return m_rank[a] < m_rank[b]; });
        return std::move(m_members);
    }

private:
    std::vector<char> m_in;
    std::vector<long long> m_rank;
    std::vector<std::size_t> m_members;
    long long m_front = 0;
};

/// The glyphs (by position) a predicate selects, or Unreadable. The build
/// reads "a and b or c" as "a and (b or c)"; the chain is read first and then
/// folded from its end, so that no length of chain deepens the stack.
std::vector<std::size_t> select(Reader& r, const std::vector<TokenGlyph>& glyphs) {
    std::vector<Comparison> comparisons{read_comparison(r)};
    std::vector<bool> with_and;  // joins each comparison to the chain after it
    for (;;) {
        r.skip_space();
        if (r.take("and") || r.take("&&")) with_and.push_back(true);
        else if (r.take("or") || r.take("||")) with_and.push_back(false);
        else break;
        comparisons.push_back(read_comparison(r));
    }
    Selection tail(glyphs.size());
    tail.put_first(chosen_by(comparisons.back(), glyphs));
    for (std::size_t k = comparisons.size() - 1; k-- > 0;) {
        const std::vector<std::size_t> chosen = chosen_by(comparisons[k], glyphs);
        if (with_and[k]) tail.keep_only(chosen);
        else tail.put_first(chosen);
    }
    return std::move(tail).in_order();
}

/// What a predicate gives: the names it selects, or none when the build cannot
/// read it, with the part it stops on.
struct Expansion {
    std::optional<std::string> names;
    std::string_view refused;
};

/// The names a predicate selects, or where the build stops on it; throws Refused.
Expansion expand_predicate(std::string_view predicate, const std::vector<TokenGlyph>& glyphs) {
    Reader r{predicate};
    try {
        std::string out;
        for (const std::size_t i : select(r, glyphs)) {
            if (!out.empty()) out += ' ';
            out += glyphs[i].name;
        }
        return {std::move(out), {}};
    } catch (const Unreadable& unreadable) {
        return {std::nullopt, unreadable.at};
    }
}

/// An arithmetic expression of numbers, + - * / // ** and parentheses, as
/// Python computes it; none when it does not compute, or when its signs,
/// parentheses and powers nest deeper than k_max_depth (as Python's parser
/// stops on too deep an expression), which bounds the stack it takes.
class Expression {
public:
    explicit Expression(std::string_view text) : text_(text) {}

    /// Throws Refused when the expression nests too deep.
    std::optional<double> value() {
        const std::optional<double> v = sum();
        if (too_deep_) throw Refused{"expression trop imbriquée (plus de " + std::to_string(k_max_depth) + " niveaux)"};
        skip();
        if (!v || at_ < text_.size()) return std::nullopt;
        return v;
    }

private:
    void skip() {
        while (at_ < text_.size() && text_[at_] == ' ') ++at_;
    }
    bool take(std::string_view s) {
        skip();
        if (text_.substr(at_, s.size()) != s) return false;
        at_ += s.size();
        return true;
    }
    std::optional<double> sum() {
        std::optional<double> v = product();
        while (v) {
            if (take("+")) {
                const auto w = product();
                v = w ? std::optional(*v + *w) : std::nullopt;
            } else if (take("-")) {
                const auto w = product();
                v = w ? std::optional(*v - *w) : std::nullopt;
            } else {
                break;
            }
        }
        return v;
    }
    std::optional<double> product() {
        std::optional<double> v = unary();
        while (v) {
            skip();
            if (text_.substr(at_, 2) == "**") break;
            const bool floor_division = take("//");
            if (floor_division || take("/")) {
                const auto w = unary();
                if (!w || *w == 0) return std::nullopt;
                v = floor_division ? std::floor(*v / *w) : *v / *w;
            } else if (take("*")) {
                const auto w = unary();
                v = w ? std::optional(*v * *w) : std::nullopt;
            } else {
                break;
            }
        }
        return v;
    }
    /// Counts one level of nesting while it lives (every sign, parenthesis and
    /// exponent passes through unary); past the bound, the expression is too deep.
    class Nesting {
    public:
        Nesting(int& depth, bool& too_deep) : depth_(++depth) { too_deep = too_deep || depth > k_max_depth; }
        ~Nesting() { --depth_; }
        Nesting(const Nesting&) = delete;
        Nesting& operator=(const Nesting&) = delete;

    private:
        int& depth_;
    };
    static constexpr int k_max_depth = 200;

    std::optional<double> unary() {
        const Nesting nesting(depth_, too_deep_);
        if (too_deep_) return std::nullopt;
        if (take("-")) {
            const auto v = unary();
            return v ? std::optional(-*v) : std::nullopt;
        }
        if (take("+")) return unary();
        return power();
    }
    std::optional<double> power() {
        const std::optional<double> base = atom();
        if (!base || !take("**")) return base;
        const std::optional<double> exponent = unary();
        return exponent ? std::optional(std::pow(*base, *exponent)) : std::nullopt;
    }
    std::optional<double> atom() {
        if (take("(")) {
            const std::optional<double> v = sum();
            return v && take(")") ? v : std::nullopt;
        }
        skip();
        const std::size_t start = at_;
        while (at_ < text_.size() && ((text_[at_] >= '0' && text_[at_] <= '9') || text_[at_] == '.')) ++at_;
        if (at_ == start) return std::nullopt;
        double v = 0;
        const std::string digits(text_.substr(start, at_ - start));
        int used = 0;
        if (std::sscanf(digits.c_str(), "%lf%n", &v, &used) != 1 || used != static_cast<int>(digits.size()))
            return std::nullopt;
        return v;
    }

    std::string_view text_;
    std::size_t at_ = 0;
    int depth_ = 0;
    bool too_deep_ = false;
};

/// "${…}": its names replaced by their values, computed and cut to an integer;
/// none when it does not compute. Throws Refused past the range of an integer.
std::optional<std::string> expand_number_expression(std::string_view token, const NumberValues& numbers) {
    std::string expression;
    for (std::size_t i = 0; i < token.size();) {
        if (std::string_view("0123456789+-*/() ").find(token[i]) != std::string_view::npos) {
            expression += token[i++];
            continue;
        }
        std::size_t end = i;
        while (end < token.size() && word_char(token[end])) ++end;
        if (end == i) return std::nullopt;
        const auto found = numbers.find(token.substr(i, end - i));
        if (found == numbers.end()) return std::nullopt;
        expression += found->second;
        i = end;
    }
    const std::optional<double> v = Expression(expression).value();
    if (!v) return std::nullopt;
    if (!std::isfinite(*v) || std::fabs(*v) >= 9e18) throw Refused{"nombre hors limites : ${" + excerpt(token) + "}"};
    return std::to_string(static_cast<long long>(*v));
}

}  // namespace

Result<std::string> expand_glyph_predicates(std::string_view code, const std::vector<TokenGlyph>& glyphs) try {
    std::string out;
    for (std::size_t at = 0;;) {
        const std::size_t token = code.find("$[", at);
        if (token == std::string_view::npos) {
            out.append(code.substr(at));
            return out;
        }
        const std::size_t close = code.find(']', token + 2);
        Expansion expansion;
        if (close != std::string_view::npos && close > token + 2)
            expansion = expand_predicate(code.substr(token + 2, close - token - 2), glyphs);
        if (!expansion.names) {
            const std::size_t end = close == std::string_view::npos ? code.size() : close + 1;
            return fail("prédicat de glyphes non développé : " + refusal_excerpt(code.substr(token, end - token),
                                                                                  expansion.refused));
        }
        out.append(code.substr(at, token - at)).append(*expansion.names);
        at = close + 1;
    }
} catch (const Refused& refused) {
    return fail("prédicat de glyphes non développé, " + refused.text);
}

Result<std::string> expand_number_tokens(std::string_view code, const NumberValues& numbers) try {
    std::string out;
    for (std::size_t at = 0;;) {
        const std::size_t token = code.find('$', at);
        if (token == std::string_view::npos) {
            out.append(code.substr(at));
            return out;
        }
        out.append(code.substr(at, token - at));
        std::size_t end = token + 1;
        std::optional<std::string> value;
        if (end < code.size() && code[end] == '{') {
            const std::size_t close = code.find('}', end + 1);
            if (close != std::string_view::npos && close > end + 1) {
                value = expand_number_expression(code.substr(end + 1, close - end - 1), numbers);
                end = close + 1;
            }
        } else {
            while (end < code.size() && word_char(code[end])) ++end;
            if (const auto found = numbers.find(code.substr(token + 1, end - token - 1)); found != numbers.end())
                value = found->second;
        }
        if (!value) {
            // As far as the token goes: its braces, its name, or the "$" and what follows it.
            const std::size_t shown = end > token + 1 ? end - token : std::string_view::npos;
            return fail("valeur de nombre non développée : " + excerpt(code.substr(token, shown)));
        }
        out += *value;
        at = end;
    }
} catch (const Refused& refused) {
    return fail("valeur de nombre non développée, " + refused.text);
}

}  // namespace core
