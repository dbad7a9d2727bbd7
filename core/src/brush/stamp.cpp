/*
 * Turns a brush contour into ink samples and then into convex pieces whose union is the stroke.
 * sample_contour cuts each segment into steps no longer than the spacing and interpolates pressure
 * by arc length. bend_spacing picks a finer spacing for tight curves, and resample_stroke respaces
 * a polyline evenly. stamp_width and stamp_polygon give the nib footprint at a sample, and
 * stroke_pieces_between hulls consecutive footprints into closed subpaths. Refusals are printed to
 * stderr, naming the glyph of the thread's innermost InkedGlyph when there is one.
 */
#include "brush/stamp.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <numbers>
#include <optional>
#include <string>

#include "geometry/curve_measure.h"
#include "model/outline.h"

namespace core {

namespace {

// Accuracy handed to segment_arc_length for every length measured here.
constexpr double kArcAccuracy = 0.1;

// ceil(v) as a count, saturating: negative and NaN give 0.
std::size_t saturating_steps(double v) {
    // The cap at four times the sample bound keeps the cast to size_t in range for huge ratios.
    // Anything that large is refused anyway.
    const double c = std::ceil(v);
    // Written as !(c > 0) so that NaN gives 0 along with zero and negatives.
    if (!(c > 0)) return 0;
    if (c >= static_cast<double>(kMaxStrokeSamples) * 4) return kMaxStrokeSamples * 4;
    return static_cast<std::size_t>(c);
}

bool finite_nodes(const Contour& c) {
    return std::all_of(c.nodes.begin(), c.nodes.end(),
                       [](const Node& n) { return std::isfinite(n.x) && std::isfinite(n.y); });
}

std::string too_many_samples_text() { return "plus de " + std::to_string(kMaxStrokeSamples) + " échantillons"; }

double segment_length(const Segment& s) { return segment_arc_length(s, kArcAccuracy); }

}  // namespace

namespace {

// Top of a per-thread stack of InkedGlyph scopes, linked through m_outer. Scopes must end in
// reverse order of creation for the pop in the destructor to restore the right outer scope.
thread_local InkedGlyph* t_inked_glyph = nullptr;

}  // namespace

InkedGlyph::InkedGlyph(std::function<std::string()> name) : m_name(std::move(name)), m_outer(t_inked_glyph) {
    t_inked_glyph = this;
}

InkedGlyph::~InkedGlyph() { t_inked_glyph = m_outer; }

// Gives nullopt when no scope is open, the scope has no name function, or the name is empty.
std::optional<std::string> InkedGlyph::current() {
    if (!t_inked_glyph || !t_inked_glyph->m_name) return std::nullopt;
    std::string name = t_inked_glyph->m_name();
    if (name.empty()) return std::nullopt;
    return name;
}

void report_stroke_left_out(std::string_view glyph, std::string_view where, std::string_view why) {
    // where and why are joined with no separator, so callers supply their own leading spaces and
    // brackets.
    const std::string line = "glyphe " + std::string(glyph) + " : trait ignoré" + std::string(where) + std::string(why) + "\n";
    std::fputs(line.c_str(), stderr);
}

void report_refused_stroke(const std::string& why) {
    if (const std::optional<std::string> glyph = InkedGlyph::current())
        report_stroke_left_out(*glyph, "", " (" + why + ")");
    else
        std::fprintf(stderr, "encrage : trait ignoré (%s)\n", why.c_str());
}

// A missing or NaN weight counts as full pressure 1.
double node_pressure(const Node& node) { return node.w && !std::isnan(*node.w) ? *node.w : 1.0; }

// Width is min + (max − min)·q^gamma, with q clamped to [0, 1], gamma at least 0.1 and the result
// at least 1. For example, min 10, max 30, gamma 2 and q 0.5 give 10 + 20·0.25 = 15. A non-finite
// result falls back to 1.
double stroke_width(const Brush& brush, double pressure) {
    const double q = std::isnan(pressure) ? 1.0 : std::clamp(pressure, 0.0, 1.0);
    const double e = std::max(brush.gamma, 0.1);
    const double w = std::max(brush.min + (brush.max - brush.min) * std::pow(q, e), 1.0);
    return std::isfinite(w) ? w : 1.0;
}

namespace {

// The arc length and the number of steps of every segment, or why the
// contour cannot be sampled at that spacing.
std::optional<std::string> plan_samples(const Contour& contour, const std::vector<ContourSegment>& segments,
                                        double spacing, std::vector<double>& lengths,
                                        std::vector<std::size_t>& steps) {
    // lengths and steps are appended to, so callers must pass empty vectors. The total starts at 1
    // for the opening sample, and each segment adds at least 2 steps. The refusal comes as soon as
    // the running total passes the bound.
    if (!finite_nodes(contour)) return "coordonnée non finie";
    std::size_t total = 1;
    for (const ContourSegment& s : segments) {
        lengths.push_back(segment_length(s.seg));
        steps.push_back(std::max<std::size_t>(saturating_steps(lengths.back() / spacing), 2));
        total += steps.back();
        if (total > kMaxStrokeSamples) return too_many_samples_text();
    }
    return std::nullopt;
}

}  // namespace

// Runs the same plan as sample_contour and keeps only the verdict.
std::optional<std::string> sampling_refusal(const Contour& contour, double spacing) {
    std::vector<double> lengths;
    std::vector<std::size_t> steps;
    return plan_samples(contour, contour_segments(contour), spacing, lengths, steps);
}

std::vector<InkSample> sample_contour(const Contour& contour, double spacing) {
    std::vector<InkSample> out;
    const std::vector<ContourSegment> segments = contour_segments(contour);
    std::vector<double> lengths;
    std::vector<std::size_t> steps;
    if (const auto why = plan_samples(contour, segments, spacing, lengths, steps)) {
        report_refused_stroke(*why);
        return out;
    }
    // With no segments, the stroke is a single dot at the first on-curve node, or nothing if every
    // node is off-curve.
    if (segments.empty()) {
        for (const Node& n : contour.nodes)
            if (n.kind != NodeKind::Off) return {{n.x, n.y, node_pressure(n)}};
        return out;
    }
    std::size_t total = 1;
    for (std::size_t n : steps) total += n;
    out.reserve(total);
    for (std::size_t i = 0; i < segments.size(); ++i) {
        const ContourSegment& s = segments[i];
        const double p0 = node_pressure(contour.nodes[s.start]), p1 = node_pressure(contour.nodes[s.end]);
        const double length = lengths[i];
        const std::size_t n = steps[i];
        // After the first segment, k starts at 1 so the endpoint shared with the previous segment
        // is not repeated. The count is then 1 + Σsteps, matching the reserve.
        for (std::size_t k = i == 0 ? 0 : 1; k <= n; ++k) {
            const double t = static_cast<double>(k) / static_cast<double>(n);
            const Point p = segment_point(s.seg, t);
            // Pressure follows the fraction of arc length, not t, because t is not uniform in
            // length on curves. Segments of near-zero length fall back to t.
            const double along = length > 1e-9 ? segment_length(segment_subsegment(s.seg, 0, t)) / length : t;
            out.push_back({p.x, p.y, p0 + (p1 - p0) * along});
        }
    }
    return out;
}

double bend_spacing(const Contour& contour, const Brush& brush, double spacing) {
    // A non-positive or NaN spacing, or a contour that is refused, keeps the given spacing.
    if (!(spacing > 0) || sampling_refusal(contour, spacing)) return spacing;
    double best = spacing;
    constexpr int kProbes = 16;
    for (const ContourSegment& s : contour_segments(contour)) {
        if (std::holds_alternative<LineSeg>(s.seg)) continue;
        const double hw = std::max(stroke_width(brush, node_pressure(contour.nodes[s.start])),
                                   stroke_width(brush, node_pressure(contour.nodes[s.end]))) / 2;
        Point a = segment_point(s.seg, 0), b = segment_point(s.seg, 1.0 / kProbes);
        for (int k = 2; k <= kProbes; ++k) {
            const Point c = segment_point(s.seg, static_cast<double>(k) / kProbes);
            // Three successive probe points give two chords. The radius is estimated as their mean
            // length divided by the turn angle between them.
            const double l1 = std::hypot(b.x - a.x, b.y - a.y), l2 = std::hypot(c.x - b.x, c.y - b.y);
            if (l1 > 1e-9 && l2 > 1e-9) {
                const double cosine = ((b.x - a.x) * (c.x - b.x) + (b.y - a.y) * (c.y - b.y)) / (l1 * l2);
                const double turn = std::acos(std::clamp(cosine, -1.0, 1.0));
                const double radius = turn > 1e-9 ? (l1 + l2) / (2 * turn) : 0;
                // A chord c on radius r bows c²/(8r) off the arc, so spacing √(8·r·s) keeps that
                // bow at s. Here s is max(0.15, 0.015·(r − hw)). For example, r = 100 and hw = 20
                // give s = 1.2 and spacing √960 ≈ 31. Radii at or below the half-width are
                // ignored.
                if (radius > hw) best = std::min(best, std::sqrt(8 * radius * std::max(0.15, 0.015 * (radius - hw))));
            }
            a = b;
            b = c;
        }
    }
    // A finer sampling must stay within the sample bound.
    while (best < spacing && sampling_refusal(contour, best)) best = std::min(spacing, best * 2);
    return best;
}

std::vector<InkSample> resample_stroke(std::span<const InkSample> samples, double spacing) {
    // The negated comparisons also treat NaN or infinite lengths as refused.
    if (samples.empty() || !(spacing > 0)) return {samples.begin(), samples.end()};
    double length = 0;
    for (std::size_t i = 1; i < samples.size(); ++i)
        length += std::hypot(samples[i].x - samples[i - 1].x, samples[i].y - samples[i - 1].y);
    if (!(length / spacing < static_cast<double>(kMaxStrokeSamples))) {
        report_refused_stroke(too_many_samples_text());
        return {};
    }
    std::vector<InkSample> out{samples.front()};
    double walked = 0;
    for (std::size_t i = 1; i < samples.size(); ++i) {
        const InkSample& a = samples[i - 1];
        const InkSample& b = samples[i];
        const double dx = b.x - a.x, dy = b.y - a.y, f = std::hypot(dx, dy);
        // Edges that are degenerate or NaN are skipped and leave the carried distance unchanged.
        if (!(f >= 1e-9)) continue;
        // walked is the distance travelled since the last emitted sample, so g is where the next
        // one falls on this edge.
        double g = spacing - walked;
        for (; g <= f; g += spacing) {
            const double u = g / f;
            out.push_back({a.x + dx * u, a.y + dy * u, a.pressure + (b.pressure - a.pressure) * u});
        }
        // For example, with spacing 10, walked 3 and edge 12: a sample is emitted at 7, g becomes
        // 17, and walked becomes 12 − 7 = 5. If no sample is emitted, this reduces to walked + f.
        walked = f - (g - spacing);
    }
    const InkSample& last = samples.back();
    // The true end is appended only if it lies more than a quarter spacing from the last sample.
    // This keeps the end without adding a near-duplicate.
    if (std::hypot(last.x - out.back().x, last.y - out.back().y) > 0.25 * spacing) out.push_back(last);
    return out;
}

double stamp_width(const Brush& brush, double pressure, double distance, double length) {
    const double base = stroke_width(brush, pressure);
    if (!(brush.taper > 0) || !(length > 0)) return base;
    // The taper factor is the distance to the nearer end divided by the taper, clamped to [0.08,
    // 1]. For example, taper 50, length 200 and distance 10 give 0.2, so base 30 becomes 6. The
    // result is floored at 1.
    const double f = std::clamp(std::min(distance / brush.taper, (length - distance) / brush.taper), 0.08, 1.0);
    return std::max(base * f, 1.0);
}

std::vector<Point> stamp_polygon(const Brush& brush, Point at, double width) {
    if (brush.nib == Nib::Round) {
        const double r = std::max(width / 2, 0.5);
        // The vertex count is about circumference / 12, clamped to 8…20, and NaN gives 8. For
        // example, width 60 gives r 30, 188.5/12 ≈ 15.7, so 16 vertices.
        const double count = std::round(r * 2 * std::numbers::pi / 12);
        const int n = static_cast<int>(std::clamp(std::isnan(count) ? 0.0 : count, 8.0, 20.0));
        std::vector<Point> out;
        out.reserve(static_cast<std::size_t>(n));
        for (int k = 0; k < n; ++k) {
            const double a = 2 * std::numbers::pi * k / n;
            out.push_back({at.x + r * std::cos(a), at.y + r * std::sin(a)});
        }
        return out;
    }
    // For a flat nib, the rectangle spans width along brush.angle (in degrees) and at least 1
    // across it. len guards the division when width is zero.
    const double a = brush.angle * std::numbers::pi / 180;
    const Point v{std::cos(a) * width / 2, std::sin(a) * width / 2};
    const double u = std::max(brush.edge, 1.0) / 2;
    const double len = std::max(std::hypot(v.x, v.y), 1e-9);
    const Point across{u * -v.y / len, u * v.x / len};
    return {{at.x - v.x - across.x, at.y - v.y - across.y},
            {at.x + v.x - across.x, at.y + v.y - across.y},
            {at.x + v.x + across.x, at.y + v.y + across.y},
            {at.x - v.x + across.x, at.y - v.y + across.y}};
}

// Monotone-chain hull: sort by x then y, drop points within 1e-9 of their predecessor, then build
// the lower and upper chains. Turns ≤ 0 are popped, so collinear points go. Fewer than three
// distinct points are returned as they are.
std::vector<Point> convex_hull(std::vector<Point> points) {
    if (points.size() < 2) return points;
    std::sort(points.begin(), points.end(), [](Point a, Point b) { return a.x < b.x || (a.x == b.x && a.y < b.y); });
    std::vector<Point> pts;
    for (Point p : points)
        if (pts.empty() || std::abs(p.x - pts.back().x) > 1e-9 || std::abs(p.y - pts.back().y) > 1e-9) pts.push_back(p);
    if (pts.size() <= 2) return pts;
    auto turn = [](Point o, Point a, Point b) { return (a.x - o.x) * (b.y - o.y) - (a.y - o.y) * (b.x - o.x); };
    auto chain = [&](auto first, auto last) {
        std::vector<Point> c;
        for (auto it = first; it != last; ++it) {
            while (c.size() >= 2 && turn(c[c.size() - 2], c.back(), *it) <= 0) c.pop_back();
            c.push_back(*it);
        }
        // Each chain's last point is the first point of the other chain, so it is dropped to avoid
        // repeating it.
        c.pop_back();
        return c;
    };
    std::vector<Point> hull = chain(pts.begin(), pts.end());
    const std::vector<Point> upper = chain(pts.rbegin(), pts.rend());
    hull.insert(hull.end(), upper.begin(), upper.end());
    return hull;
}

Path stroke_pieces_between(const Brush& brush, std::span<const InkSample> samples, std::size_t first,
                           std::size_t last, double grow) {
    Path out;
    const std::size_t n = samples.size();
    if (n == 0) return out;
    std::vector<double> along(n, 0.0);
    for (std::size_t i = 1; i < n; ++i)
        along[i] = along[i - 1] + std::hypot(samples[i].x - samples[i - 1].x, samples[i].y - samples[i - 1].y);
    // Widths use the whole stroke's arc length, so tapers match however the range [first, last) is
    // chosen.
    const double length = along.back();
    auto footprint = [&](std::size_t i) {
        const InkSample& s = samples[i];
        std::vector<Point> f = stamp_polygon(brush, {s.x, s.y}, stamp_width(brush, s.pressure, along[i], length));
        if (grow > 0) {
            // The footprint swept by a small diamond: every edge moves out by at least grow / sqrt 2.
            std::vector<Point> grown;
            grown.reserve(f.size() * 4);
            for (Point p : f)
                for (Point d : {Point{grow, 0}, Point{-grow, 0}, Point{0, grow}, Point{0, -grow}})
                    grown.push_back({p.x + d.x, p.y + d.y});
            f = std::move(grown);
        }
        return f;
    };
    auto add = [&](std::vector<Point> hull) {
        if (hull.size() < 3) return;
        out.move_to(hull[0]);
        for (std::size_t k = 1; k < hull.size(); ++k) out.line_to(hull[k]);
        out.close();
    };
    // A single sample gives one piece only when the range includes index 0.
    if (n == 1) {
        if (first == 0 && last >= 1) add(convex_hull(footprint(0)));
        return out;
    }
    std::vector<Point> next;
    // Piece i is the hull of the footprints of samples i and i + 1. next carries the second
    // footprint over as the first of the following piece, so each footprint is computed once.
    // Hulls with fewer than 3 points are skipped.
    for (std::size_t i = first; i + 1 < n && i < last; ++i) {
        std::vector<Point> both = i == first ? footprint(i) : std::move(next);
        next = footprint(i + 1);
        both.insert(both.end(), next.begin(), next.end());
        add(convex_hull(std::move(both)));
    }
    return out;
}

// The whole stroke, with no growth.
Path stroke_pieces(const Brush& brush, std::span<const InkSample> samples) {
    return stroke_pieces_between(brush, samples, 0, samples.size(), 0);
}

}  // namespace core
