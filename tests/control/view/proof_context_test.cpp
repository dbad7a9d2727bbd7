/*
 * Checks the text helpers behind proof contexts: the template picked for a character, the feature
 * tag read from a glyph-name suffix, and how a context is cut down to what the font maps. Each
 * table row runs through the function under test, and a failing row is named in the message by its
 * code point in hex or by its suffix.
 */
#include "view/proof_context.h"

#include <gtest/gtest.h>

#include <set>

namespace control {
namespace {

TEST(ProofContext, PicksTheTemplateByGroupCaseAndKind) {
    struct Case {
        std::uint32_t c;
        std::uint64_t group;
        std::string expected;
    };
    const Case cases[] = {
        {'a', 0, "nnann ooaoo"},
        {'A', 0, "HHAHH OOAOO"},
        {'5', 0, "00500 11511"},
        {'!', 0, "HH!HH nn!nn"},
        {0xA0, 1, "H\u00A0H n\u00A0n"},
        {0x3B2, 4, "ηηβηη οοβοο"},
        {0x394, 4, "ΗΗΔΗΗ ΟΟΔΟΟ"},
        {0x436, 5, "ннжнн оожоо"},
        {0x5D0, 7, "א ההאהה ססאסס"},
        {0x628, 8, "ب  ببب  سب"},
        {0x915, 9, "ककक क"},
        {0x301, 3, "o\u0301 n\u0301 H\u0301 α\u0301"},
        {0x20D7, 3, "o\u20D7 n\u20D7 H\u20D7"},
        {0x5B8, 7, "ב\u05B8 ש\u05B8 ה\u05B8"},
        {0x2500, 16, "────────  H─H─H─H─"},
        {0xD800, 20, ""},
        {0x110000, 20, ""},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(proof_context_in_group(c.c, c.group), c.expected) << std::hex << c.c;
        // Each row is checked twice, with its group given and with proof_context finding the group
        // itself, so the two must agree; a surrogate and a value past U+10FFFF give an empty
        // string.
        EXPECT_EQ(proof_context(c.c), c.expected) << "the group of " << std::hex << c.c;
    }
}

TEST(SuffixFeature, ReadsThePieceBeforeTheFirstDot) {
    struct Case {
        std::string_view suffix;
        std::optional<std::string_view> tag;
    };
    // Only the piece before the first dot counts: "sc.ss01" gives smcp but "ss01.sc" gives ss01.
    // Malformed set numbers and uppercase suffixes give no tag.
    const Case cases[] = {
        {"sc.ss01", "smcp"}, {"ss01.sc", "ss01"}, {"cv12", "cv12"}, {"osf", "onum"}, {"c2sc", "c2sc"},
        {"ss1", std::nullopt}, {"SC", std::nullopt}, {"", std::nullopt}, {"ss0a", std::nullopt},
    };
    for (const Case& c : cases) EXPECT_EQ(suffix_feature(c.suffix), c.tag) << c.suffix;
    EXPECT_EQ(arabic_form_template("medi"), "ب{b}ب");
    // Form names are case-sensitive.
    EXPECT_EQ(arabic_form_template("Init"), std::nullopt);
}

TEST(CollectMappedChars, KeepsSpacesTheMarkerAndMappedCharacters) {
    const std::set<std::uint32_t> mapped = {'n'};
    const MapsChar maps = [&](std::uint32_t c) { return mapped.contains(c); };
    // With 'a' as the marker, the mapped 'n's, the space and the marker survive, and every 'o'
    // goes.
    EXPECT_EQ(collect_mapped_chars("nnann ooaoo", 'a', maps), "nnann a");
    EXPECT_EQ(collect_mapped_chars("nnann ooaoo", std::nullopt, maps), "nnnn ");
    EXPECT_EQ(collect_mapped_chars("x\xFFy n", std::nullopt, maps), " n") << "bytes that are not UTF-8 go";
    const std::uint32_t codes[] = {'f', 0xD800, 'i', 0x110000};
    // The surrogate and the out-of-range code are dropped, which leaves "fi".
    EXPECT_EQ(codes_to_string(codes), "fi");
    EXPECT_TRUE(is_invisible_char(0x200D));
    EXPECT_TRUE(is_invisible_char(0x3000));
    EXPECT_FALSE(is_invisible_char('a'));
}

}  // namespace
}  // namespace control
