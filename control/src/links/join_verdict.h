// The verdict on a measured letter join: fine, suspicious or not measured.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>

#include "links/join_measure.h"

namespace control {

enum class JoinVerdict : std::uint8_t { Fine = 0, Suspicious = 1, NotMeasured = 2 };

inline constexpr double k_suspicious_corner = 30;       ///< degrees, inclusive
inline constexpr double k_knot_per_em = 0.004;          ///< of the units per em, inclusive
inline constexpr double k_gap_in_touching_group = 0.5;  ///< font units, exclusive

/// A measure is suspicious, unless skipped, when its corner reaches 30°, when its knot
/// reaches 0.004 em, or when its pair's group mostly touches and it has a gap above 0.5.
/// A skipped measure (a ligature, an empty outline) is never suspicious.
bool join_is_suspicious(const JoinMeasure& measure, bool touching_group, double units_per_em);

/// The verdict over the pair's measures in the visible styles, in style order (null
/// where a style has no measure): suspicious at the first suspicious measure, fine when
/// at least one was measured, else not measured.
JoinVerdict join_verdict(std::span<const JoinMeasure* const> visible_measures, bool touching_group,
                         double units_per_em);

/// Counts the positions 0 … count-1 whose verdict is suspicious and, with a group
/// filter, whose group is that group. The status filter plays no part.
template <class VerdictOf, class GroupOf>
std::size_t count_suspicious(std::size_t count, VerdictOf verdict_of, GroupOf group_of,
                             std::optional<std::size_t> group_filter) {
    std::size_t n = 0;
    for (std::size_t i = 0; i < count; ++i) {
        if (group_filter && group_of(i) != *group_filter) continue;
        if (verdict_of(i) == JoinVerdict::Suspicious) ++n;
    }
    return n;
}

}  // namespace control
