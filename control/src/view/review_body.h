// The central panel while a font is open: the current item in every visible style side by side,
// with its header, information line, marks, canvases, proofing lines and zoom bar.
#pragma once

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
#include "links/touching.h"
#include "record/review.h"
#include "source/loaded_font.h"
#include "ui/app_command.h"
#include "ui/geometry.h"
#include "ui/palette.h"
#include "view/review_layout.h"
#include "view/review_screen.h"

struct ImDrawList;

namespace control {

/// What the body draws from, for one frame. It writes only through the pointers, while it
/// draws: the caches, and the note field of the selected mark. A mark clicked, the zoom and
/// pan, and the comparison strip's two switches, it asks to change by command.
struct ReviewBodyView {
    Lang lang = Lang::Fr;
    const ThemePalette* palette = nullptr;
    const LoadedFont* font = nullptr;
    const LoadedFont* previous = nullptr;  ///< the previous version, when one is loaded
    ReviewScreen* screen = nullptr;        ///< the outline and proofing-line caches
    ReviewMode mode = ReviewMode::Glyphs;
    /// The font item shown; none: the empty-list card in its place.
    std::optional<std::size_t> item;

    // The empty-list card, read only without an item.
    EmptyListFacts empty;
    StatusCounts counts;  ///< of the whole list

    // The item, read only with one.
    std::size_t position = 0;  ///< its position in the list, from 0
    std::size_t total = 0;     ///< the list's length
    const Review* review = nullptr;
    const Entry* entry = nullptr;         ///< the item's entry in the current pass
    const Entry* entry_before = nullptr;  ///< its entry in the pass before the current one
    std::size_t pass_before = 0;          ///< that pass's number from 1; 0 in the first pass
    std::optional<bool> changed;          ///< the change set holds the item; none without a change set
    std::span<const std::size_t> visible;  ///< the visible styles, in order
    std::size_t main_style = 0;
    const JoinMeasures* measurements = nullptr;  ///< the joins mode's measures so far
    bool touching_group = false;  ///< most pairs of the item's group touch
    bool points = false;
    bool context = false;
    bool mark_mode = false;
    float zoom = 1;
    std::optional<std::pair<double, double>> pan;  ///< the font point at the drawing's centre
    bool show_old = false;
    bool ghost = false;

    // Written while drawing.
    std::optional<std::size_t>* selected_mark = nullptr;
    std::string* mark_note_draft = nullptr;
    bool* focus_mark_note = nullptr;  ///< set: the note field takes the keyboard, and clears it
};

/// Draws the body into the current panel over `area`; answers what its canvases, note field
/// and empty-list card asked for, in the order asked, for the application to carry out after.
std::vector<AppCommand> review_body(const ReviewBodyView& view, const Rect& area);

/// Paints a status badge with its top-left corner at (x, y); answers its right edge.
float status_badge(ImDrawList* painter, float x, float y, std::string_view text, Rgba8 colour, bool filled,
                   std::uint32_t ring, Rgba8 muted);

}  // namespace control
