/*
 * Judges a letter join from its measures: one suspicious measure in any visible style settles it,
 * and a join whose measures are absent in every style stays unmeasured.
 */
#include "app/join_verdict.h"

namespace control {

bool join_is_suspicious(const JoinFacts& facts, bool touching_group, double units_per_em) {
    if (facts.skip) return false;
    if (facts.corner_angle >= k_suspicious_corner) return true;
    // At 1000 units per em the knot limit is 4 units, so a knot of exactly 4 already counts.
    if (facts.knot && *facts.knot >= k_knot_per_em * units_per_em) return true;
    return touching_group && facts.gap && *facts.gap > k_gap_in_touching_group;
}

JoinVerdict join_verdict(std::span<const std::optional<JoinFacts>> visible_measures,
                         bool touching_group, double units_per_em) {
    bool measured = false;
    for (const auto& facts : visible_measures) {
        if (!facts) continue;
        measured = true;
        if (join_is_suspicious(*facts, touching_group, units_per_em)) return JoinVerdict::Suspicious;
    }
    return measured ? JoinVerdict::Fine : JoinVerdict::NotMeasured;
}

}  // namespace control
