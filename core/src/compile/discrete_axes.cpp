/*
 * Splits a font with discrete axes (axes that list values) into one part per combination of
 * discrete values that holds a master. discrete_subspaces collects each axis's distinct values and
 * groups the masters by combination. subspace_at copies the font for each group and drops the
 * discrete axes. It strips their coordinates from masters, brace-named layers and instances, and
 * keeps only those at that combination. rule_at decides each rule's discrete conditions there.
 * Values are matched as floats throughout.
 */
#include "compile/discrete_axes.h"

#include <algorithm>
#include <cassert>
#include <map>

#include "model/location.h"
#include "model/names.h"

namespace core {

namespace {

// Narrowing to float makes this agree with the float keys that discrete_subspaces groups masters
// by.
bool same_value(double a, double b) { return static_cast<float>(a) == static_cast<float>(b); }

// A coordinate the location lacks is taken as the axis default.
double value_on(const Location& location, const Axis& axis) {
    const auto it = location.find(axis.tag);
    return it != location.end() ? it->second : axis.default_;
}

/// The location is at `at` on every discrete axis; it loses their coordinates.
bool take_discrete(Location& location, const std::vector<const Axis*>& discrete, const Location& at) {
    // Every axis is checked before any coordinate is erased, so a location that is not at `at`
    // comes back unchanged.
    for (const Axis* axis : discrete)
        if (!same_value(value_on(location, *axis), at.at(axis->tag))) return false;
    for (const Axis* axis : discrete) location.erase(axis->tag);
    return true;
}

/// The rule's condition sets, each decided on the discrete axes at `at`: a set
/// whose discrete condition fails is dropped, one that holds loses it. None
/// when no set is left: the rule never applies there.
std::optional<Rule> rule_at(const Rule& rule, const std::vector<const Axis*>& discrete, const Location& at) {
    // The primary condition and its `also` conditions form the first set, but only when the rule
    // names an axis. Each or-set follows as its own set.
    std::vector<std::vector<RuleCondition>> sets;
    if (!rule.axis.empty()) {
        sets.push_back({RuleCondition{rule.axis, rule.min, rule.max}});
        sets.back().insert(sets.back().end(), rule.also.begin(), rule.also.end());
    }
    sets.insert(sets.end(), rule.or_sets.begin(), rule.or_sets.end());
    std::vector<std::vector<RuleCondition>> kept;
    for (std::vector<RuleCondition>& set : sets) {
        bool holds = true;
        // Discrete conditions are removed as they are judged, and continuous ones stay. One
        // discrete value out of range fails the whole set.
        std::erase_if(set, [&](const RuleCondition& c) {
            const auto axis = std::find_if(discrete.begin(), discrete.end(), [&](const Axis* a) { return a->tag == c.axis; });
            if (axis == discrete.end()) return false;
            // Conditions are in design space.
            const double v = map_axis_value(**axis, at.at(c.axis));
            if (v < c.min || v > c.max) holds = false;
            return true;
        });
        if (holds) kept.push_back(std::move(set));
    }
    if (kept.empty()) return std::nullopt;
    Rule out;
    out.name = rule.name;
    out.subs = rule.subs;
    // A first kept set that still has conditions goes back into the primary fields. A first set
    // emptied of conditions stays as an empty or-set. For example, wght 600–900 with an or-set
    // ital 1–1, decided where ital maps to 0, becomes a rule on wght 600–900 alone.
    auto further = kept.begin();
    if (!kept.front().empty()) {
        out.axis = kept.front().front().axis;
        out.min = kept.front().front().min;
        out.max = kept.front().front().max;
        out.also.assign(kept.front().begin() + 1, kept.front().end());
        ++further;
    }
    out.or_sets.assign(further, kept.end());
    return out;
}

/// The part at `at`, of the masters at `masters` (at least one).
DiscreteSubspace subspace_at(const Font& font, const std::vector<const Axis*>& discrete, const Location& at,
                             std::vector<std::size_t> masters) {
    DiscreteSubspace part;
    part.at = at;
    Font& sub = part.font;
    sub = font;
    sub.masters.clear();
    std::erase_if(sub.axes, [](const Axis& a) { return !a.values.empty(); });
    for (std::size_t i : masters) {
        Master master = font.masters[i];
        [[maybe_unused]] const bool there = take_discrete(master.location, discrete, at);
        assert(there);
        sub.masters.push_back(std::move(master));
    }
    part.masters = std::move(masters);
    for (Glyph& glyph : sub.glyphs) {
        std::map<std::string, Layer> layers;
        for (auto& [id, layer] : glyph.layers) {
            if (!id.starts_with("{")) {
                // A plain id naming a master of the whole font but not of this part is dropped.
                // Other plain ids stay unchanged.
                if (find_master(font, id) && !find_master(sub, id)) continue;  // another part's master
                layers.insert_or_assign(id, std::move(layer));
                continue;
            }
            // A brace-named layer is kept only when it is at `at`, under its location without the
            // discrete coordinates. When two reduce to the same key, the later one in id order
            // wins. An unparsable name stays as it is.
            std::optional<Location> location = parse_braced_pairs(id);
            if (!location) {
                layers.insert_or_assign(id, std::move(layer));
                continue;
            }
            if (take_discrete(*location, discrete, at)) layers.insert_or_assign(join_map_entries(*location), std::move(layer));
        }
        glyph.layers = std::move(layers);
    }
    sub.rules.clear();
    for (const Rule& rule : font.rules)
        if (std::optional<Rule> r = rule_at(rule, discrete, at)) sub.rules.push_back(std::move(*r));
    // Instances elsewhere on the discrete axes are dropped; the rest lose their discrete
    // coordinates.
    std::erase_if(sub.instances, [&](Instance& instance) { return !take_discrete(instance.location, discrete, at); });
    rebuild_glyph_index(sub);
    return part;
}

}  // namespace

bool has_discrete_axis(const Font& font) {
    return std::any_of(font.axes.begin(), font.axes.end(), [](const Axis& a) { return !a.values.empty(); });
}

Result<std::vector<DiscreteSubspace>> discrete_subspaces(const Font& font) {
    std::vector<const Axis*> discrete;
    for (const Axis& axis : font.axes)
        if (!axis.values.empty()) discrete.push_back(&axis);
    std::vector<DiscreteSubspace> parts;
    if (discrete.empty()) return parts;
    // Each axis's values, a repeated one counted at its first place.
    std::vector<std::map<float, std::size_t>> place(discrete.size());
    std::vector<std::vector<double>> listed(discrete.size());
    // For example, values {0, 1, 0} give places {0→0, 1→1} and the list [0, 1].
    for (std::size_t a = 0; a < discrete.size(); ++a)
        for (double v : discrete[a]->values)
            if (place[a].emplace(static_cast<float>(v), listed[a].size()).second) listed[a].push_back(v);
    // Only the combinations that hold a master, each once: the places of its values,
    // ordered as the axes and their values are.
    std::map<std::vector<std::size_t>, std::vector<std::size_t>> held;
    for (std::size_t i = 0; i < font.masters.size(); ++i) {
        std::vector<std::size_t> key;
        for (std::size_t a = 0; a < discrete.size(); ++a) {
            const auto it = place[a].find(static_cast<float>(value_on(font.masters[i].location, *discrete[a])));
            // A master at an unlisted value leaves its key short and joins no part, so its layers
            // reach no part either.
            if (it == place[a].end()) break;
            key.push_back(it->second);
        }
        if (key.size() == discrete.size()) held[std::move(key)].push_back(i);
    }
    if (held.size() > k_max_discrete_parts)
        return fail("les axes discrets demandent " + std::to_string(held.size()) + " fontes variables, plus que les " +
                    std::to_string(k_max_discrete_parts) + " que le programme compile");
    // The map's key order puts parts in axis order, then in each axis's listed value order. `at`
    // takes the listed value, not a master's own value.
    for (auto& [key, masters] : held) {
        Location at;
        for (std::size_t a = 0; a < discrete.size(); ++a) at[discrete[a]->tag] = listed[a][key[a]];
        parts.push_back(subspace_at(font, discrete, at, std::move(masters)));
    }
    return parts;
}

}  // namespace core
