// The compact pieces of the item list: inline code lists, the name index of items, the code point map.
#include <gtest/gtest.h>

#include <cstdint>
#include <map>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "source/char_map.h"
#include "source/code_list.h"
#include "source/glyph_id_index.h"
#include "source/item_index.h"
#include "source/joins_mode.h"
#include "source/loaded_font.h"
#include "source/name_index.h"

namespace control {
namespace {

TEST(CodeList, KeepsEveryLengthThroughCopiesAndMoves) {
    // Two code points fit in place, three and more take a block: each length must
    // survive a copy, a move, assignments over a list of the other kind, and compare
    // by its elements only.
    const std::vector<std::vector<std::uint32_t>> cases = {
        {}, {0x41}, {0x66, 0x69}, {0x66, 0x66, 0x69}, {0, 0xFFFFFFFF, 7, 8, 9, 10, 11}};
    for (const auto& codes : cases) {
        SCOPED_TRACE(codes.size());
        const CodeList list(codes);
        ASSERT_EQ(list.size(), codes.size());
        EXPECT_EQ(list, codes);
        EXPECT_EQ(std::vector<std::uint32_t>(list.begin(), list.end()), codes);
        CodeList copy = list;
        EXPECT_EQ(copy, list);
        CodeList moved = std::move(copy);
        EXPECT_EQ(moved, codes);
        EXPECT_TRUE(copy.empty()) << "a moved-from list is empty";
        for (const auto& other : cases) {
            CodeList over(other);
            over = list;
            EXPECT_EQ(over, codes) << "copied over " << other.size();
            CodeList taken(other);
            taken = CodeList(codes);
            EXPECT_EQ(taken, codes) << "moved over " << other.size();
            EXPECT_EQ(CodeList(other) == list, other == codes);
        }
    }
    EXPECT_NE(CodeList({1, 2}), CodeList({1, 2, 3})) << "a prefix is not equal";
    EXPECT_NE(CodeList({1, 2, 3}), CodeList({1, 2, 4}));
}

TEST(ReviewItem, SuffixAndPairComeFromTheNameAndTheLetters) {
    ReviewItem glyph;
    glyph.codes = {0x61, 0x62};
    const std::vector<ReviewItem> pairs = pair_items({JoinPair{21, 'n', 'o'}, JoinPair{23, 0x628, 0x1F600}});
    struct Case {
        std::string name;
        std::string_view suffix;
    };
    const Case cases[] = {{"a.sc", "sc"}, {"hah-ar.fina", "fina"}, {"a.ss01.alt", "ss01.alt"}, {".notdef", ""}, {"f_i", ""}};
    for (const Case& c : cases) {
        glyph.name = c.name;
        EXPECT_EQ(glyph.suffix(), c.suffix) << c.name;
        EXPECT_EQ(glyph.pair(), std::nullopt) << "a glyph with two code points is no pair";
    }
    ASSERT_EQ(pairs.size(), 2u);
    EXPECT_EQ(pairs[0].pair(), (std::pair<std::uint32_t, std::uint32_t>('n', 'o')));
    EXPECT_EQ(pairs[1].pair(), (std::pair<std::uint32_t, std::uint32_t>(0x628, 0x1F600)));
    EXPECT_EQ(pairs[1].group, 23u);
    EXPECT_EQ(pairs[0].suffix(), "");
}

ReviewItem named(std::string name) {
    ReviewItem item;
    item.name = std::move(name);
    return item;
}

TEST(ItemIndex, FindsTheLaterOfTwoItemsOfOneName) {
    // Thousands of items fill the table with collisions; names that differ by one
    // byte, by length, or are a prefix of another are told apart, and a name met
    // twice finds its later item, as the review's item list always has.
    std::vector<ReviewItem> items;
    for (const char* name : {"a", "a.ss01", "a.ss0", "", "A", "a", "n\u2192o", "A"}) items.push_back(named(name));
    for (int g = 0; g < 5000; ++g) items.push_back(named("uni" + std::to_string(10000 + g)));
    items.push_back(named("uni10007"));
    std::map<std::string, std::size_t> last;
    for (std::size_t i = 0; i < items.size(); ++i) last[items[i].name] = i;
    const ItemIndex index(items);
    for (const auto& [name, at] : last) ASSERT_EQ(index.find(name, items), at) << name;
    EXPECT_EQ(index.find("a", items), 5u);
    EXPECT_EQ(index.find("uni10007", items), items.size() - 1);
    for (const char* absent : {"b", "a.ss", "a.ss011", "uni9999", "uni15000", "aa", "n"})
        EXPECT_EQ(index.find(absent, items), std::nullopt) << absent;
    EXPECT_TRUE(ItemIndex().empty());
    EXPECT_EQ(ItemIndex().find("a", items), std::nullopt);
    EXPECT_EQ(ItemIndex(std::vector<ReviewItem>{}).find("", {}), std::nullopt);
    EXPECT_EQ(index.find("uni10007", std::span(items).first(10)), std::nullopt)
        << "an index past the items it is given finds nothing";
}

TEST(ItemIndex, AGlyphIdIndexRenumberedFindsTheItemsInTheirNewOrder) {
    // The items of one file are its glyphs in another order: the file's index with its
    // ids replaced by the items' positions must find each item, and nothing else.
    std::vector<std::string> names = {".notdef", "a", "a.ss01", "A", ""};
    for (int g = 0; g < 3000; ++g) names.push_back("uni" + std::to_string(10000 + g));
    const GlyphIdIndex ids(names);
    std::vector<std::size_t> position(names.size());
    for (std::size_t g = 0; g < names.size(); ++g) position[g] = (g * 7919) % names.size();  // a permutation
    std::vector<ReviewItem> items(names.size());
    for (std::size_t g = 0; g < names.size(); ++g) items[position[g]].name = names[g];
    const ItemIndex index(ids.table().renumbered([&](std::size_t g) { return position[g]; }));
    for (std::size_t g = 0; g < names.size(); ++g) ASSERT_EQ(index.find(names[g], items), position[g]) << names[g];
    for (const char* absent : {"b", "a.ss", "uni9999", "uni13000"}) EXPECT_EQ(index.find(absent, items), std::nullopt);
}

TEST(NameIndex, EveryByteOfANameReachesTheSlotItHashesTo) {
    // The table keeps the low bits of a name's hash: a byte that does not reach them
    // piles names that differ only there (glyph0001…, uni1E6A.alt…) into one probe run.
    for (std::size_t length = 1; length <= 20; ++length) {
        std::string name;
        for (std::size_t i = 0; i < length; ++i) name += static_cast<char>('a' + i % 26);
        const std::uint64_t hash = name_hash(name);
        for (std::size_t at = 0; at < length; ++at) {
            std::string other = name;
            other[at] = '.';
            EXPECT_NE(name_hash(other) & 0xFFFF, hash & 0xFFFF) << "byte " << at << " of " << name;
        }
        EXPECT_NE(name_hash(name + '\0') & 0xFFFF, hash & 0xFFFF) << "a trailing zero byte counts, " << name;
    }
    // Names made up by number, as a font without post names gets them, spread over a
    // table's slots about as random positions would (3,200 of 8,192 taken by 4,096).
    for (const char* stem : {"glyph", "glyph0", "u", "uni1E6A.alt"}) {
        std::set<std::uint64_t> slots;
        for (int g = 0; g < 4096; ++g) slots.insert(name_hash(stem + std::to_string(10000 + g)) & 8191);
        EXPECT_GT(slots.size(), 3000u) << stem;
    }
}

TEST(CharMap, KeepsTheFirstPositionOfACodePointAcrossGrowth) {
    // Filled without a reserve the table grows many times; every entry must keep its
    // position, a second emplace must not replace the first, and code points at both
    // ends of the range are keys like any other.
    CharMap map;
    std::map<std::uint32_t, std::size_t> expected;
    std::size_t at = 0;
    const auto add = [&](std::uint32_t c) {
        expected.emplace(c, at);
        EXPECT_TRUE(map.emplace(c, at++)) << c;
    };
    for (std::uint32_t c : {0u, 0xFFFFFFFFu, 0x41u, 0x10FFFFu}) add(c);
    for (std::uint32_t c = 0x4E00; c < 0x4E00 + 3000; ++c) add(c);
    for (std::uint32_t c = 0x20; c < 0x7F; c += 3)
        if (c != 0x41) add(c);
    EXPECT_FALSE(map.emplace(0x41, 999)) << "the first position stays";
    EXPECT_FALSE(map.emplace(0, 999));
    ASSERT_EQ(map.size(), expected.size());
    for (const auto& [c, position] : expected) ASSERT_EQ(map.find(c), position) << c;
    for (std::uint32_t absent : {1u, 0x4DFFu, 0x4E00u + 3000, 0xFFFFFFFEu, 0x110000u})
        EXPECT_FALSE(map.contains(absent)) << absent;

    map.insert_or_assign(0x41, 7);
    map.insert_or_assign(0x42, 8);
    EXPECT_EQ(map.find(0x41), 7u);
    EXPECT_EQ(map.find(0x42), 8u);
    EXPECT_EQ(map.size(), expected.size() + 1);
    map.clear();
    EXPECT_TRUE(map.empty());
    EXPECT_FALSE(map.contains(0x41));
}

TEST(CharMap, MapsOfTheSameEntriesAreEqualWhateverTheirTables) {
    CharMap grown, reserved, other;
    reserved.reserve(1000);
    for (std::uint32_t c = 0; c < 40; ++c) grown.emplace(c * 7, c);
    for (std::uint32_t c = 40; c-- > 0;) reserved.emplace(c * 7, c);
    EXPECT_EQ(grown, reserved);
    for (std::uint32_t c = 0; c < 40; ++c) other.emplace(c * 7, c == 20 ? 0 : c);
    EXPECT_NE(grown, other) << "one position differs";
    other.insert_or_assign(140, 20);
    EXPECT_EQ(grown, other);
    other.emplace(1, 1);
    EXPECT_NE(grown, other) << "one entry more";
    EXPECT_EQ(CharMap(), CharMap());
}

}  // namespace
}  // namespace control
