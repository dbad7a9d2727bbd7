#include "edit/clip.h"

#include <polyclipping/clipper.hpp>

#include <cmath>
#include <exception>
#include <algorithm>
#include <span>

#include "geometry/curve_measure.h"
#include "geometry/path_ops.h"
#include "geometry/segment.h"

namespace core {

namespace {

namespace cl = ClipperLib;

// Font units to Clipper's integers: fine enough that the 0.002-unit nudges of
// a retried boolean still move points, coarse enough that a billion units fit.
constexpr double kScale = 65536.0;
constexpr double kMaxCoordinate = 1e9;
// Curves go in as chords this close to them; in a boolean of more curves
// than kManyCurves (a long stroke's outline, with a round cap at each of
// thousands of corners), a little less close: the boolean's time grows with
// its vertices, and a crossing found a tenth of a unit off still rounds to
// the same whole unit nearly always. The curves themselves come out exact.
constexpr double kCurveFlatness = 0.02;
constexpr double kManyCurvesFlatness = 0.1;
constexpr std::size_t kManyCurves = 20000;
// As many chords as `flatten_segment` cuts at most.
constexpr int kMaxCurveSteps = 1024;
// How far (in Clipper units) a computed crossing may lie off the chord it was found on.
constexpr double kOnChord = 2.0;

struct Key {
    cl::cInt x, y;
    bool operator==(const Key&) const = default;
};

Key key_of(const cl::IntPoint& p) { return {p.X, p.Y}; }

/// Where a polygon vertex came from: step `step` of the flattening of curve `curve`.
struct Mark {
    std::uint32_t curve;
    std::uint32_t step;
};

struct KeyedMark {
    Key key;
    Mark mark;
};

bool before(const KeyedMark& a, const KeyedMark& b) { return a.key.x < b.key.x || (a.key.x == b.key.x && a.key.y < b.key.y); }

/// What part of an input curve an output edge retraces.
struct EdgeOrigin {
    std::uint32_t curve;
    double t0, t1;
};

struct Curve {
    Segment seg;
    std::uint32_t steps;
};

bool in_range(Point p) { return std::abs(p.x) <= kMaxCoordinate && std::abs(p.y) <= kMaxCoordinate; }

cl::IntPoint to_int(Point p) { return {std::llround(p.x * kScale), std::llround(p.y * kScale)}; }
Point to_font(const cl::IntPoint& p) { return {static_cast<double>(p.X) / kScale, static_cast<double>(p.Y) / kScale}; }

/// Turns paths into Clipper polygons and remembers which vertices were cut
/// from curves, so that the result's curves can be put back.
class CurveMemory {
public:
    explicit CurveMemory(double flatness) : m_flatness(flatness) {}

    /// False when a point is not finite or out of range.
    bool add(const Path& path, cl::Paths& out) {
        Point pen{}, start{};
        bool open = false;
        auto begin = [&](Point p) {
            out.emplace_back();
            out.back().push_back(to_int(p));
            open = true;
        };
        for (const PathElement& e : path.elements) {
            switch (e.verb) {
            case PathVerb::Move:
                if (!in_range(e.p[0])) return false;
                begin(e.p[0]);
                pen = start = e.p[0];
                continue;
            case PathVerb::Close:
                pen = start;
                open = false;
                continue;
            default: break;
            }
            if (!open) begin(pen), start = pen;
            if (e.verb == PathVerb::Line) {
                if (!in_range(e.p[0])) return false;
                out.back().push_back(to_int(e.p[0]));
                pen = e.p[0];
                continue;
            }
            const Segment s = e.verb == PathVerb::Quad ? Segment{QuadSeg{pen, e.p[0], e.p[1]}}
                                                      : Segment{CubicSeg{pen, e.p[0], e.p[1], e.p[2]}};
            for (int k = 0; k < (e.verb == PathVerb::Quad ? 2 : 3); ++k)
                if (!in_range(e.p[k])) return false;
            add_curve(s, out.back());
            pen = segment_end(s);
        }
        return true;
    }

    /// Sorts the marks by vertex, once every path is in.
    void index() { std::stable_sort(m_marks.begin(), m_marks.end(), before); }

    /// The output polygon as a path, its runs along input curves made curves
    /// again; `index` must have been called.
    Path rebuild(const cl::Path& poly) const {
        Path out;
        const std::size_t m = poly.size();
        if (m == 0) return out;
        std::vector<std::optional<EdgeOrigin>> origin(m);
        for (std::size_t i = 0; i < m; ++i) origin[i] = edge_origin(poly[i], poly[(i + 1) % m]);
        auto continues = [&](std::size_t i) {  // edge i carries on the run of edge i - 1
            const auto& a = origin[(i + m - 1) % m];
            const auto& b = origin[i];
            return a && b && a->curve == b->curve && std::abs(a->t1 - b->t0) < 1e-6 &&
                   (a->t1 - a->t0 > 0) == (b->t1 - b->t0 > 0);
        };
        std::size_t start = m;
        for (std::size_t i = 0; i < m && start == m; ++i)
            if (!continues(i)) start = i;
        std::vector<bool> breaks(m);
        for (std::size_t i = 0; i < m; ++i) breaks[i] = !continues(i);
        if (start == m) {
            // One curve all round (a closed loop of a single segment): cut it in two.
            start = 0;
            breaks[0] = breaks[m / 2] = true;
        }
        out.move_to(to_font(poly[start]));
        for (std::size_t k = 0; k < m;) {
            const std::size_t i = (start + k) % m;
            std::size_t len = 1;
            while (k + len < m && !breaks[(i + len) % m]) ++len;
            const Point end = to_font(poly[(i + len) % m]);
            if (const auto& o = origin[i]) {
                const Segment sub = segment_subsegment(m_curves[o->curve].seg, o->t0, origin[(i + len - 1) % m]->t1);
                if (const auto* q = std::get_if<QuadSeg>(&sub))
                    out.quad_to(q->p1, end);
                else if (const auto* c = std::get_if<CubicSeg>(&sub))
                    out.curve_to(c->p1, c->p2, end);
                else
                    out.line_to(end);
            } else {
                for (std::size_t j = 1; j < len; ++j) out.line_to(to_font(poly[(i + j) % m]));
                out.line_to(end);
            }
            k += len;
        }
        out.close();
        return out;
    }

private:
    void add_curve(const Segment& s, cl::Path& poly) {
        const auto id = static_cast<std::uint32_t>(m_curves.size());
        const int n = segment_flatten_steps(s, m_flatness, kMaxCurveSteps);
        m_curves.push_back({s, static_cast<std::uint32_t>(n)});
        m_marks.push_back({key_of(to_int(segment_start(s))), {id, 0}});
        for (int k = 1; k <= n; ++k) {
            const cl::IntPoint p = step_point(id, static_cast<std::uint32_t>(k));
            m_marks.push_back({key_of(p), {id, static_cast<std::uint32_t>(k)}});
            poly.push_back(p);
        }
    }

    cl::IntPoint step_point(std::uint32_t curve, std::uint32_t step) const {
        const Curve& c = m_curves[curve];
        if (step == c.steps) return to_int(segment_end(c.seg));
        return to_int(segment_point(c.seg, static_cast<double>(step) / c.steps));
    }

    double t_of(const Mark& m) const { return static_cast<double>(m.step) / m_curves[m.curve].steps; }

    // The marks of a vertex, in the order they were made; empty for none.
    std::span<const KeyedMark> marks_at(const cl::IntPoint& p) const {
        const Key k = key_of(p);
        const auto [lo, hi] = std::equal_range(m_marks.begin(), m_marks.end(), KeyedMark{k, {}}, before);
        return {lo, hi};
    }

    // The parameter of q on the chord next to the marked vertex, when q lies on it.
    std::optional<double> t_on_chord_beside(const Mark& m, const cl::IntPoint& q) const {
        const Curve& c = m_curves[m.curve];
        for (int side : {-1, 1}) {
            const long long other = static_cast<long long>(m.step) + side;
            if (other < 0 || other > static_cast<long long>(c.steps)) continue;
            const cl::IntPoint a = step_point(m.curve, m.step), b = step_point(m.curve, static_cast<std::uint32_t>(other));
            const double dx = static_cast<double>(b.X - a.X), dy = static_cast<double>(b.Y - a.Y);
            const double qx = static_cast<double>(q.X - a.X), qy = static_cast<double>(q.Y - a.Y);
            const double len2 = dx * dx + dy * dy;
            if (len2 <= 0) continue;
            const double u = (qx * dx + qy * dy) / len2;
            if (u < -0.01 || u > 1.01 || std::abs(qx * dy - qy * dx) / std::sqrt(len2) > kOnChord) continue;
            return (m.step + side * std::clamp(u, 0.0, 1.0)) / c.steps;
        }
        return std::nullopt;
    }

    std::optional<EdgeOrigin> edge_origin(const cl::IntPoint& a, const cl::IntPoint& b) const {
        const auto ma = marks_at(a);
        const auto mb = marks_at(b);
        for (const KeyedMark& x : ma)
            for (const KeyedMark& y : mb)
                if (x.mark.curve == y.mark.curve && x.mark.step != y.mark.step)
                    return EdgeOrigin{x.mark.curve, t_of(x.mark), t_of(y.mark)};
        // A crossing the library computed lies on a chord beside a vertex of ours.
        for (const KeyedMark& x : ma)
            if (const auto t = t_on_chord_beside(x.mark, b)) return EdgeOrigin{x.mark.curve, t_of(x.mark), *t};
        for (const KeyedMark& y : mb)
            if (const auto t = t_on_chord_beside(y.mark, a)) return EdgeOrigin{y.mark.curve, *t, t_of(y.mark)};
        return std::nullopt;
    }

    double m_flatness;
    std::vector<Curve> m_curves;
    // Every mark with its vertex, sorted by vertex (stably) once the paths
    // are in: a long outline's curves make a million marks, too many to give
    // each vertex a list of its own.
    std::vector<KeyedMark> m_marks;
};

cl::PolyFillType fill_type(FillRule f) { return f == FillRule::NonZero ? cl::pftNonZero : cl::pftEvenOdd; }

cl::ClipType clip_type(BooleanOp op) {
    switch (op) {
    case BooleanOp::Union: return cl::ctUnion;
    case BooleanOp::Intersection: return cl::ctIntersection;
    case BooleanOp::Difference: return cl::ctDifference;
    case BooleanOp::Xor: return cl::ctXor;
    }
    return cl::ctUnion;
}

}  // namespace

std::optional<std::vector<Path>> clip_paths(const Path& a, const Path& b, FillRule fill, BooleanOp op) {
    auto curves = [](const Path& p) {
        return static_cast<std::size_t>(std::count_if(p.elements.begin(), p.elements.end(), [](const PathElement& e) {
            return e.verb == PathVerb::Quad || e.verb == PathVerb::Cubic;
        }));
    };
    CurveMemory memory(curves(a) + curves(b) > kManyCurves ? kManyCurvesFlatness : kCurveFlatness);
    cl::Paths subject, clip;
    if (!memory.add(a, subject) || !memory.add(b, clip)) return std::nullopt;
    memory.index();
    cl::Paths solution;
    try {
        cl::Clipper clipper;
        // Chords of one curve often line up; keeping their vertices keeps the
        // curve recognisable in the result.
        clipper.PreserveCollinear(true);
        clipper.AddPaths(subject, cl::ptSubject, true);
        clipper.AddPaths(clip, cl::ptClip, true);
        if (!clipper.Execute(clip_type(op), solution, fill_type(fill), fill_type(fill))) return std::nullopt;
    } catch (const std::exception&) {
        return std::nullopt;
    }
    std::vector<Path> out;
    out.reserve(solution.size());
    for (const cl::Path& poly : solution)
        if (poly.size() >= 3) out.push_back(memory.rebuild(poly));
    return out;
}

std::optional<Path> stroke_outline(const Path& path, double width, const StrokeStyle& style, double tolerance) {
    if (!(std::abs(width) <= kMaxCoordinate)) return std::nullopt;
    cl::ClipperOffset offset(style.miter_limit, std::max(tolerance, 1e-3) * kScale);
    for (const Polyline& line : flatten_path(path, std::max(tolerance, 1e-3))) {
        cl::Path poly;
        for (Point p : line.points) {
            if (!in_range(p)) return std::nullopt;
            poly.push_back(to_int(p));
        }
        const cl::EndType end = line.closed ? cl::etClosedLine : style.round ? cl::etOpenRound : cl::etOpenSquare;
        offset.AddPath(poly, style.round ? cl::jtRound : cl::jtMiter, end);
    }
    cl::Paths solution;
    try {
        offset.Execute(solution, std::abs(width) / 2 * kScale);
    } catch (const std::exception&) {
        return std::nullopt;
    }
    Path out;
    for (const cl::Path& poly : solution) {
        if (poly.size() < 3) continue;
        out.move_to(to_font(poly[0]));
        for (std::size_t i = 1; i < poly.size(); ++i) out.line_to(to_font(poly[i]));
        out.close();
    }
    return out;
}

}  // namespace core
