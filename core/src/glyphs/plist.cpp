/*
 * Parses old-style property-list text into a flat node array with no recursion. `parse_plist`
 * takes ownership of the bytes, skips a UTF-8 byte order mark and runs `PlistParser`. The parser
 * keeps a stack of open containers (`m_open`) and a scratch vector of finished values. When a
 * container closes, its children are copied as one contiguous run into the shared node vector, and
 * in scratch they are replaced by one node that points at that run. Scalars are never copied:
 * nodes hold offsets into the source buffer, and escaped strings are decoded in place.
 * `PlistValue` accessors then read these nodes by index.
 */
#include "glyphs/plist.h"

#include <algorithm>
#include <array>
#include <bit>
#include <charconv>
#include <cmath>
#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace core::glyphs {

namespace {

// Glyphs files nest a handful of levels; anything this deep is hostile or broken.
constexpr std::size_t kMaxDepth = 512;

// The six ASCII white-space bytes, tested directly with no locale lookup.
bool is_space(unsigned char c) { return c == ' ' || c == '\n' || c == '\t' || c == '\r' || c == '\f' || c == '\v'; }

// Characters that end an unquoted token. Everything else, including non-ASCII
// bytes, is kept: Glyphs writes names, numbers and code points unquoted.
// (White space and the other control characters are all below 0x21.) A table: every
// byte of every unquoted token is looked up.
constexpr auto k_ends_token = [] {
    std::array<bool, 256> table{};
    // Every byte up to and including space ends a token, so NUL and other control bytes stop it
    // too.
    for (int c = 0; c <= 0x20; ++c) table[static_cast<std::size_t>(c)] = true;
    // The syntax's punctuation. '/' is not in this set, so a comment written right after a token
    // with no space becomes part of the token.
    for (unsigned char c : std::string_view("{}()<>=;,\"")) table[c] = true;
    return table;
}();

bool ends_token(unsigned char c) { return k_ends_token[c]; }

int hex_digit(unsigned char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

// Writes one to four bytes with no range check, and the caller must have room for four. Callers
// pass at most 0x10FFFF. Example: 0xE9 becomes C3 A9 (0xC0|3, 0x80|0x29).
char* put_utf8(char* out, std::uint32_t cp) {
    if (cp < 0x80) {
        *out++ = static_cast<char>(cp);
    } else if (cp < 0x800) {
        *out++ = static_cast<char>(0xC0 | (cp >> 6));
        *out++ = static_cast<char>(0x80 | (cp & 0x3F));
    } else if (cp < 0x10000) {
        *out++ = static_cast<char>(0xE0 | (cp >> 12));
        *out++ = static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
        *out++ = static_cast<char>(0x80 | (cp & 0x3F));
    } else {
        *out++ = static_cast<char>(0xF0 | (cp >> 18));
        *out++ = static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
        *out++ = static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
        *out++ = static_cast<char>(0x80 | (cp & 0x3F));
    }
    // Points just past the last byte written, ready for the next write.
    return out;
}

}  // namespace

// One instance serves one parse. It appends finished child runs to the caller's node vector, and
// the root node comes last.
class PlistParser {
public:
    using Node = Plist::Node;

    using Nodes = std::vector<Node, LargeBufferAllocator<Node>>;

    // `begin` may sit past a byte order mark, while `m_base` stays at the buffer start so that
    // offsets index the whole buffer.
    PlistParser(char* base, char* begin, char* end, Nodes& nodes)
        : m_base(base), m_p(begin), m_end(end), m_nodes(nodes) {
        m_scratch.reserve(1024);
    }

    // Returns the root's index, or an error text.
    Result<std::uint32_t> run();

private:
    // A container whose closing bracket has not yet been read. `start` marks where its children
    // begin in `m_scratch`, and `key` is its own key in the parent dict (empty for array items and
    // the root).
    struct Open {
        PlistKind kind;
        std::size_t start;  // first child in m_scratch
        std::string_view key;
        std::size_t line;
    };

    Failure error(std::string what) const {
        return fail(what + " on line " + std::to_string(m_line));
    }
    Failure unexpected(const char* expected) const;

    // Skips white space and comments; false on an unterminated block comment. Most
    // calls find a value's first character at once, or after one line break (Glyphs
    // writes no indentation): answered here, without a call.
    bool skip_space() {
        // Already at a value's first byte, so nothing needs skipping.
        if (m_p < m_end && ends_space(*m_p)) return true;
        // One line break followed directly by a value. The line break is counted here.
        if (m_end - m_p >= 2 && *m_p == '\n' && ends_space(m_p[1])) {
            ++m_line;
            ++m_p;
            return true;
        }
        return skip_space_and_comments();
    }
    // A byte no white space or comment starts with.
    static bool ends_space(char c) { return static_cast<unsigned char>(c) > 0x20 && c != '/'; }
    bool skip_space_and_comments();
    Result<std::string_view> quoted_string();
    Result<std::string_view> data();
    std::string_view token();
    // Reads one scalar, or opens a container; the scalar lands in m_scratch.
    Result<void> value(std::string_view key);
    Result<void> close_container();

    // Empty text gives a zero span. Because of this, an empty quoted string and an absent key look
    // alike. Offsets fit in 32 bits because `parse_plist` limits the file size.
    Plist::Span span(std::string_view s) const {
        if (s.empty()) return {};
        return {static_cast<std::uint32_t>(s.data() - m_base), static_cast<std::uint32_t>(s.size())};
    }
    // For a scalar, `start` and `count` hold its text's offset and length. For a container, the
    // same fields hold its first child's index and its child count.
    void set_text(Node& n, std::string_view s) const {
        const Plist::Span t = span(s);
        n.start = t.offset;
        n.count = t.size;
    }

    char* m_base;  // offsets of spans count from here
    char* m_p;
    char* m_end;
    std::size_t m_line = 1;
    Nodes& m_nodes;
    // The finished values of every open container, stacked in order. The children of the innermost
    // container form its tail.
    std::vector<Node> m_scratch;
    std::vector<Open> m_open;
};

// Printable ASCII is quoted, and other bytes are given in decimal. A tab, for example, gives
// "unexpected byte 9, expected ...".
Failure PlistParser::unexpected(const char* expected) const {
    if (m_p >= m_end) return error(std::string("unexpected end of file, expected ") + expected);
    const unsigned char c = static_cast<unsigned char>(*m_p);
    std::string seen = (c >= 0x20 && c < 0x7F) ? std::string("'") + static_cast<char>(c) + "'"
                                               : "byte " + std::to_string(c);
    return error("unexpected " + seen + ", expected " + expected);
}

bool PlistParser::skip_space_and_comments() {
    while (m_p < m_end) {
        const unsigned char c = static_cast<unsigned char>(*m_p);
        if (c == '\n') {
            ++m_line;
            ++m_p;
        } else if (is_space(c)) {
            ++m_p;
        } else if (c == '/' && m_end - m_p >= 2 && m_p[1] == '/') {
            while (m_p < m_end && *m_p != '\n') ++m_p;
        } else if (c == '/' && m_end - m_p >= 2 && m_p[1] == '*') {
            m_p += 2;
            for (;;) {
                if (m_end - m_p < 2) return false;
                if (*m_p == '*' && m_p[1] == '/') break;
                if (*m_p == '\n') ++m_line;
                ++m_p;
            }
            m_p += 2;
        } else {
            return true;
        }
    }
    return true;
}

// Called with `m_p` on the opening quote, and leaves it past the closing one. The returned view
// lies inside the source buffer.
Result<std::string_view> PlistParser::quoted_string() {
    const std::size_t first_line = m_line;
    char* const start = ++m_p;  // past the opening quote
    // Fast path: most strings hold no escape and stay where they are. One pass finds
    // the closing quote, a backslash and the line breaks together, 16 bytes a step:
    // nearly all strings are short (a node, an id), where a library search per
    // character sought costs more than the search.
    {
        std::size_t lines = 0;
        char* q = start;
#if defined(__SSE2__)
        const __m128i quote = _mm_set1_epi8('"'), backslash = _mm_set1_epi8('\\'), newline = _mm_set1_epi8('\n');
        for (; m_end - q >= 16; q += 16) {
            const __m128i bytes = _mm_loadu_si128(reinterpret_cast<const __m128i*>(q));
            const auto stops = static_cast<unsigned>(
                _mm_movemask_epi8(_mm_or_si128(_mm_cmpeq_epi8(bytes, quote), _mm_cmpeq_epi8(bytes, backslash))));
            const auto breaks = static_cast<unsigned>(_mm_movemask_epi8(_mm_cmpeq_epi8(bytes, newline)));
            // Line breaks in strings are rare: the count is only taken when there is one.
            if (stops) {
                // Only line breaks before the first stop are counted. Example: a quote at byte 5
                // with newlines at bytes 2 and 9 gives the mask 0b11111, which keeps only bit 2,
                // so one line is added.
                const int at = std::countr_zero(stops);
                if (const unsigned before = breaks & ((1u << at) - 1))
                    lines += static_cast<std::size_t>(std::popcount(before));
                q += at;
                break;
            }
            if (breaks) lines += static_cast<std::size_t>(std::popcount(breaks));
        }
#endif
        // Handles the tail under 16 bytes, and the whole string when SSE2 is not available.
        for (; q < m_end && *q != '"' && *q != '\\'; ++q) lines += *q == '\n';
        // The quote came before any backslash, so the text needs no decoding and the view points
        // straight into the source. Otherwise the slow loop below starts again at `start` and
        // counts lines itself.
        if (q < m_end && *q == '"') {
            m_line += lines;
            m_p = q + 1;
            return std::string_view(start, static_cast<std::size_t>(q - start));
        }
    }

    char* out = m_p;
    std::uint32_t pending_high = 0;  // a UTF-16 high surrogate waiting for its partner
    // A high surrogate not followed by a low one becomes U+FFFD.
    auto flush_high = [&] {
        if (pending_high) out = put_utf8(out, 0xFFFD);
        pending_high = 0;
    };
    while (m_p < m_end) {
        const char c = *m_p;
        if (c == '"') {
            flush_high();
            ++m_p;
            return std::string_view(start, static_cast<std::size_t>(out - start));
        }
        if (c != '\\') {
            flush_high();
            if (c == '\n') ++m_line;
            *out++ = c;
            ++m_p;
            continue;
        }
        // A backslash as the very last byte leaves the loop and is reported as an unterminated
        // string.
        if (m_end - m_p < 2) break;
        const char e = m_p[1];
        m_p += 2;
        if (e == 'U' || e == 'u') {
            std::uint32_t unit = 0;
            for (int i = 0; i < 4; ++i) {
                const int d = m_p < m_end ? hex_digit(static_cast<unsigned char>(*m_p)) : -1;
                if (d < 0) return error(std::string("bad escape \\") + e + " (four hexadecimal digits expected)");
                unit = unit * 16 + static_cast<std::uint32_t>(d);
                ++m_p;
            }
            if (unit >= 0xDC00 && unit <= 0xDFFF && pending_high) {
                out = put_utf8(out, 0x10000 + ((pending_high - 0xD800) << 10) + (unit - 0xDC00));
                pending_high = 0;
            } else {
                // A lone low surrogate becomes U+FFFD. A new high surrogate first flushes any
                // earlier one that is still waiting.
                flush_high();
                if (unit >= 0xD800 && unit <= 0xDBFF) pending_high = unit;
                else out = put_utf8(out, unit >= 0xDC00 && unit <= 0xDFFF ? 0xFFFD : unit);
            }
            continue;
        }
        flush_high();
        // Takes one to three octal digits as a code point up to 0xFF. Example: \351 is 233 = 0xE9,
        // which becomes two UTF-8 bytes. \777 (511) is rejected.
        if (e >= '0' && e <= '7') {
            std::uint32_t v = static_cast<std::uint32_t>(e - '0');
            for (int i = 0; i < 2 && m_p < m_end && *m_p >= '0' && *m_p <= '7'; ++i) v = v * 8 + static_cast<std::uint32_t>(*m_p++ - '0');
            if (v > 0xFF) return error("bad escape \\" + std::to_string(v) + " (octal above 377)");
            out = put_utf8(out, v);
            continue;
        }
        char decoded;
        switch (e) {
            case 'a': decoded = '\a'; break;
            case 'b': decoded = '\b'; break;
            case 'f': decoded = '\f'; break;
            case 'n': decoded = '\n'; break;
            case 'r': decoded = '\r'; break;
            case 't': decoded = '\t'; break;
            case 'v': decoded = '\v'; break;
            case '"': case '\\': case '\'': case '?': case '/': decoded = e; break;
            // A backslash before a newline keeps the newline, and the line is counted.
            case '\n': decoded = '\n'; ++m_line; break;
            default: {
                const unsigned char u = static_cast<unsigned char>(e);
                return error(u >= 0x20 && u < 0x7F ? std::string("bad escape \\") + e
                                                   : "bad escape \\ followed by byte " + std::to_string(u));
            }
        }
        *out++ = decoded;
    }
    // The error is reported at the line where the string began, not where input ran out.
    m_line = first_line;
    return error("unterminated string starting");
}

// Accepts only hex digits and white space between '<' and '>'. It returns the inner text
// undecoded, without the brackets.
Result<std::string_view> PlistParser::data() {
    const std::size_t first_line = m_line;
    char* const start = ++m_p;
    while (m_p < m_end && *m_p != '>') {
        const unsigned char c = static_cast<unsigned char>(*m_p);
        if (c == '\n') ++m_line;
        if (hex_digit(c) < 0 && !is_space(c)) return error("bad character in data value");
        ++m_p;
    }
    if (m_p >= m_end) {
        m_line = first_line;
        return error("unterminated data value starting");
    }
    return std::string_view(start, static_cast<std::size_t>(m_p++ - start));
}

// Returns an empty view when the current byte already ends a token. Callers treat that as an
// error.
std::string_view PlistParser::token() {
    char* const start = m_p;
    while (m_p < m_end && !ends_token(static_cast<unsigned char>(*m_p))) ++m_p;
    return std::string_view(start, static_cast<std::size_t>(m_p - start));
}

// `key` is the dict key of this value, or empty inside an array. A container only records an
// `Open` here; its node is built when its closing bracket is read.
Result<void> PlistParser::value(std::string_view key) {
    if (!skip_space()) return error("unterminated comment");
    if (m_p >= m_end) return unexpected("a value");
    Node n;
    n.key = span(key);
    switch (*m_p) {
        case '{':
        case '(':
            if (m_open.size() >= kMaxDepth) return error("values nested deeper than " + std::to_string(kMaxDepth) + " levels");
            m_open.push_back({*m_p == '{' ? PlistKind::Dict : PlistKind::Array, m_scratch.size(), key, m_line});
            ++m_p;
            return {};
        case '"': {
            auto s = quoted_string();
            if (!s) return s.failure();
            set_text(n, *s);
            n.quoted = true;
            break;
        }
        case '<': {
            auto d = data();
            if (!d) return d.failure();
            set_text(n, *d);
            n.kind = PlistKind::Data;
            break;
        }
        default: {
            const std::string_view t = token();
            if (t.empty()) return unexpected("a value");
            set_text(n, t);
        }
    }
    // The scalar waits in scratch until its container closes.
    m_scratch.push_back(n);
    return {};
}

// Example: a dict opened when scratch held 5 nodes, and closed with 8, has its 3 children copied
// to `m_nodes[k..k+2]`. Scratch is cut back to 5 and the dict node is pushed in their place.
// Nested containers are always moved before their parents.
Result<void> PlistParser::close_container() {
    const Open open = m_open.back();
    m_open.pop_back();
    Node n;
    n.kind = open.kind;
    n.key = span(open.key);
    n.start = static_cast<std::uint32_t>(m_nodes.size());
    n.count = static_cast<std::uint32_t>(m_scratch.size() - open.start);
    m_nodes.insert(m_nodes.end(), m_scratch.begin() + static_cast<std::ptrdiff_t>(open.start), m_scratch.end());
    m_scratch.resize(open.start);
    m_scratch.push_back(n);
    ++m_p;
    return {};
}

// Reads the root value, then alternates separators and values until no container is open.
Result<std::uint32_t> PlistParser::run() {
    if (auto r = value({}); !r) return r.failure();
    for (;;) {
        if (!skip_space()) return error("unterminated comment");
        // With nothing open, the root is complete; it is either a scalar or a container that has
        // just closed.
        if (m_open.empty()) break;
        Open& top = m_open.back();
        // True when the container has no child yet, so no separator is due before the next value.
        const bool empty = m_scratch.size() == top.start;
        if (top.kind == PlistKind::Array) {
            // A value or ')' after '('; after a value, ',' or ')'; a last ',' is allowed.
            if (m_p < m_end && *m_p == ')') {
                if (auto r = close_container(); !r) return r.failure();
                continue;
            }
            // After a value there must be a ','. A ')' right after that comma closes the array, so
            // a trailing comma is accepted.
            if (!empty) {
                if (m_p >= m_end || *m_p != ',') return unexpected("',' or ')'");
                ++m_p;
                if (!skip_space()) return error("unterminated comment");
                if (m_p < m_end && *m_p == ')') {
                    if (auto r = close_container(); !r) return r.failure();
                    continue;
                }
            }
            if (auto r = value({}); !r) return r.failure();
            continue;
        }
        // Dictionary: every value is followed by ';', then a key or '}'.
        if (!empty) {
            if (m_p >= m_end || *m_p != ';') {
                // The message names the key of the value that lacks its ';'.
                return unexpected(("';' after the value of \"" + std::string(m_base + m_scratch.back().key.offset, m_scratch.back().key.size) + "\"").c_str());
            }
            ++m_p;
            if (!skip_space()) return error("unterminated comment");
        }
        if (m_p < m_end && *m_p == '}') {
            if (auto r = close_container(); !r) return r.failure();
            continue;
        }
        std::string_view key;
        if (m_p < m_end && *m_p == '"') {
            auto s = quoted_string();
            if (!s) return s.failure();
            key = *s;
        } else {
            key = token();
            if (key.empty()) return unexpected("a key or '}'");
        }
        if (!skip_space()) return error("unterminated comment");
        if (m_p >= m_end || *m_p != '=') return unexpected(("'=' after the key \"" + std::string(key) + "\"").c_str());
        ++m_p;
        if (auto r = value(key); !r) return r.failure();
    }
    // Anything other than white space or comments after the root is an error.
    if (m_p != m_end) return unexpected("the end of the file");
    // Scratch holds exactly the root node here. It is stored last, and its index is returned.
    m_nodes.push_back(m_scratch.back());
    return static_cast<std::uint32_t>(m_nodes.size() - 1);
}

Result<Plist> parse_plist(ByteBuffer source) {
    Plist doc;
    doc.m_source = std::move(source);
    ByteBuffer& s = doc.m_source;
    // Keeps every offset into the source below 2^31, inside the 32-bit span fields.
    if (s.size() >= 0xFFFFFFFFu / 2) return fail("file too large");
    // Glyphs files hold about one node per 16 bytes: an eighth of the size keeps
    // the node vector from regrowing (a copy of all of it) on the densest files,
    // and the pages reserved beyond what is used are never touched.
    doc.m_nodes.reserve(s.size() / 8);
    // A UTF-8 byte order mark is skipped. The base stays at byte 0, so spans still index
    // `m_source`.
    const std::size_t bom = std::string_view(s.data(), s.size()).starts_with("\xEF\xBB\xBF") ? 3 : 0;
    PlistParser parser(s.data(), s.data() + bom, s.data() + s.size(), doc.m_nodes);
    auto root = parser.run();
    if (!root) return root.failure();
    doc.m_root = *root;
    return doc;
}

// Copies the text into an owned buffer, which the nodes then point into.
Result<Plist> parse_plist(std::string_view source) { return parse_plist(ByteBuffer(source.begin(), source.end())); }

std::optional<double> PlistValue::number() const {
    if (!is_string()) return std::nullopt;
    return parse_number(text());
}



// Handles at most 15 significant digits. They are gathered as one integer and divided once by an
// exact power of ten. Both values are exact in a double, so the quotient is correctly rounded.
// Example: "-12.5" gives digits 125 and fraction 1, so 125 / 10 = 12.5, then negated. Returns
// nullptr when there are no digits or too many. Otherwise it returns the stop position, which may
// come before an exponent.
const char* scan_short_decimal(const char* p, const char* end, double& out) {
    static constexpr double k_powers[] = {1, 1e1, 1e2, 1e3, 1e4, 1e5, 1e6, 1e7, 1e8, 1e9, 1e10, 1e11, 1e12, 1e13, 1e14, 1e15};
    auto digit = [&](const char* at) { return at < end && static_cast<unsigned char>(*at - '0') < 10; };
    const bool negative = p < end && *p == '-';
    if (negative) ++p;
    // The digits are gathered whole before the count is checked: one of more than 15
    // is thrown away, so its overflow never matters.
    std::uint64_t digits = 0;
    const char* const whole = p;
    for (; digit(p); ++p) digits = digits * 10 + static_cast<std::uint64_t>(*p - '0');
    std::ptrdiff_t count = p - whole, fraction = 0;
    if (p < end && *p == '.') {
        const char* const after_point = ++p;
        for (; digit(p); ++p) digits = digits * 10 + static_cast<std::uint64_t>(*p - '0');
        fraction = p - after_point;
        count += fraction;
    }
    if (count == 0 || count > 15) return nullptr;
    // Whole numbers need no division: the digits are the exact value.
    const double v = fraction > 0 ? static_cast<double>(digits) / k_powers[fraction] : static_cast<double>(digits);
    out = negative ? -v : v;
    return p;
}

// Strips one '+' that std::from_chars would refuse, but "+-5" keeps it and fails. Text such as
// "1e3", where the fast scan stops short of the end, goes to std::from_chars. Infinities and NaN
// are rejected.
std::optional<double> parse_number(std::string_view t) {
    if (t.size() > 1 && t.front() == '+' && t[1] != '-') t.remove_prefix(1);
    const char* const end = t.data() + t.size();
    double v = 0;
    if (!t.empty() && scan_short_decimal(t.data(), end, v) == end) return v;
    const auto [stop, ec] = std::from_chars(t.data(), end, v);
    if (t.empty() || ec != std::errc{} || stop != end || !std::isfinite(v)) return std::nullopt;
    return v;
}

// Only whole decimal text is accepted, so "1.0" and "12px" give no value. An optional leading '+'
// is allowed.
std::optional<std::int64_t> PlistValue::integer() const {
    if (!is_string()) return std::nullopt;
    std::string_view t = text();
    if (t.size() > 1 && t.front() == '+' && t[1] != '-') t.remove_prefix(1);
    std::int64_t v = 0;
    const auto [end, ec] = std::from_chars(t.data(), t.data() + t.size(), v);
    if (t.empty() || ec != std::errc{} || end != t.data() + t.size()) return std::nullopt;
    return v;
}

// Any number other than zero is true and "0" is false. Text that is not a number, and any
// container, gives `fallback`.
bool PlistValue::flag(bool fallback) const {
    if (auto n = number()) return *n != 0;
    return fallback;
}

// A linear scan of the dict's children. With duplicate keys the first one wins. A value that is
// not a dict, or a missing key, gives an empty value.
PlistValue PlistValue::operator[](std::string_view key) const {
    if (!is_dict()) return {};
    const auto& n = m_doc->m_nodes[m_index];
    // Keys are a few bytes: compared in place, a library call for each costs more.
    const char* const base = m_doc->m_source.data();
    for (std::uint32_t i = n.start, end = n.start + n.count; i < end; ++i) {
        const Plist::Span k = m_doc->m_nodes[i].key;
        if (k.size != key.size()) continue;
        const char* const at = base + k.offset;
        std::size_t j = 0;
        while (j < key.size() && at[j] == key[j]) ++j;
        if (j == key.size()) return PlistValue(m_doc, i);
    }
    return {};
}

// Returns the key of the i-th child. It is empty when this value is not a dict or when `i` is out
// of range.
std::string_view PlistValue::key_at(std::size_t i) const {
    if (!is_dict() || i >= size()) return {};
    return m_doc->view(m_doc->m_nodes[m_doc->m_nodes[m_index].start + i].key);
}

}  // namespace core::glyphs
