/*
 * Measures single segments and whole paths: arc length by recursive halving with chord and
 * control-polygon bounds, sub-curves by de Casteljau splitting, nearest points by projecting onto
 * chords, and winding numbers by counting signed crossings of a rightward ray. Flattening and
 * evaluation come from the segment helpers, so the chord counts here follow
 * `segment_flatten_steps`. `path_winding_number` sums per-segment windings over `path_segments`,
 * so only explicit close elements add closing chords.
 */
#include "geometry/curve_measure.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "geometry/path_ops.h"

namespace core {

namespace {

// Floor for the accuracy, so a zero or negative request still ends the recursion and keeps the
// flattening step count finite.
constexpr double kMinAccuracy = 1e-6;
// Caps arc-length recursion at 2^16 leaf pieces; past this depth the current mean is returned
// whatever its error.
constexpr int kMaxArcDepth = 16;

double dist(Point a, Point b) { return std::hypot(b.x - a.x, b.y - a.y); }
Point lerp(Point a, Point b, double t) { return {a.x + (b.x - a.x) * t, a.y + (b.y - a.y) * t}; }

// Splits at t: the first half in `left`, the second in `right`.
void split_quad(QuadSeg q, double t, QuadSeg& left, QuadSeg& right) {
    // One de Casteljau step: a and b lie on the control legs and m is the curve point at t. For
    // (0,0),(1,2),(2,0) at t=0.5: a=(0.5,1), b=(1.5,1), m=(1,1).
    const Point a = lerp(q.p0, q.p1, t), b = lerp(q.p1, q.p2, t), m = lerp(a, b, t);
    left = {q.p0, a, m};
    right = {m, b, q.p2};
}

// Cubic de Casteljau: three lerp levels, where m is the curve point at t and the inner points
// become the new controls of each half.
void split_cubic(CubicSeg c, double t, CubicSeg& left, CubicSeg& right) {
    const Point a = lerp(c.p0, c.p1, t), b = lerp(c.p1, c.p2, t), d = lerp(c.p2, c.p3, t);
    const Point e = lerp(a, b, t), f = lerp(b, d, t), m = lerp(e, f, t);
    left = {c.p0, a, e, m};
    right = {m, f, d, c.p3};
}

// The control polygon bounds the arc from above and the chord from below; the
// weighted mean of the two is exact to a high order once they are close.
template <class Seg>
double arc_length_of(const Seg& s, double accuracy, int depth) {
    // Chord ≤ arc ≤ control polygon. For quads the mean weights the chord 2:1, and for cubics 1:1;
    // a straight segment has polygon equal to chord, so it returns exactly.
    double chord, polygon, mean;
    if constexpr (std::is_same_v<Seg, QuadSeg>) {
        chord = dist(s.p0, s.p2);
        polygon = dist(s.p0, s.p1) + dist(s.p1, s.p2);
        mean = (2 * chord + polygon) / 3;
    } else {
        chord = dist(s.p0, s.p3);
        polygon = dist(s.p0, s.p1) + dist(s.p1, s.p2) + dist(s.p2, s.p3);
        mean = (chord + polygon) / 2;
    }
    // The negated comparison also stops on NaN. Each half gets half the accuracy, so the
    // tolerances of all the leaves add up to the caller's accuracy.
    if (!(polygon - chord > accuracy) || depth >= kMaxArcDepth) return mean;
    Seg left, right;
    if constexpr (std::is_same_v<Seg, QuadSeg>)
        split_quad(s, 0.5, left, right);
    else
        split_cubic(s, 0.5, left, right);
    return arc_length_of(left, accuracy / 2, depth + 1) + arc_length_of(right, accuracy / 2, depth + 1);
}

// side > 0 means q lies left of a→b. An upward edge (a.y ≤ q.y < b.y) passing right of q counts
// +1, and a downward edge (b.y ≤ q.y < a.y) counts −1. The half-open y test counts a shared vertex
// on the ray once.
int line_winding(Point a, Point b, Point q) {
    const double side = (b.x - a.x) * (q.y - a.y) - (q.x - a.x) * (b.y - a.y);
    if (a.y <= q.y) return b.y > q.y && side > 0 ? 1 : 0;
    return b.y <= q.y && side < 0 ? -1 : 0;
}

}  // namespace

// Lines are measured exactly; curves recurse from depth 0 with the floored accuracy.
double segment_arc_length(const Segment& s, double accuracy) {
    const double acc = std::max(accuracy, kMinAccuracy);
    struct {
        double acc;
        double operator()(const LineSeg& g) const { return dist(g.p0, g.p1); }
        double operator()(const QuadSeg& g) const { return arc_length_of(g, acc, 0); }
        double operator()(const CubicSeg& g) const { return arc_length_of(g, acc, 0); }
    } measure{acc};
    return std::visit(measure, s);
}

Segment segment_subsegment(const Segment& s, double t0, double t1) {
    const bool backwards = t0 > t1;
    // Parameters are sorted and clamped, so t0=1.2, t1=0.3 gives a=0.3, b=1 with backwards set.
    double a = std::clamp(std::min(t0, t1), 0.0, 1.0), b = std::clamp(std::max(t0, t1), 0.0, 1.0);
    struct {
        double a, b;
        bool backwards;
        Segment operator()(const LineSeg& g) const {
            const Point p = lerp(g.p0, g.p1, a), q = lerp(g.p0, g.p1, b);
            return backwards ? LineSeg{q, p} : LineSeg{p, q};
        }
        Segment operator()(const QuadSeg& g) const {
            QuadSeg left, right, mid = g;
            // Keeps [0, b] first. In that half, the original parameter a sits at a/b, so a=0.25,
            // b=0.5 splits the half at 0.5. The b > 0 test avoids dividing by zero; then a is 0
            // too.
            if (b < 1) split_quad(g, b, mid, right);
            if (a > 0 && b > 0) split_quad(mid, a / b, left, mid);
            // Reversing the control points gives the same curve traversed from the t1 end to the
            // t0 end.
            return backwards ? QuadSeg{mid.p2, mid.p1, mid.p0} : mid;
        }
        Segment operator()(const CubicSeg& g) const {
            CubicSeg left, right, mid = g;
            if (b < 1) split_cubic(g, b, mid, right);
            if (a > 0 && b > 0) split_cubic(mid, a / b, left, mid);
            return backwards ? CubicSeg{mid.p3, mid.p2, mid.p1, mid.p0} : mid;
        }
    } cut{a, b, backwards};
    return std::visit(cut, s);
}

double point_segment_distance(Point q, Point a, Point b) {
    const double dx = b.x - a.x, dy = b.y - a.y, len2 = dx * dx + dy * dy;
    // A zero-length piece projects to t=0, so the distance is measured to a.
    double t = len2 > 0 ? ((q.x - a.x) * dx + (q.y - a.y) * dy) / len2 : 0;
    t = std::clamp(t, 0.0, 1.0);
    return std::hypot(q.x - (a.x + t * dx), q.y - (a.y + t * dy));
}

// Lines are projected exactly. Curves are flattened into at most 1024 chords, and the best point
// on any chord is kept.
NearestPoint segment_nearest_point(const Segment& s, Point q, double accuracy) {
    if (const auto* l = std::get_if<LineSeg>(&s)) {
        const double dx = l->p1.x - l->p0.x, dy = l->p1.y - l->p0.y, len2 = dx * dx + dy * dy;
        const double t = len2 > 0 ? std::clamp(((q.x - l->p0.x) * dx + (q.y - l->p0.y) * dy) / len2, 0.0, 1.0) : 0;
        const Point p = lerp(l->p0, l->p1, t);
        return {t, p, dist(p, q)};
    }
    // Chords within the accuracy of the curve: the nearest chord point is
    // within the accuracy of the nearest curve point.
    const int n = segment_flatten_steps(s, std::max(accuracy, kMinAccuracy), 1024);
    NearestPoint best{0, segment_start(s), dist(segment_start(s), q)};
    Point prev = best.point;
    for (int k = 1; k <= n; ++k) {
        const Point cur = segment_point(s, static_cast<double>(k) / n);
        const double dx = cur.x - prev.x, dy = cur.y - prev.y, len2 = dx * dx + dy * dy;
        const double u = len2 > 0 ? std::clamp(((q.x - prev.x) * dx + (q.y - prev.y) * dy) / len2, 0.0, 1.0) : 0;
        const Point p = lerp(prev, cur, u);
        const double d = dist(p, q);
        // t is interpolated along the chord, (k−1+u)/n, which only approximates the curve
        // parameter of that point. The strict < keeps the earliest of equal distances.
        if (d < best.distance) best = {(k - 1 + u) / n, p, d};
        prev = cur;
    }
    return best;
}

int segment_winding(const Segment& s, Point q) {
    if (const auto* l = std::get_if<LineSeg>(&s)) return line_winding(l->p0, l->p1, q);
    // The curve lies inside its control hull: a hull wholly above, below or to
    // the left of q cannot cross the ray, and a hull wholly to its right
    // crosses it exactly as the chord does.
    const Point p0 = segment_start(s), p1 = segment_end(s);
    // These bounds start from the endpoints and the lambda widens them by the control points,
    // giving the box of the control hull.
    double x0 = std::min(p0.x, p1.x), x1 = std::max(p0.x, p1.x);
    double y0 = std::min(p0.y, p1.y), y1 = std::max(p0.y, p1.y);
    auto hull = [&](Point c) {
        x0 = std::min(x0, c.x), x1 = std::max(x1, c.x), y0 = std::min(y0, c.y), y1 = std::max(y1, c.y);
    };
    if (const auto* g = std::get_if<QuadSeg>(&s)) hull(g->p1);
    if (const auto* g = std::get_if<CubicSeg>(&s)) hull(g->p1), hull(g->p2);
    // q.x > x1 means the hull lies wholly left of the ray's start, and a y outside [y0, y1] means
    // the ray misses the hull.
    if (q.y < y0 || q.y > y1 || q.x > x1) return 0;
    if (q.x < x0) return line_winding(p0, p1, q);
    // flatten_segment appends points after the start only, so p0 is seeded here. Crossings are
    // then counted on chords within 1e-3 of the curve.
    std::vector<Point> pts{p0};
    flatten_segment(s, 1e-3, pts);
    int w = 0;
    for (std::size_t i = 1; i < pts.size(); ++i) w += line_winding(pts[i - 1], pts[i], q);
    return w;
}

// The result is the sum of segment_winding over the segments from path_segments.
int path_winding_number(const Path& path, Point q) {
    int w = 0;
    for (const Segment& s : path_segments(path)) w += segment_winding(s, q);
    return w;
}

}  // namespace core
