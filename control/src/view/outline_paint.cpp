#include "view/outline_paint.h"

#include <imgui.h>
#include <imgui_internal.h>

#include <algorithm>
#include <cmath>
#include <vector>

#include "geometry/segment.h"
#include "platform/content_scale.h"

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

// Half the fringe, in screen points: each border pixel is shaded by how much of the one-pixel
// box around its centre the outline covers, as if the edge were straight there. Half a pixel
// at the display's scale, so that an outline is as sharp as the screen draws it.
float half_fringe() { return 0.5f / display_scale(); }

// Where a mesh vertex lands, placed as it is.
struct AsDrawn {
    ImVec2 operator()(const MeshVertex& v, const Placement& at) const {
        return ImVec2(at.ox + v.x * at.s, at.oy - v.y * at.s);
    }
    bool met(const MeshVertex&, const Placement&) const { return false; }
};

// Where a mesh vertex lands with the border moved in by half the fringe, or less where the
// shape is thinner than that: the fill and the fringe's inner side both use this, so that
// they meet without a crack.
struct Inset {
    float half = 0.5f;  ///< half the fringe, in points
    ImVec2 operator()(const MeshVertex& v, const Placement& at) const {
        const float k = std::min(half / at.s, v.reach);
        return ImVec2(at.ox + (v.x + v.in_x * k) * at.s, at.oy - (v.y + v.in_y * k) * at.s);
    }
    /// Whether the vertex moved all the way to the middle of a part thinner than a pixel. One
    /// that does not move (inside the fill, where contours of one direction overlap, or where
    /// the border meets itself) has met nothing.
    bool met(const MeshVertex& v, const Placement& at) const {
        return (v.in_x != 0 || v.in_y != 0) && v.reach * at.s < half;
    }
};

// Adds the mesh's triangles, placed. A triangle whose three corners met their opposite borders
// in the middle of a thin part covers nothing (the fringe draws that part) and is left out: on
// a curved part the middle is curved, and such a triangle would lie a hair inside out.
template <class Place>
void add_mesh(ImDrawList* painter, const FillMesh& mesh, const Placement& placement, std::uint32_t colour, Place place) {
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
            v[i].pos = place(src[i], placement);
            v[i].uv = uv;
            v[i].col = colour;
        }
        ImDrawIdx* idx = painter->_IdxWritePtr;
        const std::uint32_t* indices = mesh.indices.data() + part.first_index;
        std::uint32_t written = 0;
        for (std::uint32_t k = 0; k + 2 < part.index_count; k += 3) {
            const std::uint32_t a = indices[k] - part.first_vertex, b = indices[k + 1] - part.first_vertex,
                                c = indices[k + 2] - part.first_vertex;
            if (place.met(src[a], placement) && place.met(src[b], placement) && place.met(src[c], placement)) continue;
            idx[written++] = static_cast<ImDrawIdx>(base + a);
            idx[written++] = static_cast<ImDrawIdx>(base + b);
            idx[written++] = static_cast<ImDrawIdx>(base + c);
        }
        painter->_VtxWritePtr += part.vertex_count;
        painter->_IdxWritePtr += written;
        painter->_VtxCurrentIdx += part.vertex_count;
        painter->PrimUnreserve(int(part.index_count - written), 0);
    }
}

}  // namespace

void outline_mesh(ImDrawList* painter, const FillMesh& mesh, const Placement& placement, std::uint32_t colour) {
    add_mesh(painter, mesh, placement, colour, AsDrawn{});
}

void outline_fringe(ImDrawList* painter, const FillMesh& mesh, const Placement& placement, std::uint32_t colour) {
    const std::uint32_t alpha = colour >> IM_COL32_A_SHIFT;
    if (alpha == 0 || mesh.edges.empty()) return;
    const std::uint32_t rgb = colour & ~IM_COL32_A_MASK;
    const ImVec2 uv = painter->_Data->TexUvWhitePixel;
    const float half = half_fringe();
    const Inset inset{half};
    const bool offsets = (painter->Flags & ImDrawListFlags_AllowVtxOffset) != 0;
    // Across the border at each end of an edge: the inner side where the inset fill stops, at
    // the share k / h of the colour (k the inset, h half the fringe: the whole colour where
    // the shape is thick), the same share out to h − 2k beyond the border, then fading to
    // nothing at h beyond it. For any inset this adds back exactly the ink the inset took
    // away, and where the shape is thinner than a point the two sides meet in its middle and
    // give each pixel the share that the stroke covers.
    struct Across {
        ImVec2 inner, flat, outer;
        std::uint32_t shade;
        bool full;
    };
    auto across = [&](const MeshVertex& v) {
        const float k = std::min(half, v.reach * placement.s);
        const ImVec2 p(placement.ox + v.x * placement.s, placement.oy - v.y * placement.s);
        const ImVec2 out(-v.in_x, v.in_y);  // screen y points down
        const float flat = half - 2 * k;
        const auto share = std::uint32_t(std::lround(float(alpha) * k / half));
        return Across{inset(v, placement), ImVec2(p.x + out.x * flat, p.y + out.y * flat),
                      ImVec2(p.x + out.x * half, p.y + out.y * half),
                      rgb | (share << IM_COL32_A_SHIFT), k >= half};
    };
    // At most six vertices an edge, in runs that the painter's 16-bit indices reach.
    constexpr std::size_t k_run = k_mesh_part_vertices / 6;
    for (std::size_t first = 0; first < mesh.edges.size(); first += k_run) {
        const std::size_t n = std::min(k_run, mesh.edges.size() - first);
        if (!offsets && painter->_VtxCurrentIdx + 6 * n > k_mesh_part_vertices) return;
        painter->PrimReserve(int(12 * n), int(6 * n));
        int unused_vertices = 0, unused_indices = 0;
        for (std::size_t i = first; i < first + n; ++i) {
            const Across a = across(mesh.edges[i].from), b = across(mesh.edges[i].to);
            const auto base = static_cast<ImDrawIdx>(painter->_VtxCurrentIdx);
            painter->PrimWriteVtx(a.inner, uv, a.shade);
            painter->PrimWriteVtx(b.inner, uv, b.shade);
            if (a.full && b.full) {
                // Thick at both ends: one ramp from the inner side to the outer.
                painter->PrimWriteVtx(b.outer, uv, rgb);
                painter->PrimWriteVtx(a.outer, uv, rgb);
                for (int k : {0, 1, 2, 0, 2, 3}) painter->PrimWriteIdx(static_cast<ImDrawIdx>(base + k));
                unused_vertices += 2;
                unused_indices += 6;
                continue;
            }
            painter->PrimWriteVtx(b.flat, uv, b.shade);
            painter->PrimWriteVtx(a.flat, uv, a.shade);
            painter->PrimWriteVtx(b.outer, uv, rgb);
            painter->PrimWriteVtx(a.outer, uv, rgb);
            for (int k : {0, 1, 2, 0, 2, 3, 3, 2, 4, 3, 4, 5}) painter->PrimWriteIdx(static_cast<ImDrawIdx>(base + k));
        }
        painter->PrimUnreserve(unused_indices, unused_vertices);
    }
}

void outline_fill(ImDrawList* painter, const FillMesh& mesh, const Placement& placement, std::uint32_t colour) {
    add_mesh(painter, mesh, placement, colour, Inset{half_fringe()});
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
