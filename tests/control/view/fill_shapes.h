// Outlines whose fill the non-zero rule decides: contours of one direction laid over each
// other, counters drawn the other way, contours that cross themselves, with lines and curves.
// All lie within (0, 0)–(300, 300) in font units.
#pragma once

#include <cmath>
#include <initializer_list>
#include <numbers>
#include <string>
#include <vector>

#include "geometry/path.h"

namespace control::fill_shapes {

using core::Path;
using core::Point;

inline Path joined(std::initializer_list<Path> parts) {
    Path all;
    for (const Path& p : parts) all.elements.insert(all.elements.end(), p.elements.begin(), p.elements.end());
    return all;
}

/// The rectangle (x0, y0)–(x1, y1), anticlockwise unless told otherwise.
inline Path box(double x0, double y0, double x1, double y1, bool anticlockwise = true) {
    Path p;
    p.move_to({x0, y0});
    if (anticlockwise) {
        p.line_to({x1, y0});
        p.line_to({x1, y1});
        p.line_to({x0, y1});
    } else {
        p.line_to({x0, y1});
        p.line_to({x1, y1});
        p.line_to({x1, y0});
    }
    p.close();
    return p;
}

/// The cubic arc of the circle (cx, cy, r) from angle a0 to a1 (radians, at most a quarter
/// turn), drawn from the current point at angle a0.
inline void arc_to(Path& p, double cx, double cy, double r, double a0, double a1) {
    const double k = 4.0 / 3.0 * std::tan((a1 - a0) / 4) * r;
    p.curve_to({cx + r * std::cos(a0) - k * std::sin(a0), cy + r * std::sin(a0) + k * std::cos(a0)},
               {cx + r * std::cos(a1) + k * std::sin(a1), cy + r * std::sin(a1) - k * std::cos(a1)},
               {cx + r * std::cos(a1), cy + r * std::sin(a1)});
}

/// A circle of `arcs` cubic arcs, starting at angle 0.
inline Path disc(double cx, double cy, double r, bool anticlockwise = true, int arcs = 4) {
    Path p;
    p.move_to({cx + r, cy});
    const double step = (anticlockwise ? 2 : -2) * std::numbers::pi / arcs;
    for (int i = 0; i < arcs; ++i) arc_to(p, cx, cy, r, i * step, (i + 1) * step);
    p.close();
    return p;
}

/// A circle of eight quadratic arcs, as a TrueType font draws one.
inline Path quadratic_disc(double cx, double cy, double r) {
    Path p;
    p.move_to({cx + r, cy});
    const double step = std::numbers::pi / 4, far = r / std::cos(step / 2);
    for (int i = 0; i < 8; ++i) {
        const double mid = (i + 0.5) * step, end = (i + 1) * step;
        p.quad_to({cx + far * std::cos(mid), cy + far * std::sin(mid)}, {cx + r * std::cos(end), cy + r * std::sin(end)});
    }
    p.close();
    return p;
}

/// The closed polygon through the points in order.
inline Path polygon(std::initializer_list<Point> points) {
    Path p;
    for (Point q : points) p.elements.empty() ? p.move_to(q) : p.line_to(q);
    p.close();
    return p;
}

/// Two triangles drawn as one contour that crosses itself at its middle.
inline Path bowtie() { return polygon({{20, 20}, {280, 280}, {280, 20}, {20, 280}}); }

/// One cubic that loops over itself, closed by a line.
inline Path looped_curve() {
    Path p;
    p.move_to({30, 60});
    p.curve_to({420, 320}, {-120, 320}, {270, 60});
    p.close();
    return p;
}

/// A disc crossed by a bar drawn the other way: the bar's ends fill, its middle is open.
inline Path disc_less_bar() { return joined({disc(150, 150, 100), box(120, 10, 180, 290, false)}); }

struct Shape {
    std::string what;
    Path outline;
};

/// The cases, each with what the non-zero rule makes of it.
inline std::vector<Shape> nonzero_cases() {
    std::vector<Shape> cases = {
        {"two squares of one direction overlapping: their union",
         joined({box(20, 20, 180, 180), box(100, 100, 280, 280)})},
        {"a disc crossed by a bar of its direction: solid", joined({disc(150, 150, 100), box(120, 10, 180, 290)})},
        {"a disc crossed by a bar drawn the other way: open where they overlap", disc_less_bar()},
        {"a disc of quadratics crossed by a bar of its direction: solid",
         joined({quadratic_disc(150, 150, 100), box(10, 120, 290, 180)})},
        {"a bar inside a disc of the same direction: the disc", joined({disc(150, 150, 120), box(110, 90, 190, 210)})},
        {"a ring: its counter open", joined({disc(150, 150, 120), disc(150, 150, 70, false)})},
        {"a disc inside one of the same direction: the outer disc",
         joined({disc(150, 150, 120), disc(150, 150, 70)})},
        {"a ring crossed by a bar: solid over the counter and the ring",
         joined({disc(150, 150, 120), disc(150, 150, 70, false), box(130, 10, 170, 290)})},
        {"a bowtie: both halves filled", bowtie()},
        {"a five-pointed star drawn in one stroke: its centre filled",
         polygon({{150, 290}, {232, 37}, {17, 193}, {283, 193}, {68, 37}})},
        {"a square drawn twice round", [] {
             Path p = box(40, 40, 260, 260);
             p.elements.pop_back();
             for (Point q : {Point{260, 40}, Point{260, 260}, Point{40, 260}, Point{40, 40}}) p.line_to(q);
             p.close();
             return p;
         }()},
        {"a curve that loops over itself", looped_curve()},
        {"a contour left open, overlapping another", [] {
             Path p = joined({box(20, 20, 200, 200)});
             p.move_to({100, 100});
             p.line_to({280, 100});
             p.line_to({280, 280});
             p.line_to({100, 280});
             return p;
         }()},
    };
    return cases;
}

}  // namespace control::fill_shapes
