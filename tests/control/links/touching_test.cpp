/*
 * Tests the majority rule that decides whether joins mostly touch, applied to a list of measures
 * and to the review items' groups. It also checks the 30-degree bound of sharp_crossings and the
 * pointer first_unskipped returns.
 */
#include <gtest/gtest.h>

#include "links/touching.h"

using namespace control;

namespace {

// A default measure, with no gap, counts as touching; a gap makes it apart.
JoinMeasure touching() { return JoinMeasure{}; }

JoinMeasure apart() {
    JoinMeasure m;
    m.gap = JoinGap{{0, 0}, 5, {5, 0}};
    return m;
}

ReviewItem pair_item(std::uint64_t group) {
    ReviewItem item;
    item.group = static_cast<std::uint32_t>(group);
    return item;
}

}  // namespace

TEST(Touching, Majority) {
    const JoinMeasure t = touching(), g = apart(), s = JoinMeasure::skipped();
    using M = std::vector<const JoinMeasure*>;
    struct Case {
        M measures;
        bool mostly;
    };
    // A tie counts as touching, while an empty list or one of skipped measures only is false;
    // skipped measures drop out, so s, g, t is a one-to-one tie.
    const Case cases[] = {
        {{}, false},           {{&t}, true},          {{&g}, false},         {{&t, &g}, true},
        {{&t, &g, &g}, false}, {{&t, &t, &g, &g}, true}, {{&t, &g, &g, &g}, false}, {{&s, &s}, false},
        {{&s, &g, &t}, true},  // skipped measures count neither way
    };
    for (const Case& c : cases) EXPECT_EQ(mostly_touching(c.measures), c.mostly) << c.measures.size();
}

TEST(Touching, Groups) {
    // Items 0 and 1 are lowercase pairs, 2 and 3 capital pairs, 4 accented.
    const std::vector<ReviewItem> items = {pair_item(21), pair_item(21), pair_item(22), pair_item(22), pair_item(23)};
    // Each join names its item by index; the join of item 9, past the end of items, counts for no
    // group.
    const std::vector<MeasuredJoin> joins = {
        {0, 0, touching()}, {1, 0, apart()},  {1, 1, apart()},  // 21: one of three touches
        {2, 0, touching()}, {3, 0, apart()},                    // 22: one of two
        {4, 0, JoinMeasure::skipped()},                         // 23: skipped only
        {9, 0, touching()},                                     // no such item
    };
    // Group 22 is a one-to-one tie and so mostly touching; 21 has one touch in three, and 23 only
    // a skipped measure.
    EXPECT_EQ(mostly_touching_groups(joins, items), (std::set<std::uint64_t>{22}));
    EXPECT_FALSE(group_mostly_touching(joins, items, 21));
    EXPECT_TRUE(group_mostly_touching(joins, items, 22));
    EXPECT_FALSE(group_mostly_touching(joins, items, 23));
    // Skipped measures are not returned: group 23's single join is skipped, so its list is empty.
    EXPECT_EQ(measured_joins_of_group(joins, items, 21).size(), 3u);
    EXPECT_TRUE(measured_joins_of_group(joins, items, 23).empty());

    JoinMeasures held;
    for (const MeasuredJoin& j : joins) held.emplace(JoinKey{j.pair, j.style}, j.measure);
    EXPECT_EQ(mostly_touching_groups(held, items), (std::set<std::uint64_t>{22}));
}

TEST(Touching, SharpCrossingsAndFirstUnskipped) {
    // The bound is inclusive: 29.999 is dropped and 30 kept.
    const std::vector<JoinCrossing> crossings = {{0, 0, 29.999}, {1, 1, 30}, {2, 2, 90}};
    EXPECT_EQ(sharp_crossings(crossings), (std::vector<JoinCrossing>{{1, 1, 30}, {2, 2, 90}}));

    const JoinMeasure s = JoinMeasure::skipped(), g = apart();
    EXPECT_EQ(first_unskipped(std::vector<const JoinMeasure*>{&s, &g}), &g);
    EXPECT_EQ(first_unskipped(std::vector<const JoinMeasure*>{&s}), nullptr);
}
