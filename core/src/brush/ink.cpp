#include "brush/ink.h"

#include <algorithm>
#include <cmath>
#include <numbers>
#include <string>

#include "brush/ink_cache.h"
#include "brush/profile.h"
#include "edit/merge.h"

namespace core {

namespace {

std::size_t node_count(const std::vector<Contour>& contours) {
    std::size_t n = 0;
    for (const Contour& c : contours) n += c.nodes.size();
    return n;
}

double thinnest_width(const Brush& b) {
    const double narrow = std::min(b.min, b.max);
    return b.nib == Nib::Round ? std::max(narrow, 1.0) : std::min(narrow, std::max(b.edge, 1.0));
}

std::vector<Contour> trace_stroke(const Contour& stroke, const Brush& brush, bool quality) {
    const double spacing = stroke_spacing(brush);
    const auto start = InkClock::now();
    std::vector<InkSample> samples = sample_contour(stroke, spacing);
    std::vector<StrokeCut> cuts;
    std::vector<std::size_t> on_curve;
    for (std::size_t i = 0; i < stroke.nodes.size(); ++i)
        if (stroke.nodes[i].kind != NodeKind::Off) on_curve.push_back(i);
    if (on_curve.size() >= 2 && samples.size() >= 2) {
        cut_stroke_end(stroke, on_curve.back(), true, brush, samples, cuts);
        cut_stroke_end(stroke, on_curve.front(), false, brush, samples, cuts);
    }
    Path pieces;
    if (!samples.empty()) {
        pieces = stroke_pieces(brush, resample_stroke(samples, spacing));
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
    if (!(normal.x * t->x + normal.y * t->y >= 0.17)) return false;
    const double p = node_pressure(node);
    const double hw = stroke_width(brush, p) / 2;
    const double reach = 1.5 * hw + 2;
    const InkSample extension{n_at.x + t->x * reach, n_at.y + t->y * reach, p};
    if (at_end)
        samples.push_back(extension);
    else
        samples.insert(samples.begin(), extension);
    cuts.push_back({n_at, {c, s}, normal, 3 * hw + 10, 1.15 * hw + 3});
    return true;
}

Layer ink_layer(const Layer& layer, bool quality) {
    if (!layer.ink) return layer;
    const Brush& layer_brush = *layer.ink;
    Layer out = layer_without_strokes(layer);
    const bool had_closed = !out.contours.empty();
    std::vector<Contour> strokes_out;
    std::size_t strokes = 0;
    InkCache& cache = thread_ink_cache();
    for (const Contour& stroke : layer.contours) {
        if (stroke.closed) continue;
        const Brush& brush = stroke.ink ? *stroke.ink : layer_brush;
        const std::uint64_t key = stroke_key(brush, stroke, quality);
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
        const double r = std::max(layer_brush.melt * layer_brush.max * 0.5, 1.0);
        if (fuse_joins(out, {}, r, r, 0, true)) {
            merge_closed_contours(out);
            fuse_joins(out, {}, r, r, 1, true);
            merge_closed_contours(out);
        }
        profile_step([&] { return "fusion des jonctions (rayon " + radius_text(r) + ")"; }, start);
    }
    return out;
}

Layer ink_layer_for_display(const Layer& layer) { return ink_layer(layer, false); }

}  // namespace core
