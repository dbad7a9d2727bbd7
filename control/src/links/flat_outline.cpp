/*
 * Flattens a path of moves, lines and quadratic or cubic curves into closed polygons, keeping for
 * each edge the curve and parameter span it came from. It then answers questions on those
 * polygons: which edges cross a window, arc length, tangent, inside test and bounds. Edge i of a
 * contour runs from point i to point i+1, the last one back to point 0.
 */
#include "links/flat_outline.h"

#include <algorithm>
#include <cmath>

namespace control {

namespace {

double dist(core::Point a, core::Point b) { return std::hypot(a.x - b.x, a.y - b.y); }

// The contour being built by `flatten_outline`, finished into the outline on a
// move-to, a close or the end.
struct ContourBuilder {
    std::vector<core::Point> points;
    std::vector<FlatSegment> segments;

    // A contour is kept only with at least three points and one segment per point, so points[i]
    // and segments[i] describe the same edge; shorter contours are dropped.
    void finish_into(FlatOutline& out) {
        if (points.size() >= 2) {
            if (dist(points.back(), points.front()) < 1e-9) {
                // The edge that ended on the repeated start becomes the closing edge.
                points.pop_back();
            } else {
                segments.push_back({core::LineSeg{points.back(), points.front()}, 0, 1});
            }
            // A contour that did not start with a move-to has one segment too many.
            if (points.size() >= 3 && segments.size() == points.size()) {
                out.contours.push_back(std::move(points));
                out.segments.push_back(std::move(segments));
            }
        }
        points.clear();
        segments.clear();
    }
};

}  // namespace

FlatOutline flatten_outline(std::span<const core::PathElement> outline, double tolerance) {
    FlatOutline out;
    ContourBuilder cur;
    // The pen starts at the origin, so a line or curve before any move-to starts from (0,0).
    core::Point pen{};
    auto add_curve = [&](const core::Segment& curve) {
        // Each curve becomes n chords of equal parameter span: with n = 4 they cover t in
        // [0,0.25], [0.25,0.5], [0.5,0.75] and [0.75,1].
        const int n = core::segment_flatten_steps(curve, tolerance, k_max_flat_steps);
        for (int i = 1; i <= n; ++i) {
            const double t = static_cast<double>(i) / n;
            // The last point is the curve's exact end rather than a value computed at t = 1, so it
            // equals the pen the next element starts from.
            cur.points.push_back(i == n ? core::segment_end(curve) : core::segment_point(curve, t));
            cur.segments.push_back({curve, static_cast<double>(i - 1) / n, t});
        }
        pen = core::segment_end(curve);
    };
    for (const core::PathElement& e : outline) {
        switch (e.verb) {
        case core::PathVerb::Move:
            cur.finish_into(out);
            cur.points.push_back(e.p[0]);
            pen = e.p[0];
            break;
        case core::PathVerb::Line:
            cur.points.push_back(e.p[0]);
            cur.segments.push_back({core::LineSeg{pen, e.p[0]}, 0, 1});
            pen = e.p[0];
            break;
        case core::PathVerb::Quad: add_curve(core::QuadSeg{pen, e.p[0], e.p[1]}); break;
        case core::PathVerb::Cubic: add_curve(core::CubicSeg{pen, e.p[0], e.p[1], e.p[2]}); break;
        case core::PathVerb::Close: cur.finish_into(out); break;
        }
    }
    cur.finish_into(out);
    return out;
}

std::vector<WindowSegment> segments_in_window(const std::vector<std::vector<core::Point>>& contours,
                                              const core::Rect& w) {
    std::vector<WindowSegment> out;
    for (std::size_t c = 0; c < contours.size(); ++c) {
        const auto& pts = contours[c];
        for (std::size_t i = 0; i < pts.size(); ++i) {
            const core::Point p = pts[i], q = pts[i + 1 < pts.size() ? i + 1 : 0];
            // An edge is kept when its bounding box overlaps the window, borders included, so an
            // edge whose box meets the window while the edge itself passes by is kept too.
            if (w.x0 <= std::max(p.x, q.x) && std::min(p.x, q.x) <= w.x1 && w.y0 <= std::max(p.y, q.y) &&
                std::min(p.y, q.y) <= w.y1)
                out.push_back({p, q, c, i});
        }
    }
    return out;
}

ContourArcs contour_arc_lengths(std::span<const core::Point> points) {
    ContourArcs arcs;
    if (points.empty()) return arcs;
    arcs.positions.resize(points.size());
    arcs.positions[0] = 0;
    for (std::size_t i = 1; i < points.size(); ++i)
        arcs.positions[i] = arcs.positions[i - 1] + dist(points[i], points[i - 1]);
    // positions[i] is the distance along the contour from point 0 to point i. For the square
    // (0,0),(1,0),(1,1),(0,1) they are 0, 1, 2, 3, and the closing edge makes the perimeter 4.
    arcs.perimeter = arcs.positions.back() + dist(points.front(), points.back());
    return arcs;
}

core::Point segment_tangent(const FlatOutline& flat, std::size_t contour, std::size_t edge, double s) {
    const auto& pts = flat.contours[contour];
    const core::Point p = pts[edge], q = pts[edge + 1 < pts.size() ? edge + 1 : 0];
    const core::Point chord{q.x - p.x, q.y - p.y};
    const FlatSegment& seg = flat.segments[contour][edge];
    core::Point d = chord;
    if (!std::holds_alternative<core::LineSeg>(seg.curve)) {
        // s runs 0..1 along the edge and maps into its parameter span: with t0 = 0.25, t1 = 0.5
        // and s = 0.5, t is 0.375. A near-zero derivative there falls back to the chord.
        const double t = seg.t0 + std::clamp(s, 0.0, 1.0) * (seg.t1 - seg.t0);
        d = core::segment_derivative(seg.curve, t);
        if (std::hypot(d.x, d.y) < 1e-9) d = chord;
    }
    const double len = std::hypot(d.x, d.y);
    if (len < 1e-12) return d;
    return {d.x / len, d.y / len};
}

bool inside_outline(core::Point pt, const std::vector<std::vector<core::Point>>& contours) {
    // Each edge crossing the horizontal through pt adds 1 when it runs upward with pt on its left
    // (c > 0) and subtracts 1 when it runs downward with pt on its right; under the non-zero rule,
    // a contour wound against its surrounding one makes a hole.
    int winding = 0;
    for (const auto& pts : contours) {
        for (std::size_t i = 0; i < pts.size(); ++i) {
            const core::Point a = pts[i], b = pts[i + 1 < pts.size() ? i + 1 : 0];
            const double c = (b.x - a.x) * (pt.y - a.y) - (pt.x - a.x) * (b.y - a.y);
            if (a.y <= pt.y) {
                if (b.y > pt.y && c > 0) ++winding;
            } else if (b.y <= pt.y && c < 0) {
                --winding;
            }
        }
    }
    return winding != 0;
}

std::optional<core::Rect> flat_bounds(const std::vector<std::vector<core::Point>>& contours) {
    std::optional<core::Rect> r;
    for (const auto& pts : contours)
        for (const core::Point p : pts) {
            if (r)
                r->include(p);
            else
                r = core::Rect{p.x, p.y, p.x, p.y};
        }
    return r;
}

}  // namespace control
