/*
 * Implements per-segment geometry on the Line/Quad/Cubic variant: de Casteljau evaluation,
 * derivatives, exact signed-area integrals, tight bounds from derivative roots, and uniform
 * flattening. Step counts come from a bound on the second difference of the control points, and
 * `segment_flatten_steps` is shared by `flatten_segment` and the nearest-point search. All
 * functions dispatch with std::visit or get_if and keep no state.
 */
#include "geometry/segment.h"

#include <algorithm>
#include <cmath>

namespace core {

namespace {

// Tolerance floor and piece cap; together they bound each flattened segment to at most 1024
// chords.
constexpr double kMinTolerance = 1e-4;
constexpr int kMaxPieces = 1024;

double cross(Point a, Point b) { return a.x * b.y - b.x * a.y; }
Point lerp(Point a, Point b, double t) { return {a.x + (b.x - a.x) * t, a.y + (b.y - a.y) * t}; }
double length(double x, double y) { return std::hypot(x, y); }

// Roots in (0, 1) of a·t² + b·t + c.
int unit_roots(double a, double b, double c, double out[2]) {
    int n = 0;
    auto keep = [&](double t) {
        if (t > 0 && t < 1) out[n++] = t;
    };
    // A near-zero a is solved as linear; if b is also near zero, no roots are reported.
    if (std::abs(a) < 1e-12) {
        if (std::abs(b) > 1e-12) keep(-c / b);
        return n;
    }
    const double disc = b * b - 4 * a * c;
    if (disc < 0) return 0;
    const double s = std::sqrt(disc);
    // With a zero discriminant the same root is stored twice, which only adds a repeated point to
    // the bounds.
    keep((-b + s) / (2 * a));
    keep((-b - s) / (2 * a));
    return n;
}

int pieces_for(double second_difference, double tolerance, int max_pieces) {
    const double tol = std::max(tolerance, kMinTolerance);
    // Pieces are chosen so that second_difference·h² ≤ tol with h = 1/n. For second_difference 2
    // and tol 0.5: sqrt(4) = 2 pieces.
    const double n = std::ceil(std::sqrt(second_difference / tol));
    // A straight segment gives 0, which rounds up to one piece.
    if (!(n >= 1)) return 1;  // also catches NaN
    return n > max_pieces ? max_pieces : static_cast<int>(n);
}

}  // namespace

void Rect::include(Point q) {
    x0 = std::min(x0, q.x);
    y0 = std::min(y0, q.y);
    x1 = std::max(x1, q.x);
    y1 = std::max(y1, q.y);
}

// Including two opposite corners is enough to cover the whole rect.
void Rect::include(const Rect& r) {
    include(Point{r.x0, r.y0});
    include(Point{r.x1, r.y1});
}

Point segment_start(const Segment& s) {
    return std::visit([](const auto& g) { return g.p0; }, s);
}

Point segment_end(const Segment& s) {
    struct {
        Point operator()(const LineSeg& g) const { return g.p1; }
        Point operator()(const QuadSeg& g) const { return g.p2; }
        Point operator()(const CubicSeg& g) const { return g.p3; }
    } end;
    return std::visit(end, s);
}

Point segment_point(const Segment& s, double t) {
    struct {
        double t;
        Point operator()(const LineSeg& g) const { return lerp(g.p0, g.p1, t); }
        Point operator()(const QuadSeg& g) const {
            return lerp(lerp(g.p0, g.p1, t), lerp(g.p1, g.p2, t), t);
        }
        Point operator()(const CubicSeg& g) const {
            const Point a = lerp(g.p0, g.p1, t), b = lerp(g.p1, g.p2, t), c = lerp(g.p2, g.p3, t);
            return lerp(lerp(a, b, t), lerp(b, c, t), t);
        }
    } at{t};
    return std::visit(at, s);
}

// Each term is ∫(x dy − y dx)/2 along the segment, so summing over a closed outline gives its
// signed area. Example: (0,0)→(1,0)→(1,1)→(0,0) gives 0 + 0.5 + 0 = 0.5.
double segment_area(const Segment& s) {
    struct {
        double operator()(const LineSeg& g) const { return cross(g.p0, g.p1) / 2; }
        double operator()(const QuadSeg& g) const {
            return (2 * cross(g.p0, g.p1) + cross(g.p0, g.p2) + 2 * cross(g.p1, g.p2)) / 6;
        }
        double operator()(const CubicSeg& g) const {
            return (6 * cross(g.p0, g.p1) + 3 * cross(g.p0, g.p2) + cross(g.p0, g.p3) +
                    3 * cross(g.p1, g.p2) + 3 * cross(g.p1, g.p3) + 6 * cross(g.p2, g.p3)) /
                   20;
        }
    } area;
    return std::visit(area, s);
}

// The bounds start from the endpoints; interior extremes occur only where one coordinate's
// derivative is zero.
Rect segment_bounds(const Segment& s) {
    const Point a = segment_start(s), b = segment_end(s);
    Rect r{std::min(a.x, b.x), std::min(a.y, b.y), std::max(a.x, b.x), std::max(a.y, b.y)};
    double ts[4];
    int n = 0;
    if (const auto* q = std::get_if<QuadSeg>(&s)) {
        // B'(t) is linear: one extremum per axis at most.
        const double dx = q->p0.x - 2 * q->p1.x + q->p2.x, dy = q->p0.y - 2 * q->p1.y + q->p2.y;
        if (dx != 0) {
            // Zero of the linear derivative, t = (p0 − p1)/(p0 − 2p1 + p2). For x 0, 2, 0 it gives
            // t = 0.5.
            const double t = (q->p0.x - q->p1.x) / dx;
            if (t > 0 && t < 1) ts[n++] = t;
        }
        if (dy != 0) {
            const double t = (q->p0.y - q->p1.y) / dy;
            if (t > 0 && t < 1) ts[n++] = t;
        }
    } else if (const auto* c = std::get_if<CubicSeg>(&s)) {
        // B'(t)/3 = A t² + B t + C per axis.
        auto axis = [&](double p0, double p1, double p2, double p3) {
            // Per-axis coefficients of the derivative divided by 3. Each axis adds up to two
            // roots, and ts has room for four.
            const double qa = -p0 + 3 * p1 - 3 * p2 + p3, qb = 2 * (p0 - 2 * p1 + p2), qc = p1 - p0;
            n += unit_roots(qa, qb, qc, ts + n);
        };
        axis(c->p0.x, c->p1.x, c->p2.x, c->p3.x);
        axis(c->p0.y, c->p1.y, c->p2.y, c->p3.y);
    }
    for (int i = 0; i < n; ++i) r.include(segment_point(s, ts[i]));
    return r;
}

Point segment_derivative(const Segment& s, double t) {
    struct {
        double t;
        // Constant chord vector, the derivative with respect to t.
        Point operator()(const LineSeg& g) const { return {g.p1.x - g.p0.x, g.p1.y - g.p0.y}; }
        Point operator()(const QuadSeg& g) const {
            const double a = 2 * (1 - t), b = 2 * t;
            return {a * (g.p1.x - g.p0.x) + b * (g.p2.x - g.p1.x), a * (g.p1.y - g.p0.y) + b * (g.p2.y - g.p1.y)};
        }
        Point operator()(const CubicSeg& g) const {
            const double u = 1 - t, a = 3 * u * u, b = 6 * u * t, c = 3 * t * t;
            return {a * (g.p1.x - g.p0.x) + b * (g.p2.x - g.p1.x) + c * (g.p3.x - g.p2.x),
                    a * (g.p1.y - g.p0.y) + b * (g.p2.y - g.p1.y) + c * (g.p3.y - g.p2.y)};
        }
    } at{t};
    return std::visit(at, s);
}

int segment_flatten_steps(const Segment& s, double tolerance, int max_steps) {
    // Uniform steps: the chord error of a piece is at most |B''|max·h²/8.
    if (const auto* q = std::get_if<QuadSeg>(&s)) {
        // For a quad |B''| = 2·dd, so the chord error is 2·dd·h²/8 = (dd/4)·h².
        const double dd = length(q->p0.x - 2 * q->p1.x + q->p2.x, q->p0.y - 2 * q->p1.y + q->p2.y);
        return pieces_for(dd / 4, tolerance, max_steps);
    }
    if (const auto* c = std::get_if<CubicSeg>(&s)) {
        const double d1 = length(c->p0.x - 2 * c->p1.x + c->p2.x, c->p0.y - 2 * c->p1.y + c->p2.y);
        const double d2 = length(c->p1.x - 2 * c->p2.x + c->p3.x, c->p1.y - 2 * c->p2.y + c->p3.y);
        // For a cubic |B''| ≤ 6·max(d1, d2), giving an error of at most 0.75·max·h².
        return pieces_for(0.75 * std::max(d1, d2), tolerance, max_steps);
    }
    return 1;
}

// Appends only points after the start; callers must supply the start themselves. For n=4 it pushes
// t = 0.25, 0.5, 0.75 and then the exact end.
void flatten_segment(const Segment& s, double tolerance, std::vector<Point>& out) {
    const int n = segment_flatten_steps(s, tolerance, kMaxPieces);
    for (int i = 1; i < n; ++i) out.push_back(segment_point(s, static_cast<double>(i) / n));
    out.push_back(segment_end(s));
}

}  // namespace core
