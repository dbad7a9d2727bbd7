// How the outlines of two adjacent letters join: crossings and their angles, a knot, a blend or a gap.
#pragma once

#include <cstddef>
#include <optional>
#include <span>
#include <vector>

#include "geometry/path.h"

namespace control {

/// The shortest way across a gap between the two letters.
struct JoinGap {
    core::Point from;  ///< on the first letter's outline
    double distance = 0;
    core::Point to;    ///< on the second letter's outline

    bool operator==(const JoinGap&) const = default;
};

/// A small loop at the join that shows as a hole or a notch.
struct JoinKnot {
    double size = 0;  ///< how far the loop reaches from the other letter, at most 60 units
    core::Point at;

    bool operator==(const JoinKnot&) const = default;
};

/// A visible crossing of the two outlines.
struct JoinCrossing {
    double x = 0;
    double y = 0;
    double angle = 0;  ///< the acute angle between the outlines there, 0 to 90 degrees

    bool operator==(const JoinCrossing&) const = default;
};

/// The measure of one join. A gap is only ever present without crossings, and
/// `corner_angle` is 0 exactly when there is no crossing.
struct JoinMeasure {
    std::optional<JoinGap> gap;
    std::optional<JoinKnot> knot;
    std::vector<JoinCrossing> crossings;
    double corner_angle = 0;  ///< the largest visible crossing angle, degrees
    bool skip = false;        ///< nothing to measure: an empty outline, or a ligature

    bool operator==(const JoinMeasure&) const = default;

    /// What a ligature pair records: skipped, nothing else.
    static JoinMeasure skipped() { return JoinMeasure{{}, {}, {}, 0, true}; }
};

/// Where one outline crosses the other, seen from one of the two glyphs.
struct JoinHit {
    core::Point point;
    std::size_t contour = 0;  ///< index among that glyph's flattened contours
    double arc = 0;           ///< arc position of the point along that contour

    bool operator==(const JoinHit&) const = default;
};

/// Measures how the first letter's outline joins the second's, both in font units as
/// placed by shaping. An empty outline on either side gives a skipped measure; two
/// outlines too far apart for any test give a measure with nothing set. Never fails.
JoinMeasure measure_join(std::span<const core::PathElement> first, std::span<const core::PathElement> second,
                         double units_per_em);

}  // namespace control
