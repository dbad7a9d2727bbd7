#include "features/feature_tokens.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <regex>
#include <unordered_set>
#include <variant>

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

struct Unreadable {};  // the build stops on this predicate

/// "like": "?" any character, "*" any run, matched from the start.
std::regex like_pattern(const std::string& expected) {
    std::string pattern;
    for (const char c : expected) {
        if (c == '?') pattern += '.';
        else if (c == '*') pattern += ".*";
        else pattern += c;
    }
    return std::regex(pattern);
}

struct Comparison {
    std::string op;
    Value expected;
    std::optional<std::regex> pattern;
};

bool compare(const std::optional<std::string>& got, const Comparison& c) {
    const std::string* want = std::get_if<std::string>(&c.expected);
    if (c.op == "==" || c.op == "!=") return (got && want && *got == *want) == (c.op == "==");
    if (!want) throw Unreadable{};  // a number or yes/no against a text
    const std::string text = got ? *got : "None";
    if (c.op == ">=" || c.op == "<=") {
        if (!got) throw Unreadable{};
        return c.op == ">=" ? text >= *want : text <= *want;
    }
    if (c.op == "beginswith") return text.starts_with(*want);
    if (c.op == "endswith") return text.ends_with(*want);
    if (c.op == "contains") return text.find(*want) != std::string::npos;
    if (c.op == "like") return std::regex_search(text, *c.pattern, std::regex_constants::match_continuous);
    return std::regex_search(text, *c.pattern);  // matches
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
        long long n = 0;
        while (!r.rest.empty() && r.rest.front() >= '0' && r.rest.front() <= '9') {
            n = n * 10 + (r.rest.front() - '0');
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

/// The glyphs (by position) a predicate selects, or Unreadable.
std::vector<std::size_t> select(Reader& r, const std::vector<TokenGlyph>& glyphs) {
    Reader probe = r;
    probe.skip_space();
    bool invert = false;
    if (probe.rest.starts_with("not") && probe.rest.size() > 3 && space_char(probe.rest[3])) {
        probe.rest.remove_prefix(3);
        probe.skip_space();
        r = probe;
        invert = true;
    }
    r.skip_space();
    const std::string_view object = r.word();
    const auto known = std::find(k_read_properties.begin(), k_read_properties.end(), object);
    if (known == k_read_properties.end()) throw Unreadable{};  // unknown, or not read by this program
    const auto property = static_cast<std::size_t>(known - k_read_properties.begin());
    Comparison c;
    const std::optional<std::string> op = read_comparator(r);
    // "between" and "in" want a list, and ">" and "<" no comparison: the build stops on them.
    if (!op || *op == "between" || *op == "in" || *op == ">" || *op == "<") throw Unreadable{};
    c.op = *op;
    std::optional<Value> value = read_value(r);
    if (!value) throw Unreadable{};
    c.expected = std::move(*value);
    if (c.op == "like" || c.op == "matches") {
        const std::string* text = std::get_if<std::string>(&c.expected);
        if (!text) throw Unreadable{};
        try {
            c.pattern = c.op == "like" ? like_pattern(*text) : std::regex(*text);
        } catch (const std::regex_error&) {
            throw Unreadable{};
        }
    }
    std::vector<std::size_t> chosen;
    for (std::size_t i = 0; i < glyphs.size(); ++i) {
        const std::optional<std::string> name = property == 0 ? std::optional(glyphs[i].name) : std::nullopt;
        if (compare(property == 0 ? name : *property_of(glyphs[i], property), c) != invert) chosen.push_back(i);
    }
    r.skip_space();
    if (r.take("and") || r.take("&&")) {
        const std::vector<std::size_t> other = select(r, glyphs);
        const std::unordered_set<std::size_t> in_other(other.begin(), other.end());
        std::erase_if(chosen, [&](std::size_t i) { return !in_other.contains(i); });
    } else if (r.take("or") || r.take("||")) {
        std::vector<std::size_t> other = select(r, glyphs);
        const std::unordered_set<std::size_t> have(chosen.begin(), chosen.end());
        for (const std::size_t i : other)
            if (!have.contains(i)) chosen.push_back(i);
    }
    return chosen;
}

std::optional<std::string> expand_predicate(std::string_view predicate, const std::vector<TokenGlyph>& glyphs) {
    Reader r{predicate};
    try {
        std::string out;
        for (const std::size_t i : select(r, glyphs)) {
            if (!out.empty()) out += ' ';
            out += glyphs[i].name;
        }
        return out;
    } catch (const Unreadable&) {
        return std::nullopt;
    }
}

/// An arithmetic expression of numbers, + - * / // ** and parentheses, as
/// Python computes it; none when it does not compute.
class Expression {
public:
    explicit Expression(std::string_view text) : text_(text) {}

    std::optional<double> value() {
        const std::optional<double> v = sum();
        skip();
        if (!v || at_ < text_.size() || !std::isfinite(*v)) return std::nullopt;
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
    std::optional<double> unary() {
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
};

/// "${…}": its names replaced by their values, computed and cut to an integer.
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
    if (!v || std::fabs(*v) >= 9e18) return std::nullopt;
    return std::to_string(static_cast<long long>(*v));
}

}  // namespace

std::string expand_glyph_predicates(std::string_view code, const std::vector<TokenGlyph>& glyphs) {
    std::string out;
    for (std::size_t at = 0;;) {
        const std::size_t token = code.find("$[", at);
        const std::size_t close = token == std::string_view::npos ? token : code.find(']', token + 2);
        if (close == std::string_view::npos) {
            out.append(code.substr(at));
            return out;
        }
        out.append(code.substr(at, token - at));
        const std::optional<std::string> names =
            close > token + 2 ? expand_predicate(code.substr(token + 2, close - token - 2), glyphs) : std::nullopt;
        out.append(names ? std::string_view(*names) : code.substr(token, close + 1 - token));
        at = close + 1;
    }
}

std::string expand_number_tokens(std::string_view code, const NumberValues& numbers) {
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
        if (value) {
            out += *value;
        } else {
            end = token + 1;  // left as written
            out += '$';
        }
        at = end;
    }
}

}  // namespace core
