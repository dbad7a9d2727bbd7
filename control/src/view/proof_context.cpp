/*
 * Builds short strings for proofing one character in context, and a few text helpers around them.
 * A template is chosen by whether the code point is a listed combining mark, by its character
 * group and by ICU's case and number properties, then fill_context_template puts the character's
 * UTF-8 into each "{c}" hole. Glyph-name suffixes map to OpenType feature tags, Arabic form names
 * map to templates with a "{b}" hole, and collect_mapped_chars keeps only the characters a font
 * maps.
 */
#include "view/proof_context.h"

#include <unicode/uchar.h>
#include <unicode/utf8.h>

#include <algorithm>
#include <array>
#include <utility>

#include "source/char_groups.h"

namespace control {

namespace {

// Rows of the character-group table that choose a template.
enum Group : std::uint64_t {
    k_greek = 4, k_cyrillic = 5, k_armenian_georgian = 6, k_hebrew = 7, k_arabic = 8, k_indic = 9,
    k_southeast_asian = 10, k_cjk = 11, k_box_drawing = 16,
};

// U8_APPEND_UNSAFE writes without a bounds check; every caller here tests is_scalar_value first,
// and U8_MAX_LENGTH bytes hold any scalar value.
void append_utf8(std::string& out, std::uint32_t c) {
    char buffer[U8_MAX_LENGTH];
    std::size_t length = 0;
    U8_APPEND_UNSAFE(buffer, length, c);
    out.append(buffer, length);
}

// The combining marks that get a frame of bases rather than a frame of letters.
bool is_proofed_as_mark(std::uint32_t c) {
    static constexpr std::pair<std::uint32_t, std::uint32_t> k_ranges[] = {
        {0x0300, 0x036F}, {0x0483, 0x0489}, {0x0591, 0x05BD}, {0x05BF, 0x05BF}, {0x05C1, 0x05C2},
        {0x05C4, 0x05C5}, {0x05C7, 0x05C7}, {0x0610, 0x061A}, {0x064B, 0x065F}, {0x0670, 0x0670},
        {0x06D6, 0x06DC}, {0x06DF, 0x06E4}, {0x06E7, 0x06E8}, {0x06EA, 0x06ED}, {0x08D3, 0x08FF},
        {0x0E31, 0x0E31}, {0x0E34, 0x0E3A}, {0x0E47, 0x0E4E}, {0x1AB0, 0x1AFF}, {0x1DC0, 0x1DFF},
        {0x20D0, 0x20FF}, {0xFE20, 0xFE2F},
    };
    // Ranges are inclusive; a single code point is written as a range of one.
    return std::any_of(std::begin(k_ranges), std::end(k_ranges),
                       [c](const auto& r) { return c >= r.first && c <= r.second; });
}

bool is_numeric(std::uint32_t c) {
    const auto type = u_charType(UChar32(c));
    return type == U_DECIMAL_DIGIT_NUMBER || type == U_LETTER_NUMBER || type == U_OTHER_NUMBER;
}

bool is_uppercase(std::uint32_t c) { return u_hasBinaryProperty(UChar32(c), UCHAR_UPPERCASE); }
bool is_lowercase(std::uint32_t c) { return u_hasBinaryProperty(UChar32(c), UCHAR_LOWERCASE); }

std::string_view mark_template(std::uint32_t c, std::uint64_t group) {
    // Hebrew and Arabic marks sit on bases of their own script; other marks on Latin bases, with a
    // Greek base added only for 0x0300 to 0x036F.
    if (group == k_hebrew) return "ב{c} ש{c} ה{c}";
    if (group == k_arabic) return "ب{c} س{c}ب م{c}";
    if (c >= 0x0300 && c <= 0x036F) return "o{c} n{c} H{c} α{c}";
    return "o{c} n{c} H{c}";
}

std::string_view letter_template(std::uint32_t c, std::uint64_t group) {
    // The group decides before any property test: Greek and Cyrillic choose their frame by case,
    // and several groups repeat the character with no bases.
    switch (group) {
        case k_greek:
            return is_uppercase(c) ? "ΗΗ{c}ΗΗ ΟΟ{c}ΟΟ" : "ηη{c}ηη οο{c}οο";
        case k_cyrillic:
            return is_uppercase(c) ? "НН{c}НН ОО{c}ОО" : "нн{c}нн оо{c}оо";
        case k_armenian_georgian:
        case k_indic:
        case k_southeast_asian:
        case k_cjk:
            return "{c}{c}{c} {c}";
        case k_hebrew:
            return "{c} הה{c}הה סס{c}סס";
        case k_arabic:
            return "{c}  ب{c}ب  س{c}";
        default:
            break;
    }
    // Tested in this order, so a character that is numeric takes the digit frame whatever its
    // case.
    if (is_numeric(c)) return "00{c}00 11{c}11";
    if (is_uppercase(c)) return "HH{c}HH OO{c}OO";
    if (is_lowercase(c)) return "nn{c}nn oo{c}oo";
    if (is_invisible_char(c)) return "H{c}H n{c}n";
    return "HH{c}HH nn{c}nn";
}

}  // namespace

std::string proof_context(std::uint32_t c) {
    if (!is_scalar_value(c)) return {};
    return proof_context_in_group(c, codepoint_group(c));
}

std::string proof_context_in_group(std::uint32_t c, std::uint64_t group) {
    if (!is_scalar_value(c)) return {};
    // The mark test comes first, so a listed combining mark takes a mark frame in any group, box
    // drawing included.
    if (is_proofed_as_mark(c)) return fill_context_template(mark_template(c, group), c);
    if (group == k_box_drawing) {
        // Eight copies, two spaces, then four pairs of H and the character: for c, "cccccccc
        // HcHcHcHc".
        std::string text;
        for (int i = 0; i < 8; ++i) append_utf8(text, c);
        text += "  ";
        for (int i = 0; i < 4; ++i) {
            text += 'H';
            append_utf8(text, c);
        }
        return text;
    }
    return fill_context_template(letter_template(c, group), c);
}

std::string fill_context_template(std::string_view text, std::uint32_t c) {
    std::string character;
    // For a value that is not a scalar, the holes are simply removed: "a{c}b" gives "ab".
    if (is_scalar_value(c)) append_utf8(character, c);
    std::string out;
    out.reserve(text.size() + 16);
    for (std::size_t at = 0;;) {
        const std::size_t hole = text.find("{c}", at);
        // When no hole is left, hole - at wraps to a huge count and substr takes the rest: "x{c}y"
        // appends "x", the character, then "y".
        out.append(text.substr(at, hole - at));
        if (hole == std::string_view::npos) break;
        out += character;
        at = hole + 3;
    }
    return out;
}

std::optional<std::string_view> arabic_form_template(std::string_view piece) {
    if (piece == "init") return "{b}ب";
    if (piece == "medi") return "ب{b}ب";
    if (piece == "fina") return "ب{b}";
    // The hole here is "{b}", which fill_context_template does not fill.
    if (piece == "isol") return "{b}";
    return std::nullopt;
}

std::optional<std::string_view> suffix_feature(std::string_view suffix) {
    // Only the part before the first dot counts: "sc.001" gives "sc", then "smcp"; a suffix
    // without a dot is used whole.
    const std::string_view piece = suffix.substr(0, suffix.find('.'));
    static constexpr std::pair<std::string_view, std::string_view> k_named[] = {
        {"sc", "smcp"}, {"tf", "tnum"}, {"lf", "lnum"}, {"osf", "onum"}, {"alt", "salt"},
        {"swash", "swsh"}, {"superior", "sups"}, {"inferior", "subs"},
    };
    for (const auto& [name, tag] : k_named) {
        if (piece == name) return tag;
    }
    static constexpr std::string_view k_tags[] = {
        "smcp", "c2sc", "tnum", "lnum", "onum", "pnum", "sups", "subs", "sinf", "numr",
        "dnom", "case", "zero", "salt", "swsh", "titl", "hist", "ordn", "frac", "locl",
    };
    for (std::string_view tag : k_tags) {
        if (piece == tag) return piece;
    }
    auto digit = [](char ch) { return ch >= '0' && ch <= '9'; };
    // Two digits are required: "ss03" passes, "ss3" and "ss003" give nothing.
    if (piece.size() == 4 && (piece.starts_with("ss") || piece.starts_with("cv")) && digit(piece[2]) &&
        digit(piece[3])) {
        return piece;
    }
    return std::nullopt;
}

bool is_invisible_char(std::uint32_t c) {
    if (c <= 0x1F || c == 0xAD || (c >= 0x200B && c <= 0x200F) || (c >= 0x2060 && c <= 0x2064) || c == 0xFEFF) {
        return true;
    }
    // Beyond the fixed list, only scalar values with ICU's White_Space property count as
    // invisible.
    return is_scalar_value(c) && u_hasBinaryProperty(UChar32(c), UCHAR_WHITE_SPACE);
}

std::string codes_to_string(std::span<const std::uint32_t> codes) {
    std::string text;
    for (std::uint32_t c : codes) {
        // Values that are not scalars are dropped without a trace.
        if (is_scalar_value(c)) append_utf8(text, c);
    }
    return text;
}

std::string collect_mapped_chars(std::string_view text, std::optional<std::uint32_t> marker, const MapsChar& maps) {
    std::string out;
    out.reserve(text.size());
    const auto* bytes = reinterpret_cast<const std::uint8_t*>(text.data());
    const auto length = static_cast<std::int32_t>(text.size());
    for (std::int32_t at = 0; at < length;) {
        const std::int32_t start = at;
        UChar32 c = 0;
        U8_NEXT(bytes, at, length, c);
        // U8_NEXT has already moved past the ill-formed bytes, so they are skipped and the loop
        // goes on.
        if (c < 0) continue;  // not UTF-8: nothing a font could map
        const auto code = static_cast<std::uint32_t>(c);
        // The space and the marker are always kept, whether or not the font maps them; the
        // original bytes from start to at are copied.
        if (code == 0x20 || (marker && code == *marker) || maps(code)) {
            out.append(text.substr(std::size_t(start), std::size_t(at - start)));
        }
    }
    return out;
}

}  // namespace control
