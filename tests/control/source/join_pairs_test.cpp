/*
 * Tests how join pairs are chosen and turned into text. join_pair_alphabet builds grouped pairs
 * from the characters a font maps. pair_shaping_text puts companion letters around a pair and
 * reports the byte offsets where the pair and its second letter start and end. pair_proof_line
 * sets the pair in three frames and gives the byte range of each occurrence. The mapped characters
 * are given as a predicate over a set of code points.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <set>

#include "source/join_pairs.h"

using namespace control;

namespace {

// Builds the predicate: true only for the code points in letters.
MapsChar maps_of(std::u32string letters) {
    return [set = std::set<std::uint32_t>(letters.begin(), letters.end())](std::uint32_t c) { return set.count(c) != 0; };
}

// Counts in group 24 depend on how many of these letters, taken in this order, are mapped.
std::u32string arabic_letters(std::size_t n) {
    const std::u32string all = U"ابتثجحخدذرزسشصضطظعغفقكلمنهوي";
    return all.substr(0, n);
}

std::size_t count_group(const std::vector<JoinPair>& pairs, std::uint64_t group) {
    return static_cast<std::size_t>(std::count_if(pairs.begin(), pairs.end(), [&](const JoinPair& p) { return p.group == group; }));
}

}  // namespace

TEST(JoinPairAlphabet, Groups) {
    using P = std::vector<JoinPair>;
    // Group 21 holds every ordered pair of mapped lowercase letters, sorted by first and then
    // second letter: 3 letters give 9 pairs.
    EXPECT_EQ(join_pair_alphabet(maps_of(U"bna")),
              (P{{21, 'a', 'a'}, {21, 'a', 'b'}, {21, 'a', 'n'}, {21, 'b', 'a'}, {21, 'b', 'b'}, {21, 'b', 'n'},
                 {21, 'n', 'a'}, {21, 'n', 'b'}, {21, 'n', 'n'}}));
    // A capital pairs in group 22 with a lowercase letter after it; with a as the only lowercase
    // letter, group 21 has just a a.
    EXPECT_EQ(join_pair_alphabet(maps_of(U"aB")), (P{{21, 'a', 'a'}, {22, 'B', 'a'}}));
    EXPECT_TRUE(join_pair_alphabet(maps_of(U"ABC")).empty());  // capitals need lowercase letters
    // An accented letter takes the first companion the font maps, on either side.
    EXPECT_EQ(join_pair_alphabet(maps_of(U"éu")),
              (P{{21, 'u', 'u'}, {23, 'u', U'é'}, {23, U'é', 'u'}}));
    EXPECT_TRUE(join_pair_alphabet(maps_of(U"é")).empty());
    // Dotless ı differs from i, so i serves as its companion.
    EXPECT_EQ(count_group(join_pair_alphabet(maps_of(U"ıi")), 23), 2u);

    // Arabic: nothing with 9 of the 28 letters; with 10, every mapped joining letter
    // before every mapped letter.
    EXPECT_EQ(count_group(join_pair_alphabet(maps_of(arabic_letters(9))), 24), 0u);
    const P arabic = join_pair_alphabet(maps_of(arabic_letters(10)));
    // ا ب ت ث ج ح خ د ذ ر: the joining letters among them are ب ت ث ج ح خ.
    EXPECT_EQ(count_group(arabic, 24), 6u * 10u);
    // The first group 24 pair puts the first joining letter before the first letter of the list.
    EXPECT_EQ(arabic.front(), (JoinPair{24, U'ب', U'ا'}));
    EXPECT_EQ(count_group(join_pair_alphabet(maps_of(arabic_letters(28) + U"ئ")), 24), 23u * 28u);
}

TEST(JoinPairs, ShapingText) {
    struct Case {
        const char* what;
        JoinPair pair;
        std::u32string maps;
        std::string text;
        std::size_t start, second_start, end;
    };
    // Offsets count bytes of the UTF-8 text, and each Arabic letter takes 2 bytes: in نبا the pair
    // runs from 2 to 6, with its second letter at 4; for Latin, u is the companion, and a capital
    // gets none before it.
    const Case cases[] = {
        {"companions on both sides", {21, 'n', 'm'}, U"nmu", "unmu", 1, 2, 3},
        {"a capital has none before", {22, 'A', 'b'}, U"Abn", "Abn", 0, 1, 2},
        {"no companion left", {21, 'n', 'm'}, U"nm", "nm", 0, 1, 2},
        {"Arabic before alef: nothing after", {24, U'ب', U'ا'}, U"باتن", "نبا", 2, 4, 6},
        {"Arabic before teh: both sides", {24, U'ب', U'ت'}, U"بتن", "نبتن", 2, 4, 6},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const PairText t = pair_shaping_text(c.pair, maps_of(c.maps));
        EXPECT_EQ(t.text, c.text);
        EXPECT_EQ(t.start, c.start);
        EXPECT_EQ(t.second_start, c.second_start);
        EXPECT_EQ(t.end, c.end);
    }
    // A pair's name is its two letters joined by the U+2192 arrow.
    EXPECT_EQ(pair_name('a', 'n'), "a\u2192n");
}

TEST(JoinPairs, ProofLine) {
    using R = std::vector<std::pair<std::size_t, std::size_t>>;
    struct Case {
        const char* what;
        JoinPair pair;
        std::u32string maps;
        std::string text;
        R ranges;
    };
    // Ranges are byte offsets of each occurrence of the pair: in "rn  nrnn  orno" they are 0–2,
    // 5–7 and 11–13. When o is not mapped, the third frame is the bare pair, and Arabic letters
    // count 2 bytes each.
    const Case cases[] = {
        {"lowercase", {21, 'r', 'n'}, U"rno", "rn  nrnn  orno", R{{0, 2}, {5, 7}, {11, 13}}},
        {"capital", {22, 'A', 'b'}, U"Abno", "Ab  Abn  Abo", R{{0, 2}, {4, 6}, {9, 11}}},
        {"frame letters not mapped", {21, 'r', 'n'}, U"rn", "rn  nrnn  rn", R{{0, 2}, {5, 7}, {10, 12}}},
        {"Arabic", {24, U'ن', U'ا'}, U"نابس", "نا  بناب  سناس", R{{0, 4}, {8, 12}, {18, 22}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const ProofLine line = pair_proof_line(c.pair, maps_of(c.maps));
        EXPECT_EQ(line.text, c.text);
        EXPECT_EQ(line.pair_ranges, c.ranges);
    }
}
