/*
 * Test helpers for brush and ink tests: an environment override undone on scope exit, builders for
 * nodes, contours, squares, brushes, layers and a one-glyph font, and geometric checks.
 * compare_with_sweep rasterises an outline onto a grid of cells and also stamps every stroke of a
 * layer onto the same grid, one footprint at a time. It reports the area swept and the area
 * covered by only one of the two. Grid::fill relies on row_crossings for the scanline winding, and
 * crosses_itself tests the flattened contour's edges pairwise.
 */
#include "ink_test_support.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

#include "brush/stamp.h"
#include "geometry/curve_measure.h"

#include "geometry/path_ops.h"
#include "model/outline.h"

namespace ink_testing {

// The old value is read before setenv or unsetenv, which may change what getenv returns. A null
// value removes the variable for the object's lifetime.
ScopedEnv::ScopedEnv(const char* name, const char* value) : m_name(name) {
    if (const char* old = std::getenv(name)) m_old = old;
    if (value)
        setenv(name, value, 1);
    else
        unsetenv(name);
}

// Puts back the value that existed at construction, or removes the variable if there was none.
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

// The closed flag keeps Contour's default. An empty ink means compare_with_sweep draws the stroke
// with the layer's brush.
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

// With anticlockwise set, the corners run (x0,y0), (x1,y0), (x1,y1), (x0,y1), which is
// counter-clockwise when y points up. Otherwise the same corners run in the reverse direction.
Contour square(double x0, double y0, double size, bool anticlockwise) {
    const double x1 = x0 + size, y1 = y0 + size;
    if (anticlockwise)
        return closed_contour({node(x0, y0, NodeKind::Line), node(x1, y0, NodeKind::Line), node(x1, y1, NodeKind::Line),
                               node(x0, y1, NodeKind::Line)});
    return closed_contour({node(x0, y0, NodeKind::Line), node(x0, y1, NodeKind::Line), node(x1, y1, NodeKind::Line),
                           node(x1, y0, NodeKind::Line)});
}

Brush round_pen(double width) { return Brush{"rond", Nib::Round, width, width, 1, 0, 0, 0, 0, 0}; }

// The advance width is fixed at 500. The brush becomes the layer's ink, used by every stroke
// without its own.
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

// When path_bounds has no value, as for no contours, the result is a default Rect.
Rect bounds_of(const std::vector<Contour>& contours) { return path_bounds(outline_of(contours)).value_or(Rect{}); }

// Each polyline is treated as closed, because the edge from the last point wraps to the first.
std::vector<std::pair<double, int>> row_crossings(const std::vector<Polyline>& lines, double y) {
    std::vector<std::pair<double, int>> crossings;
    for (const Polyline& line : lines) {
        const auto& p = line.points;
        for (std::size_t k = 0; k < p.size(); ++k) {
            const Point a = p[k], b = p[(k + 1) % p.size()];
            // The half-open test skips edges that do not straddle y and all horizontal edges. A
            // vertex exactly on y is counted for one of its two edges only, so a peak is not
            // counted twice.
            if ((y >= a.y) == (y >= b.y)) continue;
            // The direction is +1 for an edge going up and -1 for one going down. For example, the
            // edge (0,0) to (0,10) at y = 5 gives (0, +1).
            crossings.emplace_back(a.x + (b.x - a.x) * (y - a.y) / (b.y - a.y), b.y > a.y ? 1 : -1);
        }
    }
    // Sorting by x puts the crossings in scan order, which is what the running winding in
    // Grid::fill needs.
    std::sort(crossings.begin(), crossings.end());
    return crossings;
}

namespace {

/// Cells of a grid over a box, each set or not.
struct Grid {
    // The lower-left corner and the cell size. Cells are stored row by row at index j * w + i, and
    // each holds bit flags.
    double x0 = 0, y0 = 0, step = 1;
    int w = 0, h = 0;
    std::vector<unsigned char> cells;

    Point centre(int i, int j) const { return {x0 + (i + 0.5) * step, y0 + (j + 0.5) * step}; }
    int column(double x) const { return static_cast<int>(std::floor((x - x0) / step)); }
    int row(double y) const { return static_cast<int>(std::floor((y - y0) / step)); }

    /// Sets every cell whose centre lies inside the fill of the path (non-zero).
    void fill(const Path& path, unsigned char bit) {
        // Curves are flattened to within 0.05 units. Each row is sampled at its cell centres'
        // height.
        const std::vector<Polyline> lines = flatten_path(path, 0.05);
        for (int j = 0; j < h; ++j) {
            const std::vector<std::pair<double, int>> crossings = row_crossings(lines, centre(0, j).y);
            int winding = 0;
            for (std::size_t k = 0; k + 1 < crossings.size(); ++k) {
                winding += crossings[k].second;
                if (winding == 0) continue;
                // The start column is that of x + step / 2, and the check below drops its centre
                // if the centre lies left of the crossing. With step 1 and x0 = 0, a crossing at
                // 2.3 starts at column 2 (centre 2.5). A crossing at 2.7 starts at column 3, so
                // centre 2.5 is not set.
                for (int i = std::max(column(crossings[k].first + step / 2), 0);
                     i < w && centre(i, j).x < crossings[k + 1].first; ++i)
                    if (centre(i, j).x >= crossings[k].first) cells[static_cast<std::size_t>(j * w + i)] |= bit;
            }
        }
    }

    /// Sets every cell whose centre lies in the convex polygon (either turn).
    void stamp(const std::vector<Point>& polygon, unsigned char bit) {
        // Fewer than three points enclose no area, so nothing is set.
        if (polygon.size() < 3) return;
        double lo_x = polygon[0].x, hi_x = lo_x, lo_y = polygon[0].y, hi_y = lo_y;
        for (Point q : polygon) lo_x = std::min(lo_x, q.x), hi_x = std::max(hi_x, q.x), lo_y = std::min(lo_y, q.y), hi_y = std::max(hi_y, q.y);
        // Only cells inside the polygon's bounding box, clamped to the grid, are tested.
        for (int j = std::max(row(lo_y), 0); j <= std::min(row(hi_y), h - 1); ++j)
            for (int i = std::max(column(lo_x), 0); i <= std::min(column(hi_x), w - 1); ++i) {
                const Point c = centre(i, j);
                int sign = 0;
                bool in = true;
                for (std::size_t k = 0; k < polygon.size() && in; ++k) {
                    const Point a = polygon[k], b = polygon[(k + 1) % polygon.size()];
                    const double s = (b.x - a.x) * (c.y - a.y) - (b.y - a.y) * (c.x - a.x);
                    const int side = s > 0 ? 1 : (s < 0 ? -1 : 0);
                    // A centre is inside when every non-zero edge side agrees in sign. That makes
                    // the winding order irrelevant and lets a centre lying on an edge count as
                    // inside. The test holds only for convex polygons.
                    if (side != 0 && sign != 0 && side != sign) in = false;
                    if (side != 0) sign = side;
                }
                if (in) cells[static_cast<std::size_t>(j * w + i)] |= bit;
            }
    }

    // Sets cells whose centre lies within r of the point, the boundary included, scanning only the
    // disc's clamped bounding box.
    void disc(Point at, double r, unsigned char bit) {
        for (int j = std::max(row(at.y - r), 0); j <= std::min(row(at.y + r), h - 1); ++j)
            for (int i = std::max(column(at.x - r), 0); i <= std::min(column(at.x + r), w - 1); ++i) {
                const Point c = centre(i, j);
                if (std::hypot(c.x - at.x, c.y - at.y) <= r) cells[static_cast<std::size_t>(j * w + i)] |= bit;
            }
    }
};

}  // namespace

SweepComparison compare_with_sweep(const std::vector<Contour>& outline, const Layer& layer, double step) {
    // The box: the outline's and every stroke's nodes widened by its widest footprint.
    Rect box = bounds_of(outline);
    // Closed contours are not swept. They go straight into the reference fill, bit 2, together
    // with the stamped strokes.
    std::vector<Contour> closed;
    for (const Contour& c : layer.contours) {
        if (c.closed) {
            closed.push_back(c);
            for (const Node& n : c.nodes) box.include(Point{n.x, n.y});
            continue;
        }
        // A stroke without its own ink needs layer.ink to be set.
        const Brush& b = c.ink ? *c.ink : *layer.ink;
        const double reach = std::max({b.min, b.max, b.edge, 1.0});
        for (const Node& n : c.nodes) {
            box.include(Point{n.x - reach, n.y - reach});
            box.include(Point{n.x + reach, n.y + reach});
        }
    }
    Grid grid;
    grid.step = step;
    // The origin is floored and given two cells of margin. For example, box.x0 = 10.4 with step
    // 0.5 puts grid.x0 at 9. With box.x1 = 100, w is ceil(91 / 0.5) + 2 = 184.
    grid.x0 = std::floor(box.x0) - 2 * step;
    grid.y0 = std::floor(box.y0) - 2 * step;
    grid.w = static_cast<int>(std::ceil((box.x1 - grid.x0) / step)) + 2;
    grid.h = static_cast<int>(std::ceil((box.y1 - grid.y0) / step)) + 2;
    grid.cells.assign(static_cast<std::size_t>(grid.w) * static_cast<std::size_t>(grid.h), 0);
    // Bit 1 marks the outline under test and bit 2 marks the reference, so a cell can carry either
    // bit, both or neither.
    grid.fill(outline_of(outline), 1);
    grid.fill(outline_of(closed), 2);
    for (const Contour& c : layer.contours) {
        if (c.closed) continue;
        const Brush& b = c.ink ? *c.ink : *layer.ink;
        const std::vector<ContourSegment> segments = contour_segments(c);
        // The whole stroke length is handed to stamp_width together with the distance walked, so
        // width rules that depend on position along the stroke see the full stroke.
        double length = 0;
        for (const ContourSegment& s : segments) length += segment_arc_length(s.seg, 0.01);
        double walked = 0;
        for (const ContourSegment& s : segments) {
            // Pressure runs linearly from the segment's start node to its end node by arc
            // distance. A segment of near-zero length uses t instead, to avoid dividing by zero.
            const double p0 = node_pressure(c.nodes[s.start]), p1 = node_pressure(c.nodes[s.end]);
            const double seg_length = segment_arc_length(s.seg, 0.01);
            // Discs a distance d apart leave notches of d² / 8r between them: a twentieth of a
            // unit at most. Any other footprint is stamped half a unit apart.
            const double thinnest = std::max(std::min(b.min, b.max), 1.0) / 2;
            // Keeping d² / 8r ≤ 0.05 gives d ≤ sqrt(0.4 r). A width-20 round pen has r = 10, which
            // gives discs 2 units apart. The spacing never falls below 0.5.
            const double spacing = b.nib == Nib::Round && !(b.taper > 0) ? std::max(0.5, std::sqrt(0.4 * thinnest)) : 0.5;
            // At least two steps, so every segment gets stamps at both ends and the midpoint.
            const int n = std::max(2, static_cast<int>(std::ceil(seg_length / spacing)));
            double along = 0;  // the chords of steps this short are the arc
            Point last = segment_point(s.seg, 0);
            for (int k = 0; k <= n; ++k) {
                const double t = static_cast<double>(k) / n;
                const Point at = segment_point(s.seg, t);
                along += std::hypot(at.x - last.x, at.y - last.y);
                last = at;
                const double p = p0 + (p1 - p0) * (seg_length > 1e-9 ? std::min(along / seg_length, 1.0) : t);
                const double width = stamp_width(b, p, walked + along, length);
                if (b.nib == Nib::Round)
                    grid.disc(at, width / 2, 2);
                else
                    grid.stamp(stamp_polygon(b, at, width), 2);
            }
            walked += seg_length;
        }
    }
    SweepComparison out;
    const double cell = step * step;
    for (unsigned char v : grid.cells) {
        // Every cell carrying bit 2 adds one cell's area, step², to the swept area. At step 0.25
        // that is 0.0625 per cell.
        if (v & 2) out.swept += cell;
        // The values 1 and 2 are cells covered by only one side. Cells with both bits (3) or
        // neither (0) agree.
        if (v == 1 || v == 2) out.differ += cell;
    }
    return out;
}

// An empty point list gives an empty path. Otherwise the path is the closed polygon through the
// points in order.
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
    // Curves are flattened to within 0.1 units, and each flattened line is read as a closed ring
    // of edges.
    for (const Polyline& line : flatten_path(outline_of({contour}), 0.1)) {
        const auto& q = line.points;
        const std::size_t m = q.size();
        // Only edge pairs that share no end are tested: j starts at i + 2, and the first and last
        // edges are skipped because they meet where the ring wraps.
        for (std::size_t i = 0; i < m; ++i)
            for (std::size_t j = i + 2; j < m; ++j)
                if (!(i == 0 && j == m - 1) && cross(q[i], q[(i + 1) % m], q[j], q[(j + 1) % m])) return true;
    }
    return false;
}

// Takes up to three layers, because only three master names exist. Masters sit at wght 400, 700
// and 1000, so two layers give Regular at 400 and Bold at 700.
Font wght_font_of(const std::vector<Layer>& layers) {
    Font font;
    // Any masters in a default Font are dropped, so the ids run m01, m02, ... in step with the
    // layers.
    font.masters.clear();
    const char* names[] = {"Regular", "Bold", "Black"};
    for (std::size_t i = 0; i < layers.size(); ++i) {
        Master m;
        m.id = "m0" + std::to_string(i + 1);
        m.name = names[i];
        if (layers.size() > 1) m.location = {{"wght", 400.0 + 300.0 * static_cast<double>(i)}};
        font.masters.push_back(m);
    }
    // The axis exists only when there are two or more masters, and it tops out at the last
    // master's weight. A single layer gives a font with no axes and an unplaced master.
    if (layers.size() > 1) font.axes = {{"wght", "Weight", 400, 400, 400 + 300.0 * static_cast<double>(layers.size() - 1), {}}};
    Glyph g;
    g.name = "l";
    g.unicodes = {0x6C};
    g.exported = true;
    for (std::size_t i = 0; i < layers.size(); ++i) g.layers[font.masters[i].id] = layers[i];
    font.glyphs.push_back(std::move(g));
    // Called after the glyph is pushed onto font.glyphs.
    rebuild_glyph_index(font);
    return font;
}

}  // namespace ink_testing
