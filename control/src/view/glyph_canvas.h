// The drawing of the current item in one style column: metric lines, outline, points, ghost,
// the measured join, marks, and the pointer's zoom, pan and mark gestures.
#pragma once

#include <cstddef>
#include <optional>
#include <span>
#include <string_view>

#include "base/lang.h"
#include "base/review_mode.h"
#include "geometry/path.h"
#include "links/join_measure.h"
#include "record/review.h"
#include "ui/geometry.h"
#include "ui/palette.h"
#include "view/canvas_geometry.h"
#include "view/fill_mesh.h"

struct ImDrawList;

namespace control {

/// An outline with its mesh, as the outline cache holds it.
struct CanvasOutline {
    std::span<const core::PathElement> path;
    const FillMesh* mesh = nullptr;
};

/// The measured join of a pair in the column's style.
struct CanvasJoin {
    const JoinMeasure* measure = nullptr;
    bool touching_group = false;  ///< most pairs of its group touch: a gap is worth showing
};

/// Everything one column reads, looked up by the review body.
struct CanvasInput {
    Rect rect;
    std::string_view style_name;
    int style_index = 0;        ///< makes the column's widget id
    bool first_column = false;  ///< metric labels and the mark-mode hint go there only
    ContentBox content_box;
    float base = 1;             ///< screen points per font unit at zoom 1
    StyleMetrics metrics;
    double advance = 0;
    double upm = 1000;
    std::optional<CanvasOutline> current;
    std::optional<CanvasOutline> previous;  ///< of the previous version, when one is loaded
    bool previous_loaded = false;
    bool show_old = false;
    bool points = false;
    bool ghost = false;
    ReviewMode mode = ReviewMode::Glyphs;
    bool compile_pending = false;  ///< the font's compilation has not finished
    std::optional<CanvasJoin> join;
    std::span<const Mark> marks;           ///< the item's marks in the current pass, all styles
    std::span<const Mark> previous_marks;  ///< its marks in the pass before, all styles
    std::size_t previous_pass_number = 0;  ///< that pass's number from 1; 0 for none
    std::optional<std::size_t> selected_mark;
    bool mark_mode = false;
    const ThemePalette* palette = nullptr;
    Lang lang = Lang::Fr;
};

/// What the pointer asked for in this column; the review body carries it out at once.
struct CanvasResult {
    bool mark_shown = false;  ///< the selected mark was drawn in this column
    ImVec2 mark_pos;          ///< where, when shown
    std::optional<core::Point> drop;   ///< a mark dropped here, in whole font units
    std::optional<std::size_t> select; ///< a mark clicked in mark mode
    std::optional<std::size_t> remove; ///< a mark right-clicked
};

/// Draws the column and reads its pointer gestures. Zoom and pan are written to `view` at
/// once, so that the columns drawn after this one follow in the same frame.
CanvasResult glyph_canvas(ImDrawList* painter, const CanvasInput& input, CanvasView& view);

/// A mark's circle and number: dashed for a mark of the previous pass, filled at 12 % for one
/// of the current pass (thicker when selected).
void paint_mark(ImDrawList* painter, ImVec2 centre, std::size_t number, Rgba8 colour, bool previous, bool selected);

/// The note box beside a mark.
void mark_tooltip(ImDrawList* painter, ImVec2 centre, std::string_view text, std::uint32_t fill,
                  std::uint32_t text_colour, std::uint32_t border);

/// The zoom factor of this frame's Ctrl + wheel (1 when none) and its plain scroll in points.
float frame_zoom_factor();
ImVec2 frame_scroll_delta();

}  // namespace control
