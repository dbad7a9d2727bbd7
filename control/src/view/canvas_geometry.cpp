/*
 * Converts between font units and screen points for the canvas columns and derives new views from
 * pointer gestures. canvas_placement is the one mapping the rest builds on: zoom_under_pointer,
 * pan_by and double_click_zoom compute through it and return a new CanvasView rather than changing
 * one. Mark hit tests, drop points, metric lines and crossings take a Placement from the caller.
 */
#include "view/canvas_geometry.h"

#include <algorithm>
#include <cmath>
#include <numbers>
#include <string>

#include "base/lang.h"
#include "links/touching.h"
#include "platform/pointer_cursor.h"

namespace control {

namespace {

constexpr float k_zoom_epsilon = 0.0001f;
constexpr float k_label_spacing = 13;
constexpr float k_crossing_spacing = 24;

float distance(ImVec2 a, ImVec2 b) { return std::hypot(a.x - b.x, a.y - b.y); }

core::Point view_centre(const CanvasView& view, const ContentBox& box) { return view.pan ? *view.pan : box.centre(); }

}  // namespace

// Puts the view centre c on the rect centre. With the rect centre at (400, 300), c = (250, 350)
// and s = 0.5, ox = 275 and oy = 475, and to_screen(c) gives (400, 300).
Placement canvas_placement(const Rect& rect, const ContentBox& box, float base, const CanvasView& view) {
    const float s = base * view.zoom;
    const core::Point c = view_centre(view, box);
    return {rect.centre_x() - float(c.x) * s, rect.centre_y() + float(c.y) * s, s};
}

CanvasView zoom_under_pointer(const CanvasView& view, float factor, ImVec2 pointer, const Rect& rect,
                              const ContentBox& box, float base) {
    // The negated test also returns the view unchanged for a NaN factor.
    if (!(std::abs(factor - 1) > k_zoom_epsilon)) return view;
    const float zoom = std::min(std::max(factor * view.zoom, k_min_zoom), k_max_zoom);
    if (zoom <= 1 + k_zoom_epsilon) return {1, std::nullopt};
    const core::Point f = canvas_placement(rect, box, base, view).to_font(pointer);
    const double s = double(base) * zoom;
    // Solving rect.centre_x − c.x·s + f.x·s = pointer.x for the new centre c keeps font point f
    // under the pointer; y is the same with its sign flipped.
    return {zoom, core::Point{f.x + (rect.centre_x() - pointer.x) / s, f.y + (pointer.y - rect.centre_y()) / s}};
}

CanvasView pan_by(const CanvasView& view, ImVec2 delta, const Rect& rect, const ContentBox& box, float base) {
    // The negated test also rejects a NaN zoom; an unzoomed view gains no pan.
    if (!(view.zoom > 1) || (delta.x == 0 && delta.y == 0)) return view;
    const Placement p = canvas_placement(rect, box, base, view);
    const core::Point c = view_centre(view, box);
    // Content follows the pointer: a drag of 10 points right at s = 2 moves the centre 5 units
    // left, while y flips.
    return {view.zoom, core::Point{c.x - delta.x / p.s, c.y + delta.y / p.s}};
}

CanvasView double_click_zoom(const CanvasView& view, ImVec2 pointer, const Rect& rect, const ContentBox& box,
                             float base) {
    if (view.zoom > 1) return {1, std::nullopt};
    // The factor makes factor × zoom exactly 3, whatever the current zoom.
    return zoom_under_pointer(view, 3 / view.zoom, pointer, rect, box, base);
}

ImGuiMouseCursor canvas_cursor(bool mark_mode, float zoom, bool dragging) {
    if (dragging && zoom > 1) return k_grabbing_cursor;
    if (mark_mode) return k_crosshair_cursor;
    return zoom > 1 ? k_grab_cursor : ImGuiMouseCursor_Arrow;
}

bool mark_in_style(const Mark& mark, std::string_view style) { return mark.st.empty() || mark.st == style; }

std::optional<std::size_t> mark_under_pointer(std::span<const Mark> marks, std::string_view style,
                                              const Placement& placement, ImVec2 pointer) {
    std::optional<std::size_t> best;
    float best_distance = 0;
    for (std::size_t i = 0; i < marks.size(); ++i) {
        if (!mark_in_style(marks[i], style)) continue;
        const float d = distance(placement.to_screen({marks[i].x, marks[i].y}), pointer);
        // Strict < keeps the earlier mark among equally near ones; best_distance is read only once
        // best is set.
        if (d <= k_mark_hit_radius && (!best || d < best_distance)) {
            best = i;
            best_distance = d;
        }
    }
    return best;
}

core::Point mark_drop_point(const Placement& placement, ImVec2 pointer) {
    const core::Point f = placement.to_font(pointer);
    // std::round takes halves away from zero: −2.5 becomes −3.
    return {std::round(f.x), std::round(f.y)};
}

std::vector<MetricLine> metric_lines(const StyleMetrics& metrics, const Placement& placement, Lang lang,
                                     bool labels) {
    std::vector<MetricLine> lines = {
        {metrics.ascender, 0, tr(lang, "ascendante", "ascender")},
        {metrics.cap_height, 0, tr(lang, "capitales", "cap height")},
        {metrics.x_height, 0, tr(lang, "hauteur d'x", "x-height")},
        {0, 0, tr(lang, "ligne de base", "baseline")},
        {metrics.descender, 0, tr(lang, "descendante", "descender")},
    };
    std::stable_sort(lines.begin(), lines.end(), [](const MetricLine& a, const MetricLine& b) { return a.value > b.value; });
    std::optional<float> last_labelled;
    for (MetricLine& line : lines) {
        line.y = placement.oy - float(line.value) * placement.s;
        // Spacing is measured from the last labelled line, not the previous one. Lines at y 100,
        // 110 and 120 label 100 and 120.
        if (labels && (!last_labelled || line.y - *last_labelled > k_label_spacing)) {
            line.labelled = true;
            last_labelled = line.y;
        }
    }
    return lines;
}

std::string metric_label(const MetricLine& line) {
    std::string text(line.word);
    if (line.value != 0) {
        char number[32];
        // %.0f rounds to whole units: 699.6 prints as " 700".
        std::snprintf(number, sizeof number, " %.0f", line.value);
        text += number;
    }
    return text;
}

std::array<ImVec2, 29> circle_points(ImVec2 centre) {
    std::array<ImVec2, 29> points;
    for (int i = 0; i <= 28; ++i) {
        const double a = 2 * std::numbers::pi * i / 28;
        points[std::size_t(i)] = ImVec2(centre.x + k_mark_radius * float(std::cos(a)),
                                        centre.y + k_mark_radius * float(std::sin(a)));
    }
    // cos/sin of 2π land only near the first point, so the ring is closed exactly.
    points[28] = points[0];
    return points;
}

std::vector<JoinCrossing> crossings_to_draw(std::span<const JoinCrossing> crossings, const Placement& placement) {
    std::vector<JoinCrossing> sharp = sharp_crossings(crossings);
    std::stable_sort(sharp.begin(), sharp.end(), [](const auto& a, const auto& b) { return a.angle > b.angle; });
    std::vector<JoinCrossing> drawn;
    std::vector<ImVec2> taken;
    for (const JoinCrossing& c : sharp) {
        const ImVec2 q = placement.to_screen({c.x, c.y});
        // Only crossings already kept crowd a candidate; dropped ones never do, so larger angles
        // claim their place first.
        const bool crowded = std::any_of(taken.begin(), taken.end(),
                                         [&](ImVec2 t) { return distance(t, q) < k_crossing_spacing; });
        if (crowded) continue;
        taken.push_back(q);
        drawn.push_back(c);
    }
    return drawn;
}

// At 1000 units per em, a knot is drawn from size 4.
bool knot_is_drawn(double size, double units_per_em) { return size >= 0.004 * units_per_em; }

}  // namespace control
