// Bézier paths in font units (y up): the one path type of outlines, joins, canvas and inking.
#pragma once

#include <array>
#include <cstdint>
#include <vector>

namespace core {

struct Point {
    double x = 0;
    double y = 0;

    bool operator==(const Point&) const = default;
};

enum class PathVerb : std::uint8_t { Move, Line, Quad, Cubic, Close };

/// One path element. The points used: Move and Line p[0]; Quad p[0] control,
/// p[1] end; Cubic p[0], p[1] controls, p[2] end; Close none.
struct PathElement {
    PathVerb verb = PathVerb::Move;
    std::array<Point, 3> p{};

    bool operator==(const PathElement&) const = default;
};

/// Affine transform [a, b, c, d, e, f]: (x, y) -> (a·x + c·y + e, b·x + d·y + f),
/// the same order as a component's transform.
struct Affine {
    double a = 1, b = 0, c = 0, d = 1, e = 0, f = 0;

    Point apply(Point q) const { return {a * q.x + c * q.y + e, b * q.x + d * q.y + f}; }
    /// The transform that applies `inner` first, then this one.
    Affine then_after(const Affine& inner) const {
        return {a * inner.a + c * inner.b, b * inner.a + d * inner.b,
                a * inner.c + c * inner.d, b * inner.c + d * inner.d,
                a * inner.e + c * inner.f + e, b * inner.e + d * inner.f + f};
    }
    static Affine from_array(const std::array<double, 6>& m) { return {m[0], m[1], m[2], m[3], m[4], m[5]}; }

    bool operator==(const Affine&) const = default;
};

struct Path {
    std::vector<PathElement> elements;

    void move_to(Point q) { elements.push_back({PathVerb::Move, {q, {}, {}}}); }
    void line_to(Point q) { elements.push_back({PathVerb::Line, {q, {}, {}}}); }
    void quad_to(Point c, Point q) { elements.push_back({PathVerb::Quad, {c, q, {}}}); }
    void curve_to(Point c1, Point c2, Point q) { elements.push_back({PathVerb::Cubic, {c1, c2, q}}); }
    void close() { elements.push_back({PathVerb::Close, {}}); }
    bool empty() const { return elements.empty(); }

    bool operator==(const Path&) const = default;
};

}  // namespace core
