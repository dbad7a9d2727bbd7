/*
 * Names join pairs and builds the text shaped for them. It picks a companion letter from a Latin
 * or an Arabic set and places it before and after the pair, each side under its own condition. It
 * records the byte offsets of each letter in the UTF-8 result.
 */
#include "links/join_pairs.h"

#include <unicode/uchar.h>
#include <unicode/utf8.h>

#include <algorithm>
#include <array>

namespace control {

namespace {

// Companions are listed in order of preference, and the first that the font maps and that is
// neither letter of the pair is used.
constexpr std::array<std::uint32_t, 4> k_latin_companions = {0x006E, 0x006D, 0x0075, 0x0069};
constexpr std::array<std::uint32_t, 4> k_arabic_companions = {0x0628, 0x0646, 0x062A, 0x0633};
/// The Arabic letters that join to a following letter.
constexpr std::array<std::uint32_t, 23> k_arabic_joining = {
    0x0628, 0x062A, 0x062B, 0x062C, 0x062D, 0x062E, 0x0633, 0x0634, 0x0635, 0x0636, 0x0637, 0x0638,
    0x0639, 0x063A, 0x0641, 0x0642, 0x0643, 0x0644, 0x0645, 0x0646, 0x0647, 0x064A, 0x0626};

// Only the basic Arabic block, U+0600 to U+06FF, counts as Arabic.
bool is_arabic(std::uint32_t c) { return c >= 0x0600 && c <= 0x06FF; }

void append_utf8(std::string& out, std::uint32_t c) {
    char buffer[U8_MAX_LENGTH];
    std::size_t length = 0;
    U8_APPEND_UNSAFE(buffer, length, static_cast<UChar32>(c));
    out.append(buffer, length);
}

}  // namespace

std::string pair_name(std::uint32_t first, std::uint32_t second) {
    std::string name;
    append_utf8(name, first);
    name += "\u2192";
    append_utf8(name, second);
    return name;
}

PairText pair_shaping_text(const JoinPair& pair, const MapsChar& maps) {
    const bool arabic = is_arabic(pair.first) || is_arabic(pair.second);
    const auto& set = arabic ? k_arabic_companions : k_latin_companions;
    const auto companion = std::find_if(set.begin(), set.end(), [&](std::uint32_t c) {
        return c != pair.first && c != pair.second && maps(c);
    });
    const bool has_companion = companion != set.end();
    // A Latin pair gets a leading companion only when its first letter is lowercase, so "A→n" has
    // none before it.
    const bool leading = has_companion && (arabic || u_hasBinaryProperty(static_cast<UChar32>(pair.first), UCHAR_LOWERCASE));
    // A trailing companion needs an Arabic second letter from the joining list, or a Latin second
    // letter that is alphabetic.
    const bool trailing =
        has_companion && (arabic ? std::find(k_arabic_joining.begin(), k_arabic_joining.end(), pair.second) !=
                                       k_arabic_joining.end()
                                 : u_hasBinaryProperty(static_cast<UChar32>(pair.second), UCHAR_ALPHABETIC) != 0);
    PairText out;
    if (leading) append_utf8(out.text, *companion);
    // The offsets are taken after the leading companion is written. For a→b with companion n, the
    // text is "nabn" with start 1, second_start 2 and end 3.
    out.start = out.text.size();
    append_utf8(out.text, pair.first);
    out.second_start = out.text.size();
    append_utf8(out.text, pair.second);
    out.end = out.text.size();
    if (trailing) append_utf8(out.text, *companion);
    return out;
}

}  // namespace control
