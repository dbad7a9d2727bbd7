#include "edit/clean_contour.h"

#include <cmath>

#include "edit/edit_node.h"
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

// Removes one node, looking at positions `from` and up first for the middle
// of the list; false when no node qualifies. `from` is where the scan may
// resume after this removal (nodes before it are unaffected by it).
bool remove_one_node(std::vector<EditNode>& e, bool closed, std::size_t& from) {
    const std::size_t n = e.size();
    if (closed) {
        EditNode &l = e[n - 1], &f = e[0];
        if (norm(sub(f.at(), l.at())) < 1.5) {
            l.out_handle = f.out_handle;
            e.erase(e.begin());
            from = 1;
            return true;
        }
        if (on_straight_run(l, f, e[1])) {
            e.erase(e.begin());
            from = 1;
            return true;
        }
    }
    const std::size_t last = closed ? n - 1 : n - 2;
    for (std::size_t c = from; c <= last; ++c) {
        EditNode& p = e[c - 1];
        const EditNode& cur = e[c];
        const bool crowded = norm(sub(cur.at(), p.at())) < 1.5;
        if (!crowded && !on_straight_run(p, cur, e[(c + 1) % n])) continue;
        if (crowded) p.out_handle = cur.out_handle;
        e.erase(e.begin() + static_cast<std::ptrdiff_t>(c));
        from = c > 1 ? c - 1 : 1;
        return true;
    }
    return false;
}

}  // namespace

void clean_contour(Contour& contour) {
    std::vector<EditNode> e = segments_from_contour(contour);
    const std::size_t n = e.size();
    const bool closed = contour.closed;
    if (n > 0) {
        const std::size_t segments = closed ? n : n - 1;
        for (std::size_t i = 1; i <= segments; ++i) clean_handles(e[i - 1], e[i % n]);
    }
    if (e.size() >= 3) {
        std::size_t from = 1;
        while (remove_one_node(e, closed, from) && e.size() >= 3) {
        }
    }
    Contour cleaned = contour_from_segments(e, closed);
    contour.nodes = std::move(cleaned.nodes);
    mark_smooth_nodes(contour);
}

}  // namespace core
