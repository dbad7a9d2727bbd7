/*
 * Converts between the model contour, made of on-curve and off-curve nodes, and the edit form,
 * where each on-curve node carries its own handles. One function collects on-curve nodes first and
 * then attaches cubic control points. The other walks node pairs, emitting two off-curve nodes
 * before each curved segment and the closing segment last.
 */
#include "edit/edit_node.h"

#include "model/outline.h"

namespace core {

std::vector<EditNode> segments_from_contour(const Contour& contour) {
    std::vector<EditNode> out;
    // Position in `out` of every on-curve node of the contour.
    std::vector<std::size_t> slot(contour.nodes.size(), 0);
    for (std::size_t i = 0; i < contour.nodes.size(); ++i) {
        const Node& n = contour.nodes[i];
        if (n.kind == NodeKind::Off) continue;
        slot[i] = out.size();
        out.push_back({std::nullopt, std::nullopt, n.w, n.cap, n.x, n.y, n.smooth, n.star});
    }
    // Only cubic segments set handles, so a quadratic segment loses its control point and is
    // straight in the edit form.
    for (const ContourSegment& s : contour_segments(contour)) {
        const auto* c = std::get_if<CubicSeg>(&s.seg);
        if (!c) continue;
        out[slot[s.start]].out_handle = c->p1;
        out[slot[s.end]].in_handle = c->p2;
    }
    return out;
}

namespace {

Node node_at(Point p, NodeKind kind) {
    Node n;
    n.x = p.x;
    n.y = p.y;
    n.kind = kind;
    return n;
}

Node on_curve_node(const EditNode& e, NodeKind kind) {
    Node n = node_at(e.at(), kind);
    n.smooth = e.smooth;
    n.star = e.star;
    n.w = e.w;
    n.cap = e.cap;
    return n;
}

// A single handle is enough to make the segment curved; append_handles puts the missing one on its
// own node.
bool curved(const EditNode& a, const EditNode& b) { return a.out_handle || b.in_handle; }

void append_handles(const EditNode& a, const EditNode& b, std::vector<Node>& nodes) {
    nodes.push_back(node_at(a.out_handle.value_or(a.at()), NodeKind::Off));
    nodes.push_back(node_at(b.in_handle.value_or(b.at()), NodeKind::Off));
}

}  // namespace

Contour contour_from_segments(const std::vector<EditNode>& e, bool closed) {
    Contour c;
    c.closed = closed;
    if (e.empty()) return c;
    c.nodes.push_back(on_curve_node(e[0], closed ? NodeKind::Line : NodeKind::Move));
    for (std::size_t k = 1; k < e.size(); ++k) {
        if (curved(e[k - 1], e[k])) {
            append_handles(e[k - 1], e[k], c.nodes);
            c.nodes.push_back(on_curve_node(e[k], NodeKind::Curve));
        } else {
            c.nodes.push_back(on_curve_node(e[k], NodeKind::Line));
        }
    }
    // The closing curve's off-curve nodes go at the end of the list, and the first node becomes
    // its Curve end.
    if (closed && e.size() >= 2 && curved(e.back(), e.front())) {
        append_handles(e.back(), e.front(), c.nodes);
        c.nodes.front().kind = NodeKind::Curve;
    }
    return c;
}

}  // namespace core
