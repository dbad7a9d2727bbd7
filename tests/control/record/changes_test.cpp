#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "test_files.h"
#include "record/changes.h"
#include "source/load_font.h"
#include "source/loaded_font.h"

using namespace control;
namespace fs = std::filesystem;

namespace {

struct Style {
    std::string name;
};

TEST(Changes, StyleMatching) {
    const std::vector<Style> two = {{"Regular"}, {"Bold"}};
    const std::vector<Style> other_two = {{"Light"}, {"Black"}};
    const std::vector<Style> three = {{"Light"}, {"Bold"}, {"Regular"}};
    const std::vector<Style> one = {{"Solo"}};
    EXPECT_EQ(match_previous_style(two, other_two, 1), 1u);  // same count: by index
    EXPECT_EQ(match_previous_style(two, three, 0), 2u);      // else by name
    EXPECT_EQ(match_previous_style(three, two, 0), std::nullopt);
    EXPECT_EQ(match_previous_style(three, one, 1), 0u);  // a single previous style serves all
}

TEST(Changes, ScanRunsInSlicesAndAlwaysMovesOn) {
    ChangeScan scan;
    double clock = 0;
    const auto tick = [&] { return clock += 0.005; };  // every reading is 5 ms later
    std::vector<std::size_t> seen;
    const auto visit = [&](std::size_t k) { seen.push_back(k); };
    EXPECT_TRUE(scan.run(0.012, tick, visit));  // no walk
    scan.start(5);
    EXPECT_FALSE(scan.run(0.012, tick, visit));  // 5, 10, 15 ms: three items fit the slice
    EXPECT_EQ(seen, (std::vector<std::size_t>{0, 1, 2}));
    EXPECT_FALSE(scan.run(0, tick, visit));  // a spent budget still moves one item on
    EXPECT_EQ(seen.size(), 4u);
    EXPECT_TRUE(scan.run(1, tick, visit));
    EXPECT_EQ(seen, (std::vector<std::size_t>{0, 1, 2, 3, 4}));
    EXPECT_FALSE(scan.running());
    EXPECT_EQ(scan.done(), 5u);
    scan.start(0);
    EXPECT_FALSE(scan.running());
}

TEST(Changes, HarmattanVersionsToldApart) {
    const fs::path v4_400 = testfiles::fixture("fonts/Harmattan-Regular.v4.400.subset.ttf");
    auto now = load_font({v4_400, testfiles::fixture("fonts/Harmattan-Bold.v4.400.subset.ttf")}, false);
    auto before = load_font({testfiles::fixture("fonts/Harmattan-Regular.v4.300.subset.ttf")}, false);
    ASSERT_TRUE(now) << now.error();
    ASSERT_TRUE(before) << before.error();
    // fontTools finds these three outlines changed between the versions in the Regular.
    for (const char* name : {"W", "uni08D9", "uniFFFC"}) EXPECT_TRUE(item_changed(*now, *before, name)) << name;
    // New glyphs have no previous outline.
    EXPECT_TRUE(item_changed(*now, *before, "mu"));
    // The Bold has no namesake in v4.300, so the single previous style stands for it: a
    // glyph the same in both Regulars still differs from the previous Regular in the Bold.
    EXPECT_TRUE(item_changed(*now, *before, "A"));

    auto regular = load_font({v4_400}, false);
    ASSERT_TRUE(regular);
    std::size_t changed = 0;
    for (const ReviewItem& item : regular->items) changed += item_changed(*regular, *before, item.name);
    for (const char* name : {"A", "Aacute", ".notdef"}) EXPECT_FALSE(item_changed(*regular, *before, name)) << name;
    // 3 changed glyphs, and 8 new ones of 146.
    EXPECT_EQ(changed, 3u + (regular->items.size() - 138));
}

}  // namespace
