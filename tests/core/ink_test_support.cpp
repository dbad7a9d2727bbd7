#include "ink_test_support.h"

#include <cstdlib>

#include "geometry/path_ops.h"
#include "model/outline.h"

namespace ink_testing {

ScopedEnv::ScopedEnv(const char* name, const char* value) : m_name(name) {
    if (const char* old = std::getenv(name)) m_old = old;
    if (value)
        setenv(name, value, 1);
    else
        unsetenv(name);
}

ScopedEnv::~ScopedEnv() {
    if (m_old)
        setenv(m_name, m_old->c_str(), 1);
    else
        unsetenv(m_name);
}

Node node(double x, double y, NodeKind kind, std::optional<double> w, std::optional<double> cap) {
    Node n;
    n.x = x;
    n.y = y;
    n.kind = kind;
    n.w = w;
    n.cap = cap;
    return n;
}

Contour stroke(std::vector<Node> nodes, std::optional<Brush> ink) {
    Contour c;
    c.nodes = std::move(nodes);
    c.ink = std::move(ink);
    return c;
}

Contour closed_contour(std::vector<Node> nodes) {
    Contour c;
    c.closed = true;
    c.nodes = std::move(nodes);
    return c;
}

Contour contour_of(bool closed, std::initializer_list<PlainNode> nodes) {
    Contour c;
    c.closed = closed;
    for (const PlainNode& n : nodes) c.nodes.push_back(node(n.x, n.y, n.kind));
    return c;
}

Contour square(double x0, double y0, double size, bool anticlockwise) {
    const double x1 = x0 + size, y1 = y0 + size;
    if (anticlockwise)
        return closed_contour({node(x0, y0, NodeKind::Line), node(x1, y0, NodeKind::Line), node(x1, y1, NodeKind::Line),
                               node(x0, y1, NodeKind::Line)});
    return closed_contour({node(x0, y0, NodeKind::Line), node(x0, y1, NodeKind::Line), node(x1, y1, NodeKind::Line),
                           node(x1, y0, NodeKind::Line)});
}

Brush round_pen(double width) { return Brush{"rond", Nib::Round, width, width, 1, 0, 0, 0, 0, 0}; }

Layer brushed(Brush brush, std::vector<Contour> contours) {
    Layer l;
    l.width = 500;
    l.ink = std::move(brush);
    l.contours = std::move(contours);
    return l;
}

Path outline_of(const std::vector<Contour>& contours) {
    Path p;
    for (const Contour& c : contours) append_contour_to_path(c, p);
    return p;
}

Rect bounds_of(const std::vector<Contour>& contours) { return path_bounds(outline_of(contours)).value_or(Rect{}); }

Path polygon_path(const std::vector<Point>& points) {
    Path p;
    if (points.empty()) return p;
    p.move_to(points[0]);
    for (std::size_t i = 1; i < points.size(); ++i) p.line_to(points[i]);
    p.close();
    return p;
}

bool crosses_itself(const Contour& contour) {
    auto side = [](Point o, Point p, Point q) { return (p.x - o.x) * (q.y - o.y) - (p.y - o.y) * (q.x - o.x); };
    auto cross = [&](Point a, Point b, Point c, Point d) {
        const double d1 = side(c, d, a), d2 = side(c, d, b), d3 = side(a, b, c), d4 = side(a, b, d);
        return ((d1 > 0 && d2 < 0) || (d1 < 0 && d2 > 0)) && ((d3 > 0 && d4 < 0) || (d3 < 0 && d4 > 0));
    };
    for (const Polyline& line : flatten_path(outline_of({contour}), 0.1)) {
        const auto& q = line.points;
        const std::size_t m = q.size();
        for (std::size_t i = 0; i < m; ++i)
            for (std::size_t j = i + 2; j < m; ++j)
                if (!(i == 0 && j == m - 1) && cross(q[i], q[(i + 1) % m], q[j], q[(j + 1) % m])) return true;
    }
    return false;
}

}  // namespace ink_testing
