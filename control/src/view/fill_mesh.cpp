#include "view/fill_mesh.h"

#include <GL/glu.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>
#include <limits>
#include <memory>
#include <tuple>
#include <unordered_map>

#include "geometry/segment.h"

namespace control {

namespace {

using core::PathVerb;
using core::Point;

constexpr std::uint32_t k_unused = std::numeric_limits<std::uint32_t>::max();

bool finite(Point p) { return std::isfinite(p.x) && std::isfinite(p.y); }

// The outline's points go through 32-bit floats, as they will be drawn.
Point as_float(Point p) { return {double(float(p.x)), double(float(p.y))}; }

using Contour = std::vector<Point>;

// Flattens the elements into closed contours by the outline's own rules: a move-to ends the
// open contour and starts the next, drawing elements need an open contour, and whatever is
// still open at the end is closed.
std::vector<Contour> flatten_contours(std::span<const core::PathElement> outline, double tolerance) {
    std::vector<Contour> contours;
    bool open = false;
    Point current;
    std::vector<Point> pieces;
    auto append = [&](Point p) {
        if (!finite(p)) return;
        Contour& c = contours.back();
        if (c.empty() || !(c.back() == p)) c.push_back(p);
    };
    for (const core::PathElement& e : outline) {
        switch (e.verb) {
            case PathVerb::Move:
                contours.emplace_back();
                open = true;
                current = as_float(e.p[0]);
                append(current);
                break;
            case PathVerb::Line:
                if (!open) break;
                current = as_float(e.p[0]);
                append(current);
                break;
            case PathVerb::Quad:
            case PathVerb::Cubic: {
                if (!open) break;
                pieces.clear();
                if (e.verb == PathVerb::Quad) {
                    core::QuadSeg q{current, as_float(e.p[0]), as_float(e.p[1])};
                    current = q.p2;
                    if (finite(q.p0) && finite(q.p1) && finite(q.p2)) core::flatten_segment(q, tolerance, pieces);
                } else {
                    core::CubicSeg c{current, as_float(e.p[0]), as_float(e.p[1]), as_float(e.p[2])};
                    current = c.p3;
                    if (finite(c.p0) && finite(c.p1) && finite(c.p2) && finite(c.p3)) {
                        core::flatten_segment(c, tolerance, pieces);
                    }
                }
                if (pieces.empty()) pieces.push_back(current);
                for (Point p : pieces) append(p);
                break;
            }
            case PathVerb::Close:
                open = false;
                break;
        }
    }
    for (Contour& c : contours) {
        if (c.size() > 1 && c.back() == c.front()) c.pop_back();
    }
    std::erase_if(contours, [](const Contour& c) { return c.size() < 3; });
    return contours;
}

// What the tessellator's callbacks write into. Vertex data pointers carry index + 1, because
// the tessellator takes a null pointer from the combine callback as a refusal.
struct Tessellation {
    std::vector<MeshVertex> input;     // the contour points, then the intersections it made
    std::vector<std::uint32_t> remap;  // input index → mesh index, assigned on first use
    FillMesh* mesh = nullptr;
    bool failed = false;
};

void* as_data(std::size_t index) { return reinterpret_cast<void*>(static_cast<std::uintptr_t>(index + 1)); }
std::size_t from_data(void* data) { return static_cast<std::size_t>(reinterpret_cast<std::uintptr_t>(data)) - 1; }

void GLAPIENTRY on_begin(GLenum type, void* data) {
    // The edge-flag callback makes the tessellator emit separate triangles only.
    if (type != GL_TRIANGLES) static_cast<Tessellation*>(data)->failed = true;
}
void GLAPIENTRY on_edge_flag(GLboolean, void*) {}
void GLAPIENTRY on_end(void*) {}
void GLAPIENTRY on_error(GLenum, void* data) { static_cast<Tessellation*>(data)->failed = true; }

void GLAPIENTRY on_vertex(void* vertex, void* data) {
    auto* t = static_cast<Tessellation*>(data);
    const std::size_t i = from_data(vertex);
    if (i >= t->input.size()) {
        t->failed = true;
        return;
    }
    if (i >= t->remap.size()) t->remap.resize(t->input.size(), k_unused);
    if (t->remap[i] == k_unused) {
        t->remap[i] = static_cast<std::uint32_t>(t->mesh->vertices.size());
        t->mesh->vertices.push_back(t->input[i]);
    }
    t->mesh->indices.push_back(t->remap[i]);
}

void GLAPIENTRY on_combine(GLdouble coords[3], void*[4], GLfloat[4], void** out, void* data) {
    auto* t = static_cast<Tessellation*>(data);
    *out = as_data(t->input.size());
    t->input.push_back({float(coords[0]), float(coords[1])});
}

using TessHandle = std::unique_ptr<GLUtesselator, void (*)(GLUtesselator*)>;

TessHandle new_tessellator() {
    TessHandle tess(gluNewTess(), gluDeleteTess);
    if (!tess) return tess;
    GLUtesselator* g = tess.get();
    gluTessProperty(g, GLU_TESS_WINDING_RULE, GLU_TESS_WINDING_NONZERO);
    // Every point lies in the plane z = 0: saying so spares the tessellator its own guess.
    gluTessNormal(g, 0, 0, 1);
    gluTessCallback(g, GLU_TESS_BEGIN_DATA, reinterpret_cast<_GLUfuncptr>(on_begin));
    gluTessCallback(g, GLU_TESS_EDGE_FLAG_DATA, reinterpret_cast<_GLUfuncptr>(on_edge_flag));
    gluTessCallback(g, GLU_TESS_VERTEX_DATA, reinterpret_cast<_GLUfuncptr>(on_vertex));
    gluTessCallback(g, GLU_TESS_END_DATA, reinterpret_cast<_GLUfuncptr>(on_end));
    gluTessCallback(g, GLU_TESS_COMBINE_DATA, reinterpret_cast<_GLUfuncptr>(on_combine));
    gluTessCallback(g, GLU_TESS_ERROR_DATA, reinterpret_cast<_GLUfuncptr>(on_error));
    return tess;
}

FillMesh empty_mesh() {
    FillMesh mesh;
    mesh.vertices.reserve(512);
    mesh.indices.reserve(1024);
    return mesh;
}

}  // namespace

FillMesh tessellate_outline(std::span<const core::PathElement> outline, float tolerance) {
    FillMesh mesh = empty_mesh();
    const std::vector<Contour> contours = flatten_contours(outline, std::max(double(tolerance), 0.001));
    if (contours.empty()) return mesh;

    Tessellation t;
    t.mesh = &mesh;
    std::size_t total = 0;
    for (const Contour& c : contours) total += c.size();
    // The tessellator keeps pointers to the coordinates until the polygon ends.
    std::vector<std::array<GLdouble, 3>> coords;
    coords.reserve(total);
    t.input.reserve(total + total / 4);
    TessHandle tess = new_tessellator();
    if (!tess) return mesh;
    gluTessBeginPolygon(tess.get(), &t);
    for (const Contour& c : contours) {
        gluTessBeginContour(tess.get());
        for (Point p : c) {
            coords.push_back({p.x, p.y, 0});
            const std::size_t index = t.input.size();
            t.input.push_back({float(p.x), float(p.y)});
            gluTessVertex(tess.get(), coords.back().data(), as_data(index));
        }
        gluTessEndContour(tess.get());
    }
    gluTessEndPolygon(tess.get());
    if (t.failed || mesh.indices.size() % 3 != 0) return empty_mesh();
    mesh.edges = border_edges(mesh.vertices, mesh.indices);
    split_mesh_parts(mesh);
    return mesh;
}

std::vector<MeshEdge> border_edges(const std::vector<MeshVertex>& vertices, const std::vector<std::uint32_t>& indices) {
    // Vertices are told apart by position: the tessellator may hand the same point twice.
    auto key_of = [](const MeshVertex& v) {
        std::uint32_t x = 0, y = 0;
        const float fx = v.x + 0.0f, fy = v.y + 0.0f;  // -0 and +0 are one point
        std::memcpy(&x, &fx, sizeof x);
        std::memcpy(&y, &fy, sizeof y);
        return (std::uint64_t(x) << 32) | y;
    };
    std::unordered_map<std::uint64_t, std::uint32_t> point_ids;
    std::vector<std::uint32_t> id(vertices.size());
    for (std::size_t i = 0; i < vertices.size(); ++i) {
        id[i] = point_ids.try_emplace(key_of(vertices[i]), std::uint32_t(point_ids.size())).first->second;
    }
    struct Side {
        std::uint32_t from, to, opposite;  ///< vertex indices: the side, and the triangle's third corner
        int count;
    };
    std::unordered_map<std::uint64_t, Side> sides;
    const std::size_t count = indices.size() / 3 * 3;
    for (std::size_t k = 0; k < count; k += 3) {
        for (int j = 0; j < 3; ++j) {
            const std::uint32_t a = indices[k + j], b = indices[k + (j + 1) % 3], c = indices[k + (j + 2) % 3];
            if (a >= vertices.size() || b >= vertices.size() || c >= vertices.size() || id[a] == id[b]) continue;
            const std::uint64_t key = (std::uint64_t(std::min(id[a], id[b])) << 32) | std::max(id[a], id[b]);
            ++sides.try_emplace(key, Side{a, b, c, 0}).first->second.count;
        }
    }
    std::vector<MeshEdge> edges;
    for (const auto& [key, side] : sides) {
        if (side.count != 1) continue;
        const MeshVertex a = vertices[side.from], b = vertices[side.to], c = vertices[side.opposite];
        const double dx = double(b.x) - a.x, dy = double(b.y) - a.y;
        const double length = std::hypot(dx, dy);
        const double cross = dx * (double(c.y) - a.y) - dy * (double(c.x) - a.x);
        // A flat triangle does not say which side is filled.
        if (!(length > 0) || cross == 0) continue;
        // The normal (dy, −dx) lies right of a → b: the outside when the third corner is left.
        const double sign = cross > 0 ? 1 : -1;
        edges.push_back({a, b, float(sign * dy / length), float(-sign * dx / length)});
    }
    // The map's order is the hash's: give the edges one of their own, for equal meshes.
    std::sort(edges.begin(), edges.end(), [](const MeshEdge& l, const MeshEdge& r) {
        return std::tie(l.from.x, l.from.y, l.to.x, l.to.y) < std::tie(r.from.x, r.from.y, r.to.x, r.to.y);
    });
    return edges;
}

void split_mesh_parts(FillMesh& mesh, std::uint32_t max_vertices) {
    max_vertices = std::max<std::uint32_t>(max_vertices, 3);
    mesh.parts.clear();
    const auto index_count = static_cast<std::uint32_t>(mesh.indices.size() / 3 * 3);
    if (index_count == 0) return;
    if (mesh.vertices.size() <= max_vertices) {
        mesh.parts.push_back({0, static_cast<std::uint32_t>(mesh.vertices.size()), 0, index_count});
        return;
    }
    // Walk the triangles in order and give each part its own copy of the vertices it uses;
    // `stamp` says in which part a vertex was last copied and `slot` where.
    std::vector<MeshVertex> vertices;
    std::vector<std::uint32_t> indices;
    vertices.reserve(mesh.vertices.size() + mesh.vertices.size() / 8);
    indices.reserve(index_count);
    std::vector<std::uint32_t> stamp(mesh.vertices.size(), 0);
    std::vector<std::uint32_t> slot(mesh.vertices.size(), 0);
    std::uint32_t part_number = 1;
    MeshPart part;
    for (std::uint32_t k = 0; k < index_count; k += 3) {
        const std::uint32_t* tri = &mesh.indices[k];
        std::uint32_t needed = 0;
        for (int j = 0; j < 3; ++j) {
            const bool repeated = (j > 0 && tri[j] == tri[0]) || (j > 1 && tri[j] == tri[1]);
            if (stamp[tri[j]] != part_number && !repeated) ++needed;
        }
        if (part.vertex_count + needed > max_vertices) {
            mesh.parts.push_back(part);
            part = {static_cast<std::uint32_t>(vertices.size()), 0, static_cast<std::uint32_t>(indices.size()), 0};
            ++part_number;
        }
        for (int j = 0; j < 3; ++j) {
            const std::uint32_t v = tri[j];
            if (stamp[v] != part_number) {
                stamp[v] = part_number;
                slot[v] = static_cast<std::uint32_t>(vertices.size());
                vertices.push_back(mesh.vertices[v]);
                ++part.vertex_count;
            }
            indices.push_back(slot[v]);
        }
        part.index_count += 3;
    }
    mesh.parts.push_back(part);
    mesh.vertices = std::move(vertices);
    mesh.indices = std::move(indices);
}

}  // namespace control
