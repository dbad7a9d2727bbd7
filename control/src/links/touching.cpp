/*
 * Decides whether joins mostly touch, whether for one list of measures, one group or every group,
 * always through TouchTally's count; it also picks out unskipped measures and sharp crossings. The
 * group versions look up each join's pair in the review items and count the join under that item's
 * group.
 */
#include "links/touching.h"

#include <map>

#include "links/join_verdict.h"

namespace control {

namespace {

// The one majority rule of every caller: at least half of the joins measured touch.
struct TouchTally {
    std::size_t measured = 0;
    std::size_t touching = 0;

    void add(const JoinMeasure& m) {
        if (m.skip) return;
        ++measured;
        if (!m.gap) ++touching;
    }
    // Ties count as touching: 4 measured with 2 touching gives 4 >= 4, which is true; 3 measured
    // with 1 touching gives 2 >= 3, which is false.
    bool mostly() const { return measured >= 1 && 2 * touching >= measured; }
};

// A pair index past the items yields null, and callers then leave that join out.
const ReviewItem* item_of(std::span<const ReviewItem> items, std::size_t pair) {
    return pair < items.size() ? &items[pair] : nullptr;
}

template <class Joins, class Place>
std::set<std::uint64_t> touching_groups_of(const Joins& joins, std::span<const ReviewItem> items, Place place) {
    std::map<std::uint64_t, TouchTally> tallies;
    for (const auto& j : joins) {
        // place turns a join into its pair index and a pointer to its measure, so one body serves
        // both the listed and the mapped measures.
        const auto [pair, measure] = place(j);
        // A group whose measures are all skipped still gets a tally, and mostly() rejects it.
        if (const ReviewItem* item = item_of(items, pair)) tallies[item->group].add(*measure);
    }
    std::set<std::uint64_t> groups;
    for (const auto& [group, tally] : tallies)
        if (tally.mostly()) groups.insert(group);
    return groups;
}

}  // namespace

// Every pointer is dereferenced, so none may be null.
bool mostly_touching(std::span<const JoinMeasure* const> measures) {
    TouchTally tally;
    for (const JoinMeasure* m : measures) tally.add(*m);
    return tally.mostly();
}

std::vector<const JoinMeasure*> measured_joins_of_group(std::span<const MeasuredJoin> joins,
                                                        std::span<const ReviewItem> items, std::uint64_t group) {
    std::vector<const JoinMeasure*> out;
    for (const MeasuredJoin& j : joins) {
        const ReviewItem* item = item_of(items, j.pair);
        if (item && item->group == group && !j.measure.skip) out.push_back(&j.measure);
    }
    return out;
}

bool group_mostly_touching(std::span<const MeasuredJoin> joins, std::span<const ReviewItem> items,
                           std::uint64_t group) {
    return mostly_touching(measured_joins_of_group(joins, items, group));
}

std::set<std::uint64_t> mostly_touching_groups(std::span<const MeasuredJoin> joins, std::span<const ReviewItem> items) {
    return touching_groups_of(joins, items, [](const MeasuredJoin& j) { return std::pair{j.pair, &j.measure}; });
}

std::set<std::uint64_t> mostly_touching_groups(const JoinMeasures& joins, std::span<const ReviewItem> items) {
    // The map's key is (pair, style); only the pair index picks the item.
    return touching_groups_of(joins, items, [](const auto& j) { return std::pair{j.first.first, &j.second}; });
}

const JoinMeasure* first_unskipped(std::span<const JoinMeasure* const> measures) {
    for (const JoinMeasure* m : measures)
        if (!m->skip) return m;
    return nullptr;
}

std::vector<JoinCrossing> sharp_crossings(std::span<const JoinCrossing> crossings) {
    std::vector<JoinCrossing> out;
    for (const JoinCrossing& c : crossings)
        if (c.angle >= k_suspicious_corner) out.push_back(c);
    return out;
}

}  // namespace control
