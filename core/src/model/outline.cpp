/*
 * Converts between contours of typed nodes and Bézier segments or paths. start_node picks where a
 * contour's walk begins, walk_segments groups the off-curve nodes between consecutive on-curve
 * ones, and make_segment turns each group into a line, quadratic or cubic. contour_segments,
 * append_contour_to_path and contour_signed_area all go through that pair, so they agree on
 * segmentation. reverse_contour and mark_smooth_nodes edit nodes in place, and contours_from_path
 * builds contours from path elements and marks smooth nodes last.
 */
#include "model/outline.h"

#include <algorithm>
#include <cmath>
#include <optional>

namespace core {

namespace {

Point at(const Node& n) { return {n.x, n.y}; }
bool on_curve(const Node& n) { return n.kind != NodeKind::Off; }

// A closed contour may begin with off-curve nodes, so its walk starts at the first on-curve node;
// an open one must begin on-curve. A closed contour with only off-curve nodes gives no start.
std::optional<std::size_t> start_node(const Contour& c) {
    if (c.nodes.empty()) return std::nullopt;
    if (!c.closed) return on_curve(c.nodes[0]) ? std::optional<std::size_t>{0} : std::nullopt;
    for (std::size_t i = 0; i < c.nodes.size(); ++i)
        if (on_curve(c.nodes[i])) return i;
    return std::nullopt;
}

// The one walk that decides how nodes become segments. For each segment it calls
// emit(start, end, first_step, off_count): the off-curve nodes of the segment sit
// at positions (origin + k) % N for k in [first_step, first_step + off_count).
template <class Emit>
void walk_segments(const Contour& c, std::size_t origin, Emit&& emit) {
    // A closed contour takes n steps so its last segment returns to origin; an open one takes n−1,
    // so off-curve nodes after its last on-curve node are never emitted. Closed [On0, Off1, Off2,
    // On3] from 0: k = 3 emits (0,3,1,2), then k = 4 emits the line (3,0,4,0).
    const std::size_t n = c.nodes.size();
    const std::size_t steps = c.closed ? n : n - 1;
    std::size_t s = origin, pending = 0;
    for (std::size_t k = 1; k <= steps; ++k) {
        const std::size_t i = (origin + k) % n;
        if (!on_curve(c.nodes[i])) {
            ++pending;
            continue;
        }
        // i != s skips the empty step of a closed contour whose single on-curve node has no
        // off-curve nodes.
        if (pending > 0 || i != s) emit(s, i, k - pending, pending);
        s = i;
        pending = 0;
    }
}

// Positions are taken modulo n from origin, so a group that wraps past the end of `nodes` is still
// read correctly. Beyond two off-curve nodes, only the first and last become cubic controls.
Segment make_segment(const Contour& c, std::size_t origin, std::size_t s, std::size_t e,
                     std::size_t first_step, std::size_t offs) {
    const std::size_t n = c.nodes.size();
    const Point p0 = at(c.nodes[s]), p3 = at(c.nodes[e]);
    if (offs == 0) return LineSeg{p0, p3};
    const Point first = at(c.nodes[(origin + first_step) % n]);
    if (offs == 1) return QuadSeg{p0, first, p3};
    const Point last = at(c.nodes[(origin + first_step + offs - 1) % n]);
    return CubicSeg{p0, first, last, p3};
}

}  // namespace

std::vector<ContourSegment> contour_segments(const Contour& contour) {
    std::vector<ContourSegment> out;
    const auto origin = start_node(contour);
    if (!origin) return out;
    const std::size_t n = contour.nodes.size();
    walk_segments(contour, *origin, [&](std::size_t s, std::size_t e, std::size_t k, std::size_t offs) {
        ContourSegment seg{make_segment(contour, *origin, s, e, k, offs), {}, s, e};
        seg.offs.reserve(offs);
        // These are the same positions make_segment read its control points from.
        for (std::size_t j = 0; j < offs; ++j) seg.offs.push_back((*origin + k + j) % n);
        out.push_back(std::move(seg));
    });
    return out;
}

void append_contour_to_path(const Contour& contour, Path& path) {
    const auto origin = start_node(contour);
    if (!origin) return;
    path.move_to(at(contour.nodes[*origin]));
    walk_segments(contour, *origin, [&](std::size_t s, std::size_t e, std::size_t k, std::size_t offs) {
        const Segment seg = make_segment(contour, *origin, s, e, k, offs);
        if (const auto* l = std::get_if<LineSeg>(&seg))
            path.line_to(l->p1);
        else if (const auto* q = std::get_if<QuadSeg>(&seg))
            path.quad_to(q->p1, q->p2);
        else if (const auto* c = std::get_if<CubicSeg>(&seg))
            path.curve_to(c->p1, c->p2, c->p3);
    });
    // The close follows every segment, including the last one back to the start node.
    if (contour.closed) path.close();
}

// An open contour gets no chord back to its start, so its area covers only the drawn segments.
double contour_signed_area(const Contour& contour) {
    const auto origin = start_node(contour);
    if (!origin) return 0;
    double area = 0;
    walk_segments(contour, *origin, [&](std::size_t s, std::size_t e, std::size_t k, std::size_t offs) {
        area += segment_area(make_segment(contour, *origin, s, e, k, offs));
    });
    return area;
}

// Each on-curve node takes the kind of the next on-curve node, since after reversal the segment
// arriving at it is the one that left it. Open [Move A, Line B, Curve C] becomes [Move C, Curve B,
// Line A].
void reverse_contour(Contour& contour) {
    auto& nodes = contour.nodes;
    if (nodes.empty()) return;
    std::vector<std::size_t> on;
    for (std::size_t i = 0; i < nodes.size(); ++i)
        if (on_curve(nodes[i])) on.push_back(i);
    if (!on.empty()) {
        const NodeKind first_kind = nodes[on.front()].kind;
        for (std::size_t j = 0; j + 1 < on.size(); ++j) nodes[on[j]].kind = nodes[on[j + 1]].kind;
        // A closed contour wraps, so the last on-curve node takes the first one's kind; an open
        // one's new start becomes Move.
        nodes[on.back()].kind = contour.closed ? first_kind : NodeKind::Move;
    }
    std::reverse(nodes.begin(), nodes.end());
    if (!contour.closed) return;
    // Rotation keeps a reversed closed contour beginning on-curve.
    const auto first_on = std::find_if(nodes.begin(), nodes.end(), on_curve);
    if (first_on != nodes.end()) std::rotate(nodes.begin(), first_on, nodes.end());
}

void mark_smooth_nodes(Contour& contour) {
    auto& nodes = contour.nodes;
    const std::size_t n = nodes.size();
    if (n == 0) return;
    // The endpoints of an open contour are skipped, having only one neighbour.
    const bool wraps = contour.closed && n >= 2;
    for (std::size_t i = 0; i < n; ++i) {
        if (!on_curve(nodes[i])) continue;
        if (!wraps && (i == 0 || i + 1 >= n)) continue;
        const Node& prev = nodes[(i + n - 1) % n];
        const Node& next = nodes[(i + 1) % n];
        // Corners between two on-curve neighbours keep whatever smooth flag they had.
        if (on_curve(prev) && on_curve(next)) continue;
        const double ux = prev.x - nodes[i].x, uy = prev.y - nodes[i].y;
        const double vx = next.x - nodes[i].x, vy = next.y - nodes[i].y;
        const double lu = std::hypot(ux, uy), lv = std::hypot(vx, vy);
        // A near-zero handle has no direction, so the flag is left as is.
        if (lu < 1e-6 || lv < 1e-6) continue;
        const double cos = (ux * vx + uy * vy) / (lu * lv);
        const double sin = (ux * vy - uy * vx) / (lu * lv);
        // cos < −0.5 requires roughly opposite neighbours, and |sin| < 0.02 nearly collinear ones.
        // Neighbours (−10,0) and (10,0.1) give cos ≈ −1 and sin ≈ −0.01, so the node is marked
        // smooth.
        nodes[i].smooth = cos < -0.5 && std::abs(sin) < 0.02;
    }
}

std::vector<Contour> contours_from_path(std::span<const PathElement> elements) {
    std::vector<Contour> out;
    std::optional<Contour> cur;
    Point pen{};
    // Empty contours are dropped; elements before the first Move are ignored because add needs a
    // current contour.
    auto finish = [&] {
        if (cur && !cur->nodes.empty()) out.push_back(std::move(*cur));
        cur.reset();
    };
    auto add = [&](Point q, NodeKind kind) {
        if (!cur) return;
        Node node;
        node.x = q.x;
        node.y = q.y;
        node.kind = kind;
        cur->nodes.push_back(node);
    };
    for (const auto& e : elements) {
        switch (e.verb) {
        case PathVerb::Move:
            finish();
            cur = Contour{};
            add(e.p[0], NodeKind::Move);
            pen = e.p[0];
            break;
        case PathVerb::Line:
            add(e.p[0], NodeKind::Line);
            pen = e.p[0];
            break;
        case PathVerb::Quad: {
            // Each cubic control lies 2/3 of the way from an end to the quadratic control. Pen
            // (0,0), control (30,60), end (90,0) give controls (20,40) and (50,40).
            constexpr double k = 2.0 / 3.0;
            const Point c = e.p[0], p = e.p[1];
            add({pen.x + k * (c.x - pen.x), pen.y + k * (c.y - pen.y)}, NodeKind::Off);
            add({p.x + k * (c.x - p.x), p.y + k * (c.y - p.y)}, NodeKind::Off);
            add(p, NodeKind::Curve);
            pen = p;
            break;
        }
        case PathVerb::Cubic:
            add(e.p[0], NodeKind::Off);
            add(e.p[1], NodeKind::Off);
            add(e.p[2], NodeKind::Curve);
            pen = e.p[2];
            break;
        case PathVerb::Close:
            if (!cur) break;
            if (cur->nodes.size() > 1) {
                auto& nodes = cur->nodes;
                const Node last = nodes.back();
                // A last node repeating the first within 1e-6 is removed, and its kind moves to
                // the first node, which then describes the closing segment; otherwise the first
                // node becomes a Line for the closing chord.
                if (std::abs(last.x - nodes.front().x) < 1e-6 && std::abs(last.y - nodes.front().y) < 1e-6) {
                    nodes.pop_back();
                    nodes.front().kind = last.kind;
                } else {
                    nodes.front().kind = NodeKind::Line;
                }
            }
            // A Close right after another Close is ignored, and a Move followed by Close yields a
            // closed one-node contour.
            cur->closed = true;
            finish();
            break;
        }
    }
    // A trailing contour without Close is kept open.
    finish();
    // Smooth marks are set only once every contour's nodes, including the closing merges, are
    // final.
    for (auto& c : out) mark_smooth_nodes(c);
    return out;
}

}  // namespace core
