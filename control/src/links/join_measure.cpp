/*
 * Measures how two letters join by flattening both outlines finely and intersecting every pair of
 * edges inside the overlap of their boxes. Every intersection becomes a hit on each side for the
 * knot search. Only an intersection seen from both sides becomes a crossing, with the acute angle
 * between the curve tangents there. Without a crossing, and without a point of either outline
 * inside the other, it falls back to a coarse nearest-approach search for a gap.
 */
#include "links/join_measure.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "links/flat_outline.h"
#include "links/knot.h"

namespace control {

namespace {

constexpr double k_fine_tolerance = 0.5;    // crossings, knots and blends
constexpr double k_coarse_tolerance = 1;    // the gap, which needs no more
constexpr double k_window_margin = 2;       // around the overlap of the two boxes
constexpr double k_gap_band = 400;          // around the horizontal overlap, for the gap
constexpr double k_same_crossing = 1;       // crossings this close are one
constexpr double k_knot_bound_per_em = 0.12;
constexpr double k_min_gap = 0.5;
// Radians to degrees, the factor 180 / π.
constexpr double k_degrees = 57.29577951308232;

// The z part of the 2D cross product, zero for parallel vectors; measure_join uses it to solve the
// line intersection.
double cross(core::Point u, core::Point v) { return u.x * v.y - u.y * v.x; }
core::Point sub(core::Point a, core::Point b) { return {a.x - b.x, a.y - b.y}; }
double dist(core::Point a, core::Point b) { return std::hypot(a.x - b.x, a.y - b.y); }

bool box_holds(const core::Rect& r, core::Point p) {
    return r.x0 <= p.x && p.x <= r.x1 && r.y0 <= p.y && p.y <= r.y1;
}

// Some point of `pts` inside the box and inside the other outline's fill.
bool some_point_inside(const FlatOutline& pts, const core::Rect& box, const FlatOutline& fill) {
    // A point outside the fill outline's own box cannot be inside that fill, so the box test skips
    // the winding test for such points.
    for (const auto& contour : pts.contours)
        for (const core::Point p : contour)
            if (box_holds(box, p) && inside_outline(p, fill.contours)) return true;
    return false;
}

// The point of the edge a → b nearest to p (a itself for an edge without length).
core::Point nearest_on_edge(core::Point p, core::Point a, core::Point b) {
    const core::Point d = sub(b, a);
    const double len2 = d.x * d.x + d.y * d.y;
    if (len2 < 1e-12) return a;
    // This is the projection parameter clamped to the edge: with a = (0,0), b = (10,0) and p =
    // (15,3), t = 1.5 is clamped to 1, giving (10,0).
    const double t = std::clamp(((p.x - a.x) * d.x + (p.y - a.y) * d.y) / len2, 0.0, 1.0);
    return {a.x + t * d.x, a.y + t * d.y};
}

// A lower bound of the distance between any point of one edge and any point of the
// other: the gap between their boxes.
double box_gap(const WindowSegment& a, const WindowSegment& b) {
    // The horizontal separation of the two boxes, 0 when they overlap: a in x [0,2] and b in x
    // [5,7] give max(0, 5−2, 0−7) = 3.
    const double dx = std::max({0.0, std::min(b.p.x, b.q.x) - std::max(a.p.x, a.q.x),
                                std::min(a.p.x, a.q.x) - std::max(b.p.x, b.q.x)});
    const double dy = std::max({0.0, std::min(b.p.y, b.q.y) - std::max(a.p.y, a.q.y),
                                std::min(a.p.y, a.q.y) - std::max(b.p.y, b.q.y)});
    return std::hypot(dx, dy);
}

// The nearest approach between the two outlines, flattened coarsely, within a band
// around their horizontal overlap. The first pair of edges found keeps a tie.
std::optional<JoinGap> find_gap(std::span<const core::PathElement> first, std::span<const core::PathElement> second,
                                const core::Rect& box_a, const core::Rect& box_b) {
    const FlatOutline a1 = flatten_outline(first, k_coarse_tolerance);
    const FlatOutline b1 = flatten_outline(second, k_coarse_tolerance);
    const double big = std::numeric_limits<double>::max();
    // The band has no vertical limit and runs 400 units past each side of the horizontal overlap
    // of the two boxes.
    const core::Rect band{std::max(box_a.x0, box_b.x0) - k_gap_band, -big, std::min(box_a.x1, box_b.x1) + k_gap_band,
                          big};
    const auto ga = segments_in_window(a1.contours, band);
    const auto gb = segments_in_window(b1.contours, band);
    // With no edge of one outline in the band there is nothing to measure, so there is no gap.
    if (ga.empty() || gb.empty()) return std::nullopt;
    double best = big;
    core::Point from{}, to{};
    for (const WindowSegment& a : ga) {
        for (const WindowSegment& b : gb) {
            // Only a strictly smaller distance replaces the best, so a pair that cannot
            // come under it changes nothing.
            if (box_gap(a, b) >= best) continue;
            // Each edge's start point is measured against the other edge, in both directions. The
            // nearest approach of two non-crossing segments always involves an endpoint of one of
            // them.
            const core::Point on_b = nearest_on_edge(a.p, b.p, b.q);
            const double d1 = dist(a.p, on_b);
            if (d1 < best) {
                best = d1;
                from = a.p;
                to = on_b;
            }
            const core::Point on_a = nearest_on_edge(b.p, a.p, a.q);
            const double d2 = dist(b.p, on_a);
            if (d2 < best) {
                best = d2;
                from = on_a;
                to = b.p;
            }
        }
    }
    // The test best < big rules out the case with no candidate. Distances of 0.5 or less count as
    // touching and give no gap.
    if (best < big && best > k_min_gap) return JoinGap{from, best, to};
    return std::nullopt;
}

}  // namespace

JoinMeasure measure_join(std::span<const core::PathElement> first, std::span<const core::PathElement> second,
                         double units_per_em) {
    const FlatOutline fa = flatten_outline(first, k_fine_tolerance);
    const FlatOutline fb = flatten_outline(second, k_fine_tolerance);
    const auto box_a = flat_bounds(fa.contours), box_b = flat_bounds(fb.contours);
    // An outline with no point flattens to no box, and the pair is then reported as skipped.
    if (!box_a || !box_b) return JoinMeasure::skipped();

    JoinMeasure m;
    // The window is the intersection of the two boxes grown by 2 on each side. With a in x [0,100]
    // and b in x [105,200], it runs from 103 to 102, is empty, and the code goes straight to the
    // gap search.
    const core::Rect window{std::max(box_a->x0, box_b->x0) - k_window_margin,
                            std::max(box_a->y0, box_b->y0) - k_window_margin,
                            std::min(box_a->x1, box_b->x1) + k_window_margin,
                            std::min(box_a->y1, box_b->y1) + k_window_margin};
    if (window.x0 <= window.x1 && window.y0 <= window.y1) {
        const auto sa = segments_in_window(fa.contours, window);
        const auto sb = segments_in_window(fb.contours, window);
        // Each contour's arc positions let a hit's arc be found as the position of its edge's
        // start plus the distance along that edge.
        std::vector<ContourArcs> arcs_a, arcs_b;
        for (const auto& c : fa.contours) arcs_a.push_back(contour_arc_lengths(c));
        for (const auto& c : fb.contours) arcs_b.push_back(contour_arc_lengths(c));

        const FlatPair pair{fa, fb};
        std::vector<JoinHit> hits_a, hits_b;
        for (const WindowSegment& a : sa) {
            const core::Point d = sub(a.q, a.p);
            for (const WindowSegment& b : sb) {
                const core::Point e = sub(b.q, b.p);
                const double den = cross(d, e);
                // Parallel and collinear edges are skipped. The t and u bounds are inclusive, so a
                // hit at a shared vertex can be found on two adjacent edges.
                if (std::abs(den) < 1e-12) continue;
                const core::Point w = sub(b.p, a.p);
                const double t = cross(w, e) / den, u = cross(w, d) / den;
                if (!(t >= 0 && t <= 1 && u >= 0 && u <= 1)) continue;
                const core::Point x{a.p.x + t * d.x, a.p.y + t * d.y};
                // Hits are recorded before the visibility test, so the knot search sees hidden
                // intersections as well as visible ones.
                hits_a.push_back({x, a.contour, arcs_a[a.contour].positions[a.edge] + dist(x, a.p)});
                hits_b.push_back({x, b.contour, arcs_b[b.contour].positions[b.edge] + dist(x, b.p)});
                if (!crossing_is_visible(pair, a.p, a.q, x) || !crossing_is_visible(pair, b.p, b.q, x)) continue;
                const core::Point ta = segment_tangent(fa, a.contour, a.edge, t);
                const core::Point tb = segment_tangent(fb, b.contour, b.edge, u);
                // The absolute dot product keeps the angle acute, between 0 and 90 degrees, and
                // the min guards acos against rounding above 1. For example, (1,0) and (0.6,0.8)
                // give acos 0.6, about 53.13°.
                const double angle = std::acos(std::min(std::abs(ta.x * tb.x + ta.y * tb.y), 1.0)) * k_degrees;
                // Crossings within 1 unit of one already kept are merged, and the first one keeps
                // its angle. corner_angle still takes the largest angle of every visible
                // intersection, merged or not.
                const bool known = std::any_of(m.crossings.begin(), m.crossings.end(), [&](const JoinCrossing& c) {
                    return dist({c.x, c.y}, x) <= k_same_crossing;
                });
                if (!known) m.crossings.push_back({x.x, x.y, angle});
                m.corner_angle = std::max(m.corner_angle, angle);
            }
        }

        // With 1000 units per em, a knot may reach 120 units.
        const double bound = k_knot_bound_per_em * units_per_em;
        const auto knot_a = find_knot(fa.contours, fb.contours, std::move(hits_a), bound, pair);
        const auto knot_b = find_knot(fb.contours, fa.contours, std::move(hits_b), bound, pair);
        // The larger knot wins, a tie goes to the first letter's, and with neither the result is
        // none.
        m.knot = knot_a && (!knot_b || knot_a->size >= knot_b->size) ? knot_a : knot_b;

        if (!m.crossings.empty()) return m;
        // When one outline holds a point of the other without any crossing, the letters blend, and
        // no gap is sought.
        if (some_point_inside(fb, *box_a, fa) || some_point_inside(fa, *box_b, fb)) return m;
    }
    // This is reached when the window is empty, or when there is neither a crossing nor a
    // contained point.
    m.gap = find_gap(first, second, *box_a, *box_b);
    return m;
}

}  // namespace control
