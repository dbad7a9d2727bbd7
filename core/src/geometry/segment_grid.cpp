/*
 * Files segment boxes into the cells of a square grid and answers two questions from it: which
 * boxes may meet a box, and the least distance from a point over all segments. The constructor
 * fixes the origin, cell size and grid shape once. After that, cells_of maps any box to a clamped
 * range of cells, including boxes outside the grid or with coordinates that are not finite, so
 * filing and lookup follow one rule.
 */
#include "geometry/segment_grid.h"

#include <algorithm>
#include <cmath>

namespace core {

SegmentGrid::SegmentGrid(std::vector<Rect> boxes, double typical) {
    // With no boxes, m_cells stays empty, and both queries read that as having no segments.
    if (boxes.empty()) return;
    Rect all = boxes.front();
    for (const Rect& b : boxes) all.include(b);
    m_x0 = all.x0;
    m_y0 = all.y0;
    const double w = all.x1 - all.x0, h = all.y1 - all.y0, n = static_cast<double>(boxes.size());
    // The largest bound wins. For 100 boxes spanning 200 × 100 with typical 3, the bounds are 6,
    // √(20000/400) ≈ 7.07, 200/400 = 0.5 and 1e-6, so the cell is about 7.07, giving 29 columns
    // and 15 rows.
    m_cell = std::max({std::isfinite(typical) ? 2 * typical : 0.0, std::sqrt(w * h / (4 * n)), std::max(w, h) / (4 * n), 1e-6});
    if (std::isfinite(w) && std::isfinite(h) && std::isfinite(m_cell)) {
        // The +1 keeps a column for the right edge itself when w / m_cell is a whole number.
        m_cols = static_cast<long>(w / m_cell) + 1;
        m_rows = static_cast<long>(h / m_cell) + 1;
    } else {
        // Coordinates that are not finite: one cell, every segment tried.
        m_cell = 1;
        m_cols = m_rows = 1;
    }
    m_cells.resize(static_cast<std::size_t>(m_cols * m_rows));
    for (std::size_t i = 0; i < boxes.size(); ++i) {
        const Cells c = cells_of(boxes[i]);
        for (long r = c.r0; r <= c.r1; ++r)
            for (long k = c.c0; k <= c.c1; ++k) m_cells[static_cast<std::size_t>(r * m_cols + k)].push_back(i);
    }
}

SegmentGrid::Cells SegmentGrid::cells_of(const Rect& box) const {
    auto index = [&](double v, double origin, long count) {
        const double f = std::floor((v - origin) / m_cell);
        // NaN goes to 0, and anything past either edge goes to the edge cell, so a box outside the
        // grid is still filed in, and found through, the border cells.
        return static_cast<long>(std::clamp(std::isnan(f) ? 0.0 : f, 0.0, static_cast<double>(count - 1)));
    };
    return {index(box.x0, m_x0, m_cols), index(box.x1, m_x0, m_cols), index(box.y0, m_y0, m_rows),
            index(box.y1, m_y0, m_rows)};
}

std::vector<std::size_t> SegmentGrid::near_box(const Rect& box) const {
    std::vector<std::size_t> out;
    if (m_cells.empty()) return out;
    const Cells c = cells_of(box);
    for (long r = c.r0; r <= c.r1; ++r)
        for (long k = c.c0; k <= c.c1; ++k) {
            const auto& cell = m_cells[static_cast<std::size_t>(r * m_cols + k)];
            out.insert(out.end(), cell.begin(), cell.end());
        }
    // A segment filed in several cells turns up once per cell, so sorting and then dropping
    // repeats leaves each index once.
    std::sort(out.begin(), out.end());
    out.erase(std::unique(out.begin(), out.end()), out.end());
    return out;
}

double SegmentGrid::nearest(Point q, const std::function<double(std::size_t)>& distance, double none) const {
    if (m_cells.empty()) return none;
    // q's cell, which may lie outside the grid; ring k holds the cells k steps
    // away from it, and every point of a cell in ring k lies at least
    // (k − 1) cells from q.
    const double fx = std::floor((q.x - m_x0) / m_cell), fy = std::floor((q.y - m_y0) / m_cell);
    // Rings beyond the grid hold no cells, so clamping q's cell to a few grid widths loses nothing
    // and keeps the conversion to long in range.
    const double lim = static_cast<double>(std::max(m_cols, m_rows)) * 4 + 8;
    const long qc = static_cast<long>(std::clamp(std::isnan(fx) ? 0.0 : fx, -lim, lim));
    const long qr = static_cast<long>(std::clamp(std::isnan(fy) ? 0.0 : fy, -lim, lim));
    const long last_ring = std::max({std::abs(qc), std::abs(qc - (m_cols - 1)), std::abs(qr), std::abs(qr - (m_rows - 1))});
    const long first_ring = std::max({0L, -qc, qc - (m_cols - 1), -qr, qr - (m_rows - 1)});
    double best = none;
    bool found = false;
    auto visit = [&](long r, long c) {
        if (r < 0 || r >= m_rows || c < 0 || c >= m_cols) return;
        for (std::size_t i : m_cells[static_cast<std::size_t>(r * m_cols + c)]) {
            const double d = distance(i);
            // The first distance replaces `none` whatever its value, so `none` need not be large.
            if (!found || d < best) best = d, found = true;
        }
    };
    for (long k = first_ring; k <= last_ring; ++k) {
        // Every unvisited segment lies in ring k or beyond, at least (k − 1) cells away, so none
        // of them can beat this best.
        if (found && best <= static_cast<double>(k - 1) * m_cell) break;
        if (k == 0) {
            visit(qr, qc);
            continue;
        }
        const long c0 = std::max(qc - k, 0L), c1 = std::min(qc + k, m_cols - 1);
        // These are the ring's top and bottom rows, corners included, so the column loop below
        // starts one row in.
        for (long c = c0; c <= c1; ++c) visit(qr - k, c), visit(qr + k, c);
        const long r0 = std::max(qr - k + 1, 0L), r1 = std::min(qr + k - 1, m_rows - 1);
        for (long r = r0; r <= r1; ++r) visit(r, qc - k), visit(r, qc + k);
    }
    return best;
}

}  // namespace core
