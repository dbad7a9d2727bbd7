// Where the glyph canvas puts font units on screen, and how zoom, pan and marks move with the
// pointer: the arithmetic of the canvas, apart from its painting.
#pragma once

#include <imgui.h>

#include <array>
#include <cstddef>
#include <optional>
#include <span>
#include <string_view>
#include <vector>

#include "base/lang.h"
#include "base/zoom.h"
#include "geometry/path.h"
#include "links/join_measure.h"
#include "record/review.h"
#include "ui/geometry.h"

namespace control {

/// The screen position of the font-unit origin and the scale in screen points per font unit.
/// A font point (x, y) lands on (ox + x·s, oy − y·s): the y axis flips.
struct Placement {
    float ox = 0;
    float oy = 0;
    float s = 1;

    ImVec2 to_screen(core::Point p) const { return ImVec2(ox + float(p.x) * s, oy - float(p.y) * s); }
    core::Point to_font(ImVec2 q) const { return {double((q.x - ox) / s), double((oy - q.y) / s)}; }
};

/// The font-unit box every column of the review body frames: x0, y0, x1, y1.
struct ContentBox {
    double x0 = 0, y0 = 0, x1 = 0, y1 = 0;
    core::Point centre() const { return {(x0 + x1) / 2, (y0 + y1) / 2}; }
};

/// Zoom and pan, shared by all columns. No pan means the centre of the content box.
struct CanvasView {
    float zoom = 1;
    std::optional<core::Point> pan;
    bool operator==(const CanvasView&) const = default;
};

/// The placement of a column: the view's centre point on the centre of `rect`, at base × zoom.
Placement canvas_placement(const Rect& rect, const ContentBox& box, float base, const CanvasView& view);

/// Multiplies the zoom by `factor` (kept within 1 to 40) keeping the font point under the
/// pointer where it is; reaching 1 (within 0.0001) recentres. A factor within 0.0001 of 1
/// changes nothing.
CanvasView zoom_under_pointer(const CanvasView& view, float factor, ImVec2 pointer, const Rect& rect,
                              const ContentBox& box, float base);

/// Moves the view with the content by a screen delta (wheel scroll or drag); only while zoomed.
CanvasView pan_by(const CanvasView& view, ImVec2 delta, const Rect& rect, const ContentBox& box, float base);

/// A double click: back to the whole drawing when zoomed, else zoom 3 around the clicked point.
CanvasView double_click_zoom(const CanvasView& view, ImVec2 pointer, const Rect& rect, const ContentBox& box,
                             float base);

/// The pointer over a column: the grabbing hand while the drawing is dragged (zoomed in), else
/// the crosshair in mark mode, the open hand when zoomed in (the drawing can be dragged), else
/// the arrow.
ImGuiMouseCursor canvas_cursor(bool mark_mode, float zoom, bool dragging);

/// A mark belongs to a column when it names no style or that column's style.
bool mark_in_style(const Mark& mark, std::string_view style);

/// The radius of a mark's circle, in screen points.
inline constexpr float k_mark_radius = 13;
/// Within this many screen points of its centre a mark answers the pointer.
inline constexpr float k_mark_hit_radius = 17;

/// The index in `marks` of the nearest mark of the style within 17 points of `pointer`; the
/// earlier of two equally near. None when no mark is that near.
std::optional<std::size_t> mark_under_pointer(std::span<const Mark> marks, std::string_view style,
                                              const Placement& placement, ImVec2 pointer);

/// The font point of a screen point in whole units, halves away from zero: where a dropped
/// mark is stored.
core::Point mark_drop_point(const Placement& placement, ImVec2 pointer);

/// The metric values of a style, in font units.
struct StyleMetrics {
    double ascender = 800;
    double cap_height = 700;
    double x_height = 500;
    double descender = -200;
};

/// One metric line of the canvas, top to bottom.
struct MetricLine {
    double value = 0;
    float y = 0;             ///< screen y
    std::string_view word;   ///< in the language asked for
    bool labelled = false;
};

/// The five metric lines sorted from the highest value down (equal values keep the order
/// ascender, cap height, x-height, baseline, descender). With `labels` on, a line is labelled
/// when it lies more than 13 points below the last labelled one; the first always is.
std::vector<MetricLine> metric_lines(const StyleMetrics& metrics, const Placement& placement, Lang lang,
                                     bool labels);

/// The label of a metric line: the word and the value in whole units, the word alone at 0.
std::string metric_label(const MetricLine& line);

/// The 29 points of a mark's ring, radius 13, the last equal to the first.
std::array<ImVec2, 29> circle_points(ImVec2 centre);

/// The crossings the canvas draws: those of 30 degrees or more, largest angle first (equal
/// angles in order), each at least 24 screen points from every one already taken.
std::vector<JoinCrossing> crossings_to_draw(std::span<const JoinCrossing> crossings, const Placement& placement);

/// A knot is drawn from 0.004 em on.
bool knot_is_drawn(double size, double units_per_em);

}  // namespace control
