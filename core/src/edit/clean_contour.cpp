#include "edit/clean_contour.h"

#include <cmath>
#include <optional>
#include <utility>

#include "edit/edit_node.h"
#include "geometry/segment_grid.h"
#include "model/outline.h"

namespace core {

namespace {

Point sub(Point a, Point b) { return {a.x - b.x, a.y - b.y}; }
double dot(Point a, Point b) { return a.x * b.x + a.y * b.y; }
double cross(Point a, Point b) { return a.x * b.y - a.y * b.x; }
double norm(Point a) { return std::hypot(a.x, a.y); }

bool has_handles(const EditNode& e) { return e.in_handle || e.out_handle; }

// A handle seen from the segment's start A with chord f: close to the chord's
// line and projecting onto it (a little beyond either end allowed).
bool hugs_chord(Point h, Point a, Point f, double g) {
    if (g < 1e-9) return false;
    const Point v = sub(h, a);
    const double t = dot(v, f) / (g * g);
    return std::abs(cross(v, f)) / g < 0.75 && t >= -0.01 && t <= 1.01;
}

void clean_handles(EditNode& a, EditNode& b) {
    const Point f = sub(b.at(), a.at());
    const double g = norm(f);
    if (g > 1e-9) {
        if (a.out_handle) {
            const Point v = sub(*a.out_handle, a.at());
            const double len = norm(v);
            if (len > 1e-9 && dot(v, f) / (len * g) < -0.5) a.out_handle.reset();
        }
        if (b.in_handle) {
            const Point v = sub(*b.in_handle, b.at());
            const double len = norm(v);
            if (len > 1e-9 && dot(v, f) / (len * g) > 0.5) b.in_handle.reset();
        }
    }
    const bool a_flat = !a.out_handle || norm(sub(*a.out_handle, a.at())) < 0.5 || hugs_chord(*a.out_handle, a.at(), f, g);
    const bool b_flat = !b.in_handle || norm(sub(*b.in_handle, b.at())) < 0.5 || hugs_chord(*b.in_handle, a.at(), f, g);
    if (a_flat && b_flat) {
        a.out_handle.reset();
        b.in_handle.reset();
    }
}

// C lies on the straight run from P to N, between them and within half a unit.
bool on_straight_run(const EditNode& p, const EditNode& c, const EditNode& n) {
    if (has_handles(c) || p.out_handle || n.in_handle) return false;
    const Point t = sub(n.at(), p.at()), m = sub(c.at(), p.at());
    if (!(dot(m, t) > 0) || !(dot(sub(c.at(), n.at()), t) < 0)) return false;
    const double len = norm(t);
    const double d = len < 1e-9 ? norm(m) : std::abs(cross(m, t)) / len;
    return d < 0.5;
}

// Removes nodes one at a time until none qualifies or fewer than 3 remain:
// on a closed contour first the first node (when it crowds the last or lies
// on the straight run from it), else the first node at or after the resume
// point that crowds the node before it (which takes its outgoing handle) or
// lies on the straight run between its neighbours; the scan then resumes one
// node back, since the nodes before are unaffected. The ends of an open
// contour stay. The nodes are linked rather than erased from the vector: a
// long outline can lose tens of thousands of them.
void remove_nodes(std::vector<EditNode>& e, bool closed) {
    const std::size_t n0 = e.size();
    if (n0 < 3) return;
    constexpr std::size_t none = static_cast<std::size_t>(-1);
    std::vector<std::size_t> next(n0), prev(n0);
    for (std::size_t i = 0; i < n0; ++i) next[i] = i + 1 < n0 ? i + 1 : none, prev[i] = i > 0 ? i - 1 : none;
    std::size_t head = 0, tail = n0 - 1, count = n0;
    auto unlink = [&](std::size_t k) {
        if (prev[k] != none) next[prev[k]] = next[k]; else head = next[k];
        if (next[k] != none) prev[next[k]] = prev[k]; else tail = prev[k];
        --count;
    };
    std::size_t from = next[head];
    while (count >= 3) {
        if (closed) {
            EditNode &l = e[tail], &f = e[head];
            const bool crowded = norm(sub(f.at(), l.at())) < 1.5;
            if (crowded || on_straight_run(l, f, e[next[head]])) {
                if (crowded) l.out_handle = f.out_handle;
                unlink(head);
                from = next[head];
                continue;
            }
        }
        bool removed = false;
        // The scan runs to the last node (closed) or the one before it (open).
        for (std::size_t c = from; c != none && (closed || c != tail); c = next[c]) {
            EditNode& p = e[prev[c]];
            const EditNode& cur = e[c];
            const bool crowded = norm(sub(cur.at(), p.at())) < 1.5;
            if (!crowded && !on_straight_run(p, cur, e[next[c] == none ? head : next[c]])) continue;
            if (crowded) p.out_handle = cur.out_handle;
            const std::size_t back = prev[c];
            unlink(c);
            from = back != head ? back : next[head];
            removed = true;
            break;
        }
        if (!removed) break;
    }
    std::vector<EditNode> kept;
    kept.reserve(count);
    for (std::size_t k = head; k != none; k = next[k]) kept.push_back(std::move(e[k]));
    e = std::move(kept);
}

// Small loops: where the outline of a closed contour crosses itself and
// what lies between the two passes through the crossing encloses at most
// kLoopArea square units (a curl left by the curve fit, a twist left by
// rounding), that stretch is cut out and the two sides joined at the crossing.
constexpr double kLoopArea = 50;
constexpr int kCurveSteps = 16;

struct Sample {
    Point at;
    std::size_t segment;
    double t;
};

Point lerp(Point a, Point b, double t) { return {a.x + (b.x - a.x) * t, a.y + (b.y - a.y) * t}; }

struct Cubic {
    Point p0, p1, p2, p3;
    Point at(double t) const {
        const Point a = lerp(p0, p1, t), b = lerp(p1, p2, t), c = lerp(p2, p3, t);
        const Point d = lerp(a, b, t), e = lerp(b, c, t);
        return lerp(d, e, t);
    }
    // The part from 0 to t, and the part from t to 1.
    std::pair<Cubic, Cubic> split(double t) const {
        const Point a = lerp(p0, p1, t), b = lerp(p1, p2, t), c = lerp(p2, p3, t);
        const Point d = lerp(a, b, t), e = lerp(b, c, t), m = lerp(d, e, t);
        return {{p0, a, d, m}, {m, e, c, p3}};
    }
};

Cubic segment_of(const std::vector<EditNode>& e, std::size_t k) {
    const EditNode& a = e[k];
    const EditNode& b = e[(k + 1) % e.size()];
    return {a.at(), a.out_handle.value_or(a.at()), b.in_handle.value_or(b.at()), b.at()};
}

bool curved(const std::vector<EditNode>& e, std::size_t k) {
    return e[k].out_handle || e[(k + 1) % e.size()].in_handle;
}

// The closed outline as a polyline whose points know their segment and parameter.
std::vector<Sample> walk(const std::vector<EditNode>& e) {
    std::vector<Sample> out;
    for (std::size_t k = 0; k < e.size(); ++k) {
        const Cubic c = segment_of(e, k);
        const int steps = curved(e, k) ? kCurveSteps : 1;
        for (int i = 0; i < steps; ++i) {
            const double t = static_cast<double>(i) / steps;
            out.push_back({c.at(t), k, t});
        }
    }
    return out;
}

// Where the chords a–b and c–d cross properly: the parameters along each.
std::optional<std::pair<double, double>> crossing(Point a, Point b, Point c, Point d) {
    const Point r = sub(b, a), q = sub(d, c);
    const double den = cross(r, q);
    if (std::abs(den) < 1e-12) return std::nullopt;
    const Point ac = sub(c, a);
    const double u = cross(ac, q) / den, v = cross(ac, r) / den;
    if (!(u > 1e-9 && u < 1 - 1e-9 && v > 1e-9 && v < 1 - 1e-9)) return std::nullopt;
    return std::pair{u, v};
}

double polygon_area(const std::vector<Point>& p) {
    double a = 0;
    for (std::size_t i = 0; i < p.size(); ++i) a += cross(p[i], p[(i + 1) % p.size()]);
    return a / 2;
}

Point rounded(Point p) { return {std::round(p.x), std::round(p.y)}; }

// Cuts out one small loop; false when there is none.
bool cut_one_loop(std::vector<EditNode>& e) {
    const std::vector<Sample> w = walk(e);
    const std::size_t m = w.size();
    if (m < 4) return false;
    auto next = [&](std::size_t i) { return w[(i + 1) % m]; };
    // Only chords whose boxes meet can cross: a long outline has tens of
    // thousands of chords, too many to try every pair.
    auto box = [&](std::size_t i) {
        Rect r{w[i].at.x, w[i].at.y, w[i].at.x, w[i].at.y};
        r.include(next(i).at);
        return r;
    };
    std::vector<Rect> boxes;
    boxes.reserve(m);
    double length = 0;
    for (std::size_t i = 0; i < m; ++i) {
        boxes.push_back(box(i));
        length += norm(sub(next(i).at, w[i].at));
    }
    const SegmentGrid grid(std::move(boxes), length / static_cast<double>(m));
    for (std::size_t i = 0; i < m; ++i) {
        for (std::size_t j : grid.near_box(box(i))) {
            if (j < i + 2 || (i == 0 && j == m - 1)) continue;
            const auto x = crossing(w[i].at, next(i).at, w[j].at, next(j).at);
            if (!x) continue;
            const Point at = lerp(w[i].at, next(i).at, x->first);
            std::vector<Point> loop{at};
            for (std::size_t k = i + 1; k <= j; ++k) loop.push_back(w[k].at);
            const double inner = std::abs(polygon_area(loop));
            if (inner > kLoopArea) continue;
            // Parameters of the crossing on its two segments.
            auto param = [&](std::size_t k, double u) {
                const double t1 = next(k).segment == w[k].segment ? next(k).t : 1.0;
                return w[k].t + (t1 - w[k].t) * u;
            };
            const std::size_t s1 = w[i].segment, s2 = w[j].segment;
            const double t1 = param(i, x->first), t2 = param(j, x->second);
            const Cubic c1 = segment_of(e, s1), c2 = segment_of(e, s2);
            const bool curved1 = curved(e, s1), curved2 = curved(e, s2);
            EditNode joint;
            joint.x = std::round(at.x);
            joint.y = std::round(at.y);
            const Cubic before = c1.split(t1).first, after = c2.split(t2).second;
            const std::size_t end = (s2 + 1) % e.size();
            if (curved1) {
                e[s1].out_handle = rounded(before.p1);
                joint.in_handle = rounded(before.p2);
            }
            if (curved2) {
                joint.out_handle = rounded(after.p1);
                e[end].in_handle = rounded(after.p2);
            }
            // The nodes between the two passes go; the joint takes their place.
            e.erase(e.begin() + static_cast<std::ptrdiff_t>(s1 + 1), e.begin() + static_cast<std::ptrdiff_t>(s2 + 1));
            e.insert(e.begin() + static_cast<std::ptrdiff_t>(s1 + 1), joint);
            return true;
        }
    }
    return false;
}

}  // namespace

void remove_small_loops(std::vector<EditNode>& nodes) {
    for (int round = 0; round < 8 && nodes.size() >= 3 && cut_one_loop(nodes); ++round) {
    }
}

void clean_contour(Contour& contour) {
    std::vector<EditNode> e = segments_from_contour(contour);
    const std::size_t n = e.size();
    const bool closed = contour.closed;
    if (n > 0) {
        const std::size_t segments = closed ? n : n - 1;
        for (std::size_t i = 1; i <= segments; ++i) clean_handles(e[i - 1], e[i % n]);
    }
    remove_nodes(e, closed);
    if (closed) remove_small_loops(e);
    Contour cleaned = contour_from_segments(e, closed);
    contour.nodes = std::move(cleaned.nodes);
    mark_smooth_nodes(contour);
}

}  // namespace core
