// Outlines on the painter: a filled mesh placed by transform, the contours as thin polylines
// for the points view, and flattened contours for dashed drawings.
#pragma once

#include <cstdint>
#include <span>

#include "geometry/path.h"
#include "view/canvas_geometry.h"
#include "view/fill_mesh.h"

struct ImDrawList;

namespace control {

/// A line width in screen points and a packed colour; no stroke when either is nothing.
struct Stroke {
    float width = 1;
    std::uint32_t colour = 0;
    bool visible() const { return width > 0 && (colour >> 24) != 0; }
};

/// Adds the mesh's triangles to the painter, placed, in one colour, part by part. Nothing is
/// tessellated again. A part that the painter's 16-bit indices could not reach (a painter
/// without vertex offsets) is left out rather than drawn wrong.
void outline_mesh(ImDrawList* painter, const FillMesh& mesh, const Placement& placement, std::uint32_t colour);

/// The anti-aliased edge of the mesh: a fringe one screen point wide across each border edge,
/// shading each pixel that the border crosses by the share of the one-point box around its
/// centre that the outline covers (as if the edge were straight there). It belongs with the
/// fill moved in by half a point, or less where the shape is thinner than a point, which
/// outline_fill draws: together they put down the ink of the exact coverage, and strokes
/// thinner than a pixel show at their true weight, whatever the renderer's multisampling.
void outline_fringe(ImDrawList* painter, const FillMesh& mesh, const Placement& placement, std::uint32_t colour);

/// The mesh filled with its border moved in, and its fringe (outline_fringe): how outlines are
/// drawn.
void outline_fill(ImDrawList* painter, const FillMesh& mesh, const Placement& placement, std::uint32_t colour);

/// Strokes the outline's contours as polylines, flattened to about 0.15 screen points: closed
/// where the outline closes them, open otherwise.
void outline_polylines(ImDrawList* painter, std::span<const core::PathElement> outline, const Placement& placement,
                       const Stroke& stroke);

/// Receives a flattened outline in font units.
class FlattenSink {
public:
    virtual ~FlattenSink() = default;
    virtual void move(core::Point p) = 0;
    virtual void line(core::Point p) = 0;
    virtual void close() = 0;
};

/// Walks the outline with curves cut into 1 to 64 chords each, at `tolerance` font units (at
/// least 0.001): a move for each move-to, a line for each point drawn, a close for each close.
void flatten_curve(std::span<const core::PathElement> outline, double tolerance, FlattenSink& sink);

/// Paints a polyline dashed: `dash` points drawn, `gap` points left, starting with a dash at the
/// first point; the pattern runs on across the polyline's corners.
void paint_dashed(ImDrawList* painter, std::span<const ImVec2> points, const Stroke& stroke, float dash, float gap);

/// Paints the outline dashed (7 on, 5 off), flattened at `tolerance` font units; closed contours
/// come back to their first point.
void paint_dashed_outline(ImDrawList* painter, std::span<const core::PathElement> outline, double tolerance,
                          const Placement& placement, const Stroke& stroke);

}  // namespace control
