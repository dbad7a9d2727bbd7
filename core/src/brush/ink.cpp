#include "brush/ink.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <numbers>
#include <span>
#include <string>

#include "brush/ink_cache.h"
#include "brush/profile.h"
#include "edit/merge.h"
#include "edit/orient.h"

namespace core {

namespace {

// How much fatter than it is stamped a stroke end's own stretch is taken, so
// that a cut limited to it removes all of the overrun it covers.
constexpr double kReachMargin = 1.0;

std::size_t node_count(const std::vector<Contour>& contours) {
    std::size_t n = 0;
    for (const Contour& c : contours) n += c.nodes.size();
    return n;
}

double thinnest_width(const Brush& b) {
    const double narrow = std::min(b.min, b.max);
    return b.nib == Nib::Round ? std::max(narrow, 1.0) : std::min(narrow, std::max(b.edge, 1.0));
}

// Why a stroke is too big for any glyph to ink, or nothing. A stroke with a
// coordinate that is not finite is left to sampling, which refuses it too.
const char* oversized(const Contour& stroke, const Brush& brush) {
    const double widest = std::max({brush.min, brush.max, brush.nib == Nib::Broad ? brush.edge : 0.0});
    if (widest > kMaxStrokeWidth) return "plus large que le cadratin";
    double length = 0;
    for (std::size_t i = 1; i < stroke.nodes.size(); ++i)
        length += std::hypot(stroke.nodes[i].x - stroke.nodes[i - 1].x, stroke.nodes[i].y - stroke.nodes[i - 1].y);
    // The nodes' polygon is never shorter than the curves through them.
    if (std::isfinite(length) && length > kMaxStrokeLength) return "plus long que cent cadratins";
    return nullptr;
}

// The pieces among first…last − 1 that come within `radius` of a point (by
// either of their two samples): what of the stroke a cutter there may touch.
Path pieces_near(const Brush& brush, std::span<const InkSample> samples, std::size_t first, std::size_t last,
                 Point at, double radius) {
    auto near = [&](std::size_t i) { return std::hypot(samples[i].x - at.x, samples[i].y - at.y) <= radius; };
    Path out;
    for (std::size_t k = first; k < last;) {
        if (!(near(k) || near(k + 1))) {
            ++k;
            continue;
        }
        std::size_t end = k + 1;
        while (end < last && (near(end) || near(end + 1))) ++end;
        const Path run = stroke_pieces_between(brush, samples, k, end, 0);
        out.elements.insert(out.elements.end(), run.elements.begin(), run.elements.end());
        k = end;
    }
    return out;
}

// Each cut keeps to its own end of the stroke: the samples that lie, walked
// along the stroke from the extension sample, within the overrun, the
// cutter's half length and one spacing more. The rest of the stroke, where it
// comes near the cutter, is spared.
void limit_cuts_to_their_ends(const Brush& brush, std::span<const InkSample> samples, double spacing, bool cut_end,
                              bool cut_start, std::vector<StrokeCut>& cuts) {
    const std::size_t n = samples.size();
    if (n < 2) return;
    auto step = [&](std::size_t i) { return std::hypot(samples[i].x - samples[i - 1].x, samples[i].y - samples[i - 1].y); };
    auto window = [&](const StrokeCut& c, const InkSample& extension) {
        return std::hypot(extension.x - c.point.x, extension.y - c.point.y) + c.half_length + spacing;
    };
    // How far from the end node a footprint that touches the cutter may lie.
    const double footprint = std::max(brush.min, brush.max) / 2 + std::max(brush.edge, 1.0);
    auto touch = [&](const StrokeCut& c) { return std::hypot(c.half_length, c.depth) + footprint; };
    std::size_t k = 0;
    if (cut_end) {
        StrokeCut& c = cuts[k++];
        const double w = window(c, samples.back());
        std::size_t first = n - 1;
        for (double walked = 0; first > 0 && (walked += step(first)) <= w;) --first;
        c.reach = stroke_pieces_between(brush, samples, first, n - 1, kReachMargin);
        c.rest = pieces_near(brush, samples, 0, first, c.point, touch(c));
    }
    if (cut_start) {
        StrokeCut& c = cuts[k];
        const double w = window(c, samples.front());
        std::size_t last = 0;
        for (double walked = 0; last + 1 < n && (walked += step(last + 1)) <= w;) ++last;
        const std::size_t end = std::max<std::size_t>(last, 1);
        c.reach = stroke_pieces_between(brush, samples, 0, end, kReachMargin);
        c.rest = pieces_near(brush, samples, end, n - 1, c.point, touch(c));
    }
}

std::vector<Contour> trace_stroke(const Contour& stroke, const Brush& brush, bool quality) {
    if (const char* why = oversized(stroke, brush)) {
        report_refused_stroke(why);
        return {};
    }
    const double spacing = stroke_spacing(brush);
    const auto start = InkClock::now();
    const double sample_spacing = bend_spacing(stroke, brush, spacing);
    std::vector<InkSample> samples = sample_contour(stroke, sample_spacing);
    std::vector<StrokeCut> cuts;
    std::vector<std::size_t> on_curve;
    for (std::size_t i = 0; i < stroke.nodes.size(); ++i)
        if (stroke.nodes[i].kind != NodeKind::Off) on_curve.push_back(i);
    bool cut_end = false, cut_start = false;
    if (on_curve.size() >= 2 && samples.size() >= 2) {
        cut_end = cut_stroke_end(stroke, on_curve.back(), true, brush, samples, cuts);
        cut_start = cut_stroke_end(stroke, on_curve.front(), false, brush, samples, cuts);
    }
    Path pieces;
    if (!samples.empty()) {
        const std::vector<InkSample> resampled = resample_stroke(samples, sample_spacing);
        pieces = stroke_pieces(brush, resampled);
        limit_cuts_to_their_ends(brush, resampled, spacing, cut_end, cut_start, cuts);
        profile_step([&] { return "morceaux (" + std::to_string(pieces.elements.size()) + " éléments)"; }, start);
    }
    const auto traced = InkClock::now();
    std::vector<Contour> contours = trace_silhouette(pieces, spacing, thinnest_width(brush), quality, cuts);
    profile_step(
        [&] {
            return "silhouette (" + std::to_string(contours.size()) + " contours, " +
                   std::to_string(node_count(contours)) + " nœuds)";
        },
        traced);
    return contours;
}

std::string radius_text(double r) {
    char buf[64];
    std::snprintf(buf, sizeof buf, "%.0f", r);
    return buf;
}

}  // namespace

std::optional<std::string> stroke_refusal(const Contour& stroke, const Brush& brush) {
    if (const char* why = oversized(stroke, brush)) return why;
    return sampling_refusal(stroke, stroke_spacing(brush));
}

Layer layer_without_strokes(const Layer& layer) {
    Layer out = layer;
    out.ink.reset();
    std::erase_if(out.contours, [](const Contour& c) { return !c.closed; });
    for (Contour& c : out.contours) c.ink.reset();
    return out;
}

double stroke_spacing(const Brush& brush) {
    const double spacing = std::max(brush.min, brush.max) / 3;
    return std::isnan(spacing) ? 50.0 : std::clamp(spacing, 5.0, 50.0);
}

bool cut_stroke_end(const Contour& stroke, std::size_t at, bool at_end, const Brush& brush,
                    std::vector<InkSample>& samples, std::vector<StrokeCut>& cuts) {
    const Node& node = stroke.nodes[at];
    if (!node.cap) return false;
    const Point n_at{node.x, node.y};
    std::optional<Point> t;
    for (std::size_t k = 1; k <= stroke.nodes.size() && !t; ++k) {
        if (at_end ? k > at : at + k >= stroke.nodes.size()) break;
        const Node& inner = stroke.nodes[at_end ? at - k : at + k];
        const double dx = n_at.x - inner.x, dy = n_at.y - inner.y, len = std::hypot(dx, dy);
        if (len >= 1e-9) t = Point{dx / len, dy / len};
    }
    if (!t) return false;
    const double a = *node.cap * std::numbers::pi / 180;
    const double s = std::sin(a), c = std::cos(a);
    const Point normal = s * t->x > c * t->y ? Point{s, -c} : Point{-s, c};
    const double c_t = normal.x * t->x + normal.y * t->y;
    if (!(c_t >= 0.17)) return false;
    const double p = node_pressure(node);
    const double hw = stroke_width(brush, p) / 2;
    const double reach = 1.5 * hw + 2;
    const InkSample extension{n_at.x + t->x * reach, n_at.y + t->y * reach, p};
    if (at_end)
        samples.push_back(extension);
    else
        samples.insert(samples.begin(), extension);
    // Beyond the cut line lie the stamps out to the extension and, when the
    // cut slants, the stroke's sides for up to r / cos back from the node (r:
    // how far a footprint reaches from its centre); the cutter spans them.
    const double r = brush.nib == Nib::Round ? hw : std::hypot(hw, std::max(brush.edge, 1.0) / 2);
    const double slant = std::sqrt(std::max(0.0, 1 - c_t * c_t));
    const double half_length = std::max(1.15 * hw + 3, r + slant * std::max(reach, r / c_t) + 3);
    const double depth = std::max(3 * hw + 10, reach * c_t + r + 3);
    cuts.push_back({n_at, {c, s}, normal, depth, half_length, {}, {}});
    return true;
}

Layer ink_layer(const Layer& layer, bool quality) {
    if (!layer.ink) return layer;
    const Brush& layer_brush = *layer.ink;
    Layer out = layer_without_strokes(layer);
    const bool had_closed = !out.contours.empty();
    // A layer that merges or melts, inked before with the same strokes, closed
    // contours and melt, takes its merged contours from the cache, without tracing
    // or merging again.
    std::vector<std::uint64_t> keys;
    for (const Contour& stroke : layer.contours)
        if (!stroke.closed) keys.push_back(stroke_key(stroke.ink ? *stroke.ink : layer_brush, stroke, quality));
    const bool merges = had_closed || keys.size() >= 2 || layer_brush.melt > 0;
    const double melt_radius = layer_brush.melt > 0 ? std::max(layer_brush.melt * layer_brush.max * 0.5, 1.0) : 0.0;
    const std::uint64_t merged_key = merges ? merged_ink_key(keys, out.contours, melt_radius) : 0;
    InkCache& cache = thread_ink_cache();
    if (auto merged = merges ? cache.lookup(merged_key) : std::nullopt) {
        out.contours = std::move(*merged);
        return out;
    }
    std::vector<Contour> strokes_out;
    std::size_t strokes = 0;
    for (const Contour& stroke : layer.contours) {
        if (stroke.closed) continue;
        const Brush& brush = stroke.ink ? *stroke.ink : layer_brush;
        const std::uint64_t key = keys[strokes];
        ++strokes;
        std::optional<std::vector<Contour>> traced = cache.lookup(key);
        if (!traced) {
            traced = trace_stroke(stroke, brush, quality);
            cache.insert(key, *traced);
        }
        strokes_out.insert(strokes_out.end(), std::make_move_iterator(traced->begin()),
                           std::make_move_iterator(traced->end()));
    }
    if (strokes_out.empty()) return out;
    // Strokes add ink: closed contours beneath them must not take it away.
    turn_closed_contours_to_fill(out.contours);
    out.contours.insert(out.contours.end(), std::make_move_iterator(strokes_out.begin()),
                        std::make_move_iterator(strokes_out.end()));
    if (had_closed || strokes >= 2) {
        const auto start = InkClock::now();
        merge_closed_contours(out);
        profile_step(
            [&] {
                return "fusion de " + std::to_string(strokes) + " silhouettes (" +
                       std::to_string(node_count(out.contours)) + " nœuds)";
            },
            start);
    }
    if (layer_brush.melt > 0) {
        const auto start = InkClock::now();
        // Fusing closes gaps narrower than twice the radius; past the widest
        // stroke there is nothing more to close, only time to lose.
        const double r = std::min(std::max(layer_brush.melt * layer_brush.max * 0.5, 1.0), kMaxStrokeWidth);
        if (fuse_joins(out, {}, r, r, 0, true)) {
            merge_closed_contours(out);
            fuse_joins(out, {}, r, r, 1, true);
            merge_closed_contours(out);
        }
        profile_step([&] { return "fusion des jonctions (rayon " + radius_text(r) + ")"; }, start);
    }
    if (merges) cache.insert(merged_key, out.contours);
    return out;
}

Layer ink_layer_for_display(const Layer& layer) { return ink_layer(layer, false); }

}  // namespace core
