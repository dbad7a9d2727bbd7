#include "source/glyph_id_index.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace control {
namespace {

TEST(GlyphIdIndex, FindsEachNameAndNothingElse) {
    // Thousands of names fill a table with collisions and runs of taken slots; names
    // that differ by one byte, by length, or a prefix of another are all told apart.
    std::vector<std::string> names = {".notdef", "a", "a.ss01", "a.ss0", "", "A"};
    for (int g = 0; g < 5000; ++g) names.push_back("uni" + std::to_string(10000 + g));
    const GlyphIdIndex index(names);
    for (std::size_t g = 0; g < names.size(); ++g) ASSERT_EQ(index.find(names[g], names), g) << names[g];
    for (const char* absent : {"b", "a.ss", "a.ss011", "uni9999", "uni15000", ".notde", "aa"})
        EXPECT_EQ(index.find(absent, names), std::nullopt) << absent;
}

TEST(GlyphIdIndex, RepeatsKeepTheFirstIdAndEmptyIndexFindsNothing) {
    const std::vector<std::string> names = {"x", "y", "x", "z", "y"};
    const GlyphIdIndex index(names);
    EXPECT_EQ(index.find("x", names), 0u);
    EXPECT_EQ(index.find("y", names), 1u);
    EXPECT_EQ(index.find("z", names), 3u);
    EXPECT_FALSE(GlyphIdIndex::of_unique(names)) << "x is met twice";
    auto unique = GlyphIdIndex::of_unique({"x", "y", "z"});
    ASSERT_TRUE(unique);
    EXPECT_EQ(unique->find("z", {"x", "y", "z"}), 2u);
    EXPECT_TRUE(GlyphIdIndex::of_unique({}));
    EXPECT_EQ(GlyphIdIndex().find("x", names), std::nullopt);
    EXPECT_EQ(GlyphIdIndex(std::vector<std::string>{}).find("", {}), std::nullopt);
}

}  // namespace
}  // namespace control
