/*
 * Judges each measure against fixed thresholds, then folds the pair's measures across the visible
 * styles into one verdict, stopping at the first suspicious measure.
 */
#include "links/join_verdict.h"

namespace control {

bool join_is_suspicious(const JoinMeasure& m, bool touching_group, double units_per_em) {
    if (m.skip) return false;
    if (m.corner_angle >= k_suspicious_corner) return true;
    // The knot threshold scales with the em, so 1000 units per em give 4 units.
    if (m.knot && m.knot->size >= k_knot_per_em * units_per_em) return true;
    return touching_group && m.gap && m.gap->distance > k_gap_in_touching_group;
}

JoinVerdict join_verdict(std::span<const JoinMeasure* const> visible_measures, bool touching_group,
                         double units_per_em) {
    bool measured = false;
    for (const JoinMeasure* m : visible_measures) {
        // A null means the style has no measure; the verdict is NotMeasured only when every entry
        // is null or the span is empty.
        if (!m) continue;
        measured = true;
        if (join_is_suspicious(*m, touching_group, units_per_em)) return JoinVerdict::Suspicious;
    }
    return measured ? JoinVerdict::Fine : JoinVerdict::NotMeasured;
}

}  // namespace control
