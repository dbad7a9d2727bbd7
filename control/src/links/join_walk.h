// Measuring every join of the font under review, a time slice at a time, on the interface thread.
#pragma once

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <set>
#include <span>
#include <vector>

#include "links/touching.h"
#include "source/loaded_font.h"

namespace control {

/// The measure of one pair in one style: none when the pair cannot be shaped there
/// (not in joins mode, unknown pair or style, a source not compiled yet or whose
/// master failed), the skipped measure for a ligature, else `measure_join` of the two
/// letters' outlines.
std::optional<JoinMeasure> measure_pair(const LoadedFont& font, std::size_t pair, std::size_t style);

/// The walk over the slots of the font's pairs in the visible styles: slot k is pair
/// k ÷ v in visible style k mod v, all the visible styles of one pair before the next.
struct JoinWalk {
    JoinMeasures measurements;
    std::size_t measured_count = 0;        ///< slots visited, measured or not
    std::vector<std::size_t> styles;       ///< the visible styles the slots stand for
    std::set<std::uint64_t> touching_groups;
    bool touching_fresh = false;           ///< `touching_groups` reflects every measure held
};

/// Forgets every measure: for another font, other items or another mode.
void clear_join_walk(JoinWalk& walk);

/// Visits slots for at most `budget` (the first always runs to its end), measuring
/// those not measured yet. Does nothing outside joins mode or while the font's
/// compilation is pending. Visible styles other than the walk's restart the visit from
/// slot 0, keeping every measure held, so that the slots of newly shown styles are
/// measured too. Once every slot has been visited, `touching_groups` is rebuilt from
/// every measure held. True when every slot has been visited; otherwise the caller
/// asks for a frame soon to go on.
bool measure_join_slice(const LoadedFont& font, std::span<const std::size_t> visible_styles, JoinWalk& walk,
                        std::chrono::steady_clock::duration budget);

/// The same with the caller's clock: `slice_over` is asked before every slot but the
/// slice's first, and the slice ends when it answers true.
bool measure_join_slice(const LoadedFont& font, std::span<const std::size_t> visible_styles, JoinWalk& walk,
                        const std::function<bool()>& slice_over);

/// The pair's measures in the visible styles, in their order; null where a style has
/// none. What `join_verdict` weighs.
std::vector<const JoinMeasure*> visible_measures(const JoinMeasures& measurements, std::size_t pair,
                                                 std::span<const std::size_t> visible_styles);

}  // namespace control
