/*
 * Builds the letter pairs whose joins are reviewed in a font, and the texts that show those joins.
 * join_pair_alphabet asks the MapsChar callback which letters the font maps and lists the pairs in
 * four groups. pair_proof_line and pair_shaping_text each turn one pair into UTF-8 text and record
 * the byte ranges its letters take. pair_name gives the pair's label. Every text is built through
 * append_utf8, so each recorded offset is a byte offset into UTF-8, and no function keeps state
 * beyond its arguments and the constant tables.
 */
#include "source/join_pairs.h"

#include <unicode/uchar.h>
#include <unicode/utf8.h>

#include <algorithm>
#include <array>
#include <optional>

namespace control {

namespace {

// Accented letters tried one by one in join_pair_alphabet; a letter the font does not map adds no
// pair.
constexpr std::array<std::uint32_t, 90> k_accented = {
    0x00E0, 0x00E1, 0x00E2, 0x00E3, 0x00E4, 0x00E5, 0x0101, 0x0103, 0x0105, 0x00E7, 0x0107, 0x0109, 0x010B,
    0x010D, 0x010F, 0x0111, 0x00E8, 0x00E9, 0x00EA, 0x00EB, 0x0113, 0x0115, 0x0117, 0x0119, 0x011B, 0x011D,
    0x011F, 0x0121, 0x0123, 0x0125, 0x0127, 0x00EC, 0x00ED, 0x00EE, 0x00EF, 0x0129, 0x012B, 0x012D, 0x012F,
    0x0131, 0x0135, 0x0137, 0x013A, 0x013C, 0x013E, 0x0140, 0x0142, 0x00F1, 0x0144, 0x0146, 0x0148, 0x00F2,
    0x00F3, 0x00F4, 0x00F5, 0x00F6, 0x00F8, 0x014D, 0x014F, 0x0151, 0x0153, 0x0155, 0x0157, 0x0159, 0x015B,
    0x015D, 0x015F, 0x0161, 0x0163, 0x0165, 0x0167, 0x00F9, 0x00FA, 0x00FB, 0x00FC, 0x0169, 0x016B, 0x016D,
    0x016F, 0x0171, 0x0173, 0x0175, 0x00FD, 0x00FF, 0x0177, 0x017A, 0x017C, 0x017E, 0x00E6, 0x00DF};
// The letters counted against k_min_arabic_letters; the mapped ones are the second letters of
// every Arabic pair.
constexpr std::array<std::uint32_t, 28> k_arabic_letters = {
    0x0627, 0x0628, 0x062A, 0x062B, 0x062C, 0x062D, 0x062E, 0x062F, 0x0630, 0x0631, 0x0632, 0x0633, 0x0634, 0x0635,
    0x0636, 0x0637, 0x0638, 0x0639, 0x063A, 0x0641, 0x0642, 0x0643, 0x0644, 0x0645, 0x0646, 0x0647, 0x0648, 0x064A};
/// Fewer mapped Arabic letters than this is a font with a few Arabic glyphs, not an Arabic font.
constexpr std::size_t k_min_arabic_letters = 10;
// Tried in this order: the first that the font maps and that differs from the letter in hand
// becomes the companion.
constexpr std::array<std::uint32_t, 4> k_latin_companions = {0x006E, 0x006D, 0x0075, 0x0069};
// Used only by pair_shaping_text, with the same first-mapped rule as the Latin set.
constexpr std::array<std::uint32_t, 4> k_arabic_companions = {0x0628, 0x0646, 0x062A, 0x0633};
/// The Arabic letters that join to a following letter.
constexpr std::array<std::uint32_t, 23> k_arabic_joining = {
    0x0628, 0x062A, 0x062B, 0x062C, 0x062D, 0x062E, 0x0633, 0x0634, 0x0635, 0x0636, 0x0637, 0x0638,
    0x0639, 0x063A, 0x0641, 0x0642, 0x0643, 0x0644, 0x0645, 0x0646, 0x0647, 0x064A, 0x0626};

// Covers the whole block, so a pair counts as Arabic when either letter falls in it, even a letter
// missing from the tables here.
bool is_arabic(std::uint32_t c) { return c >= 0x0600 && c <= 0x06FF; }

// ICU's Lowercase property, not just a to z, so an accented lowercase first letter also gets the
// lowercase frames and a leading companion.
bool is_lowercase(std::uint32_t c) { return u_hasBinaryProperty(static_cast<UChar32>(c), UCHAR_LOWERCASE) != 0; }

// Writes the one to four UTF-8 bytes of the code point into a local buffer sized for the longest
// sequence, then appends them.
void append_utf8(std::string& out, std::uint32_t c) {
    char buffer[U8_MAX_LENGTH];
    std::size_t length = 0;
    U8_APPEND_UNSAFE(buffer, length, static_cast<UChar32>(c));
    out.append(buffer, length);
}

}  // namespace

bool is_arabic_pair(const JoinPair& pair) { return is_arabic(pair.first) || is_arabic(pair.second); }

// The mapped lowercase and Arabic letters are gathered first because they are reused as second
// letters. Example: a font mapping a, b and A gives aa, ab, ba, bb (group 21), then Aa, Ab (group
// 22); n mapped lowercase letters give n*n lowercase pairs.
std::vector<JoinPair> join_pair_alphabet(const MapsChar& maps) {
    std::vector<std::uint32_t> lower, arabic;
    for (std::uint32_t c = 'a'; c <= 'z'; ++c)
        if (maps(c)) lower.push_back(c);
    for (const std::uint32_t c : k_arabic_letters)
        if (maps(c)) arabic.push_back(c);

    std::vector<JoinPair> pairs;
    for (const std::uint32_t f : lower)
        for (const std::uint32_t s : lower) pairs.push_back({k_join_lowercase, f, s});
    for (std::uint32_t cap = 'A'; cap <= 'Z'; ++cap)
        if (maps(cap))
            for (const std::uint32_t s : lower) pairs.push_back({k_join_capital, cap, s});
    // A letter with no usable companion adds nothing; otherwise it adds two pairs, companion first
    // and then the letter first.
    for (const std::uint32_t letter : k_accented) {
        if (!maps(letter)) continue;
        const auto companion = std::find_if(k_latin_companions.begin(), k_latin_companions.end(),
                                            [&](std::uint32_t c) { return c != letter && maps(c); });
        if (companion == k_latin_companions.end()) continue;
        pairs.push_back({k_join_accented, *companion, letter});
        pairs.push_back({k_join_accented, letter, *companion});
    }
    // With 9 mapped Arabic letters no Arabic pair is made. Otherwise each mapped joining letter,
    // including one absent from k_arabic_letters, is paired with every mapped Arabic letter,
    // itself included.
    if (arabic.size() >= k_min_arabic_letters)
        for (const std::uint32_t j : k_arabic_joining)
            if (maps(j))
                for (const std::uint32_t r : arabic) pairs.push_back({k_join_arabic, j, r});
    return pairs;
}

// Run 0 keeps the value-initialized empty frame, so the bare pair always comes first. The Arabic
// test comes before the lowercase one. A first letter that is neither Arabic nor lowercase gets
// trailing letters only.
ProofLine pair_proof_line(const JoinPair& pair, const MapsChar& maps) {
    struct Frame {
        std::optional<std::uint32_t> before, after;
    };
    std::array<Frame, 3> frames{};
    if (is_arabic_pair(pair)) {
        frames[1] = {0x0628, 0x0628};
        frames[2] = {0x0633, 0x0633};
    } else if (is_lowercase(pair.first)) {
        frames[1] = {U'n', U'n'};
        frames[2] = {U'o', U'o'};
    } else {
        frames[1] = {std::nullopt, U'n'};
        frames[2] = {std::nullopt, U'o'};
    }
    ProofLine line;
    // Example: the Latin pair "ab" in a font mapping n and o gives "ab  nabn  oabo" with ranges
    // (0,2), (5,7), (11,13). The pair's own letters are appended whether or not the font maps
    // them. Only frame letters are checked.
    for (std::size_t run = 0; run < frames.size(); ++run) {
        if (run > 0) line.text += "  ";
        if (frames[run].before && maps(*frames[run].before)) append_utf8(line.text, *frames[run].before);
        const std::size_t start = line.text.size();
        append_utf8(line.text, pair.first);
        append_utf8(line.text, pair.second);
        line.pair_ranges.emplace_back(start, line.text.size());
        if (frames[run].after && maps(*frames[run].after)) append_utf8(line.text, *frames[run].after);
    }
    return line;
}

// Example: 'a' and 'n' give "a→n", five bytes, because the arrow takes three in UTF-8.
std::string pair_name(std::uint32_t first, std::uint32_t second) {
    std::string name;
    append_utf8(name, first);
    name += "\u2192";
    append_utf8(name, second);
    return name;
}

// The companion must be mapped and differ from both letters. Without one, neither side is added.
// Example: (n, a) in a font mapping n and m takes m and gives "mnam" with start 1, second_start 2,
// end 3. (A, b) gives "Abn" with no leading n, since A is not lowercase.
PairText pair_shaping_text(const JoinPair& pair, const MapsChar& maps) {
    const bool arabic = is_arabic_pair(pair);
    const auto& set = arabic ? k_arabic_companions : k_latin_companions;
    const auto companion = std::find_if(set.begin(), set.end(), [&](std::uint32_t c) {
        return c != pair.first && c != pair.second && maps(c);
    });
    const bool has_companion = companion != set.end();
    const bool leading = has_companion && (arabic || is_lowercase(pair.first));
    const bool trailing =
        has_companion && (arabic ? std::find(k_arabic_joining.begin(), k_arabic_joining.end(), pair.second) !=
                                       k_arabic_joining.end()
                                 : u_hasBinaryProperty(static_cast<UChar32>(pair.second), UCHAR_ALPHABETIC) != 0);
    PairText out;
    if (leading) append_utf8(out.text, *companion);
    // Each offset is read between appends, so the three offsets are byte offsets bounding exactly
    // the pair's two letters.
    out.start = out.text.size();
    append_utf8(out.text, pair.first);
    out.second_start = out.text.size();
    append_utf8(out.text, pair.second);
    out.end = out.text.size();
    if (trailing) append_utf8(out.text, *companion);
    return out;
}

}  // namespace control
