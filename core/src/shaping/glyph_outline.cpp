#include "shaping/glyph_outline.h"

#include <algorithm>

#include "shaping/shaper_face.h"

namespace core {

namespace {

Path& path_of(void* data) { return *static_cast<Path*>(data); }

/// Draw callbacks that append to a Path; made once, immutable, shared by all threads.
hb_draw_funcs_t* path_recorder() {
    static const HbDrawFuncs funcs = [] {
        HbDrawFuncs f(hb_draw_funcs_create());
        hb_draw_funcs_set_move_to_func(
            f.get(), [](hb_draw_funcs_t*, void* d, hb_draw_state_t*, float x, float y, void*) {
                path_of(d).move_to({x, y});
            }, nullptr, nullptr);
        hb_draw_funcs_set_line_to_func(
            f.get(), [](hb_draw_funcs_t*, void* d, hb_draw_state_t*, float x, float y, void*) {
                path_of(d).line_to({x, y});
            }, nullptr, nullptr);
        hb_draw_funcs_set_quadratic_to_func(
            f.get(), [](hb_draw_funcs_t*, void* d, hb_draw_state_t*, float cx, float cy, float x, float y, void*) {
                path_of(d).quad_to({cx, cy}, {x, y});
            }, nullptr, nullptr);
        hb_draw_funcs_set_cubic_to_func(
            f.get(), [](hb_draw_funcs_t*, void* d, hb_draw_state_t*, float c1x, float c1y, float c2x, float c2y,
                        float x, float y, void*) { path_of(d).curve_to({c1x, c1y}, {c2x, c2y}, {x, y}); },
            nullptr, nullptr);
        hb_draw_funcs_set_close_path_func(
            f.get(), [](hb_draw_funcs_t*, void* d, hb_draw_state_t*, void*) { path_of(d).close(); }, nullptr, nullptr);
        hb_draw_funcs_make_immutable(f.get());
        return f;
    }();
    return funcs.get();
}

Path draw(hb_font_t* font, std::uint32_t glyph_id) {
    Path path;
    hb_font_get_glyph_shape(font, glyph_id, path_recorder(), &path);
    return path;
}

/// The points of a drawing made from the all-on-curve copy, contour by contour, if
/// it has exactly the contours and point counts expected: each contour comes out as
/// a move, one line per further point, and a line back to the first point.
std::optional<std::vector<std::vector<Point>>> drawn_points(const Path& drawn,
                                                            const std::vector<std::vector<PointKind>>& kinds) {
    std::vector<std::vector<Point>> contours;
    for (const PathElement& e : drawn.elements) {
        if (e.verb == PathVerb::Move) contours.emplace_back();
        if (contours.empty() || e.verb == PathVerb::Quad || e.verb == PathVerb::Cubic) return std::nullopt;
        if (e.verb != PathVerb::Close) contours.back().push_back(e.p[0]);
    }
    if (contours.size() != kinds.size()) return std::nullopt;
    for (std::size_t c = 0; c < contours.size(); ++c) {
        auto& pts = contours[c];
        if (pts.size() == kinds[c].size() + 1 && pts.back() == pts.front()) pts.pop_back();
        if (pts.size() != kinds[c].size()) return std::nullopt;
    }
    return contours;
}

}  // namespace

Path ShaperFace::outline(std::uint32_t glyph_id, const std::vector<AxisSetting>& location) const {
    const std::vector<float> design = design_coordinates(m_axes, location);
    if (const CubicOutlines* cubic_outlines = cubic()) {
        auto kinds = glyf_point_kinds(cubic_outlines->glyf, glyph_id);
        const bool drawn_as_cubic = kinds && std::any_of(kinds->begin(), kinds->end(), [](const auto& contour) {
            return std::find(contour.begin(), contour.end(), PointKind::Cubic) != contour.end();
        });
        if (drawn_as_cubic) {
            const Path drawn = draw(cubic_outlines->points.at(design).get(), glyph_id);
            if (auto points = drawn_points(drawn, *kinds)) return glyf_outline(*points, *kinds);
            // The shaper read the glyph differently from us: its own drawing is the better guess.
        }
    }
    return draw(m_fonts.at(design).get(), glyph_id);
}

Path glyph_outline_at(const ShapingFont& font, std::uint32_t glyph_id, const std::vector<AxisSetting>& location) {
    if (!font.face) return {};
    return font.face->outline(glyph_id, location);
}

}  // namespace core
