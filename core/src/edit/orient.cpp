#include "edit/orient.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "geometry/curve_measure.h"
#include "geometry/path_ops.h"
#include "model/outline.h"

namespace core {

namespace {

// Flattening tolerance of the outlines that test points keep clear of.
constexpr double kFlatness = 0.05;

struct Outline {
    Path path;
    std::optional<Rect> box;
    std::vector<Polyline> flat;
};

double distance_to(const std::vector<Polyline>& lines, Point q) {
    double best = std::numeric_limits<double>::infinity();
    for (const Polyline& line : lines) {
        const auto& p = line.points;
        for (std::size_t k = 0; k + 1 < p.size(); ++k) best = std::min(best, point_segment_distance(q, p[k], p[k + 1]));
        if (line.closed && p.size() >= 2) best = std::min(best, point_segment_distance(q, p.back(), p.front()));
    }
    return best;
}

bool near_box(const std::optional<Rect>& b, Point q, double margin) {
    return b && q.x >= b->x0 - margin && q.x <= b->x1 + margin && q.y >= b->y0 - margin && q.y <= b->y1 + margin;
}

// A point strictly inside contour i's own area whose distance to every other
// outline exceeds its distance to contour i's edge: whatever touches contour i
// at a vertex, the other outlines then wind around it exactly when they
// enclose contour i. A point just inside the middle of an edge, tried edge by
// edge; the first on-curve node when no edge offers one (a hairline).
Point test_point(const std::vector<Outline>& outlines, const std::vector<Contour>& contours, std::size_t i,
                 double area, Point fallback) {
    const Outline& own = outlines[i];
    for (const Polyline& line : own.flat) {
        const auto& p = line.points;
        const std::size_t n = p.size();
        for (std::size_t k = 0; k < n; ++k) {
            const Point a = p[k], b = p[(k + 1) % n];
            const double len = std::hypot(b.x - a.x, b.y - a.y);
            if (!(len > 1e-6)) continue;
            // Inside lies left of an anticlockwise edge, right of a clockwise one.
            const double side = area > 0 ? 1 : -1;
            const Point inward{-(b.y - a.y) / len * side, (b.x - a.x) / len * side};
            for (const double d : {0.25, 0.02}) {
                if (d > 0.25 * len) continue;
                const Point q{(a.x + b.x) / 2 + inward.x * d, (a.y + b.y) / 2 + inward.y * d};
                if (path_winding_number(own.path, q) == 0) continue;
                bool clear = true;
                for (std::size_t j = 0; j < outlines.size() && clear; ++j) {
                    if (j == i || !contours[j].closed || !near_box(outlines[j].box, q, d + kFlatness)) continue;
                    clear = distance_to(outlines[j].flat, q) > d + kFlatness;
                }
                if (clear) return q;
            }
        }
    }
    return fallback;
}

}  // namespace

void orient_contours(std::vector<Contour>& contours) {
    std::vector<Outline> outlines(contours.size());
    for (std::size_t i = 0; i < contours.size(); ++i) {
        append_contour_to_path(contours[i], outlines[i].path);
        outlines[i].box = path_bounds(outlines[i].path);
        if (contours[i].closed) outlines[i].flat = flatten_path(outlines[i].path, kFlatness);
    }
    std::vector<bool> reverse(contours.size(), false);
    for (std::size_t i = 0; i < contours.size(); ++i) {
        const Contour& c = contours[i];
        if (!c.closed || c.nodes.empty()) continue;
        const auto q = std::find_if(c.nodes.begin(), c.nodes.end(), [](const Node& n) { return n.kind != NodeKind::Off; });
        if (q == c.nodes.end()) continue;
        const double area = path_signed_area(outlines[i].path);
        const Point at = test_point(outlines, contours, i, area, {q->x, q->y});
        int depth = 0;
        for (std::size_t j = 0; j < contours.size(); ++j) {
            if (j == i || !contours[j].closed || !near_box(outlines[j].box, at, 0)) continue;
            if (path_winding_number(outlines[j].path, at) != 0) ++depth;
        }
        reverse[i] = depth % 2 == 0 ? area <= 0 : area > 0;
    }
    // Every test above reads the contours as they came in.
    for (std::size_t i = 0; i < contours.size(); ++i)
        if (reverse[i]) reverse_contour(contours[i]);
    std::vector<std::pair<double, Contour>> keyed;
    keyed.reserve(contours.size());
    for (Contour& c : contours) {
        const double a = std::abs(contour_signed_area(c));
        keyed.emplace_back(std::isnan(a) ? 0.0 : a, std::move(c));  // NaN would break the sort's ordering
    }
    std::stable_sort(keyed.begin(), keyed.end(), [](const auto& a, const auto& b) { return a.first > b.first; });
    for (std::size_t i = 0; i < contours.size(); ++i) contours[i] = std::move(keyed[i].second);
}

void orient_contours(Layer& layer) { orient_contours(layer.contours); }

std::vector<bool> closed_contours_against_fill(const std::vector<Contour>& contours) {
    std::vector<const Contour*> closed;
    std::vector<Path> paths;
    for (const Contour& c : contours) {
        if (!c.closed || c.nodes.empty()) continue;
        closed.push_back(&c);
        append_contour_to_path(c, paths.emplace_back());
    }
    std::vector<bool> out;
    out.reserve(closed.size());
    for (std::size_t i = 0; i < closed.size(); ++i) {
        const auto q = std::find_if(closed[i]->nodes.begin(), closed[i]->nodes.end(),
                                    [](const Node& n) { return n.kind != NodeKind::Off; });
        const double area = path_signed_area(paths[i]);
        if (q == closed[i]->nodes.end() || area == 0 || std::isnan(area)) {
            out.push_back(false);
            continue;
        }
        // Around the contour, the others wind `around` times; inside it, the
        // drawing winds `around + own`. Turned, the winding there is its size.
        int around = 0;
        for (std::size_t j = 0; j < closed.size(); ++j)
            if (j != i) around += path_winding_number(paths[j], {q->x, q->y});
        const int own = area > 0 ? 1 : -1;
        const int wanted = std::abs(around + own) - std::abs(around);
        out.push_back(wanted != own);
    }
    return out;
}

void turn_closed_contours_to_fill(std::vector<Contour>& contours) {
    const std::vector<bool> turn = closed_contours_against_fill(contours);
    std::size_t k = 0;
    for (Contour& c : contours) {
        if (!c.closed || c.nodes.empty()) continue;
        if (turn[k++]) reverse_contour(c);
    }
}

}  // namespace core
