// Outlines for join tests: polygons and rectangles as paths, and their flattened forms.
#pragma once

#include <initializer_list>
#include <vector>

#include "geometry/path.h"
#include "links/flat_outline.h"

namespace control::test {

/// One closed polygon contour appended to the path.
inline void add_polygon(core::Path& path, std::initializer_list<core::Point> pts) {
    bool first = true;
    for (const core::Point p : pts) {
        if (first)
            path.move_to(p);
        else
            path.line_to(p);
        first = false;
    }
    path.close();
}

inline core::Path polygon(std::initializer_list<core::Point> pts) {
    core::Path p;
    add_polygon(p, pts);
    return p;
}

/// The counter-clockwise rectangle (x0, y0)–(x1, y1).
inline core::Path rect(double x0, double y0, double x1, double y1) {
    return polygon({{x0, y0}, {x1, y0}, {x1, y1}, {x0, y1}});
}

inline FlatOutline flat(const core::Path& p) { return flatten_outline(p.elements, 0.5); }

}  // namespace control::test
