// Glyph outlines filled once into triangle meshes in font units, to be placed on screen by
// transform every frame without filling them again.
#pragma once

#include <cstdint>
#include <span>
#include <vector>

#include "geometry/path.h"

namespace control {

/// A corner of the mesh. A vertex on the border of the filled area also says how it follows
/// the border when the border moves inward (the anti-aliased edge draws the fill inset by half
/// a pixel): it moves by (in_x, in_y) per font unit of inset, a mitred step that keeps both of
/// its border edges parallel to themselves, and by at most `reach` font units of inset, half the
/// thickness of the shape there, so that opposite borders meet and never cross. Other vertices
/// stay put (zero step).
struct MeshVertex {
    float x = 0;  ///< font units, y up
    float y = 0;
    float in_x = 0;
    float in_y = 0;
    float reach = 0;
    bool operator==(const MeshVertex&) const = default;
};

/// A run of triangles that addresses a contiguous range of fewer than 65,536 vertices, so that
/// the painter's 16-bit indices can reach them all.
struct MeshPart {
    std::uint32_t first_vertex = 0;
    std::uint32_t vertex_count = 0;
    std::uint32_t first_index = 0;
    std::uint32_t index_count = 0;
    bool operator==(const MeshPart&) const = default;
};

/// The painter's indices are 16-bit: a part never holds more vertices than this.
inline constexpr std::uint32_t k_mesh_part_vertices = 0xFFFF;

/// One edge of the filled area's border, in font units (y up), with the unit normal that
/// points away from the fill; its ends carry their inward steps (see MeshVertex).
struct MeshEdge {
    MeshVertex from;
    MeshVertex to;
    float nx = 0;
    float ny = 0;
    bool operator==(const MeshEdge&) const = default;
};

/// A filled outline: three indices per triangle into `vertices`, and the same triangles cut
/// into parts in order. Every index of a part lies within the part's vertex range; a vertex
/// shared by two parts is stored once in each. `edges` is the border of the filled area: the
/// triangle sides that no other triangle shares (sides inside overlaps and between triangles
/// are not border).
struct FillMesh {
    std::vector<MeshVertex> vertices;
    std::vector<std::uint32_t> indices;
    std::vector<MeshPart> parts;
    std::vector<MeshEdge> edges;
    bool operator==(const FillMesh&) const = default;
};

/// Fills the outline with the non-zero winding rule. Curves are flattened first to within
/// `tolerance` font units (at least 0.001); every contour is closed, also one left open, and
/// elements before the first move-to are dropped, as are points that are not finite. The
/// tessellator's triangles then trade diagonals until they are Delaunay (the same area, no
/// long slivers that would fold when the border moves in), and the border's vertices get their
/// inward steps. When the tessellator fails the mesh is empty; nothing is reported.
FillMesh tessellate_outline(std::span<const core::PathElement> outline, float tolerance);

/// The border of the triangles' union, each edge with its normal away from the triangle it
/// bounds; sides shared by two triangles (by position, whatever their indices) are left out.
/// Flat triangles cover nothing: each only says where a side of its neighbour is cut by a
/// corner that lies on it, and the border follows the pieces.
std::vector<MeshEdge> border_edges(const std::vector<MeshVertex>& vertices, const std::vector<std::uint32_t>& indices);

/// Gives every vertex of the border (in `vertices` and at both ends of `edges`) its inward
/// step and reach. Where the border meets itself (contours touching or crossing at a point),
/// each sector of fill around the point has its own step: its edges' ends take it, and its
/// triangles take a copy of the vertex with it. A spike that turns back, or a point the border
/// leaves an odd number of times, keeps a zero step.
void set_border_insets(FillMesh& mesh);

/// Recuts the mesh's triangles, in order, into parts of at most `max_vertices` vertices each
/// (at least 3), duplicating the vertices that parts share.
void split_mesh_parts(FillMesh& mesh, std::uint32_t max_vertices = k_mesh_part_vertices);

}  // namespace control
