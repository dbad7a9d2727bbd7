// The arithmetic and the texts of the review body: the empty-list reason, the style columns,
// the frame all columns share, the mark labels and where the mark's note field goes.
#pragma once

#include <imgui.h>

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "base/lang.h"
#include "base/review_mode.h"
#include "geometry/segment.h"
#include "record/review.h"
#include "record/status_filter.h"
#include "shaping/location.h"
#include "ui/palette.h"
#include "view/canvas_geometry.h"

namespace control {

/// Why the filtered list shows nothing.
struct EmptyListFacts {
    bool no_items = false;        ///< the pass holds no item of the font
    ReviewMode mode = ReviewMode::Glyphs;
    StatusFilter filter = StatusFilter::All;
    bool at_end = false;          ///< the end of the filtered list was reached
    bool measuring_done = false;  ///< every pair is measured in every visible style
};

/// The sentence of the empty-list card; the end of the list outranks every other reason.
std::string_view empty_list_reason(const EmptyListFacts& facts, Lang lang);

/// The style columns of the body: k columns 12 points apart over the content width, and the
/// height of their context strips (0 without them).
struct StyleColumns {
    float width = 0;
    float context_height = 0;
    float x(float x0, std::size_t i) const { return x0 + float(i) * (width + 12); }
};

StyleColumns style_columns(float content_width, std::size_t visible, bool context_on);

/// What a style adds to the frame of the columns: its metrics and the bounds of the outlines
/// shown in it (none for an outline without points).
struct FrameInput {
    double advance = 0;
    StyleMetrics metrics;
    std::optional<core::Rect> current;
    std::optional<core::Rect> previous;
};

/// The content box of all columns: from 0 to the widest advance and from the lowest descender
/// to the highest ascender or cap height, widened to every outline, half an em wide at least,
/// then padded by 0.07 em. Values that are not numbers are ignored.
ContentBox content_box(std::span<const FrameInput> styles, double upm);

/// The drawing height of the canvases below the running y: what is left above the panel's
/// bottom margin, the column header and the context strip, at least 120.
float drawing_height(float panel_max_y, float y, float context_height);

/// Screen points per font unit at zoom 1, shared by all columns: the box fitted into the
/// column with 12 points around it, at least 0.01.
float base_scale(float column_width, float draw_height, const ContentBox& box);

/// The top-left corner of the 240 × 28 note field of the selected mark: right of the mark, or
/// left of it when it would pass the column's right edge less 6; within the drawing vertically.
ImVec2 mark_note_field_at(ImVec2 mark, float column_right, float draw_top, float draw_bottom);

/// One label per mark: its number, and its note after a space when there is one; numbers
/// count up from `first`.
std::vector<std::string> mark_labels(std::span<const Mark> marks, std::size_t first);

/// The texts joined with the separator.
std::string join_texts(std::span<const std::string> texts, std::string_view separator);

/// A number rounded to whole units, as the labels of the canvas and the header show it.
std::string whole(double value);

/// One label per axis of a style's location: the tag and the value in whole units.
std::vector<std::string> location_labels(std::span<const core::AxisSetting> location);

/// A palette colour with each of its premultiplied channels scaled by k, rounded and clamped,
/// packed for the painter.
std::uint32_t scaled_colour(Rgba8 straight, float k);

}  // namespace control
