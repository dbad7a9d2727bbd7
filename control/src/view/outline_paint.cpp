#include "view/outline_paint.h"

#include <imgui.h>
#include <imgui_internal.h>

#include <algorithm>
#include <cmath>
#include <vector>

#include "geometry/segment.h"

namespace control {

namespace {

using core::PathVerb;
using core::Point;

double length(Point a, Point b) { return std::hypot(b.x - a.x, b.y - a.y); }

// The points view draws every frame: a curve with absurd coordinates must not take the frame
// with it, so the chord count has a ceiling far above anything a glyph needs.
constexpr int k_max_polyline_pieces = 4096;

// Chords for a control polygon of length `l` at tolerance `tau`, within [lo, hi].
int chord_count(double l, double tau, int lo, int hi) {
    const double n = std::ceil(0.8 * std::sqrt(l / tau));
    if (!std::isfinite(n)) return lo;
    return int(std::clamp(n, double(lo), double(hi)));
}

// The walk shared by the points view and the dashed drawings: curves become chords, and the
// current point follows the elements (a close returns it to the contour's first point).
template <class Move, class Line, class Close>
void walk_flattened(std::span<const core::PathElement> outline, double tau, int lo, int hi, Move on_move, Line on_line,
                    Close on_close) {
    Point current{0, 0}, first{0, 0};
    for (const core::PathElement& e : outline) {
        switch (e.verb) {
            case PathVerb::Move:
                current = first = e.p[0];
                on_move(current);
                break;
            case PathVerb::Line:
                current = e.p[0];
                on_line(current);
                break;
            case PathVerb::Quad: {
                const core::QuadSeg q{current, e.p[0], e.p[1]};
                const int n = chord_count(length(q.p0, q.p1) + length(q.p1, q.p2), tau, lo, hi);
                for (int i = 1; i <= n; ++i) on_line(core::segment_point(q, double(i) / n));
                current = q.p2;
                break;
            }
            case PathVerb::Cubic: {
                const core::CubicSeg c{current, e.p[0], e.p[1], e.p[2]};
                const double l = length(c.p0, c.p1) + length(c.p1, c.p2) + length(c.p2, c.p3);
                const int n = chord_count(l, tau, lo, hi);
                for (int i = 1; i <= n; ++i) on_line(core::segment_point(c, double(i) / n));
                current = c.p3;
                break;
            }
            case PathVerb::Close:
                current = first;
                on_close();
                break;
        }
    }
}

bool finite(ImVec2 q) { return std::isfinite(q.x) && std::isfinite(q.y); }

}  // namespace

void outline_mesh(ImDrawList* painter, const FillMesh& mesh, const Placement& placement, std::uint32_t colour) {
    const ImVec2 uv = painter->_Data->TexUvWhitePixel;
    const bool offsets = (painter->Flags & ImDrawListFlags_AllowVtxOffset) != 0;
    for (const MeshPart& part : mesh.parts) {
        if (part.vertex_count == 0 || part.index_count == 0) continue;
        if (!offsets && painter->_VtxCurrentIdx + part.vertex_count > k_mesh_part_vertices) continue;
        painter->PrimReserve(int(part.index_count), int(part.vertex_count));
        // Read after reserving: a reservation past 16 bits starts a new command at index 0.
        const auto base = static_cast<ImDrawIdx>(painter->_VtxCurrentIdx);
        ImDrawVert* v = painter->_VtxWritePtr;
        const MeshVertex* src = mesh.vertices.data() + part.first_vertex;
        for (std::uint32_t i = 0; i < part.vertex_count; ++i) {
            v[i].pos = ImVec2(placement.ox + src[i].x * placement.s, placement.oy - src[i].y * placement.s);
            v[i].uv = uv;
            v[i].col = colour;
        }
        ImDrawIdx* idx = painter->_IdxWritePtr;
        const std::uint32_t* indices = mesh.indices.data() + part.first_index;
        for (std::uint32_t k = 0; k < part.index_count; ++k) {
            idx[k] = static_cast<ImDrawIdx>(base + (indices[k] - part.first_vertex));
        }
        painter->_VtxWritePtr += part.vertex_count;
        painter->_IdxWritePtr += part.index_count;
        painter->_VtxCurrentIdx += part.vertex_count;
    }
}

void outline_fringe(ImDrawList* painter, const FillMesh& mesh, const Placement& placement, std::uint32_t colour) {
    constexpr float k_width = 0.5f;
    const std::uint32_t alpha = colour >> IM_COL32_A_SHIFT;
    if (alpha == 0 || mesh.edges.empty()) return;
    const std::uint32_t rgb = colour & ~IM_COL32_A_MASK;
    const std::uint32_t on_edge = rgb | (((alpha + 1) / 2) << IM_COL32_A_SHIFT);
    const ImVec2 uv = painter->_Data->TexUvWhitePixel;
    const bool offsets = (painter->Flags & ImDrawListFlags_AllowVtxOffset) != 0;
    // Four vertices an edge, in runs that the painter's 16-bit indices reach.
    constexpr std::size_t k_run = k_mesh_part_vertices / 4;
    for (std::size_t first = 0; first < mesh.edges.size(); first += k_run) {
        const std::size_t n = std::min(k_run, mesh.edges.size() - first);
        if (!offsets && painter->_VtxCurrentIdx + 4 * n > k_mesh_part_vertices) return;
        painter->PrimReserve(int(6 * n), int(4 * n));
        for (std::size_t i = first; i < first + n; ++i) {
            const MeshEdge& e = mesh.edges[i];
            const ImVec2 a(placement.ox + e.from.x * placement.s, placement.oy - e.from.y * placement.s);
            const ImVec2 b(placement.ox + e.to.x * placement.s, placement.oy - e.to.y * placement.s);
            const ImVec2 out(e.nx * k_width, -e.ny * k_width);  // screen y points down
            const auto base = static_cast<ImDrawIdx>(painter->_VtxCurrentIdx);
            painter->PrimWriteVtx(a, uv, on_edge);
            painter->PrimWriteVtx(b, uv, on_edge);
            painter->PrimWriteVtx(ImVec2(b.x + out.x, b.y + out.y), uv, rgb);
            painter->PrimWriteVtx(ImVec2(a.x + out.x, a.y + out.y), uv, rgb);
            for (int k : {0, 1, 2, 0, 2, 3}) painter->PrimWriteIdx(static_cast<ImDrawIdx>(base + k));
        }
    }
}

void outline_fill(ImDrawList* painter, const FillMesh& mesh, const Placement& placement, std::uint32_t colour) {
    outline_mesh(painter, mesh, placement, colour);
    outline_fringe(painter, mesh, placement, colour);
}

void outline_polylines(ImDrawList* painter, std::span<const core::PathElement> outline, const Placement& placement,
                       const Stroke& stroke) {
    if (!stroke.visible()) return;
    const double tau = std::min(std::max(0.15 / placement.s, 0.001), 2.0);
    std::vector<ImVec2> polyline;
    auto paint = [&](bool closed) {
        if (polyline.size() >= 2) {
            painter->AddPolyline(polyline.data(), int(polyline.size()), stroke.colour,
                                 closed ? ImDrawFlags_Closed : ImDrawFlags_None, stroke.width);
        }
    };
    auto add = [&](Point p) {
        const ImVec2 q = placement.to_screen(p);
        if (finite(q)) polyline.push_back(q);
    };
    walk_flattened(
        outline, tau, 0, k_max_polyline_pieces,
        [&](Point p) {
            paint(false);
            polyline.clear();
            add(p);
        },
        add,
        [&] {
            paint(true);
            polyline.clear();
        });
    paint(false);
}

void flatten_curve(std::span<const core::PathElement> outline, double tolerance, FlattenSink& sink) {
    walk_flattened(
        outline, std::max(tolerance, 0.001), 1, 64, [&](Point p) { sink.move(p); }, [&](Point p) { sink.line(p); },
        [&] { sink.close(); });
}

void paint_dashed(ImDrawList* painter, std::span<const ImVec2> points, const Stroke& stroke, float dash, float gap) {
    if (!stroke.visible() || points.size() < 2 || !(dash > 0) || !(gap >= 0)) return;
    const float period = dash + gap;
    std::vector<ImVec2> piece;
    float phase = 0;  // distance into the current period
    auto flush = [&] {
        if (piece.size() >= 2) painter->AddPolyline(piece.data(), int(piece.size()), stroke.colour, 0, stroke.width);
        piece.clear();
    };
    piece.push_back(points[0]);
    for (std::size_t i = 1; i < points.size(); ++i) {
        const ImVec2 a = points[i - 1], b = points[i];
        const float len = std::hypot(b.x - a.x, b.y - a.y);
        if (!std::isfinite(len)) {
            flush();
            continue;
        }
        float at = 0;
        while (at < len) {
            const bool drawing = phase < dash;
            const float boundary = drawing ? dash : period;
            const float step = std::min(boundary - phase, len - at);
            at += step;
            phase += step;
            const float t = len > 0 ? at / len : 1;
            const ImVec2 q(a.x + (b.x - a.x) * t, a.y + (b.y - a.y) * t);
            if (drawing) piece.push_back(q);
            if (phase >= boundary) {
                if (drawing) {
                    flush();
                } else {
                    phase = 0;
                    piece.push_back(q);
                }
            }
        }
    }
    flush();
}

void paint_dashed_outline(ImDrawList* painter, std::span<const core::PathElement> outline, double tolerance,
                          const Placement& placement, const Stroke& stroke) {
    class DashedSink final : public FlattenSink {
    public:
        DashedSink(ImDrawList* painter, const Placement& placement, const Stroke& stroke)
            : m_painter(painter), m_placement(placement), m_stroke(stroke) {}
        void move(Point p) override {
            if (m_points.size() >= 2) paint();
            m_points.clear();
            line(p);
        }
        void line(Point p) override {
            const ImVec2 q = m_placement.to_screen(p);
            if (finite(q)) m_points.push_back(q);
        }
        void close() override {
            if (!m_points.empty()) {
                m_points.push_back(m_points.front());
                paint();
            }
            m_points.clear();
        }
        void finish() {
            if (m_points.size() >= 2) paint();
        }

    private:
        void paint() { paint_dashed(m_painter, m_points, m_stroke, 7, 5); }
        ImDrawList* m_painter;
        Placement m_placement;
        Stroke m_stroke;
        std::vector<ImVec2> m_points;
    };
    DashedSink sink(painter, placement, stroke);
    flatten_curve(outline, tolerance, sink);
    sink.finish();
}

}  // namespace control
