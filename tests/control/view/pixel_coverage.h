// Pixels as a renderer shows a painter's triangles, and the exact area of a filled mesh: the
// two sides of the checks on how much ink outlines put down.
#pragma once

#include <imgui.h>

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <vector>

#include "view/canvas_geometry.h"
#include "view/fill_mesh.h"

namespace control::testing {

/// How much of each pixel the painter's triangles cover, read at pixel centres the way a
/// renderer without multisampling reads them: colour alpha interpolated over each triangle,
/// triangles laid over each other in order, a centre on a side shared by two triangles
/// drawn once (the top-left rule).
class PaintedCoverage {
public:
    PaintedCoverage(int w, int h) : m_w(w), m_h(h), m_alpha(std::size_t(w) * std::size_t(h), 0.0) {}

    void paint(const ImDrawList& painter) {
        for (const ImDrawCmd& cmd : painter.CmdBuffer) {
            for (unsigned k = cmd.IdxOffset; k + 2 < cmd.IdxOffset + cmd.ElemCount; k += 3) {
                const ImDrawVert* v[3];
                for (unsigned j = 0; j < 3; ++j) {
                    v[j] = &painter.VtxBuffer[int(cmd.VtxOffset + painter.IdxBuffer[int(k + j)])];
                }
                triangle(*v[0], *v[1], *v[2]);
            }
        }
    }
    double at(int x, int y) const { return m_alpha[std::size_t(y) * std::size_t(m_w) + std::size_t(x)]; }
    double total() const {
        double sum = 0;
        for (double a : m_alpha) sum += a;
        return sum;
    }

private:
    void triangle(const ImDrawVert& a0, const ImDrawVert& b0, const ImDrawVert& c0) {
        const ImDrawVert* a = &a0;
        const ImDrawVert* b = &b0;
        const ImDrawVert* c = &c0;
        double area = (b->pos.x - a->pos.x) * (c->pos.y - a->pos.y) - (c->pos.x - a->pos.x) * (b->pos.y - a->pos.y);
        if (area == 0) return;
        if (area < 0) {
            std::swap(b, c);
            area = -area;
        }
        // With y down and the corners turning clockwise on screen, a side is a top side when
        // it runs to the right and is level, a left side when it runs up.
        auto owns_centres = [](const ImDrawVert& p, const ImDrawVert& q) {
            const double dx = q.pos.x - p.pos.x, dy = q.pos.y - p.pos.y;
            return (dy == 0 && dx > 0) || dy < 0;
        };
        const bool own_ab = owns_centres(*a, *b), own_bc = owns_centres(*b, *c), own_ca = owns_centres(*c, *a);
        const int x0 = std::max(0, int(std::floor(std::min({a->pos.x, b->pos.x, c->pos.x}))));
        const int x1 = std::min(m_w - 1, int(std::ceil(std::max({a->pos.x, b->pos.x, c->pos.x}))));
        const int y0 = std::max(0, int(std::floor(std::min({a->pos.y, b->pos.y, c->pos.y}))));
        const int y1 = std::min(m_h - 1, int(std::ceil(std::max({a->pos.y, b->pos.y, c->pos.y}))));
        auto alpha = [](const ImDrawVert& v) { return double(v.col >> IM_COL32_A_SHIFT) / 255; };
        auto edge = [](const ImDrawVert& p, const ImDrawVert& q, double px, double py) {
            return (q.pos.x - p.pos.x) * (py - p.pos.y) - (q.pos.y - p.pos.y) * (px - p.pos.x);
        };
        for (int y = y0; y <= y1; ++y) {
            for (int x = x0; x <= x1; ++x) {
                const double px = x + 0.5, py = y + 0.5;
                const double wa = edge(*b, *c, px, py), wb = edge(*c, *a, px, py), wc = edge(*a, *b, px, py);
                if (wa < 0 || wb < 0 || wc < 0) continue;
                if ((wa == 0 && !own_bc) || (wb == 0 && !own_ca) || (wc == 0 && !own_ab)) continue;
                const double src = (wa * alpha(*a) + wb * alpha(*b) + wc * alpha(*c)) / area;
                double& dst = m_alpha[std::size_t(y) * std::size_t(m_w) + std::size_t(x)];
                dst = src + dst * (1 - src);
            }
        }
    }
    int m_w, m_h;
    std::vector<double> m_alpha;
};

/// The area in pixels that the mesh covers when placed: the area of its triangles, which
/// the tessellator never lays over each other (the exact non-zero fill of the outline).
inline double placed_area(const FillMesh& mesh, const Placement& at) {
    double area = 0;
    for (std::size_t k = 0; k + 2 < mesh.indices.size(); k += 3) {
        const MeshVertex& a = mesh.vertices[mesh.indices[k]];
        const MeshVertex& b = mesh.vertices[mesh.indices[k + 1]];
        const MeshVertex& c = mesh.vertices[mesh.indices[k + 2]];
        area += std::fabs((double(b.x) - a.x) * (double(c.y) - a.y) - (double(c.x) - a.x) * (double(b.y) - a.y)) / 2;
    }
    return area * double(at.s) * double(at.s);
}

}  // namespace control::testing
