#include "edit/orient.h"

#include <algorithm>
#include <cmath>

#include "geometry/curve_measure.h"
#include "geometry/path_ops.h"
#include "model/outline.h"

namespace core {

void orient_contours(std::vector<Contour>& contours) {
    std::vector<Path> outlines(contours.size());
    std::vector<std::optional<Rect>> boxes(contours.size());
    for (std::size_t i = 0; i < contours.size(); ++i) {
        append_contour_to_path(contours[i], outlines[i]);
        boxes[i] = path_bounds(outlines[i]);
    }
    std::vector<bool> reverse(contours.size(), false);
    for (std::size_t i = 0; i < contours.size(); ++i) {
        const Contour& c = contours[i];
        if (!c.closed || c.nodes.empty()) continue;
        const auto q = std::find_if(c.nodes.begin(), c.nodes.end(), [](const Node& n) { return n.kind != NodeKind::Off; });
        if (q == c.nodes.end()) continue;
        const Point at{q->x, q->y};
        int depth = 0;
        for (std::size_t j = 0; j < contours.size(); ++j) {
            if (j == i || !contours[j].closed || !boxes[j]) continue;
            const Rect& b = *boxes[j];
            if (at.x < b.x0 || at.x > b.x1 || at.y < b.y0 || at.y > b.y1) continue;
            if (path_winding_number(outlines[j], at) != 0) ++depth;
        }
        const double area = path_signed_area(outlines[i]);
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

}  // namespace core
