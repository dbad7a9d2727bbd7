// The verdict on a measured letter join: fine, suspicious or not measured.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>

namespace control {

/// What the verdict reads of one join measure (one pair in one style).
struct JoinFacts {
    bool skip = false;             ///< a ligature or an empty outline: never suspicious
    double corner_angle = 0;       ///< the largest crossing angle, degrees
    std::optional<double> knot;    ///< the knot's size, font units
    std::optional<double> gap;     ///< the gap's distance, font units

    bool operator==(const JoinFacts&) const = default;
};

enum class JoinVerdict : std::uint8_t { Fine = 0, Suspicious = 1, NotMeasured = 2 };

inline constexpr double k_suspicious_corner = 30;       ///< degrees, inclusive
inline constexpr double k_knot_per_em = 0.004;          ///< of the units per em, inclusive
inline constexpr double k_gap_in_touching_group = 0.5;  ///< font units, exclusive

/// A measure is suspicious, unless skipped, when its corner reaches 30°, when its knot
/// reaches 0.004 em, or when its pair's group mostly touches and it has a gap above 0.5.
bool join_is_suspicious(const JoinFacts& facts, bool touching_group, double units_per_em);

/// The verdict over the pair's measures in the visible styles, in style order (none
/// where a style has no measure): suspicious at the first suspicious measure, fine when
/// at least one was measured, else not measured.
JoinVerdict join_verdict(std::span<const std::optional<JoinFacts>> visible_measures,
                         bool touching_group, double units_per_em);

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
