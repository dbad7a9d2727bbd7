/*
 * Paints a path into a byte mask one row at a time. The path is flattened into closed polylines,
 * each row centre is crossed with every edge, and the crossings are sorted by x. Cells between
 * neighbouring crossings are set where the running winding is non-zero. first_cell_at turns a
 * crossing's x into a column clamped to the grid.
 */
#include "scan/coverage_mask.h"

#include <algorithm>
#include <cmath>

#include "geometry/path_ops.h"

namespace core {

namespace {

struct Edge {
    Point p, q;
};

struct Crossing {
    double x;
    int dir;
};

// The first cell whose centre lies at or right of x.
std::size_t first_cell_at(double x, double x0, double scale, std::size_t cols) {
    // Column c is centred at x0 + (c + 0.5) / scale; with x0 = 0, scale = 2 and x = 1.2, ceil(2.4
    // - 0.5) is 2, whose centre 1.25 is the first at or right of 1.2.
    const double c = std::ceil((x - x0) * scale - 0.5);
    // Negative, zero and NaN results all give column 0.
    if (!(c > 0)) return 0;
    return c >= static_cast<double>(cols) ? cols : static_cast<std::size_t>(c);
}

}  // namespace

std::vector<std::uint8_t> rasterize_path(const Path& path, double x0, double scale, std::size_t cols,
                                         std::span<const double> row_centres) {
    std::vector<std::uint8_t> mask(row_centres.size() * cols, 0);
    std::vector<Edge> edges;
    // Every polyline is closed, whether or not its subpath had a close.
    for (const Polyline& line : flatten_path(path, 0.2 / std::max(scale, 1e-9))) {
        const auto& pts = line.points;
        for (std::size_t i = 0; i + 1 < pts.size(); ++i) edges.push_back({pts[i], pts[i + 1]});
        if (pts.size() > 1 && pts.back() != pts.front()) edges.push_back({pts.back(), pts.front()});
    }
    std::vector<Crossing> crossings;
    for (std::size_t r = 0; r < row_centres.size(); ++r) {
        const double y = row_centres[r];
        crossings.clear();
        for (const Edge& e : edges) {
            // Counts an edge only when exactly one end lies at or below y, so horizontal edges
            // never count and the division below never has a zero divisor.
            if ((y >= e.p.y) == (y >= e.q.y)) continue;
            crossings.push_back({e.p.x + (e.q.x - e.p.x) * (y - e.p.y) / (e.q.y - e.p.y), e.q.y > e.p.y ? 1 : -1});
        }
        std::stable_sort(crossings.begin(), crossings.end(),
                         [](const Crossing& a, const Crossing& b) { return a.x < b.x; });
        int w = 0;
        std::uint8_t* row = mask.data() + r * cols;
        // The winding after crossing k holds up to crossing k + 1; the cells whose centres fall in
        // that span are set when it is non-zero.
        for (std::size_t k = 0; k + 1 < crossings.size(); ++k) {
            w += crossings[k].dir;
            if (w == 0) continue;
            const std::size_t from = first_cell_at(crossings[k].x, x0, scale, cols);
            const std::size_t to = first_cell_at(crossings[k + 1].x, x0, scale, cols);
            for (std::size_t c = from; c < to; ++c) row[c] = 1;
        }
    }
    return mask;
}

}  // namespace core
