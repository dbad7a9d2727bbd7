// The edit form of a contour: on-curve nodes, each carrying its two handles.
#pragma once

#include <optional>
#include <vector>

#include "geometry/path.h"
#include "model/glyph.h"

namespace core {

/// One on-curve node with the control points of the curves on either side;
/// an absent handle means that side is straight.
struct EditNode {
    std::optional<Point> in_handle;
    std::optional<Point> out_handle;
    std::optional<double> w;
    std::optional<double> cap;
    double x = 0;
    double y = 0;
    bool smooth = false;
    bool star = false;

    Point at() const { return {x, y}; }
    bool operator==(const EditNode&) const = default;
};

/// The contour's on-curve nodes in order, with the handles of its cubic
/// segments (lines and quadratics set none).
std::vector<EditNode> segments_from_contour(const Contour& contour);

/// The model contour of an edit form, without ink: a segment with a handle on
/// either side becomes a curve through two off-curve nodes (a missing handle
/// sits on its node); the first node is a `Move` when open, else a `Line` or,
/// when the closing segment is curved, a `Curve` with its off-curve nodes last.
Contour contour_from_segments(const std::vector<EditNode>& nodes, bool closed);

}  // namespace core
