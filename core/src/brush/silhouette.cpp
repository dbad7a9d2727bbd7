/*
 * Turns the overlapping pieces of one brush stroke into a closed, fitted outline.
 * `trace_silhouette` unites the pieces, in stretches and possibly turned a quarter, then subtracts
 * cutter shapes for cut ends. A `Tracer` then reduces each united path to a simplified polygon and
 * fits curves to it. The fit is kept only if it passes a deviation check and a raster-mask check;
 * otherwise a subdividing refit is tried, and if that also fails the polygon itself is kept. If
 * the union fails, the pieces themselves become the outline. Environment variables switch on trace
 * messages and debug drawings.
 */
#include "brush/silhouette.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <thread>
#include <unistd.h>

#include "brush/fit_silhouette.h"
#include "brush/profile.h"
#include "cff/utf8.h"
#include "edit/clean_contour.h"
#include "edit/orient.h"
#include "edit/path_boolean.h"
#include "geometry/path_ops.h"
#include "geometry/svg_path.h"
#include "model/outline.h"
#include "scan/coverage_mask.h"
#include "skeletonize/polygon_simplify.h"

namespace core {

namespace {

// Local vector arithmetic on `Point` for the subdivision, cutter and tracing code below.
Point operator+(Point a, Point b) { return {a.x + b.x, a.y + b.y}; }
Point operator-(Point a, Point b) { return {a.x - b.x, a.y - b.y}; }
Point operator*(Point a, double k) { return {a.x * k, a.y * k}; }
double dist(Point a, Point b) { return std::hypot(b.x - a.x, b.y - a.y); }

bool env_present(const char* name) { return std::getenv(name) != nullptr; }

// Measures the output with a null buffer first, sizes the string one byte larger for snprintf's
// terminator, then drops that byte; a negative count gives an empty string.
std::string format(const char* fmt, auto... args) {
    const int n = std::snprintf(nullptr, 0, fmt, args...);
    std::string s(static_cast<std::size_t>(std::max(n, 0)) + 1, '\0');
    std::snprintf(s.data(), s.size(), fmt, args...);
    s.pop_back();
    return s;
}

void say(const std::string& line) { std::fputs(line.c_str(), stderr); }

// Each source keeps its own Move elements, so the subpaths stay apart inside one path.
Path concatenated(const std::vector<Path>& paths) {
    Path out;
    for (const Path& p : paths) out.elements.insert(out.elements.end(), p.elements.begin(), p.elements.end());
    return out;
}

// Spans 2·half_length along the cut line centred on `point` and reaches `depth` to one side along
// `normal`: half_length 10 and depth 30 give a 20 by 30 box.
Path cutter_rectangle(const StrokeCut& c) {
    Path out;
    const Point along = c.direction * c.half_length, beyond = c.normal * c.depth;
    out.move_to(c.point - along);
    out.line_to(c.point + along);
    out.line_to(c.point + along + beyond);
    out.line_to(c.point - along + beyond);
    out.close();
    return out;
}

// The union of the pieces. A long stroke's pieces are united a stretch at a
// time and the stretches then together: one union of them all would hold
// every piece's sides at once wherever the stroke runs along the sweep, and
// take a time that grows with the square of the stroke's length.
std::size_t subpaths(const Path& p) {
    // Counts Move elements, one per subpath; pieces and stretches are counted this way.
    return static_cast<std::size_t>(std::count_if(p.elements.begin(), p.elements.end(),
                                                  [](const PathElement& e) { return e.verb == PathVerb::Move; }));
}

std::optional<std::vector<Path>> united_pieces_as_they_lie(const Path& pieces) {
    // Each round unites groups of up to 512 subpaths, and the round's output is the next round's
    // input.
    constexpr std::size_t kStretch = 512;
    Path all = pieces;
    for (std::size_t count = subpaths(all); count > kStretch;) {
        Path stretches, part;
        std::size_t in_part = 0;
        auto unite_part = [&] {
            const auto u = path_boolean(part, Path{}, FillRule::NonZero, BooleanOp::Union);
            if (!u) return false;
            for (const Path& c : *u) stretches.elements.insert(stretches.elements.end(), c.elements.begin(), c.elements.end());
            part = Path{};
            in_part = 0;
            return true;
        };
        for (const PathElement& e : all.elements) {
            // A group is closed just before the Move that would start its 513th subpath, so groups
            // break only between subpaths.
            if (e.verb == PathVerb::Move && in_part == kStretch && !unite_part()) return std::nullopt;
            in_part += e.verb == PathVerb::Move;
            part.elements.push_back(e);
        }
        // Unites the last, partial group; one failing union makes the whole stroke fail.
        if (!unite_part()) return std::nullopt;
        all = std::move(stretches);
        // Stretches that do not merge (pieces apart from each other) are united once, as they are.
        const std::size_t left = subpaths(all);
        // Regrouping stops once a round fails to halve the count, e.g. 2000 subpaths leaving 1200;
        // otherwise it goes on with the smaller count.
        if (left * 2 > count) break;
        count = left;
    }
    // A union with an empty second operand under NonZero merges every overlapping subpath into one
    // set of outlines.
    return path_boolean(all, Path{}, FillRule::NonZero, BooleanOp::Union);
}

// A long stroke is united turned a quarter where that sweeps it faster.
std::optional<std::vector<Path>> united_pieces(const Path& pieces) {
    // When `unite_turned` approves, the union runs on the turned pieces and each result is turned
    // back, so callers see the stroke in its own coordinates; a failure stays nullopt.
    if (!unite_turned(pieces)) return united_pieces_as_they_lie(pieces);
    auto united = united_pieces_as_they_lie(transform_path(pieces, kQuarterTurn));
    if (united)
        for (Path& p : *united) p = transform_path(std::move(p), kQuarterTurnBack);
    return united;
}

// Every cutter in one path; a cutter limited to its end's reach is the part
// of its rectangle inside that reach and outside the rest of the stroke (the
// whole rectangle should that fail). The rest is spared only where it stays
// ink: what of it lies past another end's cut line, inside that end's reach,
// goes with that end, so two cut ends that lie close do not keep each
// other's overrun.
Path cutters_of(std::span<const StrokeCut> cuts) {
    // Holds one entry per cut, in cut order, so indices match `cuts`; nullopt means no usable
    // reach.
    std::vector<std::optional<Path>> own;  // each cutter within its reach
    for (const StrokeCut& c : cuts) {
        std::optional<Path>& limited = own.emplace_back();
        if (c.reach.empty()) continue;
        // A failed intersection leaves the entry empty, and that cut later uses its whole
        // rectangle.
        if (auto in_reach = path_boolean(cutter_rectangle(c), c.reach, FillRule::NonZero, BooleanOp::Intersection))
            limited = concatenated(*in_reach);
    }
    Path out;
    for (std::size_t i = 0; i < cuts.size(); ++i) {
        const StrokeCut& c = cuts[i];
        Path cutter = cutter_rectangle(c);
        if (!c.reach.empty()) {
            std::optional<Path> limited = own[i];
            if (limited && !c.rest.empty()) {
                Path others;
                for (std::size_t k = 0; k < own.size(); ++k)
                    if (k != i && own[k]) others.elements.insert(others.elements.end(), own[k]->elements.begin(), own[k]->elements.end());
                Path spared = c.rest;
                // Removes from the spared rest whatever lies inside another end's limited cutter,
                // so that part may be cut away here too.
                if (!others.empty())
                    if (const auto kept = path_boolean(c.rest, others, FillRule::NonZero, BooleanOp::Difference))
                        spared = concatenated(*kept);
                // If this difference fails, the cutter falls back to the whole rectangle.
                const auto cut = path_boolean(*limited, spared, FillRule::NonZero, BooleanOp::Difference);
                limited = cut ? std::optional<Path>(concatenated(*cut)) : std::nullopt;
            }
            if (limited) cutter = std::move(*limited);
        }
        // Every cutter goes into one path so the caller subtracts them in a single Difference.
        out.elements.insert(out.elements.end(), cutter.elements.begin(), cutter.elements.end());
    }
    return out;
}

// Only on-curve end points are taken (a Quad's p[1], a Cubic's p[2]); a last point within 1e-6 of
// the first is dropped as the closing repeat.
std::vector<Point> vertices_of(const Path& path) {
    std::vector<Point> out;
    for (const PathElement& e : path.elements) {
        switch (e.verb) {
        case PathVerb::Move:
        case PathVerb::Line: out.push_back(e.p[0]); break;
        case PathVerb::Quad: out.push_back(e.p[1]); break;
        case PathVerb::Cubic: out.push_back(e.p[2]); break;
        case PathVerb::Close: break;
        }
    }
    if (out.size() >= 2 && dist(out.back(), out.front()) < 1e-6) out.pop_back();
    return out;
}

Path polygon_path(std::span<const Point> pts) {
    Path p;
    if (pts.empty()) return p;
    p.move_to(pts[0]);
    for (std::size_t i = 1; i < pts.size(); ++i) p.line_to(pts[i]);
    p.close();
    return p;
}

// Counts cells holding exactly 1.
std::size_t cells_set(const std::vector<std::uint8_t>& mask) {
    return static_cast<std::size_t>(std::count(mask.begin(), mask.end(), std::uint8_t{1}));
}

// Both masks are rasterized on one grid, so they have the same length.
std::size_t cells_differing(const std::vector<std::uint8_t>& a, const std::vector<std::uint8_t>& b) {
    std::size_t n = 0;
    for (std::size_t i = 0; i < a.size(); ++i) n += a[i] != b[i];
    return n;
}

std::vector<std::uint8_t> rasterize_on(const Path& path, const CheckGrid& g) {
    return rasterize_path(path, g.x0, g.scale, g.cols, g.row_centres);
}

// A contour is kept only with at least two on-curve nodes and an enclosed area above 2 square
// units.
bool keepable(const Contour& c) {
    const auto on = std::count_if(c.nodes.begin(), c.nodes.end(), [](const Node& n) { return n.kind != NodeKind::Off; });
    return on >= 2 && std::abs(contour_signed_area(c)) > 2;
}

void round_nodes(Contour& c) {
    for (Node& n : c.nodes) {
        n.x = std::round(n.x);
        n.y = std::round(n.y);
    }
}

// The debug drawing of one contour: its polygon in grey, its first fit in red.
void write_debug_svg(const Path& polygon, const Path& fit) {
    // Only written when the folder variable is set and is valid UTF-8.
    const char* folder = std::getenv("VELLUMAR_INK_SVG");
    if (!folder || !is_valid_utf8(folder)) return;
    const auto box = path_bounds(polygon).value_or(Rect{});
    std::string svg = "<svg xmlns='http://www.w3.org/2000/svg' viewBox='";
    // The box gets a 20-unit margin, and its y is negated because the group below flips the
    // drawing with scale(1,-1).
    svg += svg_number(box.x0 - 20) + ' ' + svg_number(-(box.y1 + 20)) + ' ' +
           svg_number((box.x1 + 20) - (box.x0 - 20)) + ' ' + svg_number((box.y1 + 20) - (box.y0 - 20));
    svg += "' width='1200'><g transform='scale(1,-1)'><path d='" + path_svg_data(polygon) +
           "' fill='none' stroke='#888' stroke-width='1'/><path d='" + path_svg_data(fit) +
           "' fill='none' stroke='#d33' stroke-width='1.5'/></g></svg>";
    namespace fs = std::filesystem;
    // One file per process, so each newly drawn contour replaces the previous drawing.
    const fs::path target = fs::path(folder) / ("silhouette-" + std::to_string(::getpid()) + ".svg");
    // Each thread writes its own temporary file, so a reader never sees half a drawing.
    fs::path temp = target;
    temp += ".tmp-" + std::to_string(std::hash<std::thread::id>{}(std::this_thread::get_id()));
    {
        std::ofstream out(temp, std::ios::binary | std::ios::trunc);
        if (!out) return;
        out << svg;
        if (!out.flush()) {
            std::error_code ec;
            fs::remove(temp, ec);
            return;
        }
    }
    std::error_code ec;
    // The rename puts the finished file in place; on failure the temporary file is removed.
    fs::rename(temp, target, ec);
    if (ec) fs::remove(temp, ec);
}

// The stroke as its pieces, for when their union cannot be computed.
std::vector<Contour> pieces_as_outline(const Path& pieces) {
    // Each piece is closed, rounded and made positive in area; tiny pieces are dropped, and the
    // rest are sorted largest first, equal areas keeping their order.
    std::vector<Contour> out;
    for (Contour& c : contours_from_path(pieces.elements)) {
        c.closed = true;
        round_nodes(c);
        if (!keepable(c)) continue;
        if (contour_signed_area(c) < 0) reverse_contour(c);
        out.push_back(std::move(c));
    }
    std::stable_sort(out.begin(), out.end(), [](const Contour& a, const Contour& b) {
        return std::abs(contour_signed_area(a)) > std::abs(contour_signed_area(b));
    });
    return out;
}

// The outcome of testing a fit against its polygon; `deviation` is what `fit_deviation` reports.
struct FitCheck {
    double deviation = 0;
    double changed = 0;  ///< share of the polygon's set cells that differ
    bool passes = false;
};

// Traces one united path at a time with fixed tolerances; `quality` lets small polygons get the
// slower fit.
class Tracer {
public:
    Tracer(TraceTolerances t, bool quality) : m_t(t), m_quality(quality) {}

    // A contour small next to the tolerances (a counter that the brush all
    // but closes) is simplified and fitted to its own size when the
    // stroke's tolerances would lose more than a twentieth of its area, or
    // all of it: the screen keeps the counters that the font keeps.
    void trace(const Path& work, std::vector<Contour>& out) const {
        const std::vector<Point> v = vertices_of(work);
        double area = 0, perimeter = 0;
        // Shoelace area and perimeter over the polygon's on-curve vertices.
        for (std::size_t i = 0; i < v.size(); ++i) {
            const Point a = v[i], b = v[(i + 1) % v.size()];
            area += a.x * b.y - a.y * b.x;
            perimeter += dist(a, b);
        }
        area = std::abs(area) / 2;
        std::vector<Contour> traced;
        trace_with(m_t, work, v, traced);
        // Degenerate or tiny paths keep the first trace without a second try.
        if (area <= 2 || !(perimeter > 0)) {
            out.insert(out.end(), traced.begin(), traced.end());
            return;
        }
        auto lost = [&](const std::vector<Contour>& cs) {
            double a = 0;
            for (const Contour& c : cs) a += contour_signed_area(c);
            // The absolute difference between the traced and the measured area magnitudes.
            return std::abs(std::abs(a) - area);
        };
        // Its size: the radius, for a disc.
        const double size = 2 * area / perimeter;
        // The tolerances become 5% and 3% of the size, at least 0.25 each and never looser than
        // the stroke's: size 5 gives 0.25 for both.
        const TraceTolerances own{std::min(m_t.tol, std::max(0.05 * size, 0.25)),
                                  std::min(m_t.stol, std::max(0.03 * size, 0.25))};
        // The retry is kept only if it loses less area than the first trace.
        if (lost(traced) > 0.05 * area && own != m_t) {
            std::vector<Contour> again;
            trace_with(own, work, v, again);
            if (lost(again) < lost(traced)) traced = std::move(again);
        }
        out.insert(out.end(), traced.begin(), traced.end());
    }

private:
    void trace_with(const TraceTolerances& t, const Path& work, const std::vector<Point>& vertices,
                    std::vector<Contour>& out) const {
        const bool tracing = env_present("VELLUMAR_INK_TRACE");
        // A polygon that simplifies below three points yields no contour.
        std::vector<Point> p = simplify_closed_polygon(vertices, t.stol);
        if (p.size() < 3) return;
        p = simplify_closed_polygon(subdivide_polygon(std::move(p)), 0.3);
        p = thin_polygon(p);
        if (p.size() >= 2) {
            std::size_t start = 0;
            double sharpest = -1;
            // Rotates the polygon so it starts at its sharpest turn (the last of equal turns),
            // giving the fit a corner to begin at.
            for (std::size_t i = 0; i < p.size(); ++i) {
                const double a = turn_angle(p, i);
                if (a >= sharpest) sharpest = a, start = i;
            }
            std::rotate(p.begin(), p.begin() + static_cast<std::ptrdiff_t>(start), p.end());
        }
        const Path polygon = polygon_path(p);
        // The quality fit is used only for polygons of at most 400 points.
        const Path fit = fit_silhouette(polygon, t.tol, 1.0, m_quality && p.size() <= 400);
        const CheckGrid grid = check_grid(polygon);
        const std::vector<std::uint8_t> m0 = rasterize_on(polygon, grid);
        // Floored at 1 so the share below never divides by zero.
        const double set = static_cast<double>(std::max<std::size_t>(cells_set(m0), 1));
        if (tracing) {
            const double d = fit_deviation(p, polygon, fit);
            const double pct = 100.0 * static_cast<double>(cells_differing(m0, rasterize_on(fit, grid))) / set;
            say(format("silhouette : %zu sommets → %zu après éclaircissement, écart maximal %.1f pour une précision "
                       "%.1f, masques différents de %.1f %% (%zu éléments)\n",
                       work.elements.size(), p.size(), d, t.tol, pct, fit.elements.size()));
            if (env_present("VELLUMAR_INK_SVG")) write_debug_svg(polygon, fit);
        }
        const Path* result = &polygon;
        Path retry;
        if (check(t, p, polygon, fit, grid, m0, set, false).passes) {
            result = &fit;
        } else {
            // The fallback fit is a subdividing refit; if the fitter gives nothing, the polygon
            // itself is checked.
            retry = default_fit_hooks().fitter(polygon, t.tol, 0.3, CurveFitMode::Subdividing).value_or(polygon);
            const FitCheck c = check(t, p, polygon, retry, grid, m0, set, tracing);
            if (tracing)
                say(format("   reprise avec plus d'angles : écart %.1f, masques différents de %.1f %% (%zu éléments)\n",
                           c.deviation, 100.0 * c.changed, retry.elements.size()));
            if (c.passes) {
                result = &retry;
            } else if (tracing) {
                say("   polygone gardé tel quel\n");
            }
        }
        // The chosen path's contours are closed, snapped to whole units and cleaned.
        for (Contour& c : contours_from_path(result->elements)) {
            c.closed = true;
            round_nodes(c);
            clean_contour(c);
            out.push_back(std::move(c));
        }
    }

    // `full` computes the mask difference even when the deviation already fails.
    FitCheck check(const TraceTolerances& t, std::span<const Point> p, const Path& polygon, const Path& fit,
                   const CheckGrid& grid, const std::vector<std::uint8_t>& m0, double set, bool full) const {
        FitCheck c;
        c.deviation = fit_deviation(p, polygon, fit);
        // For example, tol 0.8 allows a deviation of 2.4; tol 0.5 allows 2.
        const bool close = c.deviation <= std::max(3 * t.tol, 2.0);
        // When the deviation already fails, the mask comparison is skipped unless `full` is set;
        // `passes` stays false either way.
        if (close || full) c.changed = static_cast<double>(cells_differing(m0, rasterize_on(fit, grid))) / set;
        // At most 3% of the polygon's set cells may change.
        c.passes = close && c.changed <= 0.03;
        return c;
    }

    TraceTolerances m_t;
    bool m_quality;
};

}  // namespace

TraceTolerances trace_tolerances(double spacing, double thinnest) {
    // For example, spacing 8 and thinnest 4 give tol = min(2, 0.8) = 0.8 and stol = min(0.8, 0.6)
    // = 0.6.
    const double tol = std::min(std::max(0.25 * spacing, 0.8), std::max(0.1 * thinnest, 0.8));
    return {tol, std::min(tol, std::max(0.15 * thinnest, 0.5))};
}

CheckGrid check_grid(const Path& polygon) {
    const Rect b = path_bounds(polygon).value_or(Rect{});
    // The box gets a 2-unit margin on every side.
    const double x0 = b.x0 - 2, y0 = b.y0 - 2, w = (b.x1 + 2) - x0, h = (b.y1 + 2) - y0;
    CheckGrid g;
    g.x0 = x0;
    // Cells per unit, chosen to keep the grid near 40,000 cells and capped at 0.5: a padded 104 by
    // 104 box gets 0.5 (52 by 52 cells), and a 1004 by 1004 box about 0.2 (200 by 200).
    g.scale = std::min(std::sqrt(40000 / std::max(w * h, 1.0)), 0.5);
    g.cols = static_cast<std::size_t>(std::max(std::ceil(w * g.scale), 1.0));
    const auto rows = static_cast<std::size_t>(std::max(std::ceil(h * g.scale), 1.0));
    g.row_centres.reserve(rows);
    // Each row is sampled at its centre height in font units.
    for (std::size_t m = 0; m < rows; ++m) g.row_centres.push_back(y0 + (static_cast<double>(m) + 0.5) / g.scale);
    return g;
}

std::vector<Point> subdivide_polygon(std::vector<Point> p, int rounds) {
    // Each round replaces the whole polygon; polygons under four points are left as they are.
    for (int round = 0; round < rounds && p.size() >= 4; ++round) {
        const std::size_t n = p.size();
        auto at = [&](std::size_t i) { return p[i % n]; };
        std::vector<bool> corner(n), near(n);
        for (std::size_t i = 0; i < n; ++i) {
            const double a = dist(at(i + n - 1), p[i]), b = dist(p[i], at(i + 1));
            const double theta = turn_angle(p, i);
            // A corner has edges of at least 3 units on both sides and a turn of at least 1.0 as
            // `turn_angle` measures it.
            corner[i] = a >= 3 && theta >= 1.0 && b >= 3;
            // A near vertex touches an edge shorter than 6, is not a corner, and turns at least
            // 0.35.
            near[i] = (a < 6 || b < 6) && !corner[i] && theta >= 0.35;
        }
        // An outer neighbour farther away than the edge is long is pulled in to that length.
        auto pulled = [](Point from, Point other, double len) {
            const double d = dist(from, other);
            return d > len && d > 1e-9 ? from + (other - from) * (len / d) : other;
        };
        std::vector<Point> next;
        next.reserve(n * 3);
        for (std::size_t i = 0; i < n; ++i) {
            const std::size_t j = (i + 1) % n;
            const Point v = p[i], w = p[j], e = w - v;
            const double len = dist(v, w);
            // A near vertex is replaced by a point a quarter along its outgoing edge, which cuts
            // it off.
            next.push_back(near[i] ? v + e * 0.25 : v);
            if (corner[i] || corner[j] || near[i] || near[j]) {
                // Edges touching corners or near vertices get a plain midpoint, so corners stay
                // sharp.
                next.push_back(v + e * 0.5);
            } else {
                const Point a = pulled(v, at(i + n - 1), len), b = pulled(w, at(i + 2), len);
                // The four-point midpoint (9v + 9w − a − b)/16: for evenly spaced collinear
                // points, a = v − e and b = w + e, and it gives exactly (v + w)/2.
                next.push_back((v * 9 + w * 9 - a - b) * (1.0 / 16));
            }
            // Each edge thus emits two to four points.
            if (near[j]) next.push_back(v + e * 0.75);
        }
        p = std::move(next);
    }
    return p;
}

std::vector<Point> thin_polygon(std::span<const Point> polygon) {
    std::vector<Point> out;
    for (Point q : polygon)
        if (out.empty() || dist(q, out.back()) >= 0.5) out.push_back(q);
    if (out.size() >= 3 && dist(out.back(), out.front()) < 0.5) out.pop_back();
    return out;
}

std::vector<Contour> trace_silhouette(const Path& pieces, double spacing, double thinnest, bool quality,
                                      std::span<const StrokeCut> cuts) {
    // No pieces give no contours.
    if (pieces.empty()) return {};
    const auto start = InkClock::now();
    const auto united = united_pieces(pieces);
    if (!united) {
        say("encrage : union des morceaux impossible, le trait reste fait de ses morceaux\n");
        return pieces_as_outline(pieces);
    }
    std::vector<Path> work = *united;
    if (!cuts.empty()) {
        // All cutters are subtracted from all united paths at once; if that fails, the uncut union
        // is traced.
        if (auto cut = path_boolean(concatenated(work), cutters_of(cuts), FillRule::NonZero, BooleanOp::Difference))
            work = std::move(*cut);
    }
    // The label is built only when profiling is on.
    profile_step([&] { return format("union (%zu éléments)", pieces.elements.size()); }, start);
    const Tracer tracer(trace_tolerances(spacing, thinnest), quality);
    std::vector<Contour> out;
    for (const Path& path : work) tracer.trace(path, out);
    // Tiny contours left by tracing are dropped before orientation.
    std::erase_if(out, [](const Contour& c) { return !keepable(c); });
    orient_contours(out);
    return out;
}

}  // namespace core
