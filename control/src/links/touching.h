// Which join groups mostly touch, and the other small computations over held join measures.
#pragma once

#include <cstddef>
#include <cstdint>
#include <map>
#include <set>
#include <span>
#include <utility>
#include <vector>

#include "links/join_measure.h"
#include "source/loaded_font.h"

namespace control {

/// Where a join measure belongs: (pair index, style index). In joins mode the pair
/// index is the index of the pair's item.
using JoinKey = std::pair<std::size_t, std::size_t>;

/// The measures held by the application, by their place.
using JoinMeasures = std::map<JoinKey, JoinMeasure>;

/// One measure with its place, as the links report lists them.
struct MeasuredJoin {
    std::size_t pair = 0;
    std::size_t style = 0;
    JoinMeasure measure;

    bool operator==(const MeasuredJoin&) const = default;
};

/// Whether at least half of the measures that are not skipped touch (have no gap);
/// false when every measure is skipped or there is none.
bool mostly_touching(std::span<const JoinMeasure* const> measures);

/// The measures, in list order, of the pairs whose item is in the group, skipped ones
/// left out. A pair index past the items has no group.
std::vector<const JoinMeasure*> measured_joins_of_group(std::span<const MeasuredJoin> joins,
                                                        std::span<const ReviewItem> items, std::uint64_t group);

/// `mostly_touching` over the measures of one group.
bool group_mostly_touching(std::span<const MeasuredJoin> joins, std::span<const ReviewItem> items,
                           std::uint64_t group);

/// The groups whose measured joins mostly touch: a gap is suspicious only there.
std::set<std::uint64_t> mostly_touching_groups(std::span<const MeasuredJoin> joins, std::span<const ReviewItem> items);
std::set<std::uint64_t> mostly_touching_groups(const JoinMeasures& joins, std::span<const ReviewItem> items);

/// The first measure that is not skipped; null when none.
const JoinMeasure* first_unskipped(std::span<const JoinMeasure* const> measures);

/// Crossings of 30 degrees or more, in order: the ones the canvas marks.
std::vector<JoinCrossing> sharp_crossings(std::span<const JoinCrossing> crossings);

}  // namespace control
