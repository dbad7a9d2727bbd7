#include "edit/path_boolean.h"

#include <cmath>

namespace core {

namespace {

double frac(double v) { return std::fmod(v, 1.0); }

int points_of(PathVerb v) {
    switch (v) {
    case PathVerb::Move:
    case PathVerb::Line: return 1;
    case PathVerb::Quad: return 2;
    case PathVerb::Cubic: return 3;
    case PathVerb::Close: return 0;
    }
    return 0;
}

}  // namespace

Path jitter_paths(const Path& path, double seed) {
    Path out = path;
    int k = 0;
    double dx = frac(seed) * 0.002, dy = dx;
    for (PathElement& e : out.elements) {
        if (e.verb == PathVerb::Move) {
            ++k;
            dx = frac(k * 0.618 + seed) * 0.002;
            dy = frac(k * 0.414 + seed) * 0.002;
        }
        for (int i = 0; i < points_of(e.verb); ++i) e.p[i] = {e.p[i].x + dx, e.p[i].y + dy};
    }
    return out;
}

std::optional<std::vector<Path>> path_boolean(const Path& a, const Path& b, FillRule fill, BooleanOp op) {
    if (auto r = clip_paths(a, b, fill, op)) return r;
    return clip_paths(jitter_paths(a, 0.13), jitter_paths(b, 0.57), fill, op);
}

}  // namespace core
