#include "geometry/curve_fit.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <vector>

#include "geometry/curve_measure.h"
#include "geometry/segment.h"

namespace core {

namespace {

// Chord-length parameters are refined this many times before a span is split.
constexpr int kReparameterizations = 4;
// The optimizing search stops widening a span after this many failed fits in a row.
constexpr int kMaxFailedWidenings = 6;

Point operator+(Point a, Point b) { return {a.x + b.x, a.y + b.y}; }
Point operator-(Point a, Point b) { return {a.x - b.x, a.y - b.y}; }
Point operator*(Point a, double k) { return {a.x * k, a.y * k}; }
double dot(Point a, Point b) { return a.x * b.x + a.y * b.y; }
double cross(Point a, Point b) { return a.x * b.y - a.y * b.x; }
double norm(Point a) { return std::hypot(a.x, a.y); }
bool finite(Point p) { return std::isfinite(p.x) && std::isfinite(p.y); }

Point unit(Point a) {
    const double n = norm(a);
    return n > 1e-12 ? a * (1 / n) : Point{};
}

Point bezier(const CubicSeg& c, double t) {
    const double s = 1 - t;
    return c.p0 * (s * s * s) + c.p1 * (3 * s * s * t) + c.p2 * (3 * s * t * t) + c.p3 * (t * t * t);
}

Point bezier_d1(const CubicSeg& c, double t) {
    const double s = 1 - t;
    return (c.p1 - c.p0) * (3 * s * s) + (c.p2 - c.p1) * (6 * s * t) + (c.p3 - c.p2) * (3 * t * t);
}

Point bezier_d2(const CubicSeg& c, double t) {
    return (c.p2 - c.p1 * 2 + c.p0) * (6 * (1 - t)) + (c.p3 - c.p2 * 2 + c.p1) * (6 * t);
}

/// One fitted piece: a straight line or a cubic from pts[first] to pts[last].
struct Piece {
    bool straight = true;
    CubicSeg curve;
};

/// A polyline to be fitted, from one corner to the next (or once round a
/// closed subpath without corners), with its travel directions at both ends.
class SpanFitter {
public:
    SpanFitter(const std::vector<Point>& pts, double accuracy) : m_pts(pts), m_accuracy(accuracy) {}

    /// The direction of travel through an interior vertex.
    Point through_tangent(std::size_t i) const {
        const Point t = unit(m_pts[i + 1] - m_pts[i - 1]);
        return t == Point{} ? unit(m_pts[i + 1] - m_pts[i]) : t;
    }

    bool straight_enough(std::size_t first, std::size_t last) const {
        const Point a = m_pts[first], b = m_pts[last];
        const Point d = b - a;
        const double len = norm(d);
        if (len < 1e-9) return false;
        for (std::size_t i = first + 1; i < last; ++i) {
            const Point v = m_pts[i] - a;
            const double t = dot(v, d) / (len * len);
            if (t < 0 || t > 1 || std::abs(cross(d, v)) / len > 0.25 * m_accuracy) return false;
        }
        return true;
    }

    /// The best single piece over [first, last] and its largest squared error;
    /// `worst` is the vertex that strays most.
    Piece fit_one(std::size_t first, std::size_t last, Point d0, Point d1, double& error2, std::size_t& worst) const {
        error2 = 0;
        worst = (first + last) / 2;
        if (last - first < 2 || straight_enough(first, last)) return Piece{};
        std::vector<double> u = chord_parameters(first, last);
        Piece piece{false, generate(first, last, u, d0, d1)};
        error2 = max_error(first, last, piece.curve, u, worst);
        if (error2 <= m_accuracy * m_accuracy) return piece;
        if (error2 > 16 * m_accuracy * m_accuracy) return piece;
        for (int k = 0; k < kReparameterizations; ++k) {
            reparameterize(first, last, piece.curve, u);
            const CubicSeg candidate = generate(first, last, u, d0, d1);
            std::size_t w = worst;
            const double e = max_error(first, last, candidate, u, w);
            if (e < error2) piece.curve = candidate, error2 = e, worst = w;
            if (error2 <= m_accuracy * m_accuracy) break;
        }
        return piece;
    }

private:
    std::vector<double> chord_parameters(std::size_t first, std::size_t last) const {
        std::vector<double> u(last - first + 1, 0.0);
        for (std::size_t i = first + 1; i <= last; ++i) u[i - first] = u[i - first - 1] + norm(m_pts[i] - m_pts[i - 1]);
        const double total = u.back();
        for (double& v : u) v = total > 0 ? v / total : 0;
        return u;
    }

    // Least-squares handle lengths along the fixed end directions.
    CubicSeg generate(std::size_t first, std::size_t last, const std::vector<double>& u, Point d0, Point d1) const {
        const Point p0 = m_pts[first], p3 = m_pts[last];
        double c00 = 0, c01 = 0, c11 = 0, x0 = 0, x1 = 0;
        for (std::size_t i = first; i <= last; ++i) {
            const double t = u[i - first], s = 1 - t;
            const double b0 = s * s * s, b1 = 3 * s * s * t, b2 = 3 * s * t * t, b3 = t * t * t;
            const Point a0 = d0 * b1, a1 = d1 * (-b2);
            c00 += dot(a0, a0);
            c01 += dot(a0, a1);
            c11 += dot(a1, a1);
            const Point tmp = m_pts[i] - (p0 * (b0 + b1) + p3 * (b2 + b3));
            x0 += dot(a0, tmp);
            x1 += dot(a1, tmp);
        }
        const double det = c00 * c11 - c01 * c01;
        double alpha0 = 0, alpha1 = 0;
        if (std::abs(det) > 1e-12) {
            alpha0 = (x0 * c11 - c01 * x1) / det;
            alpha1 = (c00 * x1 - c01 * x0) / det;
        }
        const double chord = norm(p3 - p0);
        if (!(alpha0 > 1e-6 * chord) || !(alpha1 > 1e-6 * chord) || alpha0 > 2 * chord || alpha1 > 2 * chord)
            alpha0 = alpha1 = chord / 3;
        return {p0, p0 + d0 * alpha0, p3 - d1 * alpha1, p3};
    }

    // The larger of two squared distances: of each vertex from the curve point
    // at its parameter, and of the curve between two vertices from the edge
    // joining them (where a curve through the vertices could still bulge).
    double max_error(std::size_t first, std::size_t last, const CubicSeg& c, const std::vector<double>& u,
                     std::size_t& worst) const {
        double e = 0;
        for (std::size_t i = first; i < last; ++i) {
            if (i > first) {
                const Point d = bezier(c, u[i - first]) - m_pts[i];
                const double e2 = dot(d, d);
                if (!(e2 <= e)) e = e2, worst = i;
            }
            const Point mid = bezier(c, (u[i - first] + u[i + 1 - first]) / 2);
            const double b = point_segment_distance(mid, m_pts[i], m_pts[i + 1]);
            if (!(b * b <= e)) e = b * b, worst = i == first ? i + 1 : i;
        }
        if (worst <= first || worst >= last) worst = (first + last) / 2;
        return e;
    }

    // One Newton step per parameter towards the nearest curve point.
    void reparameterize(std::size_t first, std::size_t last, const CubicSeg& c, std::vector<double>& u) const {
        for (std::size_t i = first + 1; i < last; ++i) {
            double& t = u[i - first];
            const Point d = bezier(c, t) - m_pts[i], q1 = bezier_d1(c, t), q2 = bezier_d2(c, t);
            const double den = dot(q1, q1) + dot(d, q2);
            if (std::abs(den) > 1e-12) t = std::clamp(t - dot(d, q1) / den, 0.0, 1.0);
        }
    }

    const std::vector<Point>& m_pts;
    double m_accuracy;

public:
    double accuracy() const { return m_accuracy; }
};

using Fitted = std::vector<std::pair<std::size_t, Piece>>;  // each piece with the vertex it ends on

struct Span {
    std::size_t first, last;
    Point d0, d1;
};

void fit_subdividing(const SpanFitter& fitter, const Span& whole, Fitted& out) {
    // Depth first, left before right, without recursion: the polygons of a
    // hostile file may be long.
    const double limit2 = fitter.accuracy() * fitter.accuracy();
    std::vector<Span> todo{whole};
    while (!todo.empty()) {
        const Span s = todo.back();
        todo.pop_back();
        double e2;
        std::size_t worst;
        const Piece piece = fitter.fit_one(s.first, s.last, s.d0, s.d1, e2, worst);
        if (e2 <= limit2 || s.last - s.first < 2) {
            out.emplace_back(s.last, piece);
            continue;
        }
        const Point mid = fitter.through_tangent(worst);
        todo.push_back({worst, s.last, mid, s.d1});
        todo.push_back({s.first, worst, s.d0, mid});
    }
}

// The fewest pieces over the span: a shortest path over the vertices, where a
// piece may join two vertices when one curve through the ones between stays
// within the accuracy. Interior joins take the through-tangent.
bool fit_optimizing(const SpanFitter& fitter, const Span& whole, Fitted& out) {
    const double limit2 = fitter.accuracy() * fitter.accuracy();
    const std::size_t n = whole.last - whole.first;
    constexpr std::size_t none = std::numeric_limits<std::size_t>::max();
    std::vector<std::size_t> count(n + 1, none), from(n + 1, 0);
    std::vector<Piece> piece(n + 1);
    count[0] = 0;
    auto tangent_at = [&](std::size_t k) {
        if (k == 0) return whole.d0;
        if (k == n) return whole.d1;
        return fitter.through_tangent(whole.first + k);
    };
    for (std::size_t j = 1; j <= n; ++j) {
        int failures = 0;
        for (std::size_t i = j; i-- > 0;) {
            if (count[i] == none) continue;
            double e2;
            std::size_t worst;
            const Piece p = fitter.fit_one(whole.first + i, whole.first + j, tangent_at(i), tangent_at(j),
                                           e2, worst);
            if (!std::isfinite(e2)) return false;
            if (e2 > limit2) {
                if (++failures > kMaxFailedWidenings) break;
                continue;
            }
            failures = 0;
            if (count[i] + 1 <= count[j]) count[j] = count[i] + 1, from[j] = i, piece[j] = p;
        }
        if (count[j] == none) return false;
    }
    std::vector<std::size_t> ends;
    for (std::size_t k = n; k > 0; k = from[k]) ends.push_back(k);
    for (auto it = ends.rbegin(); it != ends.rend(); ++it) out.emplace_back(whole.first + *it, piece[*it]);
    return true;
}

struct Subpath {
    std::vector<Point> pts;
    bool closed = false;
};

std::vector<Subpath> vertices_of(const Path& path, double accuracy) {
    std::vector<Subpath> out;
    Point pen{};
    auto add = [&](Point p) {
        if (out.empty()) out.push_back({{pen}, false});
        auto& pts = out.back().pts;
        if (pts.empty() || norm(p - pts.back()) > 1e-9) pts.push_back(p);
    };
    for (const PathElement& e : path.elements) {
        switch (e.verb) {
        case PathVerb::Move:
            out.push_back({{e.p[0]}, false});
            pen = e.p[0];
            break;
        case PathVerb::Line:
            add(e.p[0]);
            pen = e.p[0];
            break;
        case PathVerb::Quad:
        case PathVerb::Cubic: {
            const Segment s = e.verb == PathVerb::Quad ? Segment{QuadSeg{pen, e.p[0], e.p[1]}}
                                                      : Segment{CubicSeg{pen, e.p[0], e.p[1], e.p[2]}};
            std::vector<Point> flat;
            flatten_segment(s, accuracy / 4, flat);
            for (Point p : flat) add(p);
            pen = segment_end(s);
            break;
        }
        case PathVerb::Close:
            if (!out.empty() && !out.back().closed) {
                out.back().closed = true;
                if (!out.back().pts.empty()) pen = out.back().pts.front();
            }
            break;
        }
    }
    for (auto& sp : out)
        if (sp.closed && sp.pts.size() > 1 && norm(sp.pts.back() - sp.pts.front()) <= 1e-9) sp.pts.pop_back();
    return out;
}

bool is_corner(Point before, Point at, Point after, double threshold) {
    const Point t1 = unit(at - before), t2 = unit(after - at);
    return std::abs(cross(t1, t2)) > threshold * std::abs(dot(t1, t2));
}

// The direction of travel at the end vertex `at` of a span reaching towards
// `towards`: from the parabola through the three vertices there when it
// agrees with the first edge within 30 degrees, else along that edge.
Point end_direction(const std::vector<Point>& v, std::size_t at, std::size_t towards) {
    const bool forward = towards > at;
    const std::size_t i1 = forward ? at + 1 : at - 1;
    const Point edge = unit(v[i1] - v[at]);
    if ((forward ? towards - at : at - towards) < 2) return forward ? edge : edge * -1;
    const std::size_t i2 = forward ? at + 2 : at - 2;
    const double h1 = norm(v[i1] - v[at]), h2 = norm(v[i2] - v[i1]);
    if (h1 < 1e-9 || h2 < 1e-9) return forward ? edge : edge * -1;
    const Point d = v[at] * (-(2 * h1 + h2) / (h1 * (h1 + h2))) + v[i1] * ((h1 + h2) / (h1 * h2)) +
                    v[i2] * (-h1 / (h2 * (h1 + h2)));
    const Point t = unit(d);
    const Point chosen = dot(t, edge) >= 0.8660254037844386 ? t : edge;
    return forward ? chosen : chosen * -1;
}

bool all_finite(const Fitted& f) {
    for (const auto& [end, p] : f)
        if (!p.straight && !(finite(p.curve.p1) && finite(p.curve.p2))) return false;
    return true;
}

}  // namespace

std::optional<Path> fit_curves(const Path& polygon, double accuracy, double corner_threshold, CurveFitMode mode) {
    const double acc = accuracy > 1e-6 ? accuracy : 1e-6;
    Path out;
    for (Subpath& sp : vertices_of(polygon, acc)) {
        std::vector<Point>& v = sp.pts;
        const std::size_t n = v.size();
        if (n == 0) continue;
        if (n < 3) {
            out.move_to(v[0]);
            if (n == 2) out.line_to(v[1]);
            if (sp.closed) out.close();
            continue;
        }
        // The corners cut the subpath into spans; a closed one is rotated to
        // start on a corner and walked once round, back to it.
        std::vector<std::size_t> corners;
        if (sp.closed) {
            for (std::size_t i = 0; i < n; ++i)
                if (is_corner(v[(i + n - 1) % n], v[i], v[(i + 1) % n], corner_threshold)) corners.push_back(i);
            const std::size_t start = corners.empty() ? 0 : corners.front();
            std::rotate(v.begin(), v.begin() + static_cast<std::ptrdiff_t>(start), v.end());
            for (std::size_t& c : corners) c -= start;
            v.push_back(v.front());
            corners.push_back(n);
            if (corners.size() == 1) corners.insert(corners.begin(), 0);
        } else {
            corners.push_back(0);
            for (std::size_t i = 1; i + 1 < n; ++i)
                if (is_corner(v[i - 1], v[i], v[i + 1], corner_threshold)) corners.push_back(i);
            corners.push_back(n - 1);
        }
        const SpanFitter fitter(v, acc);
        // A closed subpath without corners passes smoothly through its start.
        const bool smooth_loop = sp.closed && corners.size() == 2 && !is_corner(v[n - 1], v[0], v[1], corner_threshold);
        const Point loop_tangent = unit(v[1] - v[n - 1]);
        Fitted pieces;
        for (std::size_t k = 0; k + 1 < corners.size(); ++k) {
            const std::size_t a = corners[k], b = corners[k + 1];
            const Span span{a, b, smooth_loop ? loop_tangent : end_direction(v, a, b),
                            smooth_loop ? loop_tangent : end_direction(v, b, a)};
            if (mode == CurveFitMode::Optimizing) {
                if (!fit_optimizing(fitter, span, pieces)) return std::nullopt;
            } else {
                fit_subdividing(fitter, span, pieces);
            }
        }
        if (!all_finite(pieces)) {
            if (mode == CurveFitMode::Optimizing) return std::nullopt;
            for (auto& [end, p] : pieces) p.straight = true;
        }
        out.move_to(v[0]);
        for (const auto& [end, p] : pieces) {
            if (p.straight)
                out.line_to(v[end]);
            else
                out.curve_to(p.curve.p1, p.curve.p2, v[end]);
        }
        if (sp.closed) {
            // The last piece ends on the start vertex again; the close adds no chord.
            out.close();
        }
    }
    return out;
}

}  // namespace core
