#include "brush/offset_ink.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <numbers>
#include <span>

#include "brush/ink.h"
#include "brush/stamp.h"
#include "edit/merge.h"
#include "edit/orient.h"
#include "geometry/curve_measure.h"
#include "geometry/path.h"
#include "model/outline.h"

namespace core {

namespace {

Point operator+(Point a, Point b) { return {a.x + b.x, a.y + b.y}; }
Point operator-(Point a, Point b) { return {a.x - b.x, a.y - b.y}; }
Point operator*(Point a, double k) { return {a.x * k, a.y * k}; }
double dot(Point a, Point b) { return a.x * b.x + a.y * b.y; }
double norm(Point a) { return std::hypot(a.x, a.y); }

constexpr double kCapHandle = 0.5523;
const double kCos25 = 0.9063077870366499;

double half_width(const Node& n, const Brush& brush) { return stroke_width(brush, node_pressure(n)) / 2; }

CubicSeg as_cubic(const Segment& s) {
    if (const auto* l = std::get_if<LineSeg>(&s))
        return {l->p0, l->p0 + (l->p1 - l->p0) * (1.0 / 3), l->p0 + (l->p1 - l->p0) * (2.0 / 3), l->p1};
    if (const auto* q = std::get_if<QuadSeg>(&s))
        return {q->p0, q->p0 + (q->p1 - q->p0) * (2.0 / 3), q->p2 + (q->p1 - q->p2) * (2.0 / 3), q->p2};
    return std::get<CubicSeg>(s);
}

Point left_normal(Point d) { return Point{-d.y, d.x} * (1 / norm(d)); }

struct OffsetPart {
    CubicSeg left, right;
    bool line = false;
};

// The part counts tried for a curve's offset, fewest first. The last is used
// when none follows: where the curve turns faster than its width allows, the
// sides have cusps that no number of parts follows.
constexpr int kPartSteps[] = {3, 4, 6, 8, 12, 16, 24, 32, 48, 64};

double cross(Point a, Point b) { return a.x * b.y - a.y * b.x; }

// The handle lengths of one offset side fitted to the true offset (the centre
// line moved by the half-width along its normal) by least squares at a few
// points, ends and handle directions kept: a side along a bend is shorter or
// longer than its centre line, and with handles of the centre's length it
// strays, so a curve would need many more parts. The side is left as it is
// where the offset folds back, or where the fit is not sound.
void fit_side_handles(const CubicSeg& whole, double ta, double tb, double hw0, double hw1, double side,
                      CubicSeg& part) {
    const Point e0 = part.p1 - part.p0, e1 = part.p3 - part.p2;
    const double l0 = norm(e0), l1 = norm(e1);
    if (l0 < 1e-6 || l1 < 1e-6) return;
    const Point u0 = e0 * (1 / l0), u1 = e1 * (1 / l1);
    const Segment centre = whole;
    double a11 = 0, a12 = 0, a22 = 0, b1 = 0, b2 = 0;
    for (const double u : {1.0 / 6, 2.0 / 6, 3.0 / 6, 4.0 / 6, 5.0 / 6}) {
        const double t = ta + (tb - ta) * u, h = hw0 + (hw1 - hw0) * t;
        const Point d = segment_derivative(centre, t);
        const double speed = norm(d);
        if (speed < 1e-6) return;
        const Point dd = ((whole.p2 - whole.p1 * 2 + whole.p0) * (1 - t) + (whole.p3 - whole.p2 * 2 + whole.p1) * t) * 6;
        if (1 - side * cross(d, dd) / (speed * speed * speed) * h <= 0.1) return;  // folds back
        const Point target = segment_point(centre, t) + left_normal(d) * (side * h);
        const double v = 1 - u;
        const Point fixed = part.p0 * (v * v * v + 3 * v * v * u) + part.p3 * (3 * v * u * u + u * u * u);
        const Point c1 = u0 * (3 * v * v * u), c2 = u1 * (-3 * v * u * u);
        const Point r = target - fixed;
        a11 += dot(c1, c1), a12 += dot(c1, c2), a22 += dot(c2, c2);
        b1 += dot(c1, r), b2 += dot(c2, r);
    }
    const double det = a11 * a22 - a12 * a12;
    if (!(std::abs(det) > 1e-12 * std::max(a11 * a22, 1e-300))) return;
    const double alpha = (b1 * a22 - b2 * a12) / det, beta = (a11 * b2 - a12 * b1) / det;
    // A handle that turns back or grows past all reason is no fit.
    if (!(alpha > 0.05 * l0 && beta > 0.05 * l1 && alpha < 4 * l0 && beta < 4 * l1)) return;
    part.p1 = part.p0 + u0 * alpha;
    part.p2 = part.p3 - u1 * beta;
}

// Both offset sides of one part of a cubic over [ta, tb], control points moved
// along the end normals, the handles of a curve's sides fitted to the true
// offset; `previous` is the normal kept where a derivative vanishes.
OffsetPart offset_part(const CubicSeg& whole, double ta, double tb, double hw0, double hw1, bool line,
                       Point& previous) {
    const CubicSeg q = ta == 0 && tb == 1 ? whole : std::get<CubicSeg>(segment_subsegment(whole, ta, tb));
    const Point d0 = (q.p1 - q.p0) * 3, d1 = (q.p3 - q.p2) * 3;
    const Point na = norm(d0) < 1e-6 ? previous : left_normal(d0);
    const Point nb = norm(d1) < 1e-6 ? na : left_normal(d1);
    previous = nb;
    const double ha = hw0 + (hw1 - hw0) * ta, hb = hw0 + (hw1 - hw0) * tb;
    OffsetPart part{{q.p0 + na * ha, q.p1 + na * ha, q.p2 + nb * hb, q.p3 + nb * hb},
                    {q.p0 - na * ha, q.p1 - na * ha, q.p2 - nb * hb, q.p3 - nb * hb},
                    line};
    if (!line) {
        fit_side_handles(whole, ta, tb, hw0, hw1, 1, part.left);
        fit_side_handles(whole, ta, tb, hw0, hw1, -1, part.right);
    }
    return part;
}

// Whether `count` parts keep both sides of the curve's offset within the
// tolerance of the true offset (the centre line moved by the half-width along
// its normal), measured inside every part. A side is not measured where the
// curve turns about as fast as the half-width or faster: the true offset
// folds back there, inside what the brush covers.
bool parts_follow_offset(const CubicSeg& c, double hw0, double hw1, int count) {
    const Segment whole = c;
    Point previous{0, 1};
    for (int k = 0; k < count; ++k) {
        const double ta = static_cast<double>(k) / count, tb = static_cast<double>(k + 1) / count;
        const OffsetPart part = offset_part(c, ta, tb, hw0, hw1, false, previous);
        for (const double u : {0.25, 0.5, 0.75}) {
            const double t = ta + (tb - ta) * u, h = hw0 + (hw1 - hw0) * t;
            const Point d = segment_derivative(whole, t);
            const double speed = norm(d);
            if (speed < 1e-6) continue;
            // Second derivative of the cubic, for the curvature.
            const Point dd = ((c.p2 - c.p1 * 2 + c.p0) * (1 - t) + (c.p3 - c.p2 * 2 + c.p1) * t) * 6;
            const double curvature = cross(d, dd) / (speed * speed * speed);
            const Point centre = segment_point(whole, t), n = left_normal(d);
            const double tolerance = std::max(1.0, 0.01 * h);
            if (1 - curvature * h > 0.1 &&
                norm(segment_point(Segment{part.left}, u) - (centre + n * h)) > tolerance)
                return false;
            if (1 + curvature * h > 0.1 &&
                norm(segment_point(Segment{part.right}, u) - (centre - n * h)) > tolerance)
                return false;
        }
    }
    return true;
}

// How many parts the offset of a segment is drawn in: one for a line, else
// the fewest that follow the true offset.
int offset_part_count(const Segment& s, double hw0, double hw1) {
    if (std::holds_alternative<LineSeg>(s)) return 1;
    const CubicSeg c = as_cubic(s);
    for (const int count : kPartSteps)
        if (parts_follow_offset(c, hw0, hw1, count)) return count;
    return kPartSteps[std::size(kPartSteps) - 1];
}

std::vector<int> own_part_counts(const Contour& run, const std::vector<ContourSegment>& segments, const Brush& brush) {
    std::vector<int> counts;
    counts.reserve(segments.size());
    for (const ContourSegment& s : segments)
        counts.push_back(offset_part_count(s.seg, half_width(run.nodes[s.start], brush),
                                           half_width(run.nodes[s.end], brush)));
    return counts;
}

// The offset parts of a run, each segment in the given number of parts.
std::vector<OffsetPart> offset_parts(const Contour& run, const std::vector<ContourSegment>& segments,
                                     const Brush& brush, const std::vector<int>& counts) {
    std::vector<OffsetPart> parts;
    Point previous{0, 1};
    for (std::size_t i = 0; i < segments.size(); ++i) {
        const ContourSegment& s = segments[i];
        const double hw0 = half_width(run.nodes[s.start], brush), hw1 = half_width(run.nodes[s.end], brush);
        const bool line = std::holds_alternative<LineSeg>(s.seg);
        const CubicSeg whole = as_cubic(s.seg);
        const int count = line ? 1 : std::max(counts[i], 1);
        for (int k = 0; k < count; ++k)
            parts.push_back(offset_part(whole, static_cast<double>(k) / count, static_cast<double>(k + 1) / count, hw0,
                                        hw1, line, previous));
    }
    return parts;
}

// The cut line's normal from a `cap` angle, on the side of the outward direction.
Point cut_normal(double cap_degrees, Point outward) {
    const double a = cap_degrees * std::numbers::pi / 180, s = std::sin(a), c = std::cos(a);
    return outward.x * s > outward.y * c ? Point{s, -c} : Point{-s, c};
}

void forward(Path& path, const CubicSeg& c, bool line) {
    if (line)
        path.line_to(c.p3);
    else
        path.curve_to(c.p1, c.p2, c.p3);
}

void backward(Path& path, const CubicSeg& c, bool line) {
    if (line)
        path.line_to(c.p0);
    else
        path.curve_to(c.p2, c.p1, c.p0);
}

// Half a circle of radius h about `centre` from `from` to `to`, bulging along `out`.
void round_cap(Path& path, Point centre, Point out, double h, Point from, Point to) {
    const double k = kCapHandle * h, r = std::max(h, 1e-9);
    const Point tip = centre + out * h;
    path.curve_to(from + out * k, tip + (from - centre) * (k / r), tip);
    path.curve_to(tip + (to - centre) * (k / r), to + out * k, to);
}

Point outward_at_end(Point l, Point r, Point fallback, double sign) {
    const Point d = r - l;
    const double len = norm(d);
    return len > 1e-9 ? Point{-d.y * sign, d.x * sign} * (1 / len) : fallback;
}

// The cut line's normal at an end whose shape is decided: the node's own
// `cap` when it has one that does not lie along the stroke, else square.
std::optional<Point> end_cut_normal(const Node& end, Point outward, std::optional<bool> decided) {
    std::optional<Point> m;
    if (end.cap) {
        const Point own = cut_normal(*end.cap, outward);
        if (dot(own, outward) >= 0.17) m = own;
    }
    if (!decided) return m;
    if (!*decided) return std::nullopt;
    return m ? m : outward;
}

// How far a cut end's stroke runs on past its node before the cut: the same
// run-on as the stamping inker's, so that a slanted cut stops where the
// screen's does instead of sliding along the side as far as the line takes it.
double cut_run_on(double half_width) { return 1.5 * half_width + 2; }

// One side's end at a cut: the side runs on to `a`, and a chord across the
// round end of the run-on takes it on to the cut line at `b`, where the cut
// line goes on. Where the cut line meets the side before the run-on ends,
// both are that point.
struct CutSide {
    Point a, b;
};

// Cuts one side (the cubic ending at the end node when `at_end`, else
// starting there) at the line through `at` with normal m. A side that ends
// short of the line runs on along `outward` to it, but no further than the
// run-on: past that, the round end of the run-on (half-width h about its tip
// centre) carries it to the line.
CutSide cut_side(CubicSeg& side, Point at, Point m, Point outward, double h, bool at_end) {
    const Point end = at_end ? side.p3 : side.p0;
    const Point cut = cut_cubic_at_line(side, at, m, outward, at_end);
    const double run_on = cut_run_on(h);
    if (dot(m, end - at) > 0 || dot(cut - end, outward) <= run_on) return {cut, cut};
    const Point a = end + outward * run_on, centre = at + outward * run_on;
    // Where the cut line meets the run-on's circle ahead of its centre.
    const double reach = dot(m, centre - at), chord = h * h - reach * reach;
    if (chord <= 0) return {a, a};
    const Point foot = centre - m * reach, along{-m.y, m.x};
    const Point b1 = foot + along * std::sqrt(chord), b2 = foot - along * std::sqrt(chord);
    return {a, dot(b1 - centre, outward) >= dot(b2 - centre, outward) ? b1 : b2};
}

// Cuts the left and then the right side at the line through the end node
// with normal m.
std::pair<CutSide, CutSide> cut_both_sides(const Node& end, Point m, Point outward, double h, CubicSeg& left,
                                           CubicSeg& right, bool at_end) {
    const Point at{end.x, end.y};
    const CutSide l = cut_side(left, at, m, outward, h, at_end);
    return std::pair{l, cut_side(right, at, m, outward, h, at_end)};
}

// A ring of more segments than this is not searched for a filled middle:
// the search compares every inner point with the whole centre line.
constexpr std::size_t kMostRingSegments = 256;

// Whether the inner side of a ring bounds a hole: some of it lies as far from
// the centre line as the half-width there, so the brush leaves the middle
// bare. A brush wider than the loop turns the inner side inside out, every
// point of it nearer the centre line than the brush reaches, and the loop is
// filled whole.
bool inner_side_bounds_hole(const Contour& run, const std::vector<ContourSegment>& segments,
                            const std::vector<int>& counts, const std::vector<OffsetPart>& parts, bool left,
                            const Brush& brush) {
    if (segments.size() > kMostRingSegments) return true;
    std::vector<Point> centre{segment_point(segments.front().seg, 0)};
    for (const ContourSegment& s : segments) flatten_segment(s.seg, 0.25, centre);
    std::size_t part = 0;
    for (std::size_t i = 0; i < segments.size(); ++i) {
        const double hw0 = half_width(run.nodes[segments[i].start], brush);
        const double hw1 = half_width(run.nodes[segments[i].end], brush);
        const int count = std::holds_alternative<LineSeg>(segments[i].seg) ? 1 : std::max(counts[i], 1);
        for (int k = 0; k < count; ++k, ++part) {
            const CubicSeg& side = left ? parts[part].left : parts[part].right;
            for (const double u : {0.0, 0.25, 0.5, 0.75}) {
                const Point q = segment_point(Segment{side}, u);
                const double h = hw0 + (hw1 - hw0) * (k + u) / count;
                double nearest = std::numeric_limits<double>::infinity();
                for (std::size_t j = 0; j + 1 < centre.size() && nearest >= 0.98 * h; ++j)
                    nearest = std::min(nearest, point_segment_distance(q, centre[j], centre[j + 1]));
                if (nearest >= 0.98 * h) return true;
            }
        }
    }
    return false;
}

struct RunGeometry {
    std::vector<ContourSegment> segments;
    std::vector<int> part_counts;
    std::vector<OffsetPart> parts;
    bool ring = false;
    bool inner_is_left = false;  ///< of a ring: the left side lies inside
    bool hole = false;           ///< of a ring: its inner side bounds a hole
    Point t_end, t_start;
};

// Which side of a run drawn as a ring lies inside, and whether it bounds a hole.
void analyse_ring(const Contour& run, const Brush& brush, RunGeometry& g) {
    double centre_area = 0;
    for (const ContourSegment& s : g.segments) centre_area += segment_area(s.seg);
    g.inner_is_left = centre_area > 0;
    g.hole = inner_side_bounds_hole(run, g.segments, g.part_counts, g.parts, g.inner_is_left, brush);
}

// Whether every node of the run lies within half a unit of its first: the
// brush stamps one footprint there, a dot, whatever the nodes' order.
bool without_extent(const Contour& run) {
    if (run.nodes.empty()) return true;
    const Node& first = run.nodes.front();
    return std::all_of(run.nodes.begin(), run.nodes.end(), [&](const Node& n) {
        return norm(Point{n.x - first.x, n.y - first.y}) < 0.5;
    });
}

// The run drawn as a dot, as the screen stamps it: one footprint at its first
// on-curve node, of that node's width, never cut. A run without segments (one
// node, or off-curve nodes first) becomes a line of no length there; a run
// whose nodes all stand at one point keeps its nodes, moved onto the first,
// so that its outline keeps the structure it has in other masters. Nothing
// when the run is no dot, or has no on-curve node at all.
std::optional<Contour> as_dot(const Contour& run) {
    const auto first = std::find_if(run.nodes.begin(), run.nodes.end(),
                                    [](const Node& n) { return n.kind != NodeKind::Off; });
    if (first == run.nodes.end()) return std::nullopt;
    const bool segments = !contour_segments(run).empty();
    if (segments && !without_extent(run)) return std::nullopt;
    Contour dot = run;
    Node at = *first;
    at.cap.reset();
    if (!segments) {
        at.kind = NodeKind::Move;
        dot.nodes = {at, at};
        dot.nodes[1].kind = NodeKind::Line;
        return dot;
    }
    for (Node& n : dot.nodes) {
        const NodeKind kind = n.kind;
        n = at;
        n.kind = kind;
    }
    return dot;
}

// The run's offset geometry, each segment drawn in `counts` parts when that
// holds one count per segment, else in as many as its own curves need.
std::optional<RunGeometry> run_geometry(const Contour& run, const Brush& brush, const std::vector<int>* counts) {
    RunGeometry g;
    g.segments = contour_segments(run);
    if (g.segments.empty()) return std::nullopt;
    g.part_counts = counts && counts->size() == g.segments.size() ? *counts : own_part_counts(run, g.segments, brush);
    g.parts = offset_parts(run, g.segments, brush, g.part_counts);
    const Node& first = run.nodes.front();
    const auto last_on = std::find_if(run.nodes.rbegin(), run.nodes.rend(),
                                      [](const Node& n) { return n.kind != NodeKind::Off; });
    g.ring = norm(Point{last_on->x - first.x, last_on->y - first.y}) < 2 && !without_extent(run);
    if (g.ring) analyse_ring(run, brush, g);
    g.t_end = outward_at_end(g.parts.back().left.p3, g.parts.back().right.p3, {1, 0}, 1);
    // The end cut leaves the first part's start alone, so the start's direction can be taken now.
    g.t_start = outward_at_end(g.parts.front().left.p0, g.parts.front().right.p0, {-1, 0}, -1);
    return g;
}

RunShape own_shape(const Contour& run, const RunGeometry& g) {
    RunShape shape;
    shape.ring = g.ring;
    shape.hole = !g.ring || g.hole;
    shape.cut_end = end_cut_normal(run.nodes[g.segments.back().end], g.t_end, std::nullopt).has_value();
    shape.cut_start = end_cut_normal(run.nodes[g.segments.front().start], g.t_start, std::nullopt).has_value();
    shape.part_counts = g.part_counts;
    return shape;
}

void outline_run(const Contour& drawn, const Brush& brush, const RunShape* shape, std::vector<Contour>& out) {
    const std::optional<Contour> dot = as_dot(drawn);
    const Contour& run = dot ? *dot : drawn;
    // A dot is a round footprint, never a ring nor cut, whatever the other
    // masters decide; it keeps their part counts.
    RunShape round_dot;
    if (dot && shape) {
        round_dot = *shape;
        round_dot.ring = round_dot.cut_start = round_dot.cut_end = false;
        shape = &round_dot;
    }
    std::optional<RunGeometry> geometry = run_geometry(run, brush, shape ? &shape->part_counts : nullptr);
    if (!geometry) return;
    const std::vector<ContourSegment>& segments = geometry->segments;
    std::vector<OffsetPart>& parts = geometry->parts;
    Path path;
    if (shape ? shape->ring : geometry->ring) {
        // A loop: both sides close on themselves, a ring without caps; or,
        // when the brush covers the loop's middle, its outer side alone.
        if (!geometry->ring) analyse_ring(run, brush, *geometry);  // a ring in the masters that decide
        const bool hole = shape ? shape->hole : geometry->hole;
        for (bool left : {true, false}) {
            if (!hole && left == geometry->inner_is_left) continue;
            const Point start = left ? parts.front().left.p0 : parts.front().right.p0;
            path.move_to(start);
            for (std::size_t i = 0; i < parts.size(); ++i) {
                CubicSeg c = left ? parts[i].left : parts[i].right;
                if (i + 1 == parts.size()) c.p3 = start;
                forward(path, c, parts[i].line);
            }
            path.close();
        }
        std::vector<Contour> rings = contours_from_path(path.elements);
        for (Contour& c : rings) c.closed = true;
        if (rings.size() == 2) {
            reverse_contour(rings[0]);
            // A hole that this master's brush fills: drawn as a point, so
            // that it keeps the structure of the masters that have it.
            Contour& inner = rings[geometry->inner_is_left ? 0 : 1];
            if (!geometry->hole)
                for (Node& n : inner.nodes) n.x = inner.nodes.front().x, n.y = inner.nodes.front().y;
        } else {
            for (Contour& c : rings)
                if (contour_signed_area(c) < 0) reverse_contour(c);
        }
        out.insert(out.end(), std::make_move_iterator(rings.begin()), std::make_move_iterator(rings.end()));
        return;
    }
    const Node& end_node = run.nodes[segments.back().end];
    const Node& start_node = run.nodes[segments.front().start];
    const Point end_at{end_node.x, end_node.y}, start_at{start_node.x, start_node.y};
    const Point t_end = geometry->t_end, t_start = geometry->t_start;
    const auto decided = [&](bool RunShape::*end) { return shape ? std::optional<bool>(shape->*end) : std::nullopt; };

    std::optional<std::pair<CutSide, CutSide>> end_cut, start_cut;
    if (const auto m = end_cut_normal(end_node, t_end, decided(&RunShape::cut_end)))
        end_cut = cut_both_sides(end_node, *m, t_end, half_width(end_node, brush), parts.back().left,
                                 parts.back().right, true);
    if (const auto m = end_cut_normal(start_node, t_start, decided(&RunShape::cut_start)))
        start_cut = cut_both_sides(start_node, *m, t_start, half_width(start_node, brush), parts.front().left,
                                   parts.front().right, false);

    const Point l0 = parts.front().left.p0, r0 = parts.front().right.p0;
    const Point l = parts.back().left.p3, r = parts.back().right.p3;
    path.move_to(l0);
    for (const OffsetPart& p : parts) forward(path, p.left, p.line);
    if (end_cut) {
        const auto& [cl, cr] = *end_cut;
        path.line_to(cl.a);
        path.line_to(cl.b);
        path.line_to(cr.b);
        path.line_to(cr.a);
        path.line_to(r);
    } else {
        round_cap(path, end_at, t_end, half_width(end_node, brush), l, r);
    }
    for (auto it = parts.rbegin(); it != parts.rend(); ++it) backward(path, it->right, it->line);
    if (start_cut) {
        const auto& [cl, cr] = *start_cut;
        path.line_to(cr.a);
        path.line_to(cr.b);
        path.line_to(cl.b);
        path.line_to(cl.a);
        path.line_to(l0);
    } else {
        round_cap(path, start_at, t_start, half_width(start_node, brush), r0, l0);
    }
    path.close();
    for (Contour& c : contours_from_path(path.elements)) {
        c.closed = true;
        reverse_contour(c);
        out.push_back(std::move(c));
    }
}

// A run of a few straight segments, together shorter than the brush is wide
// at their nodes, with no cut at either end: a scribble's tiny corners. Its
// length, or nothing.
std::optional<double> short_straight_run(const Contour& run, const Brush& brush) {
    if (run.nodes.empty() || run.nodes.front().cap || run.nodes.back().cap) return std::nullopt;
    const std::vector<ContourSegment> segments = contour_segments(run);
    if (segments.empty() || as_dot(run)) return std::nullopt;
    double length = 0, thinnest = std::numeric_limits<double>::infinity();
    for (const ContourSegment& s : segments) {
        const auto* line = std::get_if<LineSeg>(&s.seg);
        if (!line) return std::nullopt;
        length += norm(line->p1 - line->p0);
        thinnest = std::min({thinnest, 2 * half_width(run.nodes[s.start], brush), 2 * half_width(run.nodes[s.end], brush)});
    }
    if (!(length <= thinnest)) return std::nullopt;
    return length;
}

// How far a hull of footprints may stray from the brush swept along their
// segments, and how closely a footprint's circle is followed.
constexpr double kHullTolerance = 0.25;
constexpr double kHullFlatness = 0.1;

struct Footprint {
    Point at;
    double h = 0;
};

// The outline of consecutive short runs drawn as one: the convex hull of the
// brush's round footprints at their nodes. Runs far shorter than the brush
// overlap each other many times over, and drawn one by one they make the
// union's work grow with their number times their overlap; their hull is
// nearly what they cover together. Nothing when the hull strays further than
// the tolerance from the brush swept along the segments (a bend too tight
// for its width).
std::optional<Contour> footprint_hull(std::span<const Contour* const> runs, const Brush& brush) {
    std::vector<std::pair<Footprint, Footprint>> sweeps;
    for (const Contour* run : runs)
        for (const ContourSegment& s : contour_segments(*run)) {
            const Node &a = run->nodes[s.start], &b = run->nodes[s.end];
            sweeps.emplace_back(Footprint{{a.x, a.y}, half_width(a, brush)}, Footprint{{b.x, b.y}, half_width(b, brush)});
        }
    std::vector<Point> points;
    auto stamp = [&](const Footprint& f) {
        const double h = std::max(f.h, 0.5);
        const double step = 2 * std::acos(std::max(1 - kHullFlatness / h, -1.0));
        const int count = std::clamp(static_cast<int>(std::ceil(2 * std::numbers::pi / step)), 8, 512);
        for (int j = 0; j < count; ++j) {
            const double a = 2 * std::numbers::pi * j / count;
            points.push_back(f.at + Point{std::cos(a), std::sin(a)} * h);
        }
    };
    stamp(sweeps.front().first);
    for (const auto& [a, b] : sweeps) stamp(b);
    const std::vector<Point> hull = convex_hull(std::move(points));
    if (hull.size() < 3) return std::nullopt;
    // How far a point lies outside the brush swept along the segments.
    auto outside = [&](Point q) {
        double best = std::numeric_limits<double>::infinity();
        for (const auto& [a, b] : sweeps) {
            const Point d = b.at - a.at;
            const double len2 = dot(d, d);
            const double t = len2 > 1e-12 ? std::clamp(dot(q - a.at, d) / len2, 0.0, 1.0) : 0.0;
            best = std::min(best, norm(q - (a.at + d * t)) - (a.h + (b.h - a.h) * t));
        }
        return best;
    };
    for (std::size_t i = 0; i < hull.size(); ++i) {
        const Point p = hull[i], q = hull[(i + 1) % hull.size()];
        const int steps = std::max(1, static_cast<int>(std::ceil(norm(q - p))));
        for (int k = 0; k < steps; ++k)
            if (outside(p + (q - p) * ((k + 0.5) / steps)) > kHullTolerance) return std::nullopt;
    }
    Path path;
    path.move_to(hull.front());
    for (std::size_t i = 1; i < hull.size(); ++i) path.line_to(hull[i]);
    path.close();
    std::vector<Contour> contours = contours_from_path(path.elements);
    if (contours.size() != 1) return std::nullopt;
    contours.front().closed = true;
    return std::move(contours.front());
}

// Outlines consecutive short runs: as their footprints' hull where that
// follows the brush, else in two halves, down to one run at a time.
void outline_short_runs(std::span<const Contour* const> runs, const Brush& brush, std::vector<Contour>& out) {
    if (runs.size() >= 2) {
        if (std::optional<Contour> hull = footprint_hull(runs, brush)) {
            out.push_back(std::move(*hull));
            return;
        }
        const std::size_t half = runs.size() / 2;
        outline_short_runs(runs.first(half), brush, out);
        outline_short_runs(runs.subspan(half), brush, out);
        return;
    }
    for (const Contour* run : runs) outline_run(*run, brush, nullptr, out);
}

bool round_untapered(const Brush& b) { return b.nib == Nib::Round && b.taper <= 0 && b.melt <= 0; }

}  // namespace

Point cut_cubic_at_line(CubicSeg& c, Point point, Point normal, Point slide, bool at_end) {
    const Point end = at_end ? c.p3 : c.p0;
    const double w = dot(normal, end - point), r = dot(normal, slide);
    if (w <= 0) return std::abs(r) < 1e-6 ? end : end + slide * (-w / r);
    double inside = at_end ? 0 : 1, beyond = at_end ? 1 : 0;
    const Segment whole = c;
    for (int i = 0; i < 40; ++i) {
        const double t = (inside + beyond) / 2;
        if (dot(normal, segment_point(whole, t) - point) > 0)
            beyond = t;
        else
            inside = t;
    }
    c = std::get<CubicSeg>(segment_subsegment(whole, at_end ? 0 : beyond, at_end ? beyond : 1));
    return at_end ? c.p3 : c.p0;
}

std::vector<std::size_t> corner_nodes(const Contour& contour) {
    const std::vector<ContourSegment> segments = contour_segments(contour);
    std::vector<std::size_t> out;
    for (std::size_t i = 0; i + 1 < segments.size(); ++i) {
        const CubicSeg a = as_cubic(segments[i].seg), b = as_cubic(segments[i + 1].seg);
        Point in = (a.p3 - a.p2) * 3, outgoing = (b.p1 - b.p0) * 3;
        if (norm(in) < 1e-6) in = a.p3 - a.p0;
        if (norm(outgoing) < 1e-6) outgoing = b.p3 - b.p0;
        const double li = norm(in), lo = norm(outgoing);
        if (li < 1e-9 || lo < 1e-9) continue;
        if (std::clamp(dot(in, outgoing) / (li * lo), -1.0, 1.0) < kCos25) out.push_back(segments[i + 1].start);
    }
    return out;
}

std::vector<Contour> split_contour_at(const Contour& contour, const std::vector<std::size_t>& nodes) {
    const std::vector<ContourSegment> segments = contour_segments(contour);
    std::vector<std::size_t> usable;
    if (!segments.empty()) {
        // Which nodes end a segment, looked up by index: a stroke may hold
        // tens of thousands of corners.
        std::vector<bool> ends_segment(contour.nodes.size(), false);
        for (const ContourSegment& s : segments) ends_segment[s.end] = true;
        for (std::size_t i : nodes)
            if (i != segments.back().end && i < ends_segment.size() && ends_segment[i]) usable.push_back(i);
    }
    // Runs are node ranges, so the split nodes must come in order.
    std::sort(usable.begin(), usable.end());
    usable.erase(std::unique(usable.begin(), usable.end()), usable.end());
    if (usable.empty() || segments.size() == 1) return {contour};
    std::vector<std::size_t> bounds{segments.front().start};
    bounds.insert(bounds.end(), usable.begin(), usable.end());
    bounds.push_back(segments.back().end);
    std::vector<Contour> runs;
    for (std::size_t k = 0; k + 1 < bounds.size(); ++k) {
        if (bounds[k + 1] <= bounds[k]) continue;
        Contour run;
        run.closed = contour.closed;
        run.ink = contour.ink;
        run.nodes.assign(contour.nodes.begin() + static_cast<std::ptrdiff_t>(bounds[k]),
                         contour.nodes.begin() + static_cast<std::ptrdiff_t>(bounds[k + 1]) + 1);
        run.nodes.front().kind = NodeKind::Line;
        if (k > 0) run.nodes.front().cap.reset();
        if (k + 2 < bounds.size()) run.nodes.back().cap.reset();
        runs.push_back(std::move(run));
    }
    return runs;
}

std::vector<Contour> split_contour_at_corners(const Contour& contour) {
    return split_contour_at(contour, corner_nodes(contour));
}

CornerPlan shared_corner_plan(const std::vector<const Layer*>& layers) {
    std::optional<CornerPlan> plan;
    for (const Layer* layer : layers) {
        if (!layer->ink) continue;
        CornerPlan lists;
        for (const Contour& c : layer->contours)
            if (!c.closed) lists.push_back(corner_nodes(c));
        if (!plan) {
            plan = std::move(lists);
            continue;
        }
        if (lists.size() != plan->size()) return {};
        for (std::size_t i = 0; i < lists.size(); ++i) {
            auto& merged = (*plan)[i];
            merged.insert(merged.end(), lists[i].begin(), lists[i].end());
            std::sort(merged.begin(), merged.end());
            merged.erase(std::unique(merged.begin(), merged.end()), merged.end());
        }
    }
    return plan.value_or(CornerPlan{});
}

namespace {

const Brush& run_brush(const Contour& run, const Layer& layer) { return run.ink ? *run.ink : *layer.ink; }

// Each stroke of the layer as the runs it is outlined in, stroke by stroke. A
// stroke that the display inker refuses has no runs (and is reported when
// `report` is set): export draws nothing the screen does not.
std::vector<std::vector<Contour>> stroke_runs(const Layer& layer, const std::optional<CornerPlan>& plan,
                                              bool report) {
    std::vector<const Contour*> strokes;
    for (const Contour& c : layer.contours)
        if (!c.closed) strokes.push_back(&c);
    const bool planned = plan && plan->size() == strokes.size() && !plan->empty();
    std::vector<std::vector<Contour>> runs;
    runs.reserve(strokes.size());
    for (std::size_t i = 0; i < strokes.size(); ++i) {
        if (const auto why = stroke_refusal(*strokes[i], run_brush(*strokes[i], layer))) {
            if (report) report_refused_stroke(*why);
            runs.emplace_back();
            continue;
        }
        runs.push_back(planned ? split_contour_at(*strokes[i], (*plan)[i]) : split_contour_at_corners(*strokes[i]));
    }
    return runs;
}

// Outlines one stroke's runs with their own shapes, gathering consecutive
// short straight runs, together no longer than the brush is wide, into one
// outline each.
void outline_runs_gathered(const std::vector<Contour>& runs, const Layer& layer, const std::vector<RunShape>* shapes,
                           std::vector<Contour>& out) {
    std::vector<const Contour*> gathered;
    double length = 0;
    auto flush = [&] {
        if (!gathered.empty()) outline_short_runs(gathered, run_brush(*gathered.front(), layer), out);
        gathered.clear();
        length = 0;
    };
    for (std::size_t k = 0; k < runs.size(); ++k) {
        const Contour& run = runs[k];
        const Brush& brush = run_brush(run, layer);
        const std::optional<double> own = short_straight_run(run, brush);
        if (!own) {
            flush();
            outline_run(run, brush, shapes ? &(*shapes)[k] : nullptr, out);
            continue;
        }
        // The group stays no longer than the thinnest width at its nodes.
        double thinnest = std::numeric_limits<double>::infinity();
        for (const Contour* g : gathered)
            for (const Node& n : g->nodes) thinnest = std::min(thinnest, 2 * half_width(n, brush));
        for (const Node& n : run.nodes) thinnest = std::min(thinnest, 2 * half_width(n, brush));
        if (!gathered.empty() && length + *own > thinnest) flush();
        gathered.push_back(&run);
        length += *own;
    }
    flush();
}

}  // namespace

ShapePlan run_shapes(const Layer& layer, const std::optional<CornerPlan>& plan) {
    ShapePlan shapes;
    if (!layer.ink) return shapes;
    for (const std::vector<Contour>& runs : stroke_runs(layer, plan, false)) {
        std::vector<RunShape>& list = shapes.emplace_back();
        for (const Contour& drawn : runs) {
            const std::optional<Contour> dot = as_dot(drawn);
            const Contour& run = dot ? *dot : drawn;
            const std::optional<RunGeometry> g = run_geometry(run, run_brush(run, layer), nullptr);
            list.push_back(g ? own_shape(run, *g) : RunShape{});
        }
    }
    return shapes;
}

void widen_shapes(ShapePlan& shapes, const ShapePlan& other) {
    if (shapes.size() != other.size()) return;
    for (std::size_t i = 0; i < shapes.size(); ++i) {
        if (shapes[i].size() != other[i].size()) continue;
        for (std::size_t k = 0; k < shapes[i].size(); ++k) {
            if (other[i][k].ring && other[i][k].hole) shapes[i][k].hole = true;
            std::vector<int>& counts = shapes[i][k].part_counts;
            const std::vector<int>& more = other[i][k].part_counts;
            if (counts.size() != more.size()) continue;
            for (std::size_t j = 0; j < counts.size(); ++j) counts[j] = std::max(counts[j], more[j]);
        }
    }
}

void keep_within_points(ShapePlan& shapes, std::size_t points, std::size_t most) {
    if (points <= most) return;
    constexpr std::size_t kPartPoints = 6;  // three a side
    std::size_t parts = 0;
    int highest = 1;
    for (const auto& runs : shapes)
        for (const RunShape& run : runs)
            for (const int n : run.part_counts) parts += static_cast<std::size_t>(std::max(n, 1)), highest = std::max(highest, n);
    const std::size_t fixed = points - std::min(points, kPartPoints * parts);
    auto cost = [&](int ceiling) {
        std::size_t total = fixed;
        for (const auto& runs : shapes)
            for (const RunShape& run : runs)
                for (const int n : run.part_counts) total += kPartPoints * static_cast<std::size_t>(std::clamp(n, 1, ceiling));
        return total;
    };
    int ceiling = highest;
    while (ceiling > 1 && cost(ceiling) > most) --ceiling;
    for (auto& runs : shapes)
        for (RunShape& run : runs)
            for (int& n : run.part_counts) n = std::min(n, ceiling);
}

namespace {

// The offset outlines of the layer's strokes, unmerged. With `gather`, every
// run takes its own shape (its part counts from `shapes` when given) and
// consecutive short straight runs are outlined together.
Layer offset_outlines(const Layer& layer, const std::optional<CornerPlan>& plan, const ShapePlan* shapes, bool gather) {
    if (!layer.ink) return layer;
    Layer out = layer_without_strokes(layer);
    const std::vector<std::vector<Contour>> runs = stroke_runs(layer, plan, true);
    // Shapes decided elsewhere apply only to a layer whose strokes split alike.
    bool shaped = shapes && shapes->size() == runs.size();
    for (std::size_t i = 0; shaped && i < runs.size(); ++i) shaped = (*shapes)[i].size() == runs[i].size();
    for (std::size_t i = 0; i < runs.size(); ++i) {
        if (gather) {
            outline_runs_gathered(runs[i], layer, shaped ? &(*shapes)[i] : nullptr, out.contours);
            continue;
        }
        for (std::size_t k = 0; k < runs[i].size(); ++k)
            outline_run(runs[i][k], run_brush(runs[i][k], layer), shaped ? &(*shapes)[i][k] : nullptr, out.contours);
    }
    for (Contour& c : out.contours) c.ink.reset();
    return out;
}

std::size_t point_count(const Layer& layer) {
    std::size_t points = 0;
    for (const Contour& c : layer.contours) points += c.nodes.size();
    return points;
}

}  // namespace

Layer offset_ink_layer(const Layer& layer, const std::optional<CornerPlan>& plan, const ShapePlan* shapes) {
    return offset_outlines(layer, plan, shapes, false);
}

Layer offset_ink_layer(const Layer& layer, const std::optional<CornerPlan>& plan) {
    return offset_ink_layer(layer, plan, nullptr);
}

Layer ink_layer_for_export(const Layer& layer) {
    if (!layer.ink) return layer;
    const bool offset_will_do =
        round_untapered(*layer.ink) &&
        std::all_of(layer.contours.begin(), layer.contours.end(),
                    [](const Contour& c) { return !c.ink || round_untapered(*c.ink); });
    if (offset_will_do) {
        // Strokes add ink: closed contours beneath them must not take it away.
        Layer turned = layer;
        turn_closed_contours_to_fill(turned.contours);
        Layer result = offset_outlines(turned, std::nullopt, nullptr, true);
        const std::size_t drawn = point_count(result);
        bool merged = merge_closed_contours(result);
        // Held to what a glyph may hold, as the outlines of several masters
        // are: the part counts are lowered until the merged outline fits. The
        // merge drops what overlaps, so the outline drawn may hold many more
        // points than the merged one; each try aims it lower by as much as
        // the merged outline is over.
        std::optional<ShapePlan> own, used;
        for (std::size_t most = drawn, tries = 0; merged && point_count(result) > kMostGlyphPoints && tries < 4;
             ++tries) {
            if (!own) used = own = run_shapes(turned, std::nullopt);
            most = static_cast<std::size_t>(static_cast<double>(most) * kMostGlyphPoints / point_count(result) * 0.95);
            ShapePlan shapes = *own;
            keep_within_points(shapes, drawn, most);
            if (shapes == *used) break;  // nothing left to lower
            used = std::move(shapes);
            result = offset_outlines(turned, std::nullopt, &*used, true);
            merged = merge_closed_contours(result);
        }
        if (merged) return result;
    }
    return ink_layer(layer, true);
}

}  // namespace core
