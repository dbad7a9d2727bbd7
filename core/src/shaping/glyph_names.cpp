/*
 * Produces one name per glyph id from a font's tables. post_names reads post 1.0 or 2.0, the CFF
 * charset is the next source, and font_glyph_names copies whichever answers first through
 * set_usable_name into owned strings. glyph_names adds "gid" names as the last resort. Post names
 * are views into the table's bytes or the static Macintosh list, so they live only until fill
 * copies them.
 */
#include "shaping/glyph_names.h"

#include <algorithm>
#include <optional>

#include "cff/cff_charset.h"
#include "cff/utf8.h"

namespace core {

namespace {

// The longest name kept, in bytes; set_usable_name cuts every name to it.
constexpr std::size_t k_max_name_bytes = 63;
constexpr std::size_t k_mac_glyph_count = 258;

// The 258 standard Macintosh glyph names of post versions 1.0 and 2.0.
constexpr const char* k_mac_names[k_mac_glyph_count] = {
    ".notdef", ".null", "nonmarkingreturn", "space", "exclam", "quotedbl", "numbersign", "dollar", "percent",
    "ampersand", "quotesingle", "parenleft", "parenright", "asterisk", "plus", "comma", "hyphen", "period", "slash",
    "zero", "one", "two", "three", "four", "five", "six", "seven", "eight", "nine", "colon", "semicolon", "less",
    "equal", "greater", "question", "at", "A", "B", "C", "D", "E", "F", "G", "H", "I", "J", "K", "L", "M", "N", "O",
    "P", "Q", "R", "S", "T", "U", "V", "W", "X", "Y", "Z", "bracketleft", "backslash", "bracketright",
    "asciicircum", "underscore", "grave", "a", "b", "c", "d", "e", "f", "g", "h", "i", "j", "k", "l", "m", "n", "o",
    "p", "q", "r", "s", "t", "u", "v", "w", "x", "y", "z", "braceleft", "bar", "braceright", "asciitilde",
    "Adieresis", "Aring", "Ccedilla", "Eacute", "Ntilde", "Odieresis", "Udieresis", "aacute", "agrave",
    "acircumflex", "adieresis", "atilde", "aring", "ccedilla", "eacute", "egrave", "ecircumflex", "edieresis",
    "iacute", "igrave", "icircumflex", "idieresis", "ntilde", "oacute", "ograve", "ocircumflex", "odieresis",
    "otilde", "uacute", "ugrave", "ucircumflex", "udieresis", "dagger", "degree", "cent", "sterling", "section",
    "bullet", "paragraph", "germandbls", "registered", "copyright", "trademark", "acute", "dieresis", "notequal",
    "AE", "Oslash", "infinity", "plusminus", "lessequal", "greaterequal", "yen", "mu", "partialdiff", "summation",
    "product", "pi", "integral", "ordfeminine", "ordmasculine", "Omega", "ae", "oslash", "questiondown",
    "exclamdown", "logicalnot", "radical", "florin", "approxequal", "Delta", "guillemotleft", "guillemotright",
    "ellipsis", "nonbreakingspace", "Agrave", "Atilde", "Otilde", "OE", "oe", "endash", "emdash", "quotedblleft",
    "quotedblright", "quoteleft", "quoteright", "divide", "lozenge", "ydieresis", "Ydieresis", "fraction",
    "currency", "guilsinglleft", "guilsinglright", "fi", "fl", "daggerdbl", "periodcentered", "quotesinglbase",
    "quotedblbase", "perthousand", "Acircumflex", "Ecircumflex", "Aacute", "Edieresis", "Egrave", "Iacute",
    "Icircumflex", "Idieresis", "Igrave", "Oacute", "Ocircumflex", "apple", "Ograve", "Uacute", "Ucircumflex",
    "Ugrave", "dotlessi", "circumflex", "tilde", "macron", "breve", "dotaccent", "ring", "cedilla", "hungarumlaut",
    "ogonek", "caron", "Lslash", "lslash", "Scaron", "scaron", "Zcaron", "zcaron", "brokenbar", "Eth", "eth",
    "Yacute", "yacute", "Thorn", "thorn", "minus", "multiply", "onesuperior", "twosuperior", "threesuperior",
    "onehalf", "onequarter", "threequarters", "franc", "Gbreve", "gbreve", "Idotaccent", "Scedilla", "scedilla",
    "Cacute", "cacute", "Ccaron", "ccaron", "dcroat"};

/// Whether a name's bytes are UTF-8. Names are nearly always ASCII, which one pass
/// without branches tells (the full check only for the others).
bool is_utf8_name(std::string_view s) {
    // The OR of every byte stays below 0x80 only when no byte has its high bit set, so a
    // pure-ASCII name skips the full check.
    unsigned char high = 0;
    for (const char c : s) high |= static_cast<unsigned char>(c);
    return high < 0x80 || is_valid_utf8(s);
}

/// Sets `out` to a name as the rest of the program sees it: at most 63 bytes, valid
/// UTF-8, not empty.
void set_usable_name(std::string& out, std::string_view raw, std::uint32_t gid) {
    const std::string_view cut = raw.substr(0, k_max_name_bytes);
    // For example, an empty post string for glyph 12 becomes "gid12".
    if (cut.empty() || !is_utf8_name(cut)) out = "gid" + std::to_string(gid);
    else out.assign(cut);
}

/// Names from post 1.0 or 2.0; nothing when post is of another version or too short.
std::optional<std::vector<std::string_view>> post_names(Bytes post, std::uint32_t num_glyphs) {
    // 32 bytes is the fixed post header; the version is its first big-endian 32-bit field.
    if (post.size() < 32) return std::nullopt;
    const std::uint32_t version = be32(post, 0);
    std::vector<std::string_view> names;
    names.reserve(std::min<std::uint32_t>(num_glyphs, k_mac_glyph_count));
    if (version == 0x00010000) {
        // Version 1.0 stores no names: glyph g takes the g-th standard name, for at most 258
        // glyphs.
        for (std::uint32_t g = 0; g < num_glyphs && g < k_mac_glyph_count; ++g) names.emplace_back(k_mac_names[g]);
        return names;
    }
    // In version 2.0 a 16-bit glyph count sits at byte 32 and the index array starts at 34. A zero
    // count counts as no usable names.
    if (version != 0x00020000 || post.size() < 34 || be16(post, 32) == 0) return std::nullopt;
    const std::uint16_t count = be16(post, 32);
    names.reserve(std::min<std::uint32_t>(num_glyphs, count));
    const std::size_t indices_at = 34;
    // The Pascal strings that follow the index array, in order.
    std::vector<std::string_view> strings;
    strings.reserve(count);
    // The strings begin right after the count's 2-byte indices. Each is a length byte followed by
    // that many bytes, and reading stops at the first one that would run past the table.
    for (std::size_t at = indices_at + 2 * std::size_t{count}; at < post.size();) {
        const std::size_t len = post[at];
        if (at + 1 + len > post.size()) break;
        strings.emplace_back(reinterpret_cast<const char*>(&post[at + 1]), len);
        at += 1 + len;
    }
    // Only glyphs below both num_glyphs and the table's count are named, so the list can be
    // shorter than num_glyphs.
    for (std::uint32_t g = 0; g < num_glyphs && g < count; ++g) {
        auto index = read16(post, indices_at + 2 * std::size_t{g});
        if (!index) break;  // the index array itself is cut short
        // Index 3 gives "space"; index 260 gives strings[2], the third Pascal string.
        if (*index < k_mac_glyph_count) names.emplace_back(k_mac_names[*index]);
        else if (*index - k_mac_glyph_count < strings.size()) names.emplace_back(strings[*index - k_mac_glyph_count]);
        else names.emplace_back("");  // a string that is not there: a broken name, not an uncovered glyph
    }
    return names;
}

}  // namespace

std::optional<std::vector<std::string>> font_glyph_names(const FontTables& tables, std::uint32_t num_glyphs) {
    std::vector<std::string> names(num_glyphs);
    // fill copies at most num_glyphs names; glyphs past the end of a shorter source keep the empty
    // string they were made with.
    auto fill = [&](const auto& source) {
        for (std::uint32_t g = 0; g < num_glyphs && g < source.size(); ++g) set_usable_name(names[g], source[g], g);
    };
    // A post table of another version, or one too short, falls through to the CFF charset instead
    // of ending the search.
    if (auto post = tables.find(make_tag("post")))
        if (auto from_post = post_names(*post, num_glyphs)) {
            fill(*from_post);
            return names;
        }
    if (auto cff = tables.find(make_tag("CFF ")))
        if (auto from_cff = cff_glyph_names(*cff)) {
            fill(*from_cff);
            return names;
        }
    return std::nullopt;
}

std::vector<std::string> glyph_names(const FontTables& tables, std::uint32_t num_glyphs) {
    if (auto own = font_glyph_names(tables, num_glyphs)) return std::move(*own);
    std::vector<std::string> names(num_glyphs);
    // Glyph 0 gets "gid0", glyph 1 "gid1", and so on.
    for (std::uint32_t g = 0; g < num_glyphs; ++g) names[g] = "gid" + std::to_string(g);
    return names;
}

}  // namespace core
