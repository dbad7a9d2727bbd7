// The font-independent pieces of navigation and the review helpers.
#include <gtest/gtest.h>

#include <set>

#include "control/temp_folder.h"
#include "record/navigation.h"
#include "record/review_helpers.h"

namespace control {
namespace {

// Pushing 501 positions, 0 through 500, must leave exactly k_back_stack_limit of them: the oldest,
// 0, is dropped from the front, and the newest, 500, stays at the back, so a full stack drops its
// oldest entry rather than refusing the new one.
TEST(BackStack, KeepsTheNewest500Positions) {
    std::vector<std::size_t> stack;
    for (std::size_t i = 0; i < 501; ++i) push_back_position(stack, i);
    ASSERT_EQ(stack.size(), k_back_stack_limit);
    EXPECT_EQ(stack.front(), 1u);
    EXPECT_EQ(stack.back(), 500u);
}

// Both searches walk round the n positions cyclically from pos and test pos itself last. Take pos
// 3 of 6 with 0 and 5 passing: forward tests 4 and then 5, giving 5; backward tests 2, 1 and then
// 0, giving 0. With n of 0, or with nothing passing, both give nullopt.
TEST(CyclicSearch, TestsTheCurrentPositionLast) {
    struct Case {
        std::size_t pos, n;
        std::set<std::size_t> passing;
        std::optional<std::size_t> forward, backward;
    };
    const Case cases[] = {
        {2, 3, {0, 1, 2}, 0, 1},
        {0, 5, {0, 1, 2, 3, 4}, 1, 4},
        {1, 4, {1}, 1, 1},  // only the current position: found last, both ways
        {1, 4, {}, std::nullopt, std::nullopt},
        {0, 0, {}, std::nullopt, std::nullopt},
        {3, 6, {0, 5}, 5, 0},
    };
    for (const Case& c : cases) {
        // The predicate is asked only about positions; a position passes when it is in the case's
        // set.
        const auto passes = [&](std::size_t p) { return c.passing.contains(p); };
        EXPECT_EQ(search_forward(c.pos, c.n, passes), c.forward) << c.pos << " of " << c.n;
        EXPECT_EQ(search_backward(c.pos, c.n, passes), c.backward) << c.pos << " of " << c.n;
    }
}

// The prefixes U+, u+ and 0x may be stacked, as in "U+U+00e9" or "U+u+0x1F600". After them there
// must be four to six hex digits: "U+E9", with two digits, and "1234567", with seven, are both
// refused. An upper-case "0X" is not a prefix, so its X is read as a bad digit. has_code_prefix
// looks only at the front, so it is true for a bare "U+".
TEST(GoToCode, ReadsFourToSixHexDigitsAfterAnyLeadingPrefixes) {
    struct Case {
        std::string_view text;
        std::optional<std::uint32_t> code;
        bool prefix;
    };
    const Case cases[] = {
        {"U+00E9", 0xE9, true},   {"u+00e9", 0xE9, true},   {"0x00E9", 0xE9, true},
        {"00E9", 0xE9, false},    {"U+E9", std::nullopt, true}, {"U+U+00e9", 0xE9, true},
        {"U+u+0x1F600", 0x1F600, true}, {"1234567", std::nullopt, false}, {"zzzz", std::nullopt, false},
        {"face", 0xFACE, false},  {"U", std::nullopt, false}, {"U+", std::nullopt, true},
        {"0X00E9", std::nullopt, false},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(go_to_code(c.text), c.code) << c.text;
        EXPECT_EQ(has_code_prefix(c.text), c.prefix) << c.text;
    }
}

// A lone lead byte such as "\xC3" refuses the whole text rather than being skipped. utf8_of gives
// an empty string for a surrogate (0xD800) and for anything past 0x10FFFF.
TEST(Utf8, CodePointsRoundTripAndInvalidTextIsRefused) {
    EXPECT_EQ(utf8_code_points("aé😀"), (std::vector<std::uint32_t>{0x61, 0xE9, 0x1F600}));
    EXPECT_EQ(utf8_code_points("\xC3"), std::nullopt);
    EXPECT_EQ(utf8_of(0x1F600), "😀");
    EXPECT_EQ(utf8_of(0xD800), "");
    EXPECT_EQ(utf8_of(0x110000), "");
}

// This is the item shape handed to the helpers below. pair() returns letters, which only the
// joins-style item in ItemTexts fills.
struct TestItem {
    std::string name;
    std::vector<std::uint32_t> codes = {};
    std::optional<std::uint32_t> base_char = std::nullopt;
    std::optional<std::pair<std::uint32_t, std::uint32_t>> letters = std::nullopt;

    std::optional<std::pair<std::uint32_t, std::uint32_t>> pair() const { return letters; }
};

struct TestStyle {
    std::string name;
};

// Indices follow the items' order, not the set's, so {"c", "a", "zz"} gives {0, 2}; "zz" matches
// no item and adds nothing.
TEST(ReviewHelpers, PassListKeepsFontOrderAndIgnoresUnknownNames) {
    const std::vector<TestItem> items = {{"a"}, {"b"}, {"c"}};
    const std::set<std::string, std::less<>> names = {"c", "a", "zz"};
    EXPECT_EQ(pass_listed_indices(std::span<const TestItem>(items), names), (std::vector<std::size_t>{0, 2}));
}

// Only the exact status "fix" is flagged: "Fix" on e and the missing status on c are not.
// next_fix_position walks the run in its own order and returns an item index. For run {2, 3, 1}, c
// has no status, so d, at index 3, comes first, ahead of b.
TEST(ReviewHelpers, OnlyAnExactFixStatusIsFlagged) {
    const std::vector<TestItem> items = {{"a"}, {"b"}, {"c"}, {"d"}, {"e"}};
    Pass pass;
    pass.st["a"] = {"ok", "", {}};
    pass.st["b"] = {"fix", "", {}};
    pass.st["d"] = {"fix", "", {}};
    pass.st["e"] = {"Fix", "", {}};
    const std::vector<std::size_t> list = {0, 1, 2, 3, 4};
    EXPECT_EQ(fix_item_names(std::span<const std::size_t>(list), std::span<const TestItem>(items), pass),
              (std::vector<std::string>{"b", "d"}));
    const std::vector<std::size_t> run = {2, 3, 1};
    EXPECT_EQ(next_fix_position(std::span<const std::size_t>(run), std::span<const TestItem>(items), pass), 3u);
}

// Hidden names that match no style, such as "Nope", are ignored. Hiding every style leaves an
// empty list.
TEST(ReviewHelpers, VisibleStyles) {
    const std::vector<TestStyle> styles = {{"Light"}, {"Regular"}, {"Bold"}};
    const auto visible = [&](std::vector<std::string> hidden) {
        return visible_style_indices(std::span<const TestStyle>(styles), std::span<const std::string>(hidden));
    };
    EXPECT_EQ(visible({}), (std::vector<std::size_t>{0, 1, 2}));
    EXPECT_EQ(visible({"Regular", "Nope"}), (std::vector<std::size_t>{0, 2}));
    EXPECT_EQ(visible({"Bold", "Light", "Regular"}), std::vector<std::size_t>{});
}

// item_characters takes a pair's two letters first, then only the first of the codes (E9 and 65
// give just "é"), then base_char, and otherwise gives an empty string. item_codes prints every
// code with at least four hex digits, and 0x1F600 keeps all five.
TEST(ReviewHelpers, ItemTexts) {
    const TestItem pair{"a→n", {'a', 'n'}, std::nullopt, std::pair<std::uint32_t, std::uint32_t>('a', 'n')};
    const TestItem glyph{"eacute", {0xE9, 0x65}, std::nullopt, std::nullopt};
    const TestItem alternate{"a.alt", {}, 'a', std::nullopt};
    const TestItem unknown{"foo", {}, std::nullopt, std::nullopt};
    EXPECT_EQ(item_characters(pair), "an");
    EXPECT_EQ(item_characters(glyph), "é");
    EXPECT_EQ(item_characters(alternate), "a");
    EXPECT_EQ(item_characters(unknown), "");
    EXPECT_EQ(item_codes(glyph), "U+00E9 U+0065");
    EXPECT_EQ(code_point_labels(std::vector<std::uint32_t>{0x1F600}), "U+1F600");
    EXPECT_EQ(item_codes(unknown), "");
}

// Each line is the characters, the name and the note, separated by tabs. An empty note is replaced
// by a phrase in the requested language.
TEST(ReviewHelpers, FixListLines) {
    struct Fix {
        std::string car, nom, note;
    };
    const std::vector<Fix> fixes = {{"an", "a_n", ""}, {"b", "b", "trop gras"}};
    EXPECT_EQ(fix_list_lines(std::span<const Fix>(fixes), Lang::En),
              (std::vector<std::string>{"an\ta_n\tno note", "b\tb\ttrop gras"}));
    EXPECT_EQ(fix_list_lines(std::span<const Fix>(fixes), Lang::Fr).front(), "an\ta_n\tsans note");
}

// Only a lower-case ".json" extension counts: "a.JSON" is left out, and so is ".json", whose whole
// name is a stem with no extension. A missing folder gives an empty list, not an error.
TEST(ReviewHelpers, JsonFilesAreNamedInLowerCase) {
    testutil::TempFolder folder;
    for (const char* name : {"b.json", "a.JSON", ".json", "notes.txt"}) testutil::write_text(folder / name, "{}");
    const auto files = list_json_files(folder.path());
    ASSERT_EQ(files.size(), 1u);
    EXPECT_EQ(files[0].path.filename(), "b.json");
    EXPECT_TRUE(list_json_files(folder / "missing").empty());
}

// Empty paths are dropped, and the others keep their order.
TEST(ReviewHelpers, DroppedItemsWithoutAPathAreSkipped) {
    const std::vector<std::filesystem::path> dropped = {"/a/b.ufo", "", "/c.ttf"};
    EXPECT_EQ(dropped_paths(dropped), (std::vector<std::filesystem::path>{"/a/b.ufo", "/c.ttf"}));
}

}  // namespace
}  // namespace control
