// The knot search and the visibility test on the points where two flattened letters intersect.
#pragma once

#include <cstddef>
#include <optional>
#include <span>
#include <vector>

#include "links/flat_outline.h"
#include "links/join_measure.h"

namespace control {

/// The two letters of a pair, flattened alike.
struct FlatPair {
    const FlatOutline& first;
    const FlatOutline& second;

    /// Outside both letters' fills (nonzero winding).
    bool outside_both(core::Point p) const;
};

/// Whether an intersection at X on the edge p → q shows in the filled drawing: some
/// sample 1.5 units before or after X along the edge, 0.75 units to either side, lies
/// outside both letters. A side within 0.3 units of the edge's end is not sampled.
bool crossing_is_visible(const FlatPair& pair, core::Point p, core::Point q, core::Point x);

/// The indices in [begin, end) whose arc positions lie strictly between a crossing at
/// `from_arc` and the next one at `to_arc` along a closed contour. With k + 1 < n the
/// stretch runs forward between the two; for the last crossing (k + 1 ≥ n), whose next
/// is the first, it wraps round past the contour's start.
std::vector<std::size_t> loop_points(std::span<const double> positions, std::size_t begin, std::size_t end,
                                     std::size_t n, std::size_t k, double from_arc, double to_arc);

/// The deepest point of the loops that the other glyph cuts out of the searched glyph
/// between two successive crossings along a contour, no further apart than `bound`
/// (and more than 0.5), that show as a pocket outside both fills; none without one.
std::optional<JoinKnot> find_knot(const std::vector<std::vector<core::Point>>& own,
                                  const std::vector<std::vector<core::Point>>& other, std::vector<JoinHit> hits,
                                  double bound, const FlatPair& pair);

}  // namespace control
