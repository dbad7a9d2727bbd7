// A uniform grid over segments: which of them may meet a box, and the nearest of them to a point.
#pragma once

#include <cstddef>
#include <functional>
#include <vector>

#include "geometry/segment.h"

namespace core {

/// Segments (any kind, each given by a box that holds it) filed by the cells
/// of a square grid that their boxes touch: long outlines have tens of
/// thousands of segments, and most questions concern only the few near a
/// place. Answers are exactly those of trying every segment.
class SegmentGrid {
public:
    /// `typical` is a length of about one segment; the cells are twice as
    /// wide, and never so small that the grid holds much more than 4 cells
    /// per segment.
    SegmentGrid(std::vector<Rect> boxes, double typical);

    /// Every segment whose box may meet `box`, in ascending order, each once.
    std::vector<std::size_t> near_box(const Rect& box) const;

    /// The least of `distance` (i) over every segment i, or `none` when there
    /// are no segments. `distance` (i) must never be less than the distance
    /// from q to box i; the search then visits cells nearest first and stops
    /// once no unvisited segment can come closer.
    double nearest(Point q, const std::function<double(std::size_t)>& distance, double none) const;

private:
    struct Cells {
        long c0, c1, r0, r1;
    };
    Cells cells_of(const Rect& box) const;

    double m_x0 = 0, m_y0 = 0, m_cell = 1;
    long m_cols = 0, m_rows = 0;
    std::vector<std::vector<std::size_t>> m_cells;
};

}  // namespace core
