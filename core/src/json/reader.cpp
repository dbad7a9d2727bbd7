#include "json/reader.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <system_error>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "json/number_text.h"

namespace core::json {

namespace {

constexpr const char* kEofList = "EOF while parsing a list";
constexpr const char* kEofObject = "EOF while parsing an object";
constexpr const char* kEofString = "EOF while parsing a string";
constexpr const char* kEofValue = "EOF while parsing a value";
constexpr const char* kExpectedColon = "expected `:`";
constexpr const char* kExpectedListCommaOrEnd = "expected `,` or `]`";
constexpr const char* kExpectedObjectCommaOrEnd = "expected `,` or `}`";
constexpr const char* kExpectedIdent = "expected ident";
constexpr const char* kExpectedValue = "expected value";
constexpr const char* kInvalidEscape = "invalid escape";
constexpr const char* kInvalidNumber = "invalid number";
constexpr const char* kNumberOutOfRange = "number out of range";
constexpr const char* kInvalidCodePoint = "invalid unicode code point";
constexpr const char* kControlCharacter =
    "control character (\\u0000-\\u001F) found while parsing a string";
constexpr const char* kKeyMustBeString = "key must be a string";
constexpr const char* kLoneSurrogate = "lone leading surrogate in hex escape";
constexpr const char* kTrailingComma = "trailing comma";
constexpr const char* kTrailingCharacters = "trailing characters";
constexpr const char* kEndOfHexEscape = "unexpected end of hex escape";
constexpr const char* kRecursionLimit = "recursion limit exceeded";

bool is_digit(int c) { return c >= '0' && c <= '9'; }

// Bytes that end the plain run of a string: the closing quote, an escape, a
// control character.
constexpr std::array<bool, 256> kStringStop = [] {
    std::array<bool, 256> t{};
    for (int c = 0; c < 0x20; ++c) t[c] = true;
    t['"'] = true;
    t['\\'] = true;
    return t;
}();

int hex_value(unsigned char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

void append_utf8(std::string& out, std::uint32_t cp) {
    if (cp < 0x80) {
        out.push_back(static_cast<char>(cp));
    } else if (cp < 0x800) {
        out.push_back(static_cast<char>(0xC0 | (cp >> 6)));
        out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
    } else if (cp < 0x10000) {
        out.push_back(static_cast<char>(0xE0 | (cp >> 12)));
        out.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
    } else {
        out.push_back(static_cast<char>(0xF0 | (cp >> 18)));
        out.push_back(static_cast<char>(0x80 | ((cp >> 12) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
    }
}

// Strict UTF-8: no overlong forms, no surrogates, nothing above U+10FFFF. The
// length of the longest prefix of `s` made of whole valid sequences.
std::size_t valid_utf8_prefix(std::string_view s) {
    const auto* const begin = reinterpret_cast<const unsigned char*>(s.data());
    const auto* p = begin;
    const auto* end = p + s.size();
    while (p < end) {
#if defined(__SSE2__)
        // Runs of ASCII, 64 bytes at a time.
        while (end - p >= 64) {
            const auto* v = reinterpret_cast<const __m128i*>(p);
            const __m128i any = _mm_or_si128(_mm_or_si128(_mm_loadu_si128(v), _mm_loadu_si128(v + 1)),
                                             _mm_or_si128(_mm_loadu_si128(v + 2), _mm_loadu_si128(v + 3)));
            if (_mm_movemask_epi8(any)) break;
            p += 64;
        }
#endif
        // Runs of ASCII, eight bytes at a time.
        while (end - p >= 8) {
            std::uint64_t w;
            std::memcpy(&w, p, 8);
            if (w & 0x8080808080808080ULL) break;
            p += 8;
        }
        if (p == end) break;
        const unsigned char c = *p;
        if (c < 0x80) {
            ++p;
            continue;
        }
        int need;
        unsigned char lo = 0x80, hi = 0xBF;
        if (c >= 0xC2 && c <= 0xDF) {
            need = 1;
        } else if (c >= 0xE0 && c <= 0xEF) {
            need = 2;
            if (c == 0xE0) lo = 0xA0;
            if (c == 0xED) hi = 0x9F;
        } else if (c >= 0xF0 && c <= 0xF4) {
            need = 3;
            if (c == 0xF0) lo = 0x90;
            if (c == 0xF4) hi = 0x8F;
        } else {
            return static_cast<std::size_t>(p - begin);
        }
        if (end - p <= need) return static_cast<std::size_t>(p - begin);
        if (p[1] < lo || p[1] > hi) return static_cast<std::size_t>(p - begin);
        for (int k = 2; k <= need; ++k)
            if ((p[k] & 0xC0) != 0x80) return static_cast<std::size_t>(p - begin);
        p += need + 1;
    }
    return s.size();
}

// How many characters of a value a message quotes: a file may hold a text of any length
// where a number belongs, and the message still has to fit a line.
constexpr std::size_t kQuotedCharacters = 48;

// The value as a message quotes it: its first kQuotedCharacters characters (never half
// of one), and an ellipsis when there was more.
std::string shortened_for_message(std::string_view s) {
    std::size_t end = 0;
    for (std::size_t count = 0; end < s.size(); ++end) {
        if ((static_cast<unsigned char>(s[end]) & 0xC0) == 0x80) continue;  // inside a character
        if (count++ == kQuotedCharacters) return std::string(s.substr(0, end)) + "…";
    }
    return std::string(s);
}

bool valid_utf8(std::string_view s) { return valid_utf8_prefix(s) == s.size(); }

// A text between double quotes with quotes, backslashes and control characters
// escaped, as the messages show a string value; a long one is shortened.
std::string quoted_for_message(std::string_view whole) {
    const std::string shortened = shortened_for_message(whole);
    const std::string_view s = shortened;
    std::string out = "\"";
    for (std::size_t i = 0; i < s.size();) {
        const auto c = static_cast<unsigned char>(s[i]);
        std::uint32_t cp = c;
        std::size_t len = 1;
        if (c >= 0xC0) {
            len = c >= 0xF0 ? 4 : c >= 0xE0 ? 3 : 2;
            cp = c & (0x7F >> len);
            for (std::size_t k = 1; k < len && i + k < s.size(); ++k)
                cp = (cp << 6) | (static_cast<unsigned char>(s[i + k]) & 0x3F);
        }
        switch (cp) {
        case '\0': out += "\\0"; break;
        case '\t': out += "\\t"; break;
        case '\r': out += "\\r"; break;
        case '\n': out += "\\n"; break;
        case '\\': out += "\\\\"; break;
        case '"': out += "\\\""; break;
        default:
            if (cp < 0x20 || (cp >= 0x7F && cp < 0xA0)) {
                char buf[16];
                auto r = std::to_chars(buf, buf + sizeof buf, cp, 16);
                out += "\\u{";
                out.append(buf, r.ptr);
                out += "}";
            } else {
                out.append(s.substr(i, len));
            }
        }
        i += len;
    }
    out += "\"";
    return out;
}

std::string describe(const Number& n) {
    switch (n.kind) {
    case Number::Kind::U64: return "integer `" + std::to_string(n.u) + "`";
    case Number::Kind::I64: return "integer `" + std::to_string(n.i) + "`";
    case Number::Kind::F64: break;
    }
    return "floating point `" + format_f64(n.f) + "`";
}

std::string unknown_variant_message(std::string_view given, std::span<const std::string_view> names) {
    const std::string name = shortened_for_message(given);
    std::string m = "unknown variant `";
    m.append(name);
    m += "`, expected ";
    auto tick = [&](std::string_view v) {
        m += '`';
        m.append(v);
        m += '`';
    };
    if (names.empty()) {
        m = "unknown variant `" + name + "`, there are no variants";
    } else if (names.size() == 1) {
        tick(names[0]);
    } else if (names.size() == 2) {
        tick(names[0]);
        m += " or ";
        tick(names[1]);
    } else {
        m += "one of ";
        for (std::size_t i = 0; i < names.size(); ++i) {
            if (i) m += ", ";
            tick(names[i]);
        }
    }
    return m;
}

// Powers of ten that a double holds exactly: a significand of at most 2^53
// scaled by one of them is rounded once, hence correctly.
constexpr double kExactPow10[] = {1e0,  1e1,  1e2,  1e3,  1e4,  1e5,  1e6,  1e7,
                                  1e8,  1e9,  1e10, 1e11, 1e12, 1e13, 1e14, 1e15,
                                  1e16, 1e17, 1e18, 1e19, 1e20, 1e21, 1e22};

// The value of a number written plainly from `p` (digits, then maybe a point and
// more digits; no sign, no exponent), when it has at most 19 digits, a significand up
// to 2^53 and no leading zero: as a double, rounded once, as `parse_number` and
// `number_from_text` give it. `p` is then past it; false for any other text (those
// rules then read it).
bool plain_decimal(const unsigned char* data, std::size_t size, std::size_t& p, bool positive, double& out) {
    std::size_t q = p;
    std::uint64_t mantissa = 0;
    std::size_t digits = 0;
    if (q < size && data[q] == '0') {
        ++q;
    } else {
        for (; q < size && is_digit(data[q]) && digits < 19; ++q, ++digits) mantissa = mantissa * 10 + (data[q] - '0');
        if (digits == 0) return false;
    }
    std::size_t fraction = 0;
    if (q < size && data[q] == '.') {
        ++q;
        for (; q < size && is_digit(data[q]) && digits < 19; ++q, ++digits, ++fraction)
            mantissa = mantissa * 10 + (data[q] - '0');
        if (fraction == 0) return false;  // at most 19 digits: the power of ten is exact
    }
    if (q < size && (is_digit(data[q]) || data[q] == '.' || data[q] == 'e' || data[q] == 'E')) return false;
    if (mantissa > (std::uint64_t{1} << 53)) return false;
    double v = static_cast<double>(mantissa);
    if (fraction) v /= kExactPow10[fraction];
    out = positive ? v : -v;
    p = q;
    return true;
}

}  // namespace

std::string Expected::to_string() const {
    std::string s(text);
    s.append(name);
    if (number >= 0) s += std::to_string(number);
    return s;
}

Reader::Reader(std::string_view bytes, int depth_budget)
    : m_data(reinterpret_cast<const unsigned char*>(bytes.data())),
      m_size(bytes.size()),
      m_remaining_depth(depth_budget) {}

Reader::Reader(std::string_view bytes, Resume at) : Reader(bytes, at.depth_budget) {
    m_pos = std::min(at.position, m_size);
    // The text's check starts here: only strings from here on are read.
    m_valid_utf8_until = m_pos;
}

void Reader::skip_to(std::size_t position) {
    m_pos = std::min(position, m_size);
    // The bytes passed over were checked by the reader that read them; this one's
    // check goes on from here, for the strings it reads from here on, as for a
    // text of its own (a string's bytes are valid or not whatever comes before it).
    if (m_valid_utf8_until < m_pos) {
        m_valid_utf8_until = m_pos;
        m_utf8_fault_found = false;
    }
}

bool Reader::check_utf8_ahead(std::size_t end) {
    constexpr std::size_t kWindow = std::size_t{1} << 16;
    while (!m_utf8_fault_found && m_valid_utf8_until < end) {
        const std::size_t from = m_valid_utf8_until;
        const std::size_t to = std::min(m_size, std::max(end, from + kWindow));
        m_valid_utf8_until = from + valid_utf8_prefix({reinterpret_cast<const char*>(m_data) + from, to - from});
        // A stop less than a sequence's length before the window's end may be a
        // sequence the window cut: the next window, starting there, tells.
        if (m_valid_utf8_until < to && (to == m_size || to - m_valid_utf8_until >= 4)) m_utf8_fault_found = true;
    }
    return end <= m_valid_utf8_until;
}

// ---- Positions and failures.

std::string Reader::error_text() const {
    if (!m_positioned) return m_message;
    // The line ends at each line feed; the column counts bytes from the start
    // of the line, so the byte at index i of a line is at column i + 1 when the
    // index passed is one past it.
    std::size_t line = 1;
    std::size_t start_of_line = 0;
    const auto* base = m_data;
    for (std::size_t k = 0; k < m_error_index;) {
        const void* nl = std::memchr(base + k, '\n', m_error_index - k);
        if (!nl) break;
        k = static_cast<std::size_t>(static_cast<const unsigned char*>(nl) - base) + 1;
        ++line;
        start_of_line = k;
    }
    return m_message + " at line " + std::to_string(line) + " column " +
           std::to_string(m_error_index - start_of_line);
}

bool Reader::error(const char* message) {
    if (!m_failed) {
        m_failed = true;
        m_positioned = true;
        m_error_index = m_pos;
        m_message = message;
    }
    return false;
}

bool Reader::peek_error(const char* message) {
    if (!m_failed) {
        m_failed = true;
        m_positioned = true;
        m_error_index = m_pos + 1 < m_size ? m_pos + 1 : m_size;
        m_message = message;
    }
    return false;
}

bool Reader::fail_custom(std::string message) {
    if (!m_failed) {
        m_failed = true;
        m_positioned = false;
        m_message = std::move(message);
    }
    return false;
}

bool Reader::fail_here(std::string message) {
    fail_custom(std::move(message));
    fix_position();
    return false;
}

void Reader::fix_position() {
    if (m_failed && !m_positioned) {
        m_positioned = true;
        m_error_index = m_pos;
    }
}

bool Reader::finish() {
    if (m_failed) return false;
    if (peek_ws() >= 0) return peek_error(kTrailingCharacters);
    return true;
}

std::size_t Reader::ws_end(const unsigned char* data, std::size_t size, std::size_t p) {
    while (p < size) {
        const unsigned char c = data[p];
        if (c != ' ' && c != '\n' && c != '\t' && c != '\r') return p;
        ++p;
#if defined(__SSE2__)
        // A line end starts the indentation, a run of spaces: 32 bytes at a time, so
        // that most indentations end within the first step. The byte that ends it is
        // judged by the loop (it may be other white space).
        if (c != '\n') continue;
        const __m128i space = _mm_set1_epi8(' ');
        while (p + 32 <= size) {
            const auto* v = reinterpret_cast<const __m128i*>(data + p);
            const unsigned spaces =
                static_cast<unsigned>(_mm_movemask_epi8(_mm_cmpeq_epi8(_mm_loadu_si128(v), space))) |
                static_cast<unsigned>(_mm_movemask_epi8(_mm_cmpeq_epi8(_mm_loadu_si128(v + 1), space))) << 16;
            if (const unsigned other = ~spaces) {
                p += static_cast<std::size_t>(__builtin_ctz(other));
                break;
            }
            p += 32;
        }
#endif
    }
    return p;
}

bool Reader::enter() {
    if (--m_remaining_depth == 0) return peek_error(kRecursionLimit);
    return true;
}

// The closing bracket of an array whose elements were visited. After a failed
// visit the bytes are consumed all the same, since an unplaced failure takes
// its position from where this stops.
bool Reader::end_seq(bool visited) {
    const int c = peek_ws();
    if (!visited) {
        if (c == ']') {
            ++m_pos;
        } else if (c == ',') {
            ++m_pos;
            peek_ws();
        }
        return false;
    }
    if (c == ']') {
        ++m_pos;
        return true;
    }
    if (c == ',') {
        ++m_pos;
        return peek_error(peek_ws() == ']' ? kTrailingComma : kTrailingCharacters);
    }
    return peek_error(c < 0 ? kEofList : kTrailingCharacters);
}

bool Reader::end_map(bool visited) {
    const int c = peek_ws();
    if (!visited) {
        if (c == '}') ++m_pos;
        return false;
    }
    if (c == '}') {
        ++m_pos;
        return true;
    }
    if (c == ',') return peek_error(kTrailingComma);
    return peek_error(c < 0 ? kEofObject : kTrailingCharacters);
}

bool Reader::fail_expected(int c, const Expected& expected) {
    if (c < 0) return peek_error(kEofValue);
    return peek_invalid_type(expected);
}

// The value found is consumed (scalars) or not (arrays, objects) before the
// failure is placed, as the messages' columns show.
bool Reader::peek_invalid_type(const Expected& expected) {
    std::string found;
    Number n;
    std::string_view s;
    switch (m_pos < m_size ? m_data[m_pos] : 0) {
    case 'n':
        ++m_pos;
        if (!parse_ident("ull")) return false;
        found = "null";
        break;
    case 't':
        ++m_pos;
        if (!parse_ident("rue")) return false;
        found = "boolean `true`";
        break;
    case 'f':
        ++m_pos;
        if (!parse_ident("alse")) return false;
        found = "boolean `false`";
        break;
    case '-':
        ++m_pos;
        if (!parse_number(false, n)) return false;
        found = describe(n);
        break;
    case '0': case '1': case '2': case '3': case '4':
    case '5': case '6': case '7': case '8': case '9':
        if (!parse_number(true, n)) return false;
        found = describe(n);
        break;
    case '"':
        ++m_pos;
        if (!parse_str(s)) return false;
        found = "string " + quoted_for_message(s);
        break;
    case '[':
        found = "sequence";
        break;
    case '{':
        found = "map";
        break;
    default:
        return peek_error(kExpectedValue);
    }
    return fail_here("invalid type: " + found + ", expected " + expected.to_string());
}

bool Reader::parse_ident(const char* rest) {
    for (; *rest; ++rest) {
        if (m_pos >= m_size) return error(kEofValue);
        if (m_data[m_pos++] != static_cast<unsigned char>(*rest)) return error(kExpectedIdent);
    }
    return true;
}

// ---- Numbers.

// `m_pos` is at the first digit; a minus sign before it is already consumed.
bool Reader::parse_number(bool positive, Number& out) {
    const std::size_t start = positive ? m_pos : m_pos - 1;
    if (m_pos >= m_size) return error(kEofValue);
    const unsigned char first = m_data[m_pos++];
    std::uint64_t significand = 0;
    bool overflow = false;
    std::size_t int_digits = 0;  // significant digits before the point
    if (first == '0') {
        if (m_pos < m_size && is_digit(m_data[m_pos])) return peek_error(kInvalidNumber);
    } else if (is_digit(first)) {
        significand = first - '0';
        int_digits = 1;
        constexpr std::uint64_t kMax = std::numeric_limits<std::uint64_t>::max();
        // Past the u64 range the number becomes a float.
        while (m_pos < m_size && is_digit(m_data[m_pos])) {
            const unsigned digit = m_data[m_pos++] - '0';
            ++int_digits;
            if (overflow) continue;
            if (significand > kMax / 10 || (significand == kMax / 10 && digit > kMax % 10))
                overflow = true;
            else
                significand = significand * 10 + digit;
        }
    } else {
        return error(kInvalidNumber);
    }

    const int next = m_pos < m_size ? m_data[m_pos] : 0;
    if (next != '.' && next != 'e' && next != 'E' && !overflow) {
        if (positive) {
            out.kind = Number::Kind::U64;
            out.u = significand;
        } else if (significand == 0 || significand > (std::uint64_t{1} << 63)) {
            // Minus zero and integers below the i64 range are floats.
            out.kind = Number::Kind::F64;
            out.f = -static_cast<double>(significand);
        } else {
            out.kind = Number::Kind::I64;
            out.i = static_cast<std::int64_t>(0 - significand);
        }
        return true;
    }
    if (next == '.' && !overflow && int_digits <= 19) {
        // A plain decimal, without exponent: its digits are read once here and the
        // value rounded as number_from_text's fast path rounds it; anything else
        // (a long significand, a long fraction, an exponent, a fault) goes there.
        std::uint64_t mantissa = significand;
        std::size_t digits = int_digits;
        std::size_t p = m_pos + 1;
        while (p < m_size && is_digit(m_data[p])) {
            const unsigned digit = m_data[p] - '0';
            if ((mantissa != 0 || digit != 0) && ++digits > 19) break;
            mantissa = mantissa * 10 + digit;
            ++p;
        }
        const std::size_t fraction = p - (m_pos + 1);
        const bool ends = p == m_size || (!is_digit(m_data[p]) && m_data[p] != 'e' && m_data[p] != 'E');
        if (fraction > 0 && fraction <= 22 && ends && mantissa <= (std::uint64_t{1} << 53)) {
            const double v = mantissa == 0 ? 0.0 : static_cast<double>(mantissa) / kExactPow10[fraction];
            out.kind = Number::Kind::F64;
            out.f = positive ? v : -v;
            m_pos = p;
            return true;
        }
    }
    return number_from_text(positive, start, out);
}

// The fraction and exponent of a float whose integer part is consumed; the
// value is rounded once from the whole decimal text.
bool Reader::number_from_text(bool positive, std::size_t start, Number& out) {
    if (m_pos < m_size && m_data[m_pos] == '.') {
        ++m_pos;
        const std::size_t digits = m_pos;
        while (m_pos < m_size && is_digit(m_data[m_pos])) ++m_pos;
        if (m_pos == digits) return peek_error(m_pos < m_size ? kInvalidNumber : kEofValue);
    }
    bool zero_by_exponent = false;
    if (m_pos < m_size && (m_data[m_pos] == 'e' || m_data[m_pos] == 'E')) {
        bool nonzero = false;
        for (std::size_t k = start; k < m_pos; ++k)
            if (m_data[k] >= '1' && m_data[k] <= '9') nonzero = true;
        if (!parse_exponent(nonzero, zero_by_exponent)) return false;
    }
    out.kind = Number::Kind::F64;
    if (zero_by_exponent) {
        out.f = positive ? 0.0 : -0.0;
        return true;
    }

    // Fast path: up to 19 significant digits and a small power of ten.
    const char* text = reinterpret_cast<const char*>(m_data) + start;
    const char* end = reinterpret_cast<const char*>(m_data) + m_pos;
    {
        std::uint64_t mantissa = 0;
        int digits = 0;
        int scale = 0;
        bool fraction = false;
        const char* p = text + (positive ? 0 : 1);
        for (; p < end && *p != 'e' && *p != 'E'; ++p) {
            if (*p == '.') {
                fraction = true;
                continue;
            }
            if (mantissa == 0 && *p == '0') {
                if (fraction) --scale;
                continue;
            }
            if (++digits > 19) break;
            mantissa = mantissa * 10 + static_cast<unsigned>(*p - '0');
            if (fraction) --scale;
        }
        if (digits <= 19 && mantissa <= (std::uint64_t{1} << 53)) {
            int exponent = 0;
            bool small = true;
            if (p < end) {
                ++p;
                bool neg = false;
                if (*p == '+' || *p == '-') neg = *p++ == '-';
                for (; p < end; ++p) {
                    exponent = exponent * 10 + (*p - '0');
                    if (exponent > 400) {
                        small = false;
                        break;
                    }
                }
                if (neg) exponent = -exponent;
            }
            const int e10 = exponent + scale;
            if (small && (mantissa == 0 || (e10 >= -22 && e10 <= 22))) {
                double v = static_cast<double>(mantissa);
                if (mantissa != 0) v = e10 < 0 ? v / kExactPow10[-e10] : v * kExactPow10[e10];
                out.f = positive ? v : -v;
                return true;
            }
        }
    }

    double v = 0;
    const auto res = std::from_chars(text, end, v, std::chars_format::general);
    if (res.ec == std::errc::result_out_of_range) {
        // Too large or too small for a double: find which from the decimal
        // exponent of the leading digit.
        long lead = 0;
        bool before_point = true;
        bool seen = false;
        const char* p = text + (positive ? 0 : 1);
        for (; p < end && *p != 'e' && *p != 'E'; ++p) {
            if (*p == '.') {
                before_point = false;
            } else if (*p != '0' || seen) {
                seen = true;
                if (before_point) ++lead;
            } else if (!before_point) {
                --lead;
            }
        }
        long exponent = 0;
        if (p < end) exponent = std::strtol(std::string(p + 1, end).c_str(), nullptr, 10);
        if (lead + exponent > 0) return error(kNumberOutOfRange);
        v = positive ? 0.0 : -0.0;
    } else if (res.ec != std::errc() || std::isinf(v)) {
        return error(kNumberOutOfRange);
    }
    out.f = v;
    return true;
}

// The exponent of a float; an exponent beyond the i32 range gives zero, or
// fails at its overflowing digit when it would make the value infinite.
bool Reader::parse_exponent(bool nonzero, bool& zero) {
    ++m_pos;
    bool positive_exp = true;
    if (m_pos < m_size && (m_data[m_pos] == '+' || m_data[m_pos] == '-')) {
        positive_exp = m_data[m_pos] == '+';
        ++m_pos;
    }
    if (m_pos >= m_size) return error(kEofValue);
    const unsigned char first = m_data[m_pos++];
    if (!is_digit(first)) return error(kInvalidNumber);
    std::int32_t exp = first - '0';
    constexpr std::int32_t kMax = std::numeric_limits<std::int32_t>::max();
    while (m_pos < m_size && is_digit(m_data[m_pos])) {
        const int digit = m_data[m_pos++] - '0';
        if (exp > kMax / 10 || (exp == kMax / 10 && digit > kMax % 10)) {
            if (nonzero && positive_exp) return error(kNumberOutOfRange);
            while (m_pos < m_size && is_digit(m_data[m_pos])) ++m_pos;
            zero = true;
            return true;
        }
        exp = exp * 10 + digit;
    }
    return true;
}

// ---- Strings.

// `m_pos` is just past the opening quote. The text is a view of the input
// when it holds no escape, else of the decoded copy in `m_scratch`.
bool Reader::parse_str(std::string_view& out) {
    std::size_t start = m_pos;
    bool copied = false;
    for (;;) {
#if defined(__SSE2__)
        // To the next quote, backslash or control character, 16 bytes at a time.
        while (m_pos + 16 <= m_size) {
            const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(m_data + m_pos));
            const __m128i stop = _mm_or_si128(
                _mm_or_si128(_mm_cmpeq_epi8(v, _mm_set1_epi8('"')), _mm_cmpeq_epi8(v, _mm_set1_epi8('\\'))),
                _mm_cmpeq_epi8(_mm_min_epu8(v, _mm_set1_epi8(0x1F)), v));
            if (const int mask = _mm_movemask_epi8(stop)) {
                m_pos += static_cast<std::size_t>(__builtin_ctz(static_cast<unsigned>(mask)));
                break;
            }
            m_pos += 16;
        }
#endif
        while (m_pos < m_size && !kStringStop[m_data[m_pos]]) ++m_pos;
        if (m_pos == m_size) return error(kEofString);
        const unsigned char c = m_data[m_pos];
        if (c == '"') {
            const auto* run = reinterpret_cast<const char*>(m_data) + start;
            // Raw bytes inside the checked prefix are valid; decoded escapes may not
            // be (a lone trailing surrogate), so a copy is checked whole.
            const bool checked = !copied && raw_bytes_valid(m_pos);
            if (copied) {
                m_scratch.append(run, m_pos - start);
                out = m_scratch;
            } else {
                out = std::string_view(run, m_pos - start);
            }
            ++m_pos;
            if (!checked && !valid_utf8(out)) return error(kInvalidCodePoint);
            return true;
        }
        if (c == '\\') {
            if (!copied) {
                m_scratch.clear();
                copied = true;
            }
            m_scratch.append(reinterpret_cast<const char*>(m_data) + start, m_pos - start);
            ++m_pos;
            if (!parse_escape()) return false;
            start = m_pos;
        } else {
            ++m_pos;
            return error(kControlCharacter);
        }
    }
}

bool Reader::parse_escape() {
    if (m_pos >= m_size) return error(kEofString);
    switch (m_data[m_pos++]) {
    case '"': m_scratch.push_back('"'); break;
    case '\\': m_scratch.push_back('\\'); break;
    case '/': m_scratch.push_back('/'); break;
    case 'b': m_scratch.push_back('\b'); break;
    case 'f': m_scratch.push_back('\f'); break;
    case 'n': m_scratch.push_back('\n'); break;
    case 'r': m_scratch.push_back('\r'); break;
    case 't': m_scratch.push_back('\t'); break;
    case 'u': return parse_unicode_escape();
    default: return error(kInvalidEscape);
    }
    return true;
}

bool Reader::parse_unicode_escape() {
    std::uint16_t n;
    if (!decode_hex_escape(n)) return false;
    if (n >= 0xDC00 && n <= 0xDFFF) return error(kLoneSurrogate);
    if (n < 0xD800 || n > 0xDBFF) {
        append_utf8(m_scratch, n);
        return true;
    }
    // A leading surrogate: its trailing half must follow as another \u escape.
    if (m_pos >= m_size) return error(kEofString);
    if (m_data[m_pos++] != '\\') return error(kEndOfHexEscape);
    if (m_pos >= m_size) return error(kEofString);
    if (m_data[m_pos++] != 'u') return error(kEndOfHexEscape);
    std::uint16_t n2;
    if (!decode_hex_escape(n2)) return false;
    if (n2 < 0xDC00 || n2 > 0xDFFF) return error(kLoneSurrogate);
    append_utf8(m_scratch, ((std::uint32_t{n} - 0xD800) << 10 | (std::uint32_t{n2} - 0xDC00)) + 0x10000);
    return true;
}

bool Reader::decode_hex_escape(std::uint16_t& out) {
    if (m_size - m_pos < 4) {
        m_pos = m_size;
        return error(kEofString);
    }
    unsigned n = 0;
    for (int k = 0; k < 4; ++k) {
        const int v = hex_value(m_data[m_pos++]);
        if (v < 0) return error(kInvalidEscape);
        n = (n << 4) | static_cast<unsigned>(v);
    }
    out = static_cast<std::uint16_t>(n);
    return true;
}

// ---- Skipping a value: the same syntax, but strings are not decoded nor
// checked for UTF-8 and numbers not converted.

bool Reader::ignore_str() {
    for (;;) {
        while (m_pos < m_size && !kStringStop[m_data[m_pos]]) ++m_pos;
        if (m_pos == m_size) return error(kEofString);
        const unsigned char c = m_data[m_pos];
        if (c == '"') {
            ++m_pos;
            return true;
        }
        if (c != '\\') return error(kControlCharacter);
        ++m_pos;
        if (!ignore_escape()) return false;
    }
}

bool Reader::ignore_escape() {
    if (m_pos >= m_size) return error(kEofString);
    switch (m_data[m_pos++]) {
    case '"': case '\\': case '/': case 'b': case 'f': case 'n': case 'r': case 't':
        return true;
    case 'u': {
        std::uint16_t n;
        return decode_hex_escape(n);
    }
    default:
        return error(kInvalidEscape);
    }
}

bool Reader::ignore_number() {
    if (m_pos >= m_size) return error(kInvalidNumber);
    const unsigned char first = m_data[m_pos++];
    if (first == '0') {
        if (m_pos < m_size && is_digit(m_data[m_pos])) return peek_error(kInvalidNumber);
    } else if (is_digit(first)) {
        while (m_pos < m_size && is_digit(m_data[m_pos])) ++m_pos;
    } else {
        return error(kInvalidNumber);
    }
    if (m_pos < m_size && m_data[m_pos] == '.') {
        ++m_pos;
        const std::size_t digits = m_pos;
        while (m_pos < m_size && is_digit(m_data[m_pos])) ++m_pos;
        if (m_pos == digits) return peek_error(kInvalidNumber);
    }
    if (m_pos < m_size && (m_data[m_pos] == 'e' || m_data[m_pos] == 'E')) {
        ++m_pos;
        if (m_pos < m_size && (m_data[m_pos] == '+' || m_data[m_pos] == '-')) ++m_pos;
        if (m_pos >= m_size) return error(kInvalidNumber);
        if (!is_digit(m_data[m_pos++])) return error(kInvalidNumber);
        while (m_pos < m_size && is_digit(m_data[m_pos])) ++m_pos;
    }
    return true;
}

// Iterative, so that a skipped value may nest to any depth: the open brackets
// wait on `m_skip_stack`, the innermost in `enclosing`.
Reader::Kind Reader::peek_kind() {
    if (m_failed) return Kind::Invalid;
    const int c = peek_ws();
    switch (c) {
    case 'n': return Kind::Null;
    case 't': case 'f': return Kind::Bool;
    case '"': return Kind::String;
    case '[': return Kind::Array;
    case '{': return Kind::Object;
    default: return c == '-' || (c >= '0' && c <= '9') ? Kind::Number : Kind::Invalid;
    }
}

bool Reader::skip_value() {
    m_skip_stack.clear();
    int enclosing = 0;
    for (;;) {
        const int peek = peek_ws();
        int frame = 0;
        switch (peek) {
        case -1:
            return peek_error(kEofValue);
        case 'n':
            ++m_pos;
            if (!parse_ident("ull")) return false;
            break;
        case 't':
            ++m_pos;
            if (!parse_ident("rue")) return false;
            break;
        case 'f':
            ++m_pos;
            if (!parse_ident("alse")) return false;
            break;
        case '-':
            ++m_pos;
            if (!ignore_number()) return false;
            break;
        case '0': case '1': case '2': case '3': case '4':
        case '5': case '6': case '7': case '8': case '9':
            if (!ignore_number()) return false;
            break;
        case '"':
            ++m_pos;
            if (!ignore_str()) return false;
            break;
        case '[':
        case '{':
            if (enclosing) m_skip_stack.push_back(static_cast<char>(enclosing));
            enclosing = 0;
            ++m_pos;
            frame = peek;
            break;
        default:
            return peek_error(kExpectedValue);
        }

        bool accept_comma;
        if (frame) {
            accept_comma = false;
        } else if (enclosing) {
            frame = enclosing;
            enclosing = 0;
            accept_comma = true;
        } else if (!m_skip_stack.empty()) {
            frame = m_skip_stack.back();
            m_skip_stack.pop_back();
            accept_comma = true;
        } else {
            return true;
        }

        for (;;) {
            const int c = peek_ws();
            if (c == ',' && accept_comma) {
                ++m_pos;
                break;
            }
            const bool closes = (c == ']' && frame == '[') || (c == '}' && frame == '{');
            if (!closes) {
                if (c < 0) return peek_error(frame == '[' ? kEofList : kEofObject);
                if (accept_comma)
                    return peek_error(frame == '[' ? kExpectedListCommaOrEnd : kExpectedObjectCommaOrEnd);
                break;
            }
            ++m_pos;
            if (m_skip_stack.empty()) return true;
            frame = m_skip_stack.back();
            m_skip_stack.pop_back();
            accept_comma = true;
        }

        if (frame == '{') {
            int c = peek_ws();
            if (c != '"') return peek_error(c < 0 ? kEofObject : kKeyMustBeString);
            ++m_pos;
            if (!ignore_str()) return false;
            if (!object_colon()) return false;
        }
        if (enclosing) m_skip_stack.push_back(static_cast<char>(enclosing));
        enclosing = frame;
    }
}

// ---- Scalars.

bool Reader::read_bool(bool& out) {
    const int c = peek_ws();
    if (m_size - m_pos >= 5) {
        if (std::memcmp(m_data + m_pos, "true", 4) == 0) {
            m_pos += 4;
            out = true;
            return true;
        }
        if (std::memcmp(m_data + m_pos, "false", 5) == 0) {
            m_pos += 5;
            out = false;
            return true;
        }
    }
    if (c == 't') {
        ++m_pos;
        out = true;
        return parse_ident("rue");
    }
    if (c == 'f') {
        ++m_pos;
        out = false;
        return parse_ident("alse");
    }
    return fail_expected(c, Expected{"a boolean"});
}

bool Reader::read_string(std::string& out) {
    const int c = peek_ws();
    if (c != '"') return fail_expected(c, Expected{"a string"});
    ++m_pos;
    std::string_view s;
    if (!parse_str(s)) return false;
    out.assign(s);
    return true;
}

bool Reader::read_number(Number& out, const Expected& expected) {
    const int c = peek_ws();
    if (c == '-') {
        ++m_pos;
        return parse_number(false, out);
    }
    if (is_digit(c)) return parse_number(true, out);
    return fail_expected(c, expected);
}

bool Reader::read_f64(double& out) {
    const int c = peek_ws();
    if (is_digit(c) && plain_decimal(m_data, m_size, m_pos, true, out)) return true;
    if (c == '-') {
        std::size_t p = m_pos + 1;
        if (plain_decimal(m_data, m_size, p, false, out)) {
            m_pos = p;
            return true;
        }
    }
    Number n;
    if (!read_number(n, Expected{"f64"})) return false;
    out = n.kind == Number::Kind::U64   ? static_cast<double>(n.u)
          : n.kind == Number::Kind::I64 ? static_cast<double>(n.i)
                                        : n.f;
    return true;
}

bool Reader::read_f32(float& out) {
    Number n;
    if (!read_number(n, Expected{"f32"})) return false;
    // An integer goes straight to the nearest f32, without passing through f64.
    out = n.kind == Number::Kind::U64   ? static_cast<float>(n.u)
          : n.kind == Number::Kind::I64 ? static_cast<float>(n.i)
                                        : static_cast<float>(n.f);
    return true;
}

bool Reader::read_unsigned(std::uint64_t& out, std::uint64_t max, std::string_view type_name) {
    Number n;
    if (!read_number(n, Expected{type_name})) return false;
    if (n.kind == Number::Kind::U64 && n.u <= max) {
        out = n.u;
        return true;
    }
    const char* what = n.kind == Number::Kind::F64 ? "invalid type: " : "invalid value: ";
    return fail_here(what + describe(n) + ", expected " + std::string(type_name));
}

bool Reader::read_unit() {
    const int c = peek_ws();
    if (c != 'n') return fail_expected(c, Expected{"unit"});
    ++m_pos;
    return parse_ident("ull");
}

bool Reader::read_null_or_value(bool& is_null) {
    is_null = peek_ws() == 'n';
    if (!is_null) return !m_failed;
    ++m_pos;
    return parse_ident("ull");
}

// ---- Containers.

bool Reader::Seq::next_step(bool& has) {
    Reader& r = m_r;
    const int c = r.peek_ws();
    if (c < 0) return r.peek_error(kEofList);
    if (c == ']') {
        has = false;
        return true;
    }
    if (m_first) {
        m_first = false;
        has = true;
        return true;
    }
    if (c != ',') return r.peek_error(kExpectedListCommaOrEnd);
    ++r.m_pos;
    const int d = r.peek_ws();
    if (d == ']') return r.peek_error(kTrailingComma);
    if (d < 0) return r.peek_error(kEofValue);
    has = true;
    return true;
}

bool Reader::Map::next_key(std::string_view& key, bool& has) { return key_step(key, has, {}); }

bool Reader::Map::key_step(std::string_view& key, bool& has, std::string_view likely) {
    Reader& r = m_r;
    int c = r.peek_ws();
    if (c == '}') {
        has = false;
        return true;
    }
    if (c < 0) return r.peek_error(kEofObject);
    if (c == ',' && !m_first) {
        ++r.m_pos;
        c = r.peek_ws();
    } else if (m_first) {
        m_first = false;
    } else {
        return r.peek_error(kExpectedObjectCommaOrEnd);
    }
    if (c == '"') {
        ++r.m_pos;
        has = true;
        if (!likely.empty() && r.take_plain(likely)) {
            key = likely;
            return true;
        }
        return r.parse_str(key);
    }
    if (c == '}') return r.peek_error(kTrailingComma);
    return r.peek_error(c < 0 ? kEofValue : kKeyMustBeString);
}

bool Reader::colon_missing() { return peek_error(peek_ws() < 0 ? kEofObject : kExpectedColon); }

// ---- Enumerations.

bool Reader::read_identifier(std::span<const std::string_view> names, std::size_t& index) {
    const int c = peek_ws();
    if (c != '"') return fail_expected(c, Expected{"variant identifier"});
    ++m_pos;
    // A name the text holds as its own bytes, found without decoding.
    const std::size_t at = m_pos;
    for (std::size_t i = 0; i < names.size(); ++i) {
        if (!take_plain(names[i])) continue;
        if (is_plain_text(names[i])) {
            index = i;
            return true;
        }
        m_pos = at;
        break;
    }
    std::string_view s;
    if (!parse_str(s)) return false;
    for (std::size_t i = 0; i < names.size(); ++i) {
        if (names[i] == s) {
            index = i;
            return true;
        }
    }
    return fail_here(unknown_variant_message(s, names));
}

bool Reader::begin_variant(std::span<const std::string_view> names, std::size_t& index, bool& in_object) {
    const int c = peek_ws();
    if (c == '"') {
        in_object = false;
        return read_identifier(names, index);
    }
    if (c == '{') {
        if (!enter()) return false;
        ++m_pos;
        in_object = true;
        return read_identifier(names, index) && object_colon();
    }
    return peek_error(c < 0 ? kEofValue : kExpectedValue);
}

bool Reader::end_variant() {
    leave();
    const int c = peek_ws();
    if (c == '}') {
        ++m_pos;
        return true;
    }
    return error(c < 0 ? kEofObject : kExpectedValue);
}

bool Reader::read_unit_variant(std::span<const std::string_view> names, std::size_t& index) {
    // The string form, the usual one, straight to the name.
    if (peek_ws() == '"') return read_identifier(names, index);
    bool in_object = false;
    if (!begin_variant(names, index, in_object)) return false;
    if (!in_object) return true;
    return read_unit() && end_variant();
}

}  // namespace core::json
