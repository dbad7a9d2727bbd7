/*
 * Name and text helpers built on ICU's UTF-8/UTF-16 macros and case mapping. ascii_slug walks
 * UTF-8, keeps ASCII letters and digits, and for any other character looks up its lower-case form
 * in a transliteration table, upper-casing the first output letter when the source was not its own
 * lower form. Braced location keys go both ways: parse_braced_pairs splits on commas and reads
 * values with parse_decimal, while join_map_entries writes them with append_number, whose
 * non-finite words parse_decimal reads back case-insensitively.
 */
#include "model/names.h"

#include <unicode/uchar.h>
#include <unicode/ustring.h>
#include <unicode/utf16.h>
#include <unicode/utf8.h>

#include <array>
#include <charconv>
#include <cmath>
#include <limits>

namespace core {

namespace {

// ascii is the replacement text; letters are the lower-case code points that map to it.
struct Transliteration {
    const char* ascii;
    std::initializer_list<char32_t> letters;  // lower-case forms
};

// Letters outside this table (ğ, ĥ, ŋ, Greek, Cyrillic…) are dropped, not guessed.
const Transliteration kTransliterations[] = {
    {"a", {0x00E0, 0x00E1, 0x00E2, 0x00E3, 0x00E4, 0x00E5, 0x0101, 0x0103, 0x0105}},
    {"ae", {0x00E6}},
    {"c", {0x00E7, 0x0107, 0x010D}},
    {"d", {0x00F0, 0x010F, 0x0111}},
    {"e", {0x00E8, 0x00E9, 0x00EA, 0x00EB, 0x0113, 0x0117, 0x0119, 0x011B}},
    {"i", {0x00EC, 0x00ED, 0x00EE, 0x00EF, 0x012B, 0x012F, 0x0131}},
    {"l", {0x0142}},
    {"n", {0x00F1, 0x0144, 0x0148}},
    {"o", {0x00F2, 0x00F3, 0x00F4, 0x00F5, 0x00F6, 0x00F8, 0x014D, 0x0151}},
    {"oe", {0x0153}},
    {"r", {0x0159}},
    {"s", {0x015B, 0x015F, 0x0161}},
    {"ss", {0x00DF}},
    {"t", {0x0165}},
    {"th", {0x00FE}},
    {"u", {0x00F9, 0x00FA, 0x00FB, 0x00FC, 0x016B, 0x016F, 0x0171, 0x0173}},
    {"y", {0x00FD, 0x00FF}},
    {"z", {0x017A, 0x017C, 0x017E}},
};

// Linear scan in table order; nullptr when no row lists the letter, which ascii_slug treats as
// "drop".
const char* transliteration(char32_t lower) {
    for (const auto& row : kTransliterations)
        for (char32_t c : row.letters)
            if (c == lower) return row.ascii;
    return nullptr;
}

struct LowerForm {
    char32_t first;
    bool unchanged;  // the character is its own full lower-case form
};

// Encodes c as UTF-16, lower-cases it with the root locale and returns the first code point of the
// result; unchanged is true only when the result is the same units as the input. É (U+00C9) gives
// é with unchanged false, é gives é with unchanged true. An ICU failure counts the character as
// its own lower form.
LowerForm lower_form(UChar32 c) {
    UChar src[2], dst[8];
    int32_t n = 0;
    U16_APPEND_UNSAFE(src, n, c);
    UErrorCode err = U_ZERO_ERROR;
    const int32_t len = u_strToLower(dst, 8, src, n, "", &err);
    if (U_FAILURE(err) || len <= 0) return {static_cast<char32_t>(c), true};
    UChar32 first;
    int32_t i = 0;
    U16_NEXT(dst, i, len, first);
    return {static_cast<char32_t>(first), len == n && std::equal(src, src + n, dst)};
}

bool ascii_alnum(UChar32 c) {
    return (c >= '0' && c <= '9') || (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z');
}

// Decodes code points forward from the start, then backward from the end; a malformed sequence (c
// < 0) stops trimming there and stays in the result.
std::string_view trim_white_space(std::string_view s) {
    const auto* p = reinterpret_cast<const uint8_t*>(s.data());
    int32_t begin = 0, end = static_cast<int32_t>(s.size());
    while (begin < end) {
        int32_t i = begin;
        UChar32 c;
        U8_NEXT(p, i, end, c);
        if (c < 0 || !u_isUWhiteSpace(c)) break;
        begin = i;
    }
    while (end > begin) {
        int32_t i = end;
        UChar32 c;
        U8_PREV(p, begin, i, c);
        if (c < 0 || !u_isUWhiteSpace(c)) break;
        end = i;
    }
    return s.substr(static_cast<std::size_t>(begin), static_cast<std::size_t>(end - begin));
}

// lower_b must already be lower-case ASCII; only A–Z in a are folded.
bool equals_ignoring_case(std::string_view a, std::string_view lower_b) {
    if (a.size() != lower_b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i) {
        char c = a[i];
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
        if (c != lower_b[i]) return false;
    }
    return true;
}

bool is_digit(char c) { return c >= '0' && c <= '9'; }

// A decimal number as a braced key writes it: sign, digits with an optional
// point (a digit on at least one side), optional exponent; or inf, infinity, nan.
std::optional<double> parse_decimal(std::string_view s) {
    bool negative = false;
    std::string_view body = s;
    if (!body.empty() && (body[0] == '+' || body[0] == '-')) {
        negative = body[0] == '-';
        body.remove_prefix(1);
    }
    if (equals_ignoring_case(body, "inf") || equals_ignoring_case(body, "infinity"))
        return negative ? -std::numeric_limits<double>::infinity() : std::numeric_limits<double>::infinity();
    if (equals_ignoring_case(body, "nan")) return std::numeric_limits<double>::quiet_NaN();

    // The hand scan checks the whole grammar first, so "." and "e5" fail for lack of mantissa
    // digits and trailing junk fails at the end check.
    std::size_t i = 0, int_digits = 0, frac_digits = 0;
    while (i < body.size() && is_digit(body[i])) ++i, ++int_digits;
    if (i < body.size() && body[i] == '.') {
        ++i;
        while (i < body.size() && is_digit(body[i])) ++i, ++frac_digits;
    }
    if (int_digits + frac_digits == 0) return std::nullopt;
    const std::size_t mantissa_end = i;
    long long exponent = 0;
    if (i < body.size() && (body[i] == 'e' || body[i] == 'E')) {
        ++i;
        bool exp_negative = false;
        if (i < body.size() && (body[i] == '+' || body[i] == '-')) exp_negative = body[i++] == '-';
        const std::size_t exp_start = i;
        while (i < body.size() && is_digit(body[i])) {
            // The exponent stops growing once it passes 100000, far beyond double range, so a long
            // digit run cannot overflow long long.
            if (exponent < 100000) exponent = exponent * 10 + (body[i] - '0');
            ++i;
        }
        if (i == exp_start) return std::nullopt;
        if (exp_negative) exponent = -exponent;
    }
    if (i != body.size()) return std::nullopt;

    double v = 0;
    // body has no sign, so the sign, including that of infinity and zero, is applied at the end.
    const auto r = std::from_chars(body.data(), body.data() + body.size(), v);
    if (r.ec == std::errc::result_out_of_range) {
        // Too large gives infinity and too small gives zero, as an IEEE reader
        // rounds; which one depends on where the first significant digit sits.
        const std::string_view int_part = body.substr(0, int_digits);
        // With no point, std::min keeps the start at int_digits, inside body, and frac_part is
        // empty.
        const std::string_view frac_part = body.substr(std::min(int_digits + 1, mantissa_end), frac_digits);
        const auto lead = int_part.find_first_not_of('0');
        // "12e400": lead 0, two integer digits, so 2 + 400 = 402 > 0 and the value is infinity.
        // "0.000123e-400": no nonzero integer digit, first nonzero fraction digit at index 3, so
        // −400 − 3 = −403 and the value is 0.
        const long long decimal_exponent =
            lead != std::string_view::npos
                ? static_cast<long long>(int_digits - lead) + exponent
                : exponent - static_cast<long long>(frac_part.find_first_not_of('0'));
        v = decimal_exponent > 0 ? std::numeric_limits<double>::infinity() : 0.0;
    } else if (r.ec != std::errc{} || r.ptr != body.data() + body.size()) {
        return std::nullopt;
    }
    return negative ? -v : v;
}

// Whole values, including −0.0 (written "0"), go out as integers; others go out in fixed notation.
void append_number(std::string& out, double v) {
    if (std::isnan(v)) {
        out += "NaN";
        return;
    }
    if (std::isinf(v)) {
        out += v < 0 ? "-inf" : "inf";
        return;
    }
    if (std::trunc(v) == v) {
        long long whole;
        // Whole values outside long long are written as its limits, so 1e20 is written as
        // 9223372036854775807.
        if (v >= 9223372036854775808.0)
            whole = std::numeric_limits<long long>::max();
        else if (v < -9223372036854775808.0)
            whole = std::numeric_limits<long long>::min();
        else
            whole = static_cast<long long>(v);
        out += std::to_string(whole);
        return;
    }
    // The shortest round-tripping text in fixed notation: about 330 characters
    // for the smallest subnormal.
    std::array<char, 400> buf;
    // Fixed format without a precision gives the shortest text that reads back to the same double,
    // so 0.1 is written as "0.1".
    const auto r = std::to_chars(buf.data(), buf.data() + buf.size(), v, std::chars_format::fixed);
    out.append(buf.data(), r.ptr);
}

}  // namespace

// "Él-Ñoño" gives "ElNono": É lowers to é, which maps to "e" and is upper-cased because unchanged
// is false, and "-" has no row and is dropped. "ß" gives "ss" and "Æ" gives "Ae".
std::string ascii_slug(std::string_view text) {
    std::string out;
    const auto* p = reinterpret_cast<const uint8_t*>(text.data());
    const auto n = static_cast<int32_t>(text.size());
    for (int32_t i = 0; i < n;) {
        UChar32 c;
        U8_NEXT(p, i, n, c);
        // U8_NEXT has already advanced i past the bad bytes, so the loop still progresses.
        if (c < 0) continue;  // a broken byte sequence yields nothing
        if (ascii_alnum(c)) {
            out += static_cast<char>(c);
            continue;
        }
        const LowerForm lower = lower_form(c);
        const char* ascii = transliteration(lower.first);
        if (!ascii) continue;
        const std::size_t at = out.size();
        out += ascii;
        // Only the first letter of a multi-letter replacement is upper-cased.
        if (!lower.unchanged) out[at] = static_cast<char>(out[at] - 'a' + 'A');
    }
    return out;
}

// "a.alt3" gives 3, "a.alt" gives 0 (nothing after), "a.alt12b" gives 0, and "42", having no
// ".alt", gives 42. Checking against the 32-bit maximum after each digit keeps the 64-bit
// accumulator from overflowing, so "4294967296" gives 0.
std::uint32_t alt_number(std::string_view name) {
    const auto at = name.rfind(".alt");
    std::string_view digits = at == std::string_view::npos ? name : name.substr(at + 4);
    if (!digits.empty() && digits[0] == '+') digits.remove_prefix(1);
    if (digits.empty()) return 0;
    std::uint64_t v = 0;
    for (char c : digits) {
        if (!is_digit(c)) return 0;
        v = v * 10 + static_cast<std::uint64_t>(c - '0');
        if (v > std::numeric_limits<std::uint32_t>::max()) return 0;
    }
    return static_cast<std::uint32_t>(v);
}

// "{}" and "{,}" give an empty location, and "{wght}" gives none for lack of '='. A later
// duplicate key replaces an earlier one through insert_or_assign.
std::optional<Location> parse_braced_pairs(std::string_view text) {
    if (text.size() < 2 || text.front() != '{' || text.back() != '}') return std::nullopt;
    std::string_view inside = text.substr(1, text.size() - 2);
    Location loc;
    while (true) {
        // On the last piece comma is npos, and substr(0, npos) takes the rest.
        const auto comma = inside.find(',');
        const std::string_view piece = inside.substr(0, comma);
        if (!piece.empty()) {
            const auto eq = piece.find('=');
            if (eq == std::string_view::npos) return std::nullopt;
            const auto value = parse_decimal(trim_white_space(piece.substr(eq + 1)));
            if (!value) return std::nullopt;
            loc.insert_or_assign(std::string(trim_white_space(piece.substr(0, eq))), *value);
        }
        if (comma == std::string_view::npos) break;
        inside.remove_prefix(comma + 1);
    }
    return loc;
}

// {wght: 500, wdth: 75.5} is written as "{wdth=75.5,wght=500}", which parse_braced_pairs reads
// back.
std::string join_map_entries(const Location& location) {
    std::string out = "{";
    bool first = true;
    for (const auto& [key, value] : location) {
        if (!first) out += ',';
        first = false;
        out += key;
        out += '=';
        append_number(out, value);
    }
    out += '}';
    return out;
}

// Only a key's first character is checked.
std::vector<std::string> collect_glyph_layers(const Glyph& glyph) {
    std::vector<std::string> out;
    for (const auto& [key, layer] : glyph.layers)
        if (!key.empty() && key[0] == '{') out.push_back(key);
    return out;
}

}  // namespace core
