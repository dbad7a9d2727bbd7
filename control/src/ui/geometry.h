// Screen rectangles of the layout, in points, y downwards.
#pragma once

#include <cmath>

namespace control {

struct Rect {
    float min_x = 0, min_y = 0, max_x = 0, max_y = 0;

    float width() const { return max_x - min_x; }
    float height() const { return max_y - min_y; }
    float centre_x() const { return (min_x + max_x) / 2; }
    float centre_y() const { return (min_y + max_y) / 2; }
    bool operator==(const Rect&) const = default;
};

/// The nearest whole point. The painter centres a one-point line half a point past the
/// coordinate it is given, so a line given a whole point fills exactly one row (or column) of
/// pixels in its colour; a line given a half point would straddle two at half intensity.
inline float whole_point(float v) { return std::floor(v + 0.5f); }

/// The rectangle with its corners taken to whole points.
inline Rect whole_points(const Rect& r) {
    return {whole_point(r.min_x), whole_point(r.min_y), whole_point(r.max_x), whole_point(r.max_y)};
}

}  // namespace control
