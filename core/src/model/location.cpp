/*
 * Maps user axis values into design space and normalizes them to −1..+1 around each axis default,
 * then uses that scale to pick the nearest master and to test rule conditions. value_on stands an
 * absent tag at the axis default, and normalized_design clamps, maps and normalizes in that order
 * so that masters and targets are compared alike. apply_rules moves `font.rules` out before it
 * runs, so a second call finds no rules; reduce_to_master is that call at a master's location.
 */
#include "model/location.h"

#include <algorithm>
#include <cmath>
#include <vector>

namespace core {

namespace {

// An empty location therefore stands at the default of every axis.
double value_on(const Location& location, const Axis& axis) {
    const auto it = location.find(axis.tag);
    return it == location.end() ? axis.default_ : it->second;
}

// Written out rather than std::clamp: an axis with min above max is the
// file's mistake and must not be undefined behaviour.
double clamp_to(double v, double lo, double hi) { return std::max(std::min(v, hi), lo); }

// The bounds go through the same map as the value. With an identity map, min 100, default 400 and
// max 900: user 650 gives (650−400)/(900−400) = 0.5, and user 1000 clamps to 900 and gives 1.
double normalized_design(const Axis& axis, double user) {
    return normalize_axis_value(map_axis_value(axis, clamp_to(user, axis.min, axis.max)),
                                map_axis_value(axis, axis.min), map_axis_value(axis, axis.default_),
                                map_axis_value(axis, axis.max));
}

}  // namespace

// Non-finite pairs are dropped before sorting, so NaN cannot upset the ordering; stable_sort keeps
// file order for equal user values. Pairs (100,a),(400,b),(400,c),(900,d): x = 400 gives b, while
// x just above 400 interpolates from c.
double map_axis_value(const Axis& axis, double x) {
    std::vector<std::pair<double, double>> pairs;
    for (const auto& p : axis.map)
        if (std::isfinite(p.first) && std::isfinite(p.second)) pairs.push_back(p);
    if (pairs.size() < 2) return x;
    std::stable_sort(pairs.begin(), pairs.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
    // Pairs (100,20),(900,220): x = 500 gives 20 + 200·400/800 = 120; x = 50 gives 20 and x = 1000
    // gives 220.
    if (x <= pairs.front().first) return pairs.front().second;
    for (std::size_t i = 1; i < pairs.size(); ++i) {
        const auto& p = pairs[i - 1];
        const auto& q = pairs[i];
        if (q.first >= x) {
            const double span = q.first - p.first;
            return span == 0 ? p.second : p.second + (q.second - p.second) * (x - p.first) / span;
        }
    }
    return pairs.back().second;
}

// lo 100, d 400, hi 900: v = 250 gives −150/300 = −0.5. A side where lo ≥ d or hi ≤ d gives 0, so
// no division by zero occurs.
double normalize_axis_value(double v, double lo, double d, double hi) {
    if (v < d && lo < d) return -(d - v) / (d - lo);
    if (v > d && hi > d) return (v - d) / (hi - d);
    return 0;
}

const Master* nearest_master(const Font& font, const Location& location) {
    if (font.masters.empty()) return nullptr;
    // With one master, or no axes to measure along, the first master is returned without computing
    // distances.
    if (font.masters.size() == 1 || font.axes.empty()) return &font.masters.front();
    auto distance = [&](const Master& m) {
        double sum = 0;
        for (const auto& axis : font.axes) {
            const double dm = normalized_design(axis, value_on(m.location, axis));
            const double dt = normalized_design(axis, value_on(location, axis));
            sum += (dm - dt) * (dm - dt);
        }
        return sum;
    };
    const Master* best = &font.masters.front();
    double best_distance = distance(*best);
    for (std::size_t i = 1; i < font.masters.size(); ++i) {
        const double d = distance(font.masters[i]);
        if (best_distance > d) {  // false for NaN: the earlier master stays
            best = &font.masters[i];
            best_distance = d;
        }
    }
    return best;
}

std::vector<std::vector<RuleCondition>> rule_condition_sets(const Rule& rule) {
    std::vector<std::vector<RuleCondition>> sets;
    sets.reserve(1 + rule.or_sets.size());
    // An empty axis name means the rule has no range of its own; its `also` conditions are then
    // dropped with it.
    if (!rule.axis.empty()) {
        sets.push_back({RuleCondition{rule.axis, rule.min, rule.max}});
        sets.front().insert(sets.front().end(), rule.also.begin(), rule.also.end());
    }
    sets.insert(sets.end(), rule.or_sets.begin(), rule.or_sets.end());
    return sets;
}

void apply_rules(Font& font, const Location& location) {
    // Clearing after the move guarantees `font.rules` is empty whatever the move left behind.
    const std::vector<Rule> rules = std::move(font.rules);
    font.rules.clear();
    const auto holds = [&](const RuleCondition& c) {
        const auto axis = std::find_if(font.axes.begin(), font.axes.end(),
                                       [&](const Axis& a) { return a.tag == c.axis; });
        if (axis == font.axes.end()) return false;
        // Locations hold user values, rule ranges design values.
        const double x = map_axis_value(*axis, value_on(location, *axis));
        return c.min <= x && x <= c.max;
    };
    for (const auto& rule : rules) {
        const auto sets = rule_condition_sets(rule);
        const bool applies = std::any_of(sets.begin(), sets.end(), [&](const std::vector<RuleCondition>& set) {
            return std::all_of(set.begin(), set.end(), holds);
        });
        if (!applies) continue;
        // Substitutions run in order on glyphs already changed by earlier ones: (b,c) then (a,b)
        // leaves a holding c's layers.
        for (const auto& [from, to] : rule.subs) {
            const auto a = find_glyph_index(font, from);
            const auto b = find_glyph_index(font, to);
            if (a && b && *a != *b) font.glyphs[*a].layers = font.glyphs[*b].layers;
        }
    }
}

void reduce_to_master(Font& font, const Location& master_location) { apply_rules(font, master_location); }

}  // namespace core
