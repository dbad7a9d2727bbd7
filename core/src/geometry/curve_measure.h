// Measures along one segment: arc length, sub-curves, nearest points and winding.
#pragma once

#include "geometry/path.h"
#include "geometry/segment.h"

namespace core {

/// The arc length, within `accuracy` font units (raised to a small floor when
/// it is not positive). Work is bounded: very long or wild curves come back
/// with the best estimate reached at the subdivision limit.
double segment_arc_length(const Segment& s, double accuracy);

/// The part of the segment between parameters t0 and t1 (each clamped to
/// [0, 1]), of the same degree; t0 > t1 gives that part traversed backwards.
Segment segment_subsegment(const Segment& s, double t0, double t1);

struct NearestPoint {
    double t = 0;
    Point point;
    double distance = 0;
};

/// The point of the segment nearest to q, within `accuracy`.
NearestPoint segment_nearest_point(const Segment& s, Point q, double accuracy);

/// Distance from q to the straight piece a–b (the projection clamped to it).
double point_segment_distance(Point q, Point a, Point b);

/// The segment's share of a winding number around q: signed crossings of the
/// ray from q towards +x (upward crossings count +1).
int segment_winding(const Segment& s, Point q);

/// The winding number of the path's drawn segments around q; an unclosed
/// subpath counts its drawn segments alone.
int path_winding_number(const Path& path, Point q);

}  // namespace core
