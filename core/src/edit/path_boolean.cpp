/*
 * Runs boolean operations through clip_paths and, when that returns none, runs them once more on
 * copies shifted by jitter_paths, with different seeds for the two operands. jitter_paths walks
 * the elements one subpath at a time, from one move to the next, and shifts each run as a whole.
 * path_union unites a path with an empty one. When unite_turned says so, it does this on a copy
 * turned a quarter and turns each result back.
 */
#include "edit/path_boolean.h"

#include <cmath>

#include "geometry/path_ops.h"

namespace core {

namespace {

// The fractional part, found with fmod. k is never negative, and the seeds used here are 0.13 and
// 0.57, so the value lies in [0, 1).
double frac(double v) { return std::fmod(v, 1.0); }

}  // namespace

Path jitter_paths(const Path& path, double seed) {
    Path out = path;
    auto& e = out.elements;
    // Each run from one move to the next moves as a whole; before the first move k is 0.
    std::size_t begin = 0;
    int k = 0;
    while (begin < e.size()) {
        std::size_t end = begin + 1;
        while (end < e.size() && e[end].verb != PathVerb::Move) ++end;
        if (e[begin].verb == PathVerb::Move) ++k;
        // Example: subpath 1 with seed 0.13 moves by (0.748 × 0.002, 0.544 × 0.002) = (0.001496,
        // 0.001088). Subpath 2 gets another shift, so separate subpaths seldom move alike.
        const Affine shift{1, 0, 0, 1, frac(k * 0.618 + seed) * 0.002, frac(k * 0.414 + seed) * 0.002};
        transform_elements(std::span(e).subspan(begin, end - begin), shift);
        begin = end;
    }
    return out;
}

std::optional<std::vector<Path>> path_boolean(const Path& a, const Path& b, FillRule fill, BooleanOp op) {
    if (auto r = clip_paths(a, b, fill, op)) return r;
    return clip_paths(jitter_paths(a, 0.13), jitter_paths(b, 0.57), fill, op);
}

bool unite_turned(const Path& path) {
    if (path.elements.size() <= 2048) return false;
    const std::optional<Rect> box = path_bounds(path);
    return box && box->x1 - box->x0 > box->y1 - box->y0;
}

std::optional<std::vector<Path>> path_union(const Path& path, FillRule fill) {
    if (!unite_turned(path)) return path_boolean(path, Path{}, fill, BooleanOp::Union);
    // Rotated by kQuarterTurn, united, then each resulting contour is rotated back with
    // kQuarterTurnBack. A failed union is returned as none.
    auto united = path_boolean(transform_path(path, kQuarterTurn), Path{}, fill, BooleanOp::Union);
    if (united)
        for (Path& p : *united) p = transform_path(std::move(p), kQuarterTurnBack);
    return united;
}

}  // namespace core
