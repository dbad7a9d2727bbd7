#include "view/fill_mesh.h"

#include <GL/glu.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>
#include <limits>
#include <memory>
#include <numbers>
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

// One key per position: -0 and +0 are one point.
std::uint64_t point_key(const MeshVertex& v) {
    std::uint32_t x = 0, y = 0;
    const float fx = v.x + 0.0f, fy = v.y + 0.0f;
    std::memcpy(&x, &fx, sizeof x);
    std::memcpy(&y, &fy, sizeof y);
    return (std::uint64_t(x) << 32) | y;
}

double orient(const MeshVertex& a, const MeshVertex& b, const MeshVertex& c) {
    return (double(b.x) - a.x) * (double(c.y) - a.y) - (double(c.x) - a.x) * (double(b.y) - a.y);
}

// Whether d lies inside the circle through a, b, c (turning anticlockwise), by a margin that
// keeps points on one circle (the corners of a flattened curve) from trading edges forever.
bool in_circle(const MeshVertex& a, const MeshVertex& b, const MeshVertex& c, const MeshVertex& d) {
    const double ax = double(a.x) - d.x, ay = double(a.y) - d.y;
    const double bx = double(b.x) - d.x, by = double(b.y) - d.y;
    const double cx = double(c.x) - d.x, cy = double(c.y) - d.y;
    const double la = ax * ax + ay * ay, lb = bx * bx + by * by, lc = cx * cx + cy * cy;
    const double det = ax * (by * lc - lb * cy) - ay * (bx * lc - lb * cx) + la * (bx * cy - by * cx);
    const double size = std::max({la, lb, lc});
    return det > 1e-9 * size * size;
}

// Trades the diagonals of the tessellator's triangles until they are Delaunay, keeping the
// border: the tessellator joins far corners in long slivers, and a sliver across a thin part
// would fold over when the border moves in by half the part's thickness. Points that the
// tessellator handed twice are joined into one.
void flip_to_delaunay(const std::vector<MeshVertex>& vertices, std::vector<std::uint32_t>& indices) {
    std::unordered_map<std::uint64_t, std::uint32_t> first_at;
    std::vector<std::uint32_t> same(vertices.size());
    for (std::uint32_t i = 0; i < vertices.size(); ++i) same[i] = first_at.try_emplace(point_key(vertices[i]), i).first->second;
    const std::size_t count = indices.size() / 3;
    std::vector<std::array<std::uint32_t, 3>> tri(count);
    std::vector<bool> flat(count, false);
    for (std::size_t t = 0; t < count; ++t) {
        tri[t] = {same[indices[3 * t]], same[indices[3 * t + 1]], same[indices[3 * t + 2]]};
        const double o = orient(vertices[tri[t][0]], vertices[tri[t][1]], vertices[tri[t][2]]);
        if (o < 0) std::swap(tri[t][1], tri[t][2]);
        flat[t] = o == 0;
    }
    auto key = [](std::uint32_t a, std::uint32_t b) { return (std::uint64_t(a) << 32) | b; };
    std::unordered_map<std::uint64_t, std::uint32_t> owner;  // a side a → b, anticlockwise in its triangle
    owner.reserve(count * 3);
    std::vector<std::pair<std::uint32_t, std::uint32_t>> pending;
    for (std::uint32_t t = 0; t < count; ++t) {
        for (int j = 0; j < 3; ++j) {
            owner[key(tri[t][j], tri[t][(j + 1) % 3])] = t;
            pending.emplace_back(tri[t][j], tri[t][(j + 1) % 3]);
        }
    }
    auto third = [&](std::uint32_t t, std::uint32_t a, std::uint32_t b) {
        for (std::uint32_t v : tri[t]) {
            if (v != a && v != b) return v;
        }
        return a;
    };
    std::size_t budget = 16 * count + 64;
    while (!pending.empty() && budget > 0) {
        const auto [a, b] = pending.back();
        pending.pop_back();
        const auto one = owner.find(key(a, b)), other = owner.find(key(b, a));
        if (one == owner.end() || other == owner.end()) continue;
        const std::uint32_t t1 = one->second, t2 = other->second;
        if (t1 == t2 || flat[t1] || flat[t2]) continue;
        const std::uint32_t c = third(t1, a, b), d = third(t2, a, b);
        const MeshVertex &pa = vertices[a], &pb = vertices[b], &pc = vertices[c], &pd = vertices[d];
        if (!in_circle(pa, pb, pc, pd) || !(orient(pc, pa, pd) > 0) || !(orient(pd, pb, pc) > 0)) continue;
        --budget;
        tri[t1] = {c, a, d};
        tri[t2] = {d, b, c};
        owner.erase(one);
        owner.erase(key(b, a));
        owner[key(a, d)] = t1;
        owner[key(d, c)] = t1;
        owner[key(b, c)] = t2;
        owner[key(c, d)] = t2;
        for (auto side : {std::pair{a, d}, std::pair{d, b}, std::pair{b, c}, std::pair{c, a}}) pending.push_back(side);
    }
    for (std::size_t t = 0; t < count; ++t) {
        for (int j = 0; j < 3; ++j) indices[3 * t + std::size_t(j)] = tri[t][std::size_t(j)];
    }
}

// The border edges bucketed on a square grid, so that a ray from a border vertex meets the
// border across the shape by looking at the cells it passes, nearest first.
class EdgeGrid {
public:
    explicit EdgeGrid(const std::vector<MeshEdge>& edges) : m_edges(edges) {
        float x0 = INFINITY, y0 = INFINITY, x1 = -INFINITY, y1 = -INFINITY;
        for (const MeshEdge& e : edges) {
            x0 = std::min({x0, e.from.x, e.to.x});
            y0 = std::min({y0, e.from.y, e.to.y});
            x1 = std::max({x1, e.from.x, e.to.x});
            y1 = std::max({y1, e.from.y, e.to.y});
        }
        m_x0 = x0;
        m_y0 = y0;
        extent = std::max(double(x1) - x0, double(y1) - y0);
        // About two edges a cell for an even spread, within a 256 × 256 grid.
        const double side = std::clamp(std::ceil(std::sqrt(double(edges.size()) / 2)), 1.0, 256.0);
        m_cell = std::max(extent / side, 1e-6);
        m_nx = std::clamp(int((double(x1) - x0) / m_cell) + 1, 1, 257);
        m_ny = std::clamp(int((double(y1) - y0) / m_cell) + 1, 1, 257);
        m_cells.resize(std::size_t(m_nx) * std::size_t(m_ny));
        for (std::uint32_t i = 0; i < edges.size(); ++i) {
            const MeshEdge& e = edges[i];
            const int cx0 = cell_x(std::min(e.from.x, e.to.x)), cx1 = cell_x(std::max(e.from.x, e.to.x));
            const int cy0 = cell_y(std::min(e.from.y, e.to.y)), cy1 = cell_y(std::max(e.from.y, e.to.y));
            for (int cy = cy0; cy <= cy1; ++cy) {
                for (int cx = cx0; cx <= cx1; ++cx) m_cells[std::size_t(cy) * std::size_t(m_nx) + std::size_t(cx)].push_back(i);
            }
        }
    }

    /// The distance from p along the unit direction d to the first border edge that does not
    /// end at p, or `limit` when none is nearer.
    double first_hit(double px, double py, double dx, double dy, double limit, std::uint64_t self) const {
        int cx = cell_x(px), cy = cell_y(py);
        const int step_x = dx > 0 ? 1 : -1, step_y = dy > 0 ? 1 : -1;
        auto next_boundary = [&](double from, double origin, int cell, int step, double dir) {
            if (dir == 0) return double(INFINITY);
            const double edge = origin + (cell + (step > 0 ? 1 : 0)) * m_cell;
            return (edge - from) / dir;
        };
        double t_x = next_boundary(px, m_x0, cx, step_x, dx), t_y = next_boundary(py, m_y0, cy, step_y, dy);
        const double dt_x = dx != 0 ? m_cell / std::fabs(dx) : INFINITY, dt_y = dy != 0 ? m_cell / std::fabs(dy) : INFINITY;
        double best = limit;
        const double near = extent * 1e-7;
        for (;;) {
            for (std::uint32_t i : m_cells[std::size_t(cy) * std::size_t(m_nx) + std::size_t(cx)]) {
                const MeshEdge& e = m_edges[i];
                if (point_key(e.from) == self || point_key(e.to) == self) continue;
                const double ex = double(e.to.x) - e.from.x, ey = double(e.to.y) - e.from.y;
                const double denom = dx * ey - dy * ex;
                if (denom == 0) continue;
                const double wx = double(e.from.x) - px, wy = double(e.from.y) - py;
                const double t = (wx * ey - wy * ex) / denom;
                const double u = (wx * dy - wy * dx) / denom;
                if (u >= 0 && u <= 1 && t > near && t < best) best = t;
            }
            const double leave = std::min(t_x, t_y);
            if (best <= leave || leave >= limit) return best;
            if (t_x < t_y) {
                cx += step_x;
                t_x += dt_x;
            } else {
                cy += step_y;
                t_y += dt_y;
            }
            if (cx < 0 || cy < 0 || cx >= m_nx || cy >= m_ny) return best;
        }
    }

    double extent = 0;

private:
    int cell_x(double x) const { return std::clamp(int(std::floor((x - m_x0) / m_cell)), 0, m_nx - 1); }
    int cell_y(double y) const { return std::clamp(int(std::floor((y - m_y0) / m_cell)), 0, m_ny - 1); }

    const std::vector<MeshEdge>& m_edges;
    double m_x0 = 0, m_y0 = 0, m_cell = 1;
    int m_nx = 1, m_ny = 1;
    std::vector<std::vector<std::uint32_t>> m_cells;
};

// A mitre sharper than this (a corner under about 29 degrees) steps less than the corner's
// full mitre: its edges then move in a little less near the tip.
constexpr double k_max_mitre = 4;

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
    flip_to_delaunay(mesh.vertices, mesh.indices);
    mesh.edges = border_edges(mesh.vertices, mesh.indices);
    set_border_insets(mesh);
    split_mesh_parts(mesh);
    return mesh;
}

std::vector<MeshEdge> border_edges(const std::vector<MeshVertex>& vertices, const std::vector<std::uint32_t>& indices) {
    // Vertices are told apart by position: the tessellator may hand the same point twice.
    std::unordered_map<std::uint64_t, std::uint32_t> point_ids;
    std::vector<std::uint32_t> id(vertices.size());
    std::vector<std::uint32_t> vertex_of;  // point id → the first vertex at that point
    for (std::uint32_t i = 0; i < vertices.size(); ++i) {
        const auto [at, added] = point_ids.try_emplace(point_key(vertices[i]), std::uint32_t(point_ids.size()));
        if (added) vertex_of.push_back(i);
        id[i] = at->second;
    }
    auto side_key = [](std::uint32_t a, std::uint32_t b) { return (std::uint64_t(std::min(a, b)) << 32) | std::max(a, b); };
    // Where corners lie on one line the tessellator closes the gap with flat triangles: a flat
    // triangle a, m, c (m between a and c) stands between a neighbour's side a–c and the sides
    // a–m and m–c of others. It covers nothing and its sides are no border; the side a–c it
    // stands for is cut at m, so that the pieces meet their neighbours.
    std::unordered_map<std::uint64_t, std::vector<std::uint32_t>> cut_at;  // side → point ids on it
    std::vector<std::size_t> solid;                                       // the first index of each other triangle
    const std::size_t count = indices.size() / 3 * 3;
    for (std::size_t k = 0; k < count; k += 3) {
        const std::uint32_t a = indices[k], b = indices[k + 1], c = indices[k + 2];
        if (a >= vertices.size() || b >= vertices.size() || c >= vertices.size()) continue;
        if (id[a] == id[b] || id[b] == id[c] || id[c] == id[a]) continue;
        if (orient(vertices[a], vertices[b], vertices[c]) != 0) {
            solid.push_back(k);
            continue;
        }
        // The middle corner is the one off the longest side.
        const std::array<std::uint32_t, 3> t{a, b, c};
        auto length2 = [&](std::uint32_t u, std::uint32_t v) {
            const double dx = double(vertices[v].x) - vertices[u].x, dy = double(vertices[v].y) - vertices[u].y;
            return dx * dx + dy * dy;
        };
        int longest = 0;
        for (int j = 1; j < 3; ++j) {
            if (length2(t[j], t[(j + 1) % 3]) > length2(t[longest], t[(longest + 1) % 3])) longest = j;
        }
        cut_at[side_key(id[t[longest]], id[t[(longest + 1) % 3]])].push_back(id[t[(longest + 2) % 3]]);
    }
    // The side u–v in the pieces that its cuts make, from u to v.
    std::vector<std::pair<std::uint32_t, std::uint32_t>> pieces;
    auto cut = [&](auto&& self, std::uint32_t u, std::uint32_t v, int depth) -> void {
        const auto found = cut_at.find(side_key(u, v));
        if (found == cut_at.end() || depth > 64) {
            pieces.emplace_back(u, v);
            return;
        }
        const MeshVertex &pu = vertices[vertex_of[u]], &pv = vertices[vertex_of[v]];
        const double dx = double(pv.x) - pu.x, dy = double(pv.y) - pu.y;
        auto along = [&](std::uint32_t m) {
            return (double(vertices[vertex_of[m]].x) - pu.x) * dx + (double(vertices[vertex_of[m]].y) - pu.y) * dy;
        };
        std::vector<std::uint32_t> cuts = found->second;
        std::sort(cuts.begin(), cuts.end(), [&](std::uint32_t l, std::uint32_t r) { return along(l) < along(r); });
        cuts.erase(std::unique(cuts.begin(), cuts.end()), cuts.end());
        std::uint32_t from = u;
        for (std::uint32_t m : cuts) {
            if (m == u || m == v || m == from) continue;
            self(self, from, m, depth + 1);
            from = m;
        }
        self(self, from, v, depth + 1);
    };
    struct Side {
        std::uint32_t from, to, opposite;  ///< vertex indices: the side, and the triangle's third corner
        int count;
    };
    std::unordered_map<std::uint64_t, Side> sides;
    for (const std::size_t k : solid) {
        for (int j = 0; j < 3; ++j) {
            const std::uint32_t a = indices[k + j], b = indices[k + (j + 1) % 3], c = indices[k + (j + 2) % 3];
            pieces.clear();
            cut(cut, id[a], id[b], 0);
            for (const auto& [u, v] : pieces) {
                if (u == v) continue;
                ++sides.try_emplace(side_key(u, v), Side{vertex_of[u], vertex_of[v], c, 0}).first->second.count;
            }
        }
    }
    std::vector<MeshEdge> edges;
    for (const auto& [key, side] : sides) {
        if (side.count != 1) continue;
        const MeshVertex a = vertices[side.from], b = vertices[side.to], c = vertices[side.opposite];
        const double dx = double(b.x) - a.x, dy = double(b.y) - a.y;
        const double length = std::hypot(dx, dy);
        const double cross = dx * (double(c.y) - a.y) - dy * (double(c.x) - a.x);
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

void set_border_insets(FillMesh& mesh) {
    if (mesh.edges.empty()) return;
    // The border's edges at each of their ends, in order of point and of the angle at which
    // they leave it.
    struct Leaving {
        std::uint64_t key;  ///< the point
        double angle;
        double dx, dy;  ///< the way the edge leaves the point
        std::uint32_t edge;
        bool from;               ///< the edge's `from` end is at the point
        std::uint32_t corner = k_unused;  ///< the corner of fill that the edge bounds there
    };
    std::vector<Leaving> ends;
    ends.reserve(2 * mesh.edges.size());
    for (std::uint32_t i = 0; i < mesh.edges.size(); ++i) {
        const MeshEdge& e = mesh.edges[i];
        const double dx = double(e.to.x) - e.from.x, dy = double(e.to.y) - e.from.y;
        ends.push_back({point_key(e.from), std::atan2(dy, dx), dx, dy, i, true});
        ends.push_back({point_key(e.to), std::atan2(-dy, -dx), -dx, -dy, i, false});
    }
    std::sort(ends.begin(), ends.end(), [](const Leaving& l, const Leaving& r) {
        return std::tie(l.key, l.angle, l.edge) < std::tie(r.key, r.angle, r.edge);
    });
    const EdgeGrid grid(mesh.edges);
    // A corner of fill at a point: the fill lies anticlockwise from `from` through `span`
    // radians, between two edges, and the point moves in by a mitred step that keeps both.
    struct Corner {
        double from = 0, span = 0;
        float in_x = 0, in_y = 0, reach = 0;
    };
    std::vector<Corner> all_corners;
    all_corners.reserve(mesh.edges.size());
    // Each point's corners: the first in `all_corners` and how many.
    std::unordered_map<std::uint64_t, std::pair<std::uint32_t, std::uint32_t>> corners;
    corners.reserve(mesh.edges.size());
    for (std::size_t first = 0, end = 0; first < ends.size(); first = end) {
        end = first + 1;
        while (end < ends.size() && ends[end].key == ends[first].key) ++end;
        const std::size_t n = end - first;
        // Where the border simply passes, one corner; where it meets itself (contours that
        // touch or cross there), one for each of the sectors of fill around the point, each
        // moving along its own bisector. An odd count says nothing sure: the point stays put.
        if (n < 2 || n % 2 != 0) continue;
        const Leaving& any = ends[first];
        const MeshVertex at = any.from ? mesh.edges[any.edge].from : mesh.edges[any.edge].to;
        const auto begin = static_cast<std::uint32_t>(all_corners.size());
        for (std::size_t i = 0; i < n; ++i) {
            Leaving &a = ends[first + i], &b = ends[first + (i + 1) % n];
            const MeshEdge &ea = mesh.edges[a.edge], &eb = mesh.edges[b.edge];
            // The fill lies anticlockwise of a when a's outward normal points the other way.
            if (!(-a.dy * ea.nx + a.dx * ea.ny < 0)) continue;
            double span = b.angle - a.angle;
            if (span <= 0) span += 2 * std::numbers::pi;
            Corner corner{a.angle, span};
            const double nx = double(ea.nx) + eb.nx, ny = double(ea.ny) + eb.ny, q = nx * nx + ny * ny;
            // A spike that turns back keeps a zero step.
            if (q >= 1e-6) {
                // Moving by -2n/|n|² per unit moves both edges, whose normals sum to n, in by one unit.
                double mx = -2 * nx / q, my = -2 * ny / q;
                double length = std::hypot(mx, my);
                if (length > k_max_mitre) {
                    mx *= k_max_mitre / length;
                    my *= k_max_mitre / length;
                    length = k_max_mitre;
                }
                // Half the way to the border across, along the step: the two sides meet in the middle.
                const double across = grid.first_hit(at.x, at.y, mx / length, my / length, grid.extent, a.key);
                corner.in_x = float(mx);
                corner.in_y = float(my);
                corner.reach = float(across / (2 * length));
            }
            a.corner = b.corner = static_cast<std::uint32_t>(all_corners.size());
            all_corners.push_back(corner);
        }
        // Fill and gaps alternate around the point; otherwise the point stays put.
        const auto count = static_cast<std::uint32_t>(all_corners.size()) - begin;
        if (count * 2 != n) {
            all_corners.resize(begin);
            for (std::size_t i = first; i < end; ++i) ends[i].corner = k_unused;
            continue;
        }
        corners.emplace(any.key, std::pair{begin, count});
    }
    auto take_step = [](MeshVertex& v, const Corner& c) {
        v.in_x = c.in_x;
        v.in_y = c.in_y;
        v.reach = c.reach;
    };
    for (const Leaving& l : ends) {
        if (l.corner == k_unused) continue;
        MeshEdge& e = mesh.edges[l.edge];
        take_step(l.from ? e.from : e.to, all_corners[l.corner]);
    }
    // A vertex where the border passes once takes its corner's step. Where it passes more than
    // once, each triangle at the point lies in one corner of fill, and takes a copy of the
    // vertex with that corner's step.
    std::vector<MeshVertex>& vertices = mesh.vertices;
    const std::size_t original = vertices.size();
    for (std::size_t i = 0; i < original; ++i) {
        const auto found = corners.find(point_key(vertices[i]));
        if (found != corners.end() && found->second.second == 1) take_step(vertices[i], all_corners[found->second.first]);
    }
    std::unordered_map<std::uint64_t, std::uint32_t> copies;  // (vertex, corner) → the copy
    const std::size_t count = mesh.indices.size() / 3 * 3;
    for (std::size_t k = 0; k < count; k += 3) {
        for (int j = 0; j < 3; ++j) {
            const std::uint32_t v = mesh.indices[k + std::size_t(j)];
            if (v >= original) continue;
            const auto found = corners.find(point_key(vertices[v]));
            if (found == corners.end() || found->second.second < 2) continue;
            // The triangle's direction at the point: between its sides from there.
            const MeshVertex& b = vertices[mesh.indices[k + std::size_t(j + 1) % 3]];
            const MeshVertex& c = vertices[mesh.indices[k + std::size_t(j + 2) % 3]];
            const MeshVertex& p = vertices[v];
            const double bx = double(b.x) - p.x, by = double(b.y) - p.y, cx = double(c.x) - p.x, cy = double(c.y) - p.y;
            const double lb = std::hypot(bx, by), lc = std::hypot(cx, cy);
            if (!(lb > 0) || !(lc > 0)) continue;
            const double towards = std::atan2(by / lb + cy / lc, bx / lb + cx / lc);
            const auto [first, how_many] = found->second;
            for (std::uint32_t o = first; o < first + how_many; ++o) {
                double past = towards - all_corners[o].from;
                while (past < 0) past += 2 * std::numbers::pi;
                while (past >= 2 * std::numbers::pi) past -= 2 * std::numbers::pi;
                if (past >= all_corners[o].span) continue;
                const auto [copy, added] = copies.try_emplace((std::uint64_t(v) << 32) | o, std::uint32_t(vertices.size()));
                if (added) {
                    MeshVertex moved = vertices[v];
                    take_step(moved, all_corners[o]);
                    vertices.push_back(moved);
                }
                mesh.indices[k + std::size_t(j)] = copy->second;
                break;
            }
        }
    }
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
