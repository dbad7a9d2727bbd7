// The small widgets that give the interface its look: labels, headings, icon buttons, list
// rows, chips, segmented tabs, and a text painter that elides long texts.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <string_view>

#include "platform/fonts.h"
#include "ui/geometry.h"
#include "ui/icons.h"
#include "ui/palette.h"

struct ImDrawList;

namespace control {

/// How a widget was used in this frame.
struct Response {
    Rect rect;
    bool hovered = false;
    bool clicked = false;  ///< primary button released over it after a press on it
    bool held = false;
};

/// An interaction area over a rectangle, outside the layout, with click sense.
Response interact(Rect rect, const char* id);
Response interact(Rect rect, const char* id, int index);

/// The text, cut anywhere (at a character boundary) and ended with "…" when it is wider than
/// `max_width` in the font; unchanged when it fits.
std::string elide_to_width(FontId font, std::string_view text, float max_width);

/// Alignment of paint_text_at: horizontal 0 left, 1 centre, 2 right; vertical 0 top, 1 centre,
/// 2 bottom. The anchor is the point of the text's box that the code names.
struct Align {
    int horizontal = 0;
    int vertical = 0;
};

/// Paints a one-line text so that the point named by `align` is (x, y), elided to at most
/// max(max_width, 8); answers the painted box (also for an empty text, which paints nothing).
Rect paint_text_at(ImDrawList* painter, float x, float y, Align align, std::string_view text, FontId font,
                   std::uint32_t colour, float max_width);

/// Strokes a one-point border just inside the rectangle, its corners taken to whole pixels, so
/// that each side fills whole rows or columns of pixels in the colour (pixel_line_width).
void stroke_inside(ImDrawList* painter, Rect rect, std::uint32_t colour, float rounding);

/// A line `points` wide (whole pixels, see pixel_line_width) from x0 to x1 whose top edge is
/// the pixel edge nearest to `top`: it fills its rows in the colour at any scale.
void line_rows(ImDrawList* painter, float x0, float x1, float top, std::uint32_t colour, float points = 1);

/// A line `points` wide from y0 to y1 whose left edge is the pixel edge nearest to `left`.
void line_columns(ImDrawList* painter, float left, float y0, float y1, std::uint32_t colour, float points = 1);

/// A one-point horizontal line from x0 to x1 filling the rows of pixels just above `bottom`
/// (the last row of a box ending there).
void hairline_above(ImDrawList* painter, float x0, float x1, float bottom, std::uint32_t colour);

/// Redraws the border of the toolkit widget just added in the colour of its state: slot 9
/// under the pointer, the accent (slot 14) while active (a field being edited, a button held).
/// At rest the toolkit draws the theme's border, slot 7.
void toolkit_state_border(const ThemePalette& palette);

/// A one-line text field bound to `text` that Escape leaves with the text as typed, as a click
/// elsewhere does. The toolkit's own Escape puts back the text the field held when it took the
/// focus and answers that as a change: a note committed at every keystroke would be emptied by
/// it. A field that takes the keyboard without a click (a key asked for it) starts with its
/// cursor after the text, so that what is typed adds to it, where the toolkit would select the
/// whole text for the first keystroke to replace. Answers true when the text changed in this
/// frame.
bool typed_text_field(const char* id, const char* hint, std::string& text);

/// A label in monospace 11, wrapped at the right edge of the panel's content.
void small_label(std::string_view text, std::uint32_t colour);
/// A small label in the muted text colour (slot 12).
void muted_label(const ThemePalette& palette, std::string_view text);
/// A side-panel section heading: semibold 11.5 in slot 12 over a hairline in slot 6.
void section_heading(const ThemePalette& palette, std::string_view text);

/// A button of (label width + 36) x 24 with an icon on the left. A fill of slot 3 turns slot 17
/// under the pointer; a transparent border colour draws no border.
Response icon_button(const ThemePalette& palette, ActionIcon icon, std::string_view label, std::uint32_t fill,
                     std::uint32_t text_colour, std::uint32_t border);

/// A row of the side lists, the full available width and 26 high, with an elided text on the
/// left and a monospace text on the right.
Response list_row(const ThemePalette& palette, bool selected, std::string_view text, std::string_view right);

/// A filter chip: the toolkit's button, 22 high, accented while selected.
Response chip(const ThemePalette& palette, std::string_view text, bool selected);

/// A strip of tabs the full available width and 28 high. A click on another tab than the
/// selected one selects it and answers true.
bool segmented_tabs(const ThemePalette& palette, std::span<const std::string> labels, std::size_t& selected);

}  // namespace control
