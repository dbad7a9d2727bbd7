/*
 * Draws one glyph column of the review canvas with Dear ImGui and reports what the pointer asked
 * for. glyph_canvas reads the column's gestures first, applies wheel zoom or scroll, drag panning
 * and double-click zoom to the caller's CanvasView, and only then computes the Placement that maps
 * font units to screen. It then paints in layers: frame, metric lines, outline, ghost of the
 * previous outline, join measures, empty-state text, advance label, marks and the mark-mode hint.
 * Mark selection, drops and removals are not applied here; they come back in CanvasResult for the
 * caller to act on.
 */
#include "view/glyph_canvas.h"

#include <imgui.h>
#include <imgui_internal.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

#include "platform/fonts.h"
#include "ui/widgets.h"
#include "view/outline_paint.h"
#include "view/review_layout.h"

namespace control {

namespace {

// Ctrl or Super with the wheel scales by 1.1 per notch: two notches give 1.21, one notch back
// gives about 0.909.
constexpr float k_wheel_zoom_step = 1.1f;   // per wheel notch with Ctrl
// Without the modifier each wheel notch scrolls 30 points, and the horizontal wheel scrolls
// sideways the same way.
constexpr float k_wheel_scroll_step = 30;   // screen points per wheel notch
constexpr std::uint32_t k_badge_text = IM_COL32(0x14, 0x14, 0x14, 0xFF);

// Joins the word and the value as formatted by whole, with one space between them.
std::string worded(std::string_view word, double value) { return std::string(word) + " " + whole(value); }

ImVec2 v(float x, float y) { return ImVec2(x, y); }

float distance(ImVec2 a, ImVec2 b) { return std::hypot(a.x - b.x, a.y - b.y); }

bool same_path(std::span<const core::PathElement> a, std::span<const core::PathElement> b) {
    // The four-iterator form also compares lengths, so paths of different length never count as
    // the same.
    return std::equal(a.begin(), a.end(), b.begin(), b.end());
}

// The pointer gestures of one column.
struct Gestures {
    bool hovered = false;
    bool dragging = false;
    ImVec2 drag_delta;
    bool double_click = false;
    std::optional<ImVec2> primary_click;
    std::optional<ImVec2> secondary_click;
};

// The column is registered as an ImGui item over its rect clipped to the window, so a column
// scrolled or clipped out of view returns all-false gestures.
Gestures read_gestures(const CanvasInput& in) {
    Gestures g;
    const Rect& r = in.rect;
    ImGuiWindow* window = ImGui::GetCurrentWindow();
    ImRect bb(v(r.min_x, r.min_y), v(r.max_x, r.max_y));
    bb.ClipWith(window->ClipRect);
    ImGui::PushID("glyphe");
    // The id comes from the style index inside a "glyphe" scope, so each column keeps its own
    // active and hovered state.
    const ImGuiID id = window->GetID(in.style_index);
    ImGui::PopID();
    if (bb.GetWidth() <= 0 || bb.GetHeight() <= 0 || !ImGui::ItemAdd(bb, id)) return g;
    bool held = false;
    // The zoom bar and a mark's note field are drawn over the canvas after it: they take the
    // pointer where they are, as the drawing does everywhere else.
    const bool released = ImGui::ButtonBehavior(
        bb, id, &g.hovered, &held,
        ImGuiButtonFlags_MouseButtonLeft | ImGuiButtonFlags_MouseButtonRight | ImGuiButtonFlags_AllowItemOverlap);
    // Later items drawn over the canvas can still take hover from it.
    ImGui::SetItemAllowOverlap();
    const ImGuiIO& io = ImGui::GetIO();
    // The threshold is squared to compare it with the toolkit's squared drag distance: a threshold
    // of 6 points gives 36.
    const float threshold = io.MouseDragThreshold * io.MouseDragThreshold;
    // Only a held left button pans; drag_delta is this frame's pointer movement, not the total
    // since the press.
    if (held && io.MouseDown[ImGuiMouseButton_Left]) {
        g.dragging = true;
        g.drag_delta = io.MouseDelta;
    }
    if (g.hovered && ImGui::IsMouseDoubleClicked(ImGuiMouseButton_Left)) g.double_click = true;
    // The button is told by what was released: the toolkit forgets it with the release.
    if (released && io.MouseReleased[ImGuiMouseButton_Left] &&
        io.MouseDragMaxDistanceSqr[ImGuiMouseButton_Left] < threshold) {
        // A left release counts as a click only if the pointer never strayed past the drag
        // threshold, so a pan ends without a click. The position is where the press began.
        g.primary_click = io.MouseClickedPos[ImGuiMouseButton_Left];
    }
    if (released && io.MouseReleased[ImGuiMouseButton_Right]) {
        // A right release has no distance check, so it counts even after the pointer moved.
        g.secondary_click = io.MouseClickedPos[ImGuiMouseButton_Right];
    }
    return g;
}

void paint_frame(ImDrawList* painter, const Rect& r, const ThemePalette& p) {
    painter->AddRectFilled(v(r.min_x, r.min_y), v(r.max_x, r.max_y), p[5], 3);
    // Slot 5 fills the frame and slot 7 draws its border inside it, both with corner radius 3.
    stroke_inside(painter, r, p[7], 3);
}

void paint_metrics(ImDrawList* painter, const CanvasInput& in, const Placement& at) {
    const ThemePalette& p = *in.palette;
    // Only the first column labels the metric lines, and only when it is wider than 200 points.
    const bool labels = in.first_column && in.rect.width() > 200;
    for (const MetricLine& line : metric_lines(in.metrics, at, in.lang, labels)) {
        // On whole pixels at any scale: a metric line never straddles two rows at half strength.
        line_rows(painter, in.rect.min_x, in.rect.max_x, line.y, p[6]);
        // The same line is drawn again across the advance width alone, in a stronger colour over
        // the full-width one.
        line_rows(painter, at.ox, at.ox + float(in.advance) * at.s, line.y, p[8]);
        if (line.labelled) {
            const std::string label = metric_label(line);
            const FontId font = proportional(11);
            draw_text(painter, font, v(in.rect.min_x + 8, line.y - 2 - text_size(font, label).y), p[12], label);
        }
    }
    // Font y is up and screen y is down, so screen y is oy minus y times s: with oy 400, s 0.5 and
    // y1 700, top is 50.
    const float top = at.oy - float(in.content_box.y1) * at.s;
    const float bottom = at.oy - float(in.content_box.y0) * at.s;
    const Stroke bearing{1, p[9]};
    // A dashed bearing line runs at x 0 and at the advance, from the content box's bottom to its
    // top.
    for (float x : {at.ox, at.ox + float(in.advance) * at.s}) {
        const ImVec2 line[] = {v(x, bottom), v(x, top)};
        paint_dashed(painter, line, bearing, 6, 5);
    }
}

// The handle lines are drawn while the path is walked; the markers are gathered and drawn
// afterwards, so they sit on top of every line.
void paint_points(ImDrawList* painter, std::span<const core::PathElement> path, const Placement& at,
                  const ThemePalette& p) {
    std::vector<ImVec2> handles, on_curve;
    core::Point previous;
    const std::uint32_t handle_line = p[13];
    for (const core::PathElement& e : path) {
        // The controls of a curve, and where it ends.
        std::span<const core::Point> controls;
        switch (e.verb) {
            case core::PathVerb::Move:
            case core::PathVerb::Line: break;
            case core::PathVerb::Quad: controls = std::span(e.p.data(), 1); break;
            case core::PathVerb::Cubic: controls = std::span(e.p.data(), 2); break;
            case core::PathVerb::Close: continue;
        }
        // The end point follows the controls: p[0] for a move or line, p[1] for a quad, p[2] for a
        // cubic.
        const core::Point end = e.p[controls.size()];
        if (!controls.empty()) {
            // One handle runs from the previous on-curve point to the first control, the other
            // from the last control to the end; for a quad both meet at its single control.
            painter->AddLine(at.to_screen(previous), at.to_screen(controls.front()), handle_line, 1);
            painter->AddLine(at.to_screen(controls.back()), at.to_screen(end), handle_line, 1);
            for (core::Point c : controls) handles.push_back(at.to_screen(c));
        }
        on_curve.push_back(at.to_screen(end));
        previous = end;
    }
    for (ImVec2 q : handles) {
        painter->AddCircleFilled(q, 3, p[1], 0);
        painter->AddCircle(q, 3, p[12], 0, 1);
    }
    for (ImVec2 q : on_curve) {
        // On-curve points are 7-point squares with a 1.5-wide ring inside; off-curve handles are
        // 3-point circles.
        painter->AddRectFilled(v(q.x - 3.5f, q.y - 3.5f), v(q.x + 3.5f, q.y + 3.5f), p[1]);
        painter->AddRect(v(q.x - 2.75f, q.y - 2.75f), v(q.x + 2.75f, q.y + 2.75f), p[10], 0, 0, 1.5f);
    }
}

void paint_outline(ImDrawList* painter, const CanvasInput& in, const Placement& at, bool showing_old) {
    const std::optional<CanvasOutline>& drawn = showing_old ? in.previous : in.current;
    if (!drawn) return;
    const ThemePalette& p = *in.palette;
    // Slot 20 colours the previous outline and slot 10 the current one. With points shown, the
    // fill fades to 16% and the outline is stroked in full colour.
    const int slot = showing_old ? 20 : 10;
    if (!in.points) {
        if (drawn->mesh) outline_fill(painter, *drawn->mesh, at, p[slot]);
        return;
    }
    if (drawn->mesh) outline_fill(painter, *drawn->mesh, at, scaled_colour(p.colour(slot), 0.16f));
    outline_polylines(painter, drawn->path, at, Stroke{1, p[slot]});
    paint_points(painter, drawn->path, at, p);
}

// The caller must make sure in.join and its measure exist; glyph_canvas checks both before
// calling.
void paint_join(ImDrawList* painter, const CanvasInput& in, const Placement& at) {
    const JoinMeasure& m = *in.join->measure;
    const ThemePalette& p = *in.palette;
    const FontId font = monospace(10.5f);
    auto label_at = [&](ImVec2 q, const std::string& text) {
        draw_text(painter, font, v(q.x + 10, q.y - 10 - text_size(font, text).y), p[20], text);
    };
    for (const JoinCrossing& c : crossings_to_draw(m.crossings, at)) {
        const ImVec2 q = at.to_screen({c.x, c.y});
        painter->AddCircle(q, 7, p[20], 0, 1.5f);
        label_at(q, whole(c.angle) + "°");
    }
    // A knot is drawn only when knot_is_drawn accepts its size for this units-per-em.
    if (m.knot && knot_is_drawn(m.knot->size, in.upm)) {
        const ImVec2 q = at.to_screen(m.knot->at);
        painter->AddCircle(q, 7, p[20], 0, 1.5f);
        label_at(q, worded(tr(in.lang, "nœud", "knot"), m.knot->size));
    }
    // The gap is drawn only for a touching group, as a dashed segment with dots at both ends.
    if (m.gap && in.join->touching_group) {
        const ImVec2 a = at.to_screen(m.gap->from), b = at.to_screen(m.gap->to);
        const ImVec2 line[] = {a, b};
        paint_dashed(painter, line, Stroke{1.5f, p[20]}, 4, 3);
        painter->AddCircleFilled(a, 2.5f, p[20], 0);
        painter->AddCircleFilled(b, 2.5f, p[20], 0);
        const std::string text = worded(tr(in.lang, "écart", "gap"), m.gap->distance);
        const ImVec2 size = text_size(font, text);
        // The label is centred above whichever end of the gap is higher on screen.
        draw_text(painter, font, v((a.x + b.x) / 2 - size.x / 2, std::min(a.y, b.y) - 8 - size.y), p[20], text);
    }
}

// Nothing is drawn when the outline has path elements. Otherwise, in this order: a join still
// being composed, an outline with no elements, no outline at all in this style.
void paint_empty_state(ImDrawList* painter, const CanvasInput& in, const std::optional<CanvasOutline>& drawn) {
    if (drawn && !drawn->path.empty()) return;
    std::string_view text;
    if (in.mode == ReviewMode::Joins && in.compile_pending) {
        text = tr(in.lang, "composition de la paire…", "composing the pair…");
    } else if (drawn) {
        text = tr(in.lang, "sans contour", "no outline");
    } else {
        text = tr(in.lang, "absent de ce style", "missing in this style");
    }
    paint_text_at(painter, in.rect.centre_x(), in.rect.centre_y(), {1, 1}, text, monospace(11), (*in.palette)[13],
                  in.rect.width());
}

// Badge numbers are positions in the whole mark list, counted from 1, so marks of other styles
// that are skipped leave gaps in the numbering.
void paint_marks(ImDrawList* painter, const CanvasInput& in, const Placement& at, std::optional<ImVec2> hover,
                 CanvasResult& result) {
    const ThemePalette& p = *in.palette;
    // False whenever the column is not hovered.
    auto near = [&](ImVec2 q) { return hover && distance(*hover, q) <= k_mark_hit_radius; };
    if (in.previous_pass_number > 0) {
        for (std::size_t i = 0; i < in.previous_marks.size(); ++i) {
            const Mark& mark = in.previous_marks[i];
            if (!mark_in_style(mark, in.style_name)) continue;
            const ImVec2 q = at.to_screen({mark.x, mark.y});
            paint_mark(painter, q, i + 1, p.colour(12), true, false);
            if (near(q)) {
                std::string text = std::string(tr(in.lang, "Passe", "Pass")) + " " + std::to_string(in.previous_pass_number);
                if (!mark.n.empty()) text += " · " + mark.n;
                mark_tooltip(painter, q, text, p[3], p[10], p[12]);
            }
        }
    }
    for (std::size_t j = 0; j < in.marks.size(); ++j) {
        const Mark& mark = in.marks[j];
        if (!mark_in_style(mark, in.style_name)) continue;
        const ImVec2 q = at.to_screen({mark.x, mark.y});
        // A selected mark hands its screen position to the caller and shows no tooltip here.
        const bool selected = in.selected_mark == j;
        paint_mark(painter, q, j + 1, p.colour(20), false, selected);
        if (selected) {
            result.mark_shown = true;
            result.mark_pos = q;
        } else if (near(q) && !mark.n.empty()) {
            mark_tooltip(painter, q, mark.n, p[3], p[10], p[20]);
        }
    }
}

}  // namespace

float frame_zoom_factor() {
    const ImGuiIO& io = ImGui::GetIO();
    // Returns 1 with no modifier or no wheel; fractional trackpad wheel values give fractional
    // powers of 1.1.
    if (!(io.KeyCtrl || io.KeySuper) || io.MouseWheel == 0) return 1;
    return std::pow(k_wheel_zoom_step, io.MouseWheel);
}

ImVec2 frame_scroll_delta() {
    const ImGuiIO& io = ImGui::GetIO();
    // With the modifier the wheel zooms, so the scroll is zero: the two functions split the wheel
    // between them.
    if (io.KeyCtrl || io.KeySuper) return v(0, 0);
    return v(io.MouseWheelH * k_wheel_scroll_step, io.MouseWheel * k_wheel_scroll_step);
}

CanvasResult glyph_canvas(ImDrawList* painter, const CanvasInput& in, CanvasView& view) {
    CanvasResult result;
    const ThemePalette& p = *in.palette;
    const Rect& r = in.rect;
    // The frame on whole points: its fill and its one-point border share the same pixel edges.
    const Rect frame = whole_points(r);
    paint_frame(painter, frame, p);
    // The clip is inset by one point, so nothing paints over the frame's border.
    painter->PushClipRect(v(frame.min_x + 1, frame.min_y + 1), v(frame.max_x - 1, frame.max_y - 1), true);

    // Gestures first, so that this frame already draws what they changed.
    const Gestures g = read_gestures(in);
    const ImGuiIO& io = ImGui::GetIO();
    if (g.hovered && ImGui::IsMousePosValid(&io.MousePos)) {
        const float factor = frame_zoom_factor();
        // Zoom wins when the factor differs from 1 by more than 1e-4; otherwise the wheel pans,
        // which is a zero move when the modifier is held.
        if (std::abs(factor - 1) > 0.0001f) {
            view = zoom_under_pointer(view, factor, io.MousePos, r, in.content_box, in.base);
        } else {
            view = pan_by(view, frame_scroll_delta(), r, in.content_box, in.base);
        }
        ImGui::SetMouseCursor(canvas_cursor(in.mark_mode, view.zoom, false));
    }
    // Dragging pans only when zoomed in past 1.
    if (g.dragging && view.zoom > 1) {
        view = pan_by(view, g.drag_delta, r, in.content_box, in.base);
        ImGui::SetMouseCursor(canvas_cursor(in.mark_mode, view.zoom, true));
    }
    // Placement is taken after wheel and drag, so clicks map through the view the user sees now;
    // it is taken again below because a double click changes the view.
    Placement at = canvas_placement(r, in.content_box, in.base, view);
    // Outside mark mode a double click zooms. In mark mode a click selects the mark under it or,
    // on empty canvas, drops a new one.
    if (g.double_click && !in.mark_mode) {
        view = double_click_zoom(view, io.MousePos, r, in.content_box, in.base);
    } else if (g.primary_click && in.mark_mode) {
        if (auto hit = mark_under_pointer(in.marks, in.style_name, at, *g.primary_click)) {
            result.select = *hit;
        } else {
            result.drop = mark_drop_point(at, *g.primary_click);
        }
    }
    // A right click asks to remove the mark under it, in or out of mark mode.
    if (g.secondary_click) result.remove = mark_under_pointer(in.marks, in.style_name, at, *g.secondary_click);
    at = canvas_placement(r, in.content_box, in.base, view);

    paint_metrics(painter, in, at);
    const bool showing_old = in.previous_loaded && in.show_old;
    paint_outline(painter, in, at, showing_old);
    if (in.previous_loaded && !showing_old && in.ghost && in.current && in.previous &&
        !same_path(in.current->path, in.previous->path)) {
        // The flattening tolerance is 0.2 screen points in font units, clamped to 0.001…2: s 0.5
        // gives 0.4, s 1000 gives 0.001.
        const double tolerance = std::min(std::max(0.2 / at.s, 0.001), 2.0);
        paint_dashed_outline(painter, in.previous->path, tolerance, at, Stroke{1.5f, p[20]});
    }
    // Join measures are drawn only in Joins mode and only over the current outline.
    if (in.mode == ReviewMode::Joins && !showing_old && in.join && in.join->measure) paint_join(painter, in, at);
    paint_empty_state(painter, in, showing_old ? in.previous : in.current);

    const std::string advance = whole(in.advance);
    const FontId mono10 = monospace(10);
    // The advance label sits 16 points below the descender line, but never lower than 16 points
    // above the column's bottom.
    const float label_top = std::min(r.max_y - 16, at.oy - float(in.metrics.descender) * at.s + 16);
    const float label_x = at.ox + float(in.advance / 2) * at.s - text_size(mono10, advance).x / 2;
    draw_text(painter, mono10, v(label_x, label_top), p[12], advance);

    // Tooltips follow the pointer only over this column.
    const std::optional<ImVec2> hover = g.hovered ? std::optional<ImVec2>(io.MousePos) : std::nullopt;
    paint_marks(painter, in, at, hover, result);
    if (in.first_column && in.mark_mode) {
        const std::string_view hint =
            tr(in.lang, "Mode repère : cliquez sur le défaut · clic droit sur un repère pour l'effacer · R ou Échap pour sortir",
               "Mark mode: click the flaw · right-click a mark to delete it · R or Esc to leave");
        // A narrow column wraps the hint rather than cut it: its end says how to leave.
        const FontId font = proportional(11.5f);
        // The wrap width stays at least 1 however narrow the column.
        const float wrap = std::max(r.max_x - r.min_x - 20, 1.0f);
        draw_text(painter, font, v(r.min_x + 10, r.max_y - 10 - text_size(font, hint, wrap).y), p[20], hint, wrap);
    }
    painter->PopClipRect();
    return result;
}

// Previous-pass marks are dashed rings; current ones are filled at 12% with a ring 3 wide when
// selected, 2 otherwise. Both carry a numbered badge.
void paint_mark(ImDrawList* painter, ImVec2 q, std::size_t number, Rgba8 colour, bool previous, bool selected) {
    const std::uint32_t c = packed(colour);
    if (previous) {
        const auto ring = circle_points(q);
        paint_dashed(painter, ring, Stroke{1.5f, c}, 4, 3);
    } else {
        painter->AddCircleFilled(q, k_mark_radius, scaled_colour(colour, 0.12f), 0);
        painter->AddCircle(q, k_mark_radius, c, 0, selected ? 3.0f : 2.0f);
    }
    // The badge sits up and to the right of the mark by 9.75 points on each axis.
    const ImVec2 badge = v(q.x + 9.75f, q.y - 9.75f);
    painter->AddCircleFilled(badge, 8, c, 0);
    paint_text_at(painter, badge.x, badge.y, {1, 1}, std::to_string(number), monospace(10), k_badge_text, 100);
}

void mark_tooltip(ImDrawList* painter, ImVec2 q, std::string_view text, std::uint32_t fill, std::uint32_t text_colour,
                  std::uint32_t border) {
    const FontId font = proportional(12);
    const ImVec2 size = text_size(font, text);
    // The box starts 21 points right of the mark; the text sits 7 points in from the sides and 4
    // from the top and bottom, hence the extra 14 and 8.
    const ImVec2 min = v(q.x + 21, q.y - 12), max = v(min.x + size.x + 14, min.y + size.y + 8);
    painter->AddRectFilled(min, max, fill, 3);
    stroke_inside(painter, {min.x, min.y, max.x, max.y}, border, 3);
    draw_text(painter, font, v(q.x + 28, q.y - 8), text_colour, text);
}

}  // namespace control
