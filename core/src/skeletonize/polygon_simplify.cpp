/*
 * Simplifies open polylines with Ramer-Douglas-Peucker and handles closed polygons by cutting them
 * into two open halves. rdp_simplify leaves out each piece's last point, so the halves 0..k and
 * k..0 chain without repeating vertex k or vertex 0.
 */
#include "skeletonize/polygon_simplify.h"

#include <cmath>

namespace core {

void rdp_simplify(std::span<const Point> points, double tolerance, std::vector<Point>& out) {
    // The right-hand part is handled by the loop and the left-hand part by
    // recursion, so a chain of splits costs no stack.
    while (points.size() >= 3) {
        const std::size_t n = points.size();
        const Point a = points.front(), b = points.back();
        const double dx = b.x - a.x, dy = b.y - a.y, len = std::hypot(dx, dy);
        std::size_t k = 0;
        double far = 0;
        for (std::size_t i = 1; i + 1 < n; ++i) {
            const Point p = points[i];
            // When the two ends coincide, the distance falls back to the distance from the first
            // point.
            const double d = len >= 1e-9 ? std::abs((p.x - a.x) * dy - (p.y - a.y) * dx) / len
                                         : std::hypot(p.x - a.x, p.y - a.y);
            if (d > far) far = d, k = i;
        }
        // Written as !(tolerance < far) so that a NaN distance or tolerance also stops splitting.
        if (k == 0 || !(tolerance < far)) {
            out.push_back(a);
            return;
        }
        rdp_simplify(points.first(k + 1), tolerance, out);
        // The recursion appended every point before k, so going on from k appends k next. For
        // example, [A, B, C] split at B gives A from the recursion, then B from the two-point
        // tail.
        points = points.subspan(k);
    }
    if (points.size() == 2) out.push_back(points.front());
}

std::vector<Point> simplify_closed_polygon(std::span<const Point> points, double tolerance) {
    const std::size_t n = points.size();
    if (n <= 3) return {points.begin(), points.end()};
    std::size_t k = 1;
    // far starts at -1 so that a vertex is chosen even when every point lies on vertex 0.
    double far = -1;
    for (std::size_t i = 1; i < n; ++i) {
        const double d = std::hypot(points[i].x - points[0].x, points[i].y - points[0].y);
        if (d >= far) far = d, k = i;
    }
    std::vector<Point> out;
    rdp_simplify(points.first(k + 1), tolerance, out);
    std::vector<Point> back(points.begin() + static_cast<std::ptrdiff_t>(k), points.end());
    back.push_back(points[0]);
    rdp_simplify(back, tolerance, out);
    return out;
}

}  // namespace core
