/*
 * Draws the central review panel for one frame and turns every click in it into commands rather
 * than changing application state itself. review_body clips drawing to the area, then either shows
 * the current item or, when there is none, the empty-list card. show_item paints the header, the
 * information line and a marks line, then the comparison strip. It then draws one column per
 * visible style, each with its header, glyph canvas and optional proofing strip, and puts the zoom
 * bar on the last column. Commands collect in one vector in the order asked. show_item works on
 * its own copy of the view, so a switch, zoom or mark click in one column already shows in the
 * columns drawn after it. The only writes go to the ReviewScreen caches and to the mark-note state
 * behind the view's pointers.
 */
#include "view/review_body.h"

#include <imgui.h>
#include <imgui_internal.h>
#include <unicode/uchar.h>
#include <unicode/utf8.h>

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "geometry/path_ops.h"
#include "links/join_label.h"
#include "platform/fonts.h"
#include "record/review_helpers.h"
#include "source/background_compile.h"
#include "source/char_groups.h"
#include "source/item_queries.h"
#include "ui/empty_list_card.h"
#include "ui/menu_entry.h"
#include "ui/row_layout.h"
#include "ui/widgets.h"
#include "view/comparison_strip.h"
#include "view/context_strip.h"
#include "view/glyph_canvas.h"
#include "view/review_layout.h"
#include "view/review_screen.h"

namespace control {

namespace {

ImVec2 v(float x, float y) { return ImVec2(x, y); }

// A character the header can show: not a space or control, and drawn by the interface font.
bool printable(std::string_view text) {
    if (text.empty()) return false;
    const auto* bytes = reinterpret_cast<const std::uint8_t*>(text.data());
    const auto length = static_cast<std::int32_t>(text.size());
    // U8_NEXT advances `at` by one whole sequence and yields a negative value for ill-formed
    // bytes, which the `c < 0x21` test then rejects.
    for (std::int32_t at = 0; at < length;) {
        UChar32 c = 0;
        U8_NEXT(bytes, at, length, c);
        // Rejects space and C0 controls (below 0x21), DEL and C1 controls (0x7F–0x9F), and any
        // other Unicode white space such as U+00A0.
        if (c < 0x21 || (c >= 0x7F && c <= 0x9F) || u_hasBinaryProperty(c, UCHAR_WHITE_SPACE)) return false;
        if (!ui_font_has_glyph(proportional(16), unsigned(c))) return false;
    }
    return true;
}

void show_empty_card(const ReviewBodyView& view, const Rect& area, std::vector<AppCommand>& commands) {
    const std::string_view reason = empty_list_reason(view.empty, view.lang);
    // The offsets are half of the 520×200 child, so the card sits centred on the area.
    ImGui::SetCursorScreenPos(v(area.centre_x() - 260, area.centre_y() - 100));
    ImGui::BeginChild("##empty-list", v(520, 200), false, ImGuiWindowFlags_NoScrollbar | ImGuiWindowFlags_NoBackground);
    const EmptyCardAction action = empty_list_card(*view.palette, view.lang, view.mode, reason, view.counts);
    ImGui::EndChild();
    // Actions other than these two produce no command.
    if (action == EmptyCardAction::ShowEverything) {
        commands.emplace_back(cmd::ShowEverything{});
    } else if (action == EmptyCardAction::NewPass) {
        commands.emplace_back(cmd::NewPassFromFixes{});
    }
}

// The name, code points, characters and badges; answers nothing, the running y is fixed.
void item_header(const ReviewBodyView& view, ImDrawList* painter, const ReviewItem& item, float x0, float y0) {
    const ThemePalette& p = *view.palette;
    const Lang lang = view.lang;
    // Each piece starts after the right edge of the one before, taken from the rectangle
    // paint_text_at returns. The codes start 14 px after the name, and later pieces carry their
    // own 14-px gap in `r`.
    float r = paint_text_at(painter, x0, y0, {0, 0}, item.name, semibold(20), p[10], 1e9f).max_x;
    std::string codes = item_codes(item);
    if (codes.empty()) codes = tr(lang, "non codé", "unencoded");
    r = paint_text_at(painter, r + 14, y0 + 6, {0, 0}, codes, monospace(11), p[12], 1e9f).max_x + 14;
    const std::string characters = item_characters(item);
    // The characters are shown only when every one of them passes `printable`, so one undrawable
    // character hides them all.
    if (printable(characters)) {
        r = paint_text_at(painter, r, y0 + 2, {0, 0}, characters, proportional(16), p[12], 1e9f).max_x + 14;
    }
    // Without an entry the status is empty and falls through to "not seen yet".
    const std::string_view status = view.entry ? std::string_view(view.entry->s) : std::string_view();
    float right = 0;
    if (status == k_status_fix) {
        right = status_badge(painter, r, y0 + 3, tr(lang, "À CORRIGER", "TO FIX"), p.colour(20), true, p[20],
                             p.colour(12));
    } else if (status == k_status_ok) {
        right = status_badge(painter, r, y0 + 3, tr(lang, "VALIDÉ", "APPROVED"), p.colour(14), false, p[14],
                             p.colour(12));
    } else {
        right = status_badge(painter, r, y0 + 3, tr(lang, "PAS ENCORE VU", "NOT SEEN YET"), p.colour(12), false,
                             p[9], p.colour(12));
    }
    // The second badge appears only when a change set exists, 8 px right of the status badge.
    if (view.changed) {
        const bool changed = *view.changed;
        const Rgba8 colour = p.colour(changed ? 20 : 13);
        status_badge(painter, right + 8, y0 + 3,
                     changed ? tr(lang, "MODIFIÉ", "CHANGED") : tr(lang, "INCHANGÉ", "UNCHANGED"), colour, false,
                     packed(colour), p.colour(12));
    }
}

void information_line(const ReviewBodyView& view, ImDrawList* painter, std::size_t item_index, const ReviewItem& item,
                      float x0, float y) {
    const LoadedFont& font = *view.font;
    const Lang lang = view.lang;
    const std::size_t main_style = view.main_style;
    // An item whose advance cannot be found shows 0.
    const double advance = item_advance(font, item.name, main_style).value_or(0);
    const std::string group(char_group_label(item.group, lang == Lang::En).value_or(""));
    const std::string position = format_count(view.position + 1, lang);
    const std::string total = format_count(view.total, lang);
    const std::string_view advance_word = tr(lang, "chasse", "advance");
    // The position is shown from 1: with position 0 and total 12 the line starts "group · n° 1 /
    // 12 · ".
    std::string text = group + " · n° " + position + " / " + total + " · ";
    if (view.mode != ReviewMode::Joins) {
        const std::shared_ptr<const CachedOutline> outline =
            cached_outline(*view.screen, view.font, view.previous, item.name, main_style, false);
        // An outline not yet in the cache counts as 0 contours. Fewer than 2 takes the singular,
        // so 0 and 1 give "contour" and 2 gives "contours".
        const std::size_t contours = outline ? path_contour_count(outline->path) : 0;
        text += std::string(advance_word) + " " + whole(advance) + " · " + std::to_string(contours) +
                (contours < 2 ? " contour" : " contours");
    } else {
        std::string names;
        // The glyph names of the shaped pair are joined by " + ", and stay empty when the pair
        // cannot be shaped.
        if (auto pair = shaped_pair(font, item_index, main_style)) {
            for (std::size_t i = 0; i < pair->glyphs.size(); ++i) names += (i ? " + " : "") + pair->glyphs[i].name;
        }
        const JoinMeasure* measure = nullptr;
        // The verdict comes from the measure of this item in the main style. Until that measure
        // exists, the line says "measuring…".
        if (view.measurements) {
            if (const auto found = view.measurements->find({item_index, main_style}); found != view.measurements->end()) {
                measure = &found->second;
            }
        }
        const std::string verdict = measure ? join_label(*measure, lang == Lang::En)
                                            : std::string(tr(lang, "mesure…", "measuring…"));
        text += names + " · " + std::string(advance_word) + " " + whole(advance) + " · " + verdict;
    }
    paint_text_at(painter, x0, y, {0, 0}, text, monospace(11), (*view.palette)[12], 1e9f);
}

// The style header of one column: its name, the "before" marker and its location.
void column_header(const ReviewBodyView& view, ImDrawList* painter, const FontStyle& style, float x, float width,
                   float y) {
    const ThemePalette& p = *view.palette;
    // The header band is 22 px tall, because the canvas starts at y + 22, so y + 11 is its middle.
    const float mid = y + 11;
    const Rect name = paint_text_at(painter, x, mid, {0, 1}, style.name, semibold(12.5f), p[11], width);
    // The "before" marker appears only when a previous version is loaded and its outlines are
    // being shown.
    if (view.previous && view.show_old) {
        paint_text_at(painter, name.max_x + 8, mid, {0, 1}, tr(view.lang, "· avant", "· before"), proportional(12.5f),
                      p[20], width);
    }
    const std::string location = join_texts(location_labels(style.location), " ");
    // The location is anchored at the column's right edge, at x + width.
    paint_text_at(painter, x + width, mid, {2, 1}, location, monospace(10.5f), p[12], width);
}

void zoom_toolbar(const ReviewBodyView& view, float right, float y, std::vector<AppCommand>& commands) {
    const ThemePalette& p = *view.palette;
    const Lang lang = view.lang;
    const float zoom = view.zoom;
    ImGui::PushID("zoom-bar");
    // The row lays items out leftwards from the right edge, so the placing order below reads right
    // to left. On screen this gives "−", the zoom label, "+", then "Fit" when zoomed in, all 41 px
    // below the column top, inside the canvas.
    RightToLeft row(right - 6, y + 41, 4);
    // "Fit" is offered only while the zoom is above 1.
    if (zoom > 1) {
        const std::string_view fit = tr(lang, "Dessin entier (0)", "Fit (0)");
        row.place(chip_width(fit), 22);
        if (chip(p, fit, false).clicked) commands.emplace_back(cmd::ResetZoom{});
    }
    row.place(chip_width("+"), 22);
    if (chip(p, "+", false).clicked) commands.emplace_back(cmd::ZoomIn{});
    if (ImGui::IsItemHovered()) {
        ImGui::SetTooltip("%s", tr(lang, "Zoomer (+, ou Ctrl et molette, ou pincer)",
                                   "Zoom in (+, or Ctrl and wheel, or pinch)").data());
    }
    char label[32];
    // The zoom is written to one decimal place, so a zoom of 1.5 shows as "×1.5".
    std::snprintf(label, sizeof label, "×%.1f", double(zoom));
    const FontId mono = monospace(11);
    const float w = text_size(mono, label).x;
    row.place(w, text_size(mono, label).y);
    // The label is drawn where the row just placed it, read back from the cursor.
    const ImVec2 at = ImGui::GetCursorScreenPos();
    draw_text(ImGui::GetWindowDrawList(), mono, at, p[zoom > 1 ? 10 : 13], label);
    row.place(chip_width("−"), 22);
    if (chip(p, "−", false).clicked) commands.emplace_back(cmd::ZoomOut{});
    if (ImGui::IsItemHovered()) ImGui::SetTooltip("%s", tr(lang, "Dézoomer (−)", "Zoom out (−)").data());
    ImGui::PopID();
}

void mark_note_field(const ReviewBodyView& view, std::size_t item, ImVec2 mark, float column_right, float top,
                     float bottom, std::vector<AppCommand>& commands) {
    // The field is placed from the mark's screen position, the column's right edge and the
    // canvas's top and bottom.
    const ImVec2 at = mark_note_field_at(mark, column_right, top, bottom);
    ImGui::SetCursorScreenPos(at);
    ImGui::SetNextItemWidth(240);
    if (*view.focus_mark_note) {
        ImGui::SetKeyboardFocusHere();
        *view.focus_mark_note = false;
    }
    const char* hint = tr(view.lang, "Ce qui ne va pas ici (Entrée)", "What is wrong here (Enter)").data();
    // The vertical padding makes the field 28 px tall; with a 16-px font it is 6 px on each side.
    ImGui::PushStyleVar(ImGuiStyleVar_FramePadding, v(8, (28 - ImGui::GetFontSize()) / 2));
    const bool changed = typed_text_field("##mark-note", hint, *view.mark_note_draft);
    ImGui::PopStyleVar();
    toolkit_state_border(*view.palette);
    // Every edit sends the whole draft as the note of the selected mark.
    if (changed && *view.selected_mark) {
        commands.emplace_back(cmd::SetMarkNote{item, **view.selected_mark, *view.mark_note_draft});
    }
    // Leaving the field clears the selection through the pointer. In the frame of a click, that
    // pointer leads to the local ClickedMark, not to the application's selection.
    if (ImGui::IsItemDeactivated()) view.selected_mark->reset();
}

// A mark clicked in this frame, as the rest of the frame shows it: selected in the columns
// drawn after its own, its note field open on its note and asking for the keyboard at once.
struct ClickedMark {
    std::optional<std::size_t> mark;
    std::string note_draft;
    // Stays true unless the note field is drawn in this frame and takes the keyboard.
    bool focus = true;
    std::size_t command = 0;  ///< where its OpenMarkNote stands among the frame's commands
};

// What a canvas asked for: a mark clicked is the application's to select, by command, and the
// frame's own copy of the view shows it selected from here on; the marks dropped and removed
// are the application's to carry out.
void apply_canvas(ReviewBodyView& shown, ClickedMark& clicked, std::size_t item, const std::string& style_name,
                  const CanvasResult& result, std::vector<AppCommand>& commands) {
    // Commands go out in a fixed order: a dropped mark, then a selection, then a removal.
    if (result.drop) {
        commands.emplace_back(cmd::AddMark{item, result.drop->x, result.drop->y, style_name});
    }
    // A selection is ignored without an entry, or when its index is past the entry's marks.
    if (result.select && shown.entry && *result.select < shown.entry->m.size()) {
        // The draft starts from the mark's current note, and `command` records the index the
        // OpenMarkNote is about to take.
        clicked = ClickedMark{*result.select, shown.entry->m[*result.select].n, true, commands.size()};
        // Only the frame's copy is redirected to the local state, so canvases and the note field
        // drawn later treat the clicked mark as selected.
        shown.selected_mark = &clicked.mark;
        shown.mark_note_draft = &clicked.note_draft;
        shown.focus_mark_note = &clicked.focus;
        commands.emplace_back(cmd::OpenMarkNote{item, *result.select});
    }
    if (result.remove) {
        commands.emplace_back(cmd::RemoveMark{item, *result.remove});
    }
}

StyleMetrics metrics_of(const FontStyle& style) {
    return {style.ascender, style.cap_height, style.x_height, style.descender};
}

std::optional<CanvasOutline> canvas_outline(const std::shared_ptr<const CachedOutline>& entry) {
    if (!entry) return std::nullopt;
    // The mesh pointer points into the cached entry. It stays valid only while the caller holds
    // that shared_ptr, as show_item's `current` and `previous` vectors do.
    return CanvasOutline{entry->path.elements, &entry->mesh};
}

std::optional<core::Rect> bounds_of(const std::shared_ptr<const CachedOutline>& entry) {
    if (!entry) return std::nullopt;
    return entry->bounds;
}


std::shared_ptr<const CachedOutline> outline_of(const ReviewBodyView& view, std::string_view name, std::size_t style,
                                                bool previous) {
    return cached_outline(*view.screen, view.font, view.previous, name, style, previous);
}

void context_strip(const ReviewBodyView& view, ImDrawList* painter, const StripBox& box, std::size_t item,
                   std::size_t style) {
    ReviewScreen& screen = *view.screen;
    const LoadedFont& font = *view.font;
    const ThemePalette& p = *view.palette;
    paint_strip_hairline(painter, box, p);
    std::shared_ptr<const ContextRun> run;
    // Proofing runs are cached per (item, style). A run is built only once compilation is no
    // longer pending, and a null result is not stored, so it is tried again on later frames.
    if (auto found = screen.contexts.find({item, style}); found != screen.contexts.end()) {
        run = found->second;
    } else {
        const CompileStatus status = poll_compile_status(font);
        if (status.state != CompileState::Pending) run = build_context_run(font, item, style, status.state);
        if (run) screen.contexts[{item, style}] = run;
    }
    if (!run) {
        // With no run, the strip shows a waiting notice instead.
        paint_context_waiting(painter, box, p, view.lang);
        return;
    }
    const FontStyle& fs = font.styles[style];
    ContextPaint paint;
    paint.show_old = view.previous && view.show_old;
    // The lambdas capture locals by reference, so they are valid only during paint_context_run
    // below.
    paint.mesh = [&](const std::string& name, bool previous) -> std::shared_ptr<const FillMesh> {
        auto entry = outline_of(view, name, style, previous);
        if (!entry) return nullptr;
        // The aliasing constructor keeps the whole cache entry alive while pointing at its mesh.
        return std::shared_ptr<const FillMesh>(entry, &entry->mesh);
    };
    paint.advance = [&](const std::string& name) { return item_advance(font, name, style).value_or(0); };
    paint_context_run(painter, *run, box, fs.ascender, fs.descender, p, paint);
}

// The inputs of the canvas of visible style `s`, all but its rectangle and its outlines.
CanvasInput canvas_input(const ReviewBodyView& view, std::size_t item_index, std::size_t s) {
    const FontStyle& style = view.font->styles[s];
    CanvasInput in;
    in.style_name = style.name;
    in.style_index = int(s);
    in.metrics = metrics_of(style);
    in.upm = view.font->upm;
    in.previous_loaded = view.previous != nullptr;
    in.show_old = view.show_old;
    in.points = view.points;
    in.ghost = view.ghost;
    in.mode = view.mode;
    // The join overlay uses the measure of this style, whereas the information line uses the main
    // style's measure. A style that has no measure yet draws without the overlay.
    if (view.mode == ReviewMode::Joins && view.measurements && !view.measurements->empty()) {
        if (auto m = view.measurements->find({item_index, s}); m != view.measurements->end()) {
            in.join = CanvasJoin{&m->second, view.touching_group};
        }
    }
    if (view.entry) in.marks = view.entry->m;
    if (view.entry_before) in.previous_marks = view.entry_before->m;
    in.previous_pass_number = view.pass_before;
    // In columns drawn after a click in the same frame, this is already the clicked mark.
    in.selected_mark = *view.selected_mark;
    in.mark_mode = view.mark_mode;
    in.palette = view.palette;
    in.lang = view.lang;
    return in;
}

// `shown` is the frame's own copy of the view: what the strip's switches and the canvases
// change in it shows in the columns drawn after them, and goes to the application as commands.
void show_item(ReviewBodyView shown, const Rect& area, std::size_t item_index, std::vector<AppCommand>& commands) {
    const ReviewBodyView& view = shown;
    const LoadedFont& font = *view.font;
    const ReviewItem& item = font.items[item_index];
    const std::string name = item.name;  // the lookup key
    ImDrawList* painter = ImGui::GetWindowDrawList();
    const ThemePalette& p = *view.palette;
    // The item area has 20-px side margins and a 16-px top margin. The information line sits 30 px
    // down, and the marks line or the columns start 52 px down.
    const float x0 = area.min_x + 20, y0 = area.min_y + 16;
    const float content_width = (area.max_x - 20) - x0;

    item_header(view, painter, item, x0, y0);
    information_line(view, painter, item_index, item, x0, y0 + 30);
    float y = y0 + 52;
    if (const Entry* entry = view.entry; entry && !entry->m.empty()) {
        const std::string text = std::string(tr(view.lang, "Repères", "Marks")) +
                                 std::string(label_separator(view.lang)) + join_texts(mark_labels(entry->m, 1), "  ·  ");
        paint_text_at(painter, x0, y - 4, {0, 0}, text, monospace(11), p[20], content_width);
        y += 18;
    }

    // The snapshot lets each switch the strip flips become its own toggle command.
    const ReviewBodyView before = shown;
    const std::size_t current_pass = std::size_t(view.review->current);
    if (comparison_strip_shown(current_pass, view.previous != nullptr)) {
        const ComparisonStripState strip{view.review, current_pass, name, view.previous != nullptr, view.lang};
        y = comparison_strip(painter, p, strip, x0, y, content_width, shown.show_old, shown.ghost);
        if (shown.show_old != before.show_old) commands.emplace_back(cmd::ToggleShowOld{});
        if (shown.ghost != before.ghost) commands.emplace_back(cmd::ToggleGhost{});
    }

    const std::span<const std::size_t> visible = view.visible;
    const StyleColumns columns = style_columns(content_width, visible.size(), view.context);
    const float ch = columns.context_height;
    // All outlines and frame data are gathered before any drawing, so the content box spans every
    // visible style and all columns share one base scale. Previous outlines are fetched only when
    // a previous version is loaded.
    std::vector<std::shared_ptr<const CachedOutline>> current(visible.size()), previous(visible.size());
    std::vector<FrameInput> frame(visible.size());
    for (std::size_t i = 0; i < visible.size(); ++i) {
        const std::size_t s = visible[i];
        current[i] = outline_of(view, name, s, false);
        if (view.previous) previous[i] = outline_of(view, name, s, true);
        frame[i] = {item_advance(font, name, s).value_or(0), metrics_of(font.styles[s]), bounds_of(current[i]),
                    bounds_of(previous[i])};
    }
    const ContentBox box = content_box(frame, font.upm);
    // The drawing height is what remains between `y` and the area's bottom once the proofing
    // strip's height is set aside.
    const float dh = drawing_height(area.max_y, y, ch);
    const float base = base_scale(columns.width, dh, box);
    const bool pending = compile_pending(font);

    std::optional<ImVec2> mark_pos;
    float mark_column_right = 0;
    ClickedMark clicked;
    for (std::size_t i = 0; i < visible.size(); ++i) {
        const std::size_t s = visible[i];
        const FontStyle& style = font.styles[s];
        const float x = columns.x(x0, i);
        column_header(view, painter, style, x, columns.width, y);

        CanvasInput in = canvas_input(view, item_index, s);
        // The canvas begins 22 px below the column top, under the style header, and the proofing
        // strip starts 8 px below the canvas.
        in.rect = Rect{x, y + 22, x + columns.width, y + 22 + dh};
        in.first_column = i == 0;
        in.content_box = box;
        in.base = base;
        in.advance = frame[i].advance;
        in.current = canvas_outline(current[i]);
        in.previous = canvas_outline(previous[i]);
        in.compile_pending = pending;

        const auto& pan = shown.pan;
        const CanvasView canvas_before{shown.zoom, pan ? std::optional<core::Point>(core::Point{pan->first, pan->second})
                                                       : std::nullopt};
        CanvasView canvas_view = canvas_before;
        const CanvasResult result = glyph_canvas(painter, in, canvas_view);
        // The new zoom and pan are kept in `shown`, so the columns after this one draw with them
        // in the same frame.
        if (canvas_view != canvas_before) {
            // The wheel, a pinch, a drag or a double click moved the drawing.
            shown.zoom = canvas_view.zoom;
            shown.pan.reset();
            if (canvas_view.pan) shown.pan = std::pair{canvas_view.pan->x, canvas_view.pan->y};
            // The step's second field is set exactly when the canvas left no pan.
            commands.emplace_back(cmd::SetZoom{ZoomStep{shown.zoom, !shown.pan, shown.pan}});
        }
        // When several canvases show the mark, the last one wins, and its column's right edge
        // bounds the note field.
        if (result.mark_shown) {
            mark_pos = result.mark_pos;
            mark_column_right = in.rect.max_x;
        }
        apply_canvas(shown, clicked, item_index, style.name, result, commands);

        // The zoom bar is drawn once, with the last column, after its canvas, at that column's
        // right edge.
        if (i + 1 == visible.size()) zoom_toolbar(view, x + columns.width, y, commands);
        // Proofing strips appear only when style_columns reserved a positive height for them.
        if (ch > 0) context_strip(view, painter, StripBox{x, columns.width, y + 22 + dh + 8, ch}, item_index, s);
    }
    // The note field appears only when a canvas showed the mark and a mark is selected, either the
    // application's or one clicked in this frame.
    if (mark_pos && *view.selected_mark) {
        mark_note_field(view, item_index, *mark_pos, mark_column_right, y + 22, y + 22 + dh, commands);
    }
    // When the field took the keyboard this frame, `focus` is false and the command records that
    // the keyboard was already asked for. When the field was not drawn, it stays unasked.
    if (clicked.mark) std::get<cmd::OpenMarkNote>(commands[clicked.command]).keyboard_asked = !clicked.focus;
}

}  // namespace

float status_badge(ImDrawList* painter, float x, float y, std::string_view text, Rgba8 colour, bool filled,
                   std::uint32_t ring, Rgba8 muted) {
    const FontId font = monospace(10);
    const ImVec2 size = text_size(font, text);
    // The badge is the text width plus 7 px of padding on each side, and 18 px tall.
    const float w = size.x + 14;
    if (filled) painter->AddRectFilled(v(x, y), v(x + w, y + 18), scaled_colour(colour, 0.18f), 3);
    // A badge in the muted colour takes the ring colour as its border. Any other badge is outlined
    // in its own colour.
    const std::uint32_t border = colour == muted ? ring : packed(colour);
    stroke_inside(painter, {x, y, x + w, y + 18}, border, 3);
    draw_text(painter, font, v(x + 7, y + (18 - size.y) / 2), packed(colour), text);
    return x + w;
}


std::vector<AppCommand> review_body(const ReviewBodyView& view, const Rect& area) {
    std::vector<AppCommand> commands;
    ImDrawList* painter = ImGui::GetWindowDrawList();
    // The clip rectangle covers the whole body and is popped after, so nothing either branch draws
    // spills outside `area`.
    painter->PushClipRect(v(area.min_x, area.min_y), v(area.max_x, area.max_y), true);
    if (view.item) {
        // The view is passed by value here, which gives show_item the per-frame copy it changes.
        show_item(view, area, *view.item, commands);
    } else {
        show_empty_card(view, area, commands);
    }
    painter->PopClipRect();
    return commands;
}

}  // namespace control
