/*
 * Decides where two flattened letters meet in a way that shows in the filled drawing, and where
 * the deepest pocket between them lies. crossing_is_visible samples a short step along the edge
 * from a crossing and a step to either side, and counts the crossing as showing when any sample is
 * outside both fills. find_knot groups the crossings by contour of the searched glyph and walks
 * each stretch between successive crossings, using loop_points to pick that stretch's contour
 * points. It keeps only stretches that open onto the outside of both fills, and scores their
 * points by distance to the other glyph's nearby edges.
 */
#include "links/knot.h"

#include <algorithm>
#include <cmath>

namespace control {

namespace {

constexpr double k_side_step = 0.75;   // how far beside the outline a sample is taken
constexpr double k_along_step = 1.5;   // how far along the edge from the crossing
constexpr double k_end_margin = 0.3;   // a side closer than this to the edge's end is not sampled
constexpr double k_min_loop = 0.5;     // loops of this arc length or less are noise
// Depth is measured only up to this cap, so every point at least this far from the other glyph's
// edges gets the same depth, and the earliest such point wins.
constexpr double k_max_depth = 60;     // deeper pockets are not told apart

double dist(core::Point a, core::Point b) { return std::hypot(a.x - b.x, a.y - b.y); }

core::Point unit_or_as_is(core::Point d) {
    const double len = std::hypot(d.x, d.y);
    if (len < 1e-12) return d;
    return {d.x / len, d.y / len};
}

// Either side of a point, a step to the left and to the right of the direction.
bool side_is_open(const FlatPair& pair, core::Point at, core::Point dir) {
    // The direction turned a quarter turn to the left and scaled by the side step; adding it and
    // subtracting it gives the two sides.
    const core::Point n{-dir.y * k_side_step, dir.x * k_side_step};
    return pair.outside_both({at.x + n.x, at.y + n.y}) || pair.outside_both({at.x - n.x, at.y - n.y});
}

// The distance from a point to an edge (its start when the edge has no length).
double distance_to_edge(core::Point pt, core::Point a, core::Point b) {
    const double dx = b.x - a.x, dy = b.y - a.y;
    const double len2 = dx * dx + dy * dy;
    if (len2 < 1e-12) return dist(pt, a);
    // t is pt's projection onto the edge as a fraction of its length, clamped so that the nearest
    // point stays on the segment; a point beyond b gives t = 1 and the distance to b.
    const double t = std::clamp(((pt.x - a.x) * dx + (pt.y - a.y) * dy) / len2, 0.0, 1.0);
    return dist(pt, {a.x + t * dx, a.y + t * dy});
}

}  // namespace

bool FlatPair::outside_both(core::Point p) const {
    return !inside_outline(p, first.contours) && !inside_outline(p, second.contours);
}

bool crossing_is_visible(const FlatPair& pair, core::Point p, core::Point q, core::Point x) {
    const core::Point dir = unit_or_as_is({q.x - p.x, q.y - p.y});
    const double before = dist(x, p), after = dist(q, x);
    // Each sample is at most 1.5 units away but never past the edge's end: with X 1 unit from p,
    // the before-sample lands on p itself.
    if (before >= k_end_margin) {
        const double s = std::min(before, k_along_step);
        if (side_is_open(pair, {x.x - s * dir.x, x.y - s * dir.y}, dir)) return true;
    }
    if (after >= k_end_margin) {
        const double s = std::min(after, k_along_step);
        if (side_is_open(pair, {x.x + s * dir.x, x.y + s * dir.y}, dir)) return true;
    }
    return false;
}

std::vector<std::size_t> loop_points(std::span<const double> positions, std::size_t begin, std::size_t end,
                                     std::size_t n, std::size_t k, double from_arc, double to_arc) {
    std::vector<std::size_t> out;
    const bool wraps = k + 1 >= n;
    for (std::size_t i = begin; i < end && i < positions.size(); ++i) {
        const double at = positions[i];
        // For the last crossing the stretch runs from from_arc up to the perimeter and on from
        // zero to to_arc: with from 90 and to 5, positions 95 and 2 are kept and 50 is not.
        if (wraps ? (at > from_arc || at < to_arc) : (at > from_arc && at < to_arc)) out.push_back(i);
    }
    return out;
}

std::optional<JoinKnot> find_knot(const std::vector<std::vector<core::Point>>& own,
                                  const std::vector<std::vector<core::Point>>& other, std::vector<JoinHit> hits,
                                  double bound, const FlatPair& pair) {
    if (hits.empty()) return std::nullopt;
    std::stable_sort(hits.begin(), hits.end(), [](const JoinHit& a, const JoinHit& b) {
        return a.contour != b.contour ? a.contour < b.contour : a.arc < b.arc;
    });
    std::optional<JoinKnot> best;
    for (std::size_t run = 0; run < hits.size();) {
        std::size_t run_end = run;
        while (run_end < hits.size() && hits[run_end].contour == hits[run].contour) ++run_end;
        const std::size_t n = run_end - run;
        const std::size_t c = hits[run].contour;
        // A contour with a single crossing has no stretch between two crossings, and a contour
        // index past own has no points to walk.
        if (n < 2 || c >= own.size()) {
            run = run_end;
            continue;
        }
        const auto& pts = own[c];
        const ContourArcs arcs = contour_arc_lengths(pts);
        for (std::size_t k = 0; k < n; ++k) {
            const JoinHit& h = hits[run + k];
            const JoinHit& next = hits[run + (k + 1) % n];
            // The last crossing's stretch wraps round to the first: with perimeter 100, last at 90
            // and first at 5, the span is 100 - 90 + 5 = 15.
            const double span = k + 1 < n ? next.arc - h.arc : arcs.perimeter - h.arc + next.arc;
            if (!(span > k_min_loop && span <= bound)) continue;
            const auto loop = loop_points(arcs.positions, 0, pts.size(), n, k, h.arc, next.arc);
            if (loop.empty()) continue;

            const std::size_t m = loop.size();
            const core::Point mid = pts[loop[m / 2]];
            const core::Point after = m / 2 + 1 < m ? pts[loop[m / 2 + 1]] : next.point;
            // The stretch counts only when a side of its middle point is outside both fills, the
            // side taken against the direction to the next loop point or to the closing crossing.
            if (!side_is_open(pair, mid, unit_or_as_is({after.x - mid.x, after.y - mid.y}))) continue;

            core::Rect box{pts[loop[0]].x, pts[loop[0]].y, pts[loop[0]].x, pts[loop[0]].y};
            for (const std::size_t i : loop) box.include(pts[i]);
            const core::Rect reach{box.x0 - k_max_depth, box.y0 - k_max_depth, box.x1 + k_max_depth,
                                   box.y1 + k_max_depth};
            const std::vector<WindowSegment> near = segments_in_window(other, reach);
            for (const std::size_t i : loop) {
                double depth = k_max_depth;
                for (const WindowSegment& e : near) depth = std::min(depth, distance_to_edge(pts[i], e.p, e.q));
                // Strictly greater, so among equal depths the first found, by contour and then by
                // arc, is kept; best carries over across every contour's run.
                if (!best || depth > best->size) best = JoinKnot{depth, pts[i]};
            }
        }
        run = run_end;
    }
    return best;
}

}  // namespace control
