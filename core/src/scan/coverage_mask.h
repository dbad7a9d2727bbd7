// Coverage masks: a path painted into a byte grid with the non-zero rule.
#pragma once

#include <cstdint>
#include <span>
#include <vector>

#include "geometry/path.h"

namespace core {

/// The cells of a grid whose centres lie inside the path (non-zero rule),
/// row-major, one byte per cell, 1 inside and 0 outside. Column c of row r
/// stands for the centre (x0 + (c + 0.5) / scale, row_centres[r]); every
/// subpath counts as closed. The path is flattened to a fifth of a cell.
std::vector<std::uint8_t> rasterize_path(const Path& path, double x0, double scale, std::size_t cols,
                                         std::span<const double> row_centres);

}  // namespace core
