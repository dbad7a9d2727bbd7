#include <gtest/gtest.h>

#include <limits>

#include "model/location.h"
#include "model/names.h"

using namespace core;

namespace {

Axis axis(std::string tag, double lo, double def, double hi, std::vector<std::pair<double, double>> map = {}) {
    return Axis{std::move(tag), "Axis " + tag, lo, def, hi, std::move(map)};
}

Master master(std::string id, Location loc) {
    Master m = default_master();
    m.id = std::move(id);
    m.location = std::move(loc);
    return m;
}

}  // namespace

TEST(MapAxisValue, PiecewiseLinearThroughSortedPairs) {
    const double inf = std::numeric_limits<double>::infinity();
    const Axis sorted_later = axis("wght", 100, 400, 900, {{400, 80}, {100, 20}, {900, 200}});
    struct Case {
        const Axis& axis;
        double in, out;
    };
    const Axis single = axis("wght", 100, 400, 900, {{100, 20}});
    const Axis with_inf = axis("wght", 100, 400, 900, {{100, 20}, {inf, 0}, {900, 200}});
    const Axis none = axis("wght", 100, 400, 900);
    const Case cases[] = {
        {sorted_later, 650, 140}, {sorted_later, 50, 20}, {sorted_later, 1000, 200}, {sorted_later, 400, 80},
        {sorted_later, 100, 20},  {single, 650, 650},     {with_inf, 500, 110},      {none, 123, 123},
    };
    for (const auto& c : cases) EXPECT_DOUBLE_EQ(map_axis_value(c.axis, c.in), c.out) << c.in;
}

TEST(NearestMaster, NormalizedDistance) {
    Font f = default_font();
    f.axes = {axis("wght", 100, 400, 900)};
    f.masters = {master("light", {{"wght", 100}}), master("bold", {{"wght", 900}})};
    struct Case {
        Location at;
        const char* id;
    };
    const Case cases[] = {
        {{{"wght", 650}}, "bold"},   // normalized 0.5: distances 2.25 and 0.25
        {{{"wght", 400}}, "light"},  // a tie keeps the earlier master
        {{{"wght", 2000}}, "bold"},  // clamped to 900
        {{}, "light"},               // absent: the default, a tie again
        {{{"wght", 399}}, "light"},
        {{{"wght", std::numeric_limits<double>::quiet_NaN()}}, "light"},
    };
    for (const auto& c : cases) EXPECT_EQ(nearest_master(f, c.at)->id, c.id);

    // A master without a location value stands at the default.
    f.masters.push_back(master("regular", {}));
    EXPECT_EQ(nearest_master(f, {{"wght", 450}})->id, "regular");

    // Distances are taken in design space: user 250 is halfway (a tie) without a
    // map, and near the default with this one.
    f.masters = {master("light", {{"wght", 100}}), master("regular", {{"wght", 400}})};
    EXPECT_EQ(nearest_master(f, {{"wght", 250}})->id, "light");
    f.axes[0].map = {{100, 0}, {250, 90}, {400, 100}, {900, 200}};
    EXPECT_EQ(nearest_master(f, {{"wght", 250}})->id, "regular");
}

TEST(NearestMaster, DegenerateFonts) {
    Font f = default_font();
    f.masters = {master("a", {{"wght", 900}}), master("b", {{"wght", 100}})};
    EXPECT_EQ(nearest_master(f, {{"wght", 100}})->id, "a");  // no axes: the first master
    f.axes = {axis("wght", 900, 400, 100)};                     // inverted bounds do not crash
    EXPECT_NE(nearest_master(f, {{"wght", 100}}), nullptr);
    f.masters.clear();
    EXPECT_EQ(nearest_master(f, {}), nullptr);
}

namespace {

Glyph drawn(std::string name, double width) {
    Glyph g = new_glyph(std::move(name), std::nullopt);
    Layer l;
    l.width = width;
    g.layers["m01"] = l;
    g.layers["{wght=500}"] = l;
    return g;
}

Font rule_font() {
    Font f = default_font();
    f.axes = {axis("wght", 100, 400, 900)};
    f.glyphs = {drawn("dollar", 1), drawn("dollar.alt", 2), drawn("cent", 3)};
    f.glyphs[0].unicodes = {0x24};
    rebuild_glyph_index(f);
    f.rules = {Rule{"heavy", "wght", 600, 900, {{"dollar", "dollar.alt"}}}};
    return f;
}

double dollar_width(const Font& f) { return f.glyphs[0].layers.at("m01").width; }

}  // namespace

TEST(ApplyRules, RangeIncludesBothEnds) {
    struct Case {
        Location at;
        bool applies;
    };
    const Case cases[] = {
        {{{"wght", 700}}, true}, {{{"wght", 599.9}}, false}, {{{"wght", 600}}, true},
        {{{"wght", 900}}, true}, {{{"wght", 900.1}}, false}, {{}, false},  // default 400
    };
    for (const auto& c : cases) {
        Font f = rule_font();
        apply_rules(f, c.at);
        EXPECT_EQ(dollar_width(f), c.applies ? 2 : 1);
        EXPECT_TRUE(f.rules.empty());
        // The replaced glyph keeps everything but its layers, intermediate ones included.
        EXPECT_EQ(f.glyphs[0].name, "dollar");
        EXPECT_EQ(f.glyphs[0].unicodes, std::vector<std::uint32_t>{0x24});
        EXPECT_EQ(f.glyphs[0].layers.at("{wght=500}").width, c.applies ? 2 : 1);
    }
}

TEST(ApplyRules, UserValuesAreMappedBeforeTheRangeTest) {
    // User 700 is design 150 here: a rule over design 100…200 applies, one over 600…900 does not.
    Font f = rule_font();
    f.axes[0].map = {{100, 50}, {400, 100}, {900, 200}};
    f.rules = {Rule{"user", "wght", 600, 900, {{"dollar", "dollar.alt"}}},
               Rule{"design", "wght", 100, 200, {{"cent", "dollar.alt"}}}};
    reduce_to_master(f, {{"wght", 700}});
    EXPECT_EQ(dollar_width(f), 1);
    EXPECT_EQ(f.glyphs[2].layers.at("m01").width, 2);
    EXPECT_TRUE(f.rules.empty());
}

TEST(ApplyRules, SkipsAndAccumulates) {
    Font f = rule_font();
    f.rules = {
        Rule{"by name", "Axis wght", 0, 1000, {{"dollar", "dollar.alt"}}},  // the axis name is no tag
        Rule{"missing", "wght", 0, 1000, {{"dollar", "nothing"}, {"nothing", "dollar"}}},
        Rule{"first", "wght", 0, 1000, {{"dollar", "dollar.alt"}}},
        Rule{"then", "wght", 0, 1000, {{"cent", "dollar"}}},  // sees dollar as the first rule left it
    };
    apply_rules(f, {{"wght", 400}});
    EXPECT_EQ(dollar_width(f), 2);
    EXPECT_EQ(f.glyphs[2].layers.at("m01").width, 2);
    EXPECT_TRUE(f.rules.empty());

    Font none = rule_font();
    none.rules.clear();
    apply_rules(none, {});
    EXPECT_EQ(dollar_width(none), 1);
}

TEST(ApplyRules, EveryConditionOfOneSetMustHold) {
    // The first set: weight 600…900 and width 0…50; or else width 90…100 alone.
    Rule rule{"folded", "wght", 600, 900, {{"dollar", "dollar.alt"}}};
    rule.also = {{"wdth", 0, 50}};
    rule.or_sets = {{{"wdth", 90, 100}}};
    struct Case {
        Location at;
        bool applies;
    };
    const Case cases[] = {
        {{{"wght", 700}, {"wdth", 20}}, true},   // the whole first set
        {{{"wght", 700}, {"wdth", 60}}, false},  // its first condition alone is not enough
        {{{"wght", 400}, {"wdth", 20}}, false},
        {{{"wght", 400}, {"wdth", 95}}, true},   // the other set
        {{{"wght", 700}}, false},                // width at its default, 70
    };
    for (const auto& c : cases) {
        Font f = rule_font();
        f.axes.push_back(axis("wdth", 0, 70, 100));
        f.rules = {rule};
        apply_rules(f, c.at);
        EXPECT_EQ(dollar_width(f), c.applies ? 2 : 1) << join_map_entries(c.at);
    }

    // A set with a condition on an axis the font lacks never holds; the others still count.
    Font f = rule_font();
    f.rules = {rule};
    f.rules[0].or_sets = {{{"opsz", 0, 100}}};
    apply_rules(f, {{"wght", 700}});
    EXPECT_EQ(dollar_width(f), 1);
    f = rule_font();
    f.rules = {rule};
    f.rules[0].also.clear();
    f.rules[0].or_sets = {{{"opsz", 0, 100}}, {{"wght", 0, 1000}}};
    apply_rules(f, {{"wght", 400}});
    EXPECT_EQ(dollar_width(f), 2);
}

TEST(ApplyRules, ASetWithoutConditionsHoldsEverywhere) {
    // A rule without a range of its own applies through its empty set alone.
    Rule always{"always", "", 0, 0, {{"dollar", "dollar.alt"}}};
    always.or_sets = {{}};
    Rule never{"never", "", 0, 0, {{"cent", "dollar.alt"}}};  // no set at all
    for (const Location& at : {Location{}, Location{{"wght", 100}}, Location{{"wght", 900}}}) {
        Font f = rule_font();
        f.rules = {always, never};
        apply_rules(f, at);
        EXPECT_EQ(dollar_width(f), 2) << join_map_entries(at);
        EXPECT_EQ(f.glyphs[2].layers.at("m01").width, 3) << join_map_entries(at);
    }
}
