/*
 * Measures pair and style slots in order, resuming from measured_count across calls, and caches
 * each measure by key in the walk. A change of visible styles restarts the count but keeps the
 * cache. The touching groups are rebuilt only after a full pass that added a measure.
 */
#include "links/join_walk.h"

#include <algorithm>

#include "source/background_compile.h"
#include "source/item_queries.h"

namespace control {

std::optional<JoinMeasure> measure_pair(const LoadedFont& font, std::size_t pair, std::size_t style) {
    const std::optional<PairOutlines> outlines = pair_outlines(font, pair, style);
    if (!outlines) return std::nullopt;
    if (outlines->ligature) return JoinMeasure::skipped();
    return measure_join(outlines->first.elements, outlines->second.elements, font.upm);
}

void clear_join_walk(JoinWalk& walk) { walk = JoinWalk{}; }

bool measure_join_slice(const LoadedFont& font, std::span<const std::size_t> visible_styles, JoinWalk& walk,
                        std::chrono::steady_clock::duration budget) {
    const auto start = std::chrono::steady_clock::now();
    return measure_join_slice(font, visible_styles, walk,
                              [&] { return std::chrono::steady_clock::now() - start >= budget; });
}

bool measure_join_slice(const LoadedFont& font, std::span<const std::size_t> visible_styles, JoinWalk& walk,
                        const std::function<bool()>& slice_over) {
    // Returning false here, as for an unfinished walk, leaves the caller asking again.
    if (!font.joins_state || compile_pending(font)) return false;
    // Styles that differ in content or order restart the slots, because the slot-to-style mapping
    // depends on the order.
    if (!std::equal(visible_styles.begin(), visible_styles.end(), walk.styles.begin(), walk.styles.end())) {
        walk.styles.assign(visible_styles.begin(), visible_styles.end());
        walk.measured_count = 0;
    }
    const std::size_t v = walk.styles.size();
    const std::size_t total = font.items.size() * v;
    // The first slot runs before any budget check, so every slice makes progress. With no visible
    // style, total is 0 and the loop body, with its division by v, never runs.
    for (bool first = true; walk.measured_count < total; first = false) {
        if (!first && slice_over()) return false;
        // The count moves on before measuring, so a slot that gives no measure is tried again only
        // after a restart.
        const std::size_t k = walk.measured_count++;
        // With visible styles [3,5], slot 5 is pair 2 in style 5.
        const JoinKey key{k / v, walk.styles[k % v]};
        if (walk.measurements.count(key)) continue;
        if (auto m = measure_pair(font, key.first, key.second)) {
            walk.measurements.emplace(key, std::move(*m));
            // A new measure makes the touching groups stale.
            walk.touching_fresh = false;
        }
    }
    // The groups depend on the measures alone: rebuilding them without a new one changes nothing.
    if (!walk.touching_fresh) {
        walk.touching_groups = mostly_touching_groups(walk.measurements, font.items);
        walk.touching_fresh = true;
    }
    return true;
}

std::vector<const JoinMeasure*> visible_measures(const JoinMeasures& measurements, std::size_t pair,
                                                 std::span<const std::size_t> visible_styles) {
    std::vector<const JoinMeasure*> out;
    out.reserve(visible_styles.size());
    for (const std::size_t style : visible_styles) {
        const auto hit = measurements.find({pair, style});
        // Missing measures stay as nulls, in style order, so the positions match visible_styles.
        out.push_back(hit == measurements.end() ? nullptr : &hit->second);
    }
    return out;
}

}  // namespace control
