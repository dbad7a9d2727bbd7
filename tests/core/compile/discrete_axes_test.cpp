/*
 * Tests how discrete_subspaces splits a font along its discrete axes into parts, one per
 * combination of discrete values that holds a master. Small helpers build axes whose only points
 * are their listed values, and masters at a location. The first test checks which master indices
 * land in each part, their order, and the refusal past k_max_discrete_parts. The second checks
 * that each part keeps the rules and instances that apply at its own location, with the discrete
 * coordinates removed.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "compile/discrete_axes.h"

using namespace core;

namespace {

// The range is the extremes of the listed values, but the default is the first value listed. For
// {200, 100, 200} that makes min 100, max 200 and default 200.
Axis discrete_axis(std::string tag, std::vector<double> values) {
    Axis a;
    a.tag = std::move(tag);
    a.name = a.tag;
    a.values = std::move(values);
    a.min = *std::min_element(a.values.begin(), a.values.end());
    a.max = *std::max_element(a.values.begin(), a.values.end());
    a.default_ = a.values.front();
    return a;
}

Master master_at(std::string id, Location at) {
    Master m;
    m.id = std::move(id);
    m.location = std::move(at);
    return m;
}

// repeated(100, 3, {200}) gives {100, 100, 100, 200}.
std::vector<double> repeated(double value, std::size_t times, std::vector<double> then) {
    std::vector<double> out(times, value);
    out.insert(out.end(), then.begin(), then.end());
    return out;
}

}  // namespace

// Only the combinations of discrete values that hold a master become parts, each once
// (one compilation each), in the axes' order and their values' order: many axes, many
// values and repeated values plan as many fonts as there are places holding masters.
TEST(DiscreteSubspaces, OnlyTheCombinationsHoldingAMasterArePlannedEachOnce) {
    struct Case {
        const char* name;
        std::vector<Axis> axes;
        std::vector<Location> masters;
        // Indices into `masters`, listed in the order discrete_subspaces returns the parts.
        std::vector<std::vector<std::size_t>> parts;  // each part's masters
        // When set, the case expects an error instead of parts.
        bool refused = false;
    };
    std::vector<Axis> forty, six;
    Location low, high, mixed;
    for (int i = 0; i < 40; ++i) {
        const std::string tag = "a" + std::to_string(i);
        forty.push_back(discrete_axis(tag, {0, 1}));
        low[tag] = 0;
        high[tag] = 1;
        // Axis a0 is 0 and a1 is 1 here, so `mixed` sorts after `low` (they first differ at a1)
        // and before `high` (which has 1 at a0). That gives the expected parts {1,3}, {2}, {0}.
        mixed[tag] = i % 2;
    }
    Location six_a, six_b;
    for (int i = 0; i < 6; ++i) {
        std::vector<double> values;
        for (int v = 0; v < 20; ++v) values.push_back(v * 10);
        const std::string tag = "s" + std::to_string(i);
        six.push_back(discrete_axis(tag, values));
        six_a[tag] = 190;
        // six_b's first axis is at 0, which is listed before 190, so six_b's part comes first.
        six_b[tag] = 10 * i;
    }
    std::vector<double> every_value;
    std::vector<Location> one_per_value;
    // Values run from 0 to k_max_discrete_parts, which is one more value than the bound allows.
    for (std::size_t v = 0; v <= k_max_discrete_parts; ++v) {
        every_value.push_back(static_cast<double>(v));
        one_per_value.push_back({{"wdth", static_cast<double>(v)}});
    }
    const std::vector<Axis> many_values{discrete_axis("wdth", every_value)};
    // Leaves out the last value, so exactly k_max_discrete_parts places hold a master.
    std::vector<Location> at_the_bound(one_per_value.begin(), one_per_value.end() - 1);
    std::vector<std::vector<std::size_t>> each_alone;
    for (std::size_t i = 0; i < k_max_discrete_parts; ++i) each_alone.push_back({i});
    const Case cases[] = {
        {"40 two-valued axes", forty, {high, low, mixed, low}, {{1, 3}, {2}, {0}}},
        {"6 axes of 20 values", six, {six_a, six_b, six_a}, {{1}, {0, 2}}},
        {"a value listed 1,000 times", {discrete_axis("wdth", repeated(100, 1000, {200, 100}))},
         {{{"wdth", 100}}, {{"wdth", 200}}, {{"wdth", 100}}}, {{0, 2}, {1}}},
        {"values listed against their order", {discrete_axis("wdth", {200, 100, 200})},
         {{{"wdth", 100}}, {{"wdth", 200}}}, {{1}, {0}}},
        {"a master off every value, one at the default", {discrete_axis("wdth", {100, 200})},
         {{{"wdth", 150}}, {}}, {{1}}},
        {"as many parts as the bound", many_values, at_the_bound, each_alone},
        {"one part more than the bound", many_values, one_per_value, {}, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Font font;
        // Clears any masters the default Font holds, so the part indices count only the case's
        // masters.
        font.masters.clear();
        font.axes = c.axes;
        for (std::size_t i = 0; i < c.masters.size(); ++i) font.masters.push_back(master_at("m" + std::to_string(i), c.masters[i]));
        const Result<std::vector<DiscreteSubspace>> parts = discrete_subspaces(font);
        if (c.refused) {
            ASSERT_FALSE(parts);
            // The refusal must name the number of parts it would have needed, k_max_discrete_parts
            // + 1.
            EXPECT_NE(parts.error().find(std::to_string(k_max_discrete_parts + 1)), std::string::npos) << parts.error();
            continue;
        }
        ASSERT_TRUE(parts) << parts.error();
        std::vector<std::vector<std::size_t>> got;
        for (const DiscreteSubspace& p : *parts) {
            got.push_back(p.masters);
            EXPECT_EQ(p.font.masters.size(), p.masters.size());
            // Each part's font carries no axes in these cases, since every axis here is discrete.
            EXPECT_TRUE(p.font.axes.empty());
        }
        EXPECT_EQ(got, c.parts);
    }
}

// A rule's condition on a discrete axis is in design values, decided at each part's user
// value mapped; each part keeps its own instances only, their discrete coordinates dropped.
TEST(DiscreteSubspaces, RulesAreDecidedInDesignValuesAndEachPartKeepsItsOwnInstances) {
    Font font;
    font.masters.clear();
    font.axes.push_back(discrete_axis("wdth", {100, 200}));
    // The map is user to design, so the rule's range of 500 to 1000 holds at user 200 (design
    // 1000) and not at user 100 (design 0).
    font.axes.back().map = {{100, 0}, {200, 1000}};  // user 200 is design 1000
    Axis weight;
    weight.tag = "wght";
    weight.min = 300;
    weight.default_ = 300;
    weight.max = 700;
    font.axes.push_back(weight);
    for (double w : {100.0, 200.0})
        for (double g : {300.0, 700.0})
            font.masters.push_back(master_at("w" + std::to_string(int(w)) + "g" + std::to_string(int(g)), {{"wdth", w}, {"wght", g}}));
    Rule wide;
    wide.name = "wide";
    wide.axis = "wdth";
    wide.min = 500;
    wide.max = 1000;
    // This extra condition on wght is the only one left in the wide part once the wdth condition
    // is settled.
    wide.also = {{"wght", 400, 700}};
    wide.subs = {{"S", "S.wide"}};
    font.rules.push_back(wide);
    // "Between" sits at wdth 150, which is not one of the axis's values, so no part keeps it.
    font.instances = {{"Narrow", {{"wdth", 100}, {"wght", 300}}}, {"Wide", {{"wdth", 200}, {"wght", 700}}},
                      {"Between", {{"wdth", 150}, {"wght", 700}}}};

    const Result<std::vector<DiscreteSubspace>> parts = discrete_subspaces(font);
    ASSERT_TRUE(parts) << parts.error();
    ASSERT_EQ(parts->size(), 2u);
    EXPECT_EQ((*parts)[0].masters, (std::vector<std::size_t>{0, 1}));
    EXPECT_EQ((*parts)[1].masters, (std::vector<std::size_t>{2, 3}));
    const DiscreteSubspace& narrow = (*parts)[0];
    const DiscreteSubspace& broad = (*parts)[1];
    EXPECT_EQ(narrow.at, (Location{{"wdth", 100}}));
    EXPECT_EQ(broad.at, (Location{{"wdth", 200}}));
    EXPECT_TRUE(narrow.font.rules.empty());
    ASSERT_EQ(broad.font.rules.size(), 1u);
    EXPECT_EQ(broad.font.rules[0].axis, "wght");
    EXPECT_EQ(broad.font.rules[0].min, 400);
    EXPECT_EQ(broad.font.rules[0].subs, wide.subs);
    const std::vector<Instance> narrow_instances{{"Narrow", {{"wght", 300}}}};
    const std::vector<Instance> wide_instances{{"Wide", {{"wght", 700}}}};
    EXPECT_EQ(narrow.font.instances, narrow_instances);
    EXPECT_EQ(broad.font.instances, wide_instances);
}
