// Pixels as a renderer shows a painter's triangles, and the exact area of a filled mesh: the
// two sides of the checks on how much ink outlines put down.
#pragma once

#include <imgui.h>

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <span>
#include <utility>
#include <vector>

#include "geometry/path.h"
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

/// The pixels of what `draw` adds to a fresh painter, w × h of them.
template <class Draw>
PaintedCoverage painted_pixels(int w, int h, Draw draw) {
    ImDrawListSharedData shared;
    ImDrawList painter(&shared);
    painter._ResetForNewFrame();
    painter.PushClipRectFullScreen();
    draw(&painter);
    PaintedCoverage cover(w, h);
    cover.paint(painter);
    return cover;
}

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

/// The non-zero fill of an outline as a scanline rasteriser makes it, on a flattening of its
/// own (each curve cut into 256 equal steps) and with the outline's contour rules (a move-to
/// starts a contour, drawing needs one, every contour is closed): for each pixel, the share of
/// an n × n grid of samples whose winding number is not zero.
class NonZeroRaster {
public:
    NonZeroRaster(std::span<const core::PathElement> outline, const Placement& at, int w, int h, int n = 8)
        : m_w(w), m_h(h), m_cover(std::size_t(w) * std::size_t(h), 0.0) {
        flatten(outline, at);
        std::vector<std::pair<double, int>> crossings;
        for (int y = 0; y < h; ++y) {
            for (int j = 0; j < n; ++j) {
                const double sy = y + (j + 0.5) / n;
                crossings.clear();
                for (const auto& contour : m_contours) {
                    for (std::size_t i = 0; i < contour.size(); ++i) {
                        const ImVec2d a = contour[i], b = contour[(i + 1) % contour.size()];
                        // Half-open in y, so that a vertex on the row counts once.
                        const int dir = (a.y <= sy && sy < b.y) ? 1 : (b.y <= sy && sy < a.y) ? -1 : 0;
                        if (dir != 0) crossings.emplace_back(a.x + (sy - a.y) * (b.x - a.x) / (b.y - a.y), dir);
                    }
                }
                std::sort(crossings.begin(), crossings.end());
                std::size_t next = 0;
                int winding = 0;
                for (int x = 0; x < w; ++x) {
                    for (int i = 0; i < n; ++i) {
                        const double sx = x + (i + 0.5) / n;
                        while (next < crossings.size() && crossings[next].first < sx) winding += crossings[next++].second;
                        if (winding != 0) m_cover[std::size_t(y) * std::size_t(w) + std::size_t(x)] += 1.0 / (n * n);
                    }
                }
            }
        }
    }

    double at(int x, int y) const { return m_cover[std::size_t(y) * std::size_t(m_w) + std::size_t(x)]; }
    double total() const {
        double sum = 0;
        for (double a : m_cover) sum += a;
        return sum;
    }
    /// The distance in pixels from a screen point to the nearest edge of the flattened outline.
    double distance_to_edge(double px, double py) const {
        double best = INFINITY;
        for (const auto& contour : m_contours) {
            for (std::size_t i = 0; i < contour.size(); ++i) {
                const ImVec2d a = contour[i], b = contour[(i + 1) % contour.size()];
                const double dx = b.x - a.x, dy = b.y - a.y, l2 = dx * dx + dy * dy;
                const double t = l2 > 0 ? std::clamp(((px - a.x) * dx + (py - a.y) * dy) / l2, 0.0, 1.0) : 0.0;
                best = std::min(best, std::hypot(a.x + t * dx - px, a.y + t * dy - py));
            }
        }
        return best;
    }

private:
    struct ImVec2d {
        double x, y;
    };
    void flatten(std::span<const core::PathElement> outline, const Placement& at) {
        auto place = [&](core::Point p) { return ImVec2d{at.ox + p.x * at.s, at.oy - p.y * at.s}; };
        bool open = false;
        core::Point current;
        constexpr int k_steps = 256;
        for (const core::PathElement& e : outline) {
            if (e.verb == core::PathVerb::Move) {
                m_contours.emplace_back();
                open = true;
                current = e.p[0];
                m_contours.back().push_back(place(current));
                continue;
            }
            if (e.verb == core::PathVerb::Close) {
                open = false;
                continue;
            }
            if (!open) continue;
            const core::Point p0 = current;
            for (int i = 1; i <= (e.verb == core::PathVerb::Line ? 1 : k_steps); ++i) {
                const double t = double(i) / k_steps, u = 1 - t;
                core::Point q = e.p[0];
                if (e.verb == core::PathVerb::Quad) {
                    q = {u * u * p0.x + 2 * u * t * e.p[0].x + t * t * e.p[1].x,
                         u * u * p0.y + 2 * u * t * e.p[0].y + t * t * e.p[1].y};
                } else if (e.verb == core::PathVerb::Cubic) {
                    q = {u * u * u * p0.x + 3 * u * u * t * e.p[0].x + 3 * u * t * t * e.p[1].x + t * t * t * e.p[2].x,
                         u * u * u * p0.y + 3 * u * u * t * e.p[0].y + 3 * u * t * t * e.p[1].y + t * t * t * e.p[2].y};
                }
                m_contours.back().push_back(place(q));
            }
            current = e.verb == core::PathVerb::Line ? e.p[0] : e.verb == core::PathVerb::Quad ? e.p[1] : e.p[2];
        }
    }
    int m_w, m_h;
    std::vector<double> m_cover;
    std::vector<std::vector<ImVec2d>> m_contours;
};

}  // namespace control::testing
