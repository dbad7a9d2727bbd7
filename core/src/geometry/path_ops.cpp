/*
 * Implements whole-path operations on top of one pen walker. `walk` turns elements into
 * Line/Quad/Cubic segments using the running current point, and each operation passes callbacks
 * for move, segment and close. Segments, bounds, area and flattening all share this walk, so they
 * agree on implicit starts and closing chords. Transforms bypass the walk and rewrite element
 * points in place, touching only the points each verb uses.
 */
#include "geometry/path_ops.h"

#include <algorithm>

namespace core {

namespace {

// Walks a path as a pen does: `on_segment` for every drawn segment, with
// `on_move` and `on_close` marking the subpath boundaries.
template <class OnMove, class OnSegment, class OnClose>
void walk(const Path& path, OnMove on_move, OnSegment on_segment, OnClose on_close) {
    // Both points start at the origin, so drawing elements before any move-to start there.
    Point start{}, cur{};
    for (const auto& e : path.elements) {
        switch (e.verb) {
        case PathVerb::Move:
            start = cur = e.p[0];
            on_move(cur);
            break;
        case PathVerb::Line:
            on_segment(Segment{LineSeg{cur, e.p[0]}});
            cur = e.p[0];
            break;
        case PathVerb::Quad:
            on_segment(Segment{QuadSeg{cur, e.p[0], e.p[1]}});
            cur = e.p[1];
            break;
        case PathVerb::Cubic:
            on_segment(Segment{CubicSeg{cur, e.p[0], e.p[1], e.p[2]}});
            cur = e.p[2];
            break;
        case PathVerb::Close:
            // A zero-length closing chord is skipped. Resetting cur to start makes drawing after a
            // close without a move continue from the subpath's start.
            if (cur != start) on_segment(Segment{LineSeg{cur, start}});
            cur = start;
            on_close();
            break;
        }
    }
}

// The number of p slots a verb actually uses, so transforms leave the unused slots unchanged.
int points_used(PathVerb v) {
    switch (v) {
    case PathVerb::Move:
    case PathVerb::Line: return 1;
    case PathVerb::Quad: return 2;
    case PathVerb::Cubic: return 3;
    case PathVerb::Close: return 0;
    }
    // Reached only for a verb value outside the enum, which is then treated as having no points.
    return 0;
}

}  // namespace

void transform_elements(std::span<PathElement> elements, const Affine& m) {
    for (auto& e : elements) {
        const int n = points_used(e.verb);
        for (int i = 0; i < n; ++i) e.p[i] = m.apply(e.p[i]);
    }
}

// Takes the path by value and returns the transformed copy, leaving the caller's path untouched.
Path transform_path(Path path, const Affine& m) {
    transform_elements(path.elements, m);
    return path;
}

std::vector<Segment> path_segments(const Path& path) {
    std::vector<Segment> out;
    walk(path, [](Point) {}, [&](const Segment& s) { out.push_back(s); }, [] {});
    return out;
}

std::optional<Rect> path_bounds(const Path& path) {
    std::optional<Rect> r;
    auto add = [&](const Rect& b) {
        if (r)
            r->include(b);
        else
            r = b;
    };
    // Move-to points are added as zero-size rects, so a lone move-to still widens the bounds.
    walk(path, [&](Point q) { add(Rect{q.x, q.y, q.x, q.y}); },
         [&](const Segment& s) { add(segment_bounds(s)); }, [] {});
    return r;
}

double path_signed_area(const Path& path) {
    double a = 0;
    walk(path, [](Point) {}, [&](const Segment& s) { a += segment_area(s); }, [] {});
    return a;
}

std::vector<Polyline> flatten_path(const Path& path, double tolerance) {
    std::vector<Polyline> out;
    walk(
        path, [&](Point q) { out.push_back(Polyline{{q}, false}); },
        [&](const Segment& s) {
            // A segment with no open polyline, because it comes before any move-to or after a
            // close, starts a new polyline at the segment's start.
            if (out.empty() || out.back().closed) out.push_back(Polyline{{segment_start(s)}, false});
            flatten_segment(s, tolerance, out.back().points);
        },
        [&] {
            // A close with no open polyline does nothing, as after another close. A close right
            // after a move-to yields a closed one-point polyline.
            if (out.empty() || out.back().closed) return;
            auto& pts = out.back().points;
            // The closing chord ended on the start point, which is already first.
            if (pts.size() > 1 && pts.back() == pts.front()) pts.pop_back();
            out.back().closed = true;
        });
    return out;
}

}  // namespace core
