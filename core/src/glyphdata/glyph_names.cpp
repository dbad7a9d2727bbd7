/*
 * Maps between glyph names and code points in both directions. A name is read by dropping
 * everything from its first '.', then trying a single ASCII letter, the known names, the uniXXXX
 * and uXXXXX[X] hexadecimal forms, and last a table of precomposed Latin names built once on first
 * use. A code point is named from the known names, else as its canonical decomposition's base name
 * followed by combining-mark names, else in hexadecimal.
 */
#include "glyphdata/glyph_names.h"

#include <unicode/normalizer2.h>
#include <unicode/unistr.h>

#include <charconv>
#include <cstdio>
#include <mutex>

#include "glyphdata/known_glyph_names.h"

namespace core {

namespace {

bool ascii_letter(std::uint32_t c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); }

bool scalar_value(std::uint32_t c) { return c <= 0x10FFFF && (c < 0xD800 || c > 0xDFFF); }

// The full canonical decomposition, or the code point alone.
std::vector<std::uint32_t> decomposition(std::uint32_t c) {
    // Surrogates and values past 0x10FFFF are not decomposed and come back alone.
    if (!scalar_value(c)) return {c};
    UErrorCode err = U_ZERO_ERROR;
    const icu::Normalizer2* nfd = icu::Normalizer2::getNFDInstance(err);
    icu::UnicodeString d;
    // getDecomposition returns false for a character without one, giving the code point alone; 'A'
    // gives {0x41}, while U+00E9 gives {0x65, 0x301}.
    if (U_FAILURE(err) || !nfd->getDecomposition(static_cast<UChar32>(c), d)) return {c};
    std::vector<std::uint32_t> out;
    for (int32_t i = 0; i < d.length();) {
        const UChar32 cp = d.char32At(i);
        out.push_back(static_cast<std::uint32_t>(cp));
        // d holds UTF-16, so this steps over both units of a surrogate pair.
        i += U16_LENGTH(cp);
    }
    return out;
}

// "+"? followed by hexadecimal digits only.
std::optional<std::uint32_t> read_hex(std::string_view s) {
    if (!s.empty() && s[0] == '+') s.remove_prefix(1);
    if (s.empty()) return std::nullopt;
    std::uint32_t v = 0;
    for (char ch : s) {
        std::uint32_t d;
        if (ch >= '0' && ch <= '9')
            d = static_cast<std::uint32_t>(ch - '0');
        else if (ch >= 'A' && ch <= 'F')
            d = static_cast<std::uint32_t>(ch - 'A' + 10);
        else if (ch >= 'a' && ch <= 'f')
            d = static_cast<std::uint32_t>(ch - 'a' + 10);
        else
            return std::nullopt;
        v = v * 16 + d;  // at most six digits: no overflow
    }
    return v;
}

bool all_named_marks(const std::vector<std::uint32_t>& d) {
    // Index 0 is the base character, so only the rest must have mark names.
    for (std::size_t i = 1; i < d.size(); ++i)
        if (!combining_mark_name(d[i])) return false;
    return true;
}

std::string hex_name(std::uint32_t c) {
    // "uni%04X" or "u%05X", without a formatted print per character.
    char digits[8];
    const auto end = std::to_chars(digits, digits + sizeof digits, c, 16).ptr;
    const auto length = static_cast<std::size_t>(end - digits);
    // For example, 0xE9 gives the digits "e9", padded to "uni00E9", and 0x1F600 gives "u1F600";
    // above 0xFFFFF, six digits need no padding.
    const std::size_t width = c < 0x10000 ? 4 : 5;
    std::string name(c < 0x10000 ? "uni" : "u");
    name.append(length < width ? width - length : 0, '0');
    for (std::size_t i = 0; i < length; ++i)
        name += static_cast<char>(digits[i] >= 'a' ? digits[i] - 'a' + 'A' : digits[i]);
    return name;
}

}  // namespace

std::optional<std::uint32_t> codepoint_for_glyph_name(std::string_view name) {
    const std::string_view base = name.substr(0, name.find('.'));
    // For example, "A.sc" has base "A" and maps to 0x41.
    if (base.size() == 1 && ascii_letter(static_cast<unsigned char>(base[0]))) return static_cast<unsigned char>(base[0]);
    if (const auto known = known_codepoint(base)) return known;
    if (base.size() == 7 && base.starts_with("uni")) return read_hex(base.substr(3));
    // "uXXXXX": a base such as "uacute" that is no hexadecimal number is one of
    // the precomposed letters, so it goes on to the table.
    if ((base.size() == 6 || base.size() == 7) && base[0] == 'u')
        if (const auto v = read_hex(base.substr(1))) return v;
    const auto& table = glyph_name_table();
    const auto it = table.find(std::string(base));
    if (it == table.end()) return std::nullopt;
    return it->second;
}

std::string glyph_name_for_codepoint(std::uint32_t c) {
    if (ascii_letter(c)) return std::string(1, static_cast<char>(c));
    if (const auto known = known_name(c)) return std::string(*known);
    const auto d = decomposition(c);
    // When the base itself has only a hexadecimal name, the whole character falls through to a
    // hexadecimal name of its own.
    if (d.size() > 1 && all_named_marks(d)) {
        std::string base = glyph_name_for_codepoint(d[0]);
        if (!(base.size() > 2 && base.starts_with("uni"))) {
            if (base == "idotless" || base == "jdotless") base.erase(1);  // named after the letter
            for (std::size_t i = 1; i < d.size(); ++i) base += *combining_mark_name(d[i]);
            return base;
        }
    }
    return hex_name(c);
}

std::optional<std::vector<std::string>> component_names(std::uint32_t c) {
    const auto d = decomposition(c);
    if (d.size() < 2 || !all_named_marks(d)) return std::nullopt;
    bool accent_above = false;
    for (std::size_t i = 1; i < d.size(); ++i)
        if (d[i] != 0x0323 && d[i] != 0x0326 && d[i] != 0x0327 && d[i] != 0x0328) accent_above = true;
    std::vector<std::string> out;
    if (accent_above && d[0] == 'i')
        out.emplace_back("idotless");
    else if (accent_above && d[0] == 'j')
        out.emplace_back("jdotless");
    else
        out.push_back(glyph_name_for_codepoint(d[0]));
    // Marks here are named through glyph_name_for_codepoint, as standalone glyphs, not by their
    // combining-mark suffixes.
    for (std::size_t i = 1; i < d.size(); ++i) out.push_back(glyph_name_for_codepoint(d[i]));
    return out;
}

const std::unordered_map<std::string, std::uint32_t>& glyph_name_table() {
    // A function-local static: built by exactly one caller, the others wait.
    static const std::unordered_map<std::string, std::uint32_t> table = [] {
        std::unordered_map<std::string, std::uint32_t> m;
        // These ranges are Latin-1 Supplement through Latin Extended-B, and Latin Extended
        // Additional. Where two code points share a name, emplace keeps the first.
        for (const auto& [lo, hi] : {std::pair<std::uint32_t, std::uint32_t>{0x00C0, 0x024F}, {0x1E00, 0x1EFF}})
            for (std::uint32_t c = lo; c <= hi; ++c) m.emplace(glyph_name_for_codepoint(c), c);
        return m;
    }();
    return table;
}

}  // namespace core
