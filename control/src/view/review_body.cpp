#include "view/review_body.h"

#include <imgui.h>
#include <imgui_internal.h>
#include <unicode/uchar.h>
#include <unicode/utf8.h>

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "app/app.h"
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
    for (std::int32_t at = 0; at < length;) {
        UChar32 c = 0;
        U8_NEXT(bytes, at, length, c);
        if (c < 0x21 || (c >= 0x7F && c <= 0x9F) || u_hasBinaryProperty(c, UCHAR_WHITE_SPACE)) return false;
        if (!ui_font_has_glyph(proportional(16), unsigned(c))) return false;
    }
    return true;
}

StatusFilter filter_of(const App& app) { return app.nav.filter; }

void show_empty_card(App& app, const Rect& area) {
    const auto [measured, needed] = app.measure_progress();
    const EmptyListFacts facts{app.nav.items.empty(), app.mode, filter_of(app), app.nav.at_end,
                               needed > 0 && measured >= needed};
    const std::string_view reason = empty_list_reason(facts, app.lang);
    const StatusCounts counts = app.list_counts().statuses;
    ImGui::SetCursorScreenPos(v(area.centre_x() - 260, area.centre_y() - 100));
    ImGui::BeginChild("##empty-list", v(520, 200), false, ImGuiWindowFlags_NoScrollbar | ImGuiWindowFlags_NoBackground);
    const EmptyCardAction action = empty_list_card(app.palette, app.lang, app.mode, reason, counts);
    ImGui::EndChild();
    if (action == EmptyCardAction::ShowEverything) {
        app.show_everything();
    } else if (action == EmptyCardAction::NewPass) {
        app.new_pass_from_fixes();
    }
}

// The name, code points, characters and badges; answers nothing, the running y is fixed.
void item_header(App& app, ImDrawList* painter, const ReviewItem& item, float x0, float y0) {
    const ThemePalette& p = app.palette;
    float r = paint_text_at(painter, x0, y0, {0, 0}, item.name, semibold(20), p[10], 1e9f).max_x;
    std::string codes = item_codes(item);
    if (codes.empty()) codes = tr(app.lang, "non codé", "unencoded");
    r = paint_text_at(painter, r + 14, y0 + 6, {0, 0}, codes, monospace(11), p[12], 1e9f).max_x + 14;
    const std::string characters = item_characters(item);
    if (printable(characters)) {
        r = paint_text_at(painter, r, y0 + 2, {0, 0}, characters, proportional(16), p[12], 1e9f).max_x + 14;
    }
    const Pass* pass = app.pass();
    const Entry* entry = pass ? find_entry(*pass, item.name) : nullptr;
    const std::string_view status = entry ? std::string_view(entry->s) : std::string_view();
    float right = 0;
    if (status == k_status_fix) {
        right = status_badge(painter, r, y0 + 3, tr(app.lang, "À CORRIGER", "TO FIX"), p.colour(20), true, p[20],
                             p.colour(12));
    } else if (status == k_status_ok) {
        right = status_badge(painter, r, y0 + 3, tr(app.lang, "VALIDÉ", "APPROVED"), p.colour(14), false, p[14],
                             p.colour(12));
    } else {
        right = status_badge(painter, r, y0 + 3, tr(app.lang, "PAS ENCORE VU", "NOT SEEN YET"), p.colour(12), false,
                             p[9], p.colour(12));
    }
    if (app.changes) {
        const bool changed = app.changes->contains(item.name);
        const Rgba8 colour = p.colour(changed ? 20 : 13);
        status_badge(painter, right + 8, y0 + 3,
                     changed ? tr(app.lang, "MODIFIÉ", "CHANGED") : tr(app.lang, "INCHANGÉ", "UNCHANGED"), colour, false,
                     packed(colour), p.colour(12));
    }
}

void information_line(App& app, ImDrawList* painter, std::size_t item_index, const ReviewItem& item, float x0,
                      float y) {
    const LoadedFont& font = *app.font;
    const std::size_t main_style = app.main_style_index().value_or(0);
    const double advance = item_advance(font, item.name, main_style).value_or(0);
    const std::string group(char_group_label(item.group, app.lang == Lang::En).value_or(""));
    const std::string position = format_count(app.nav.pos + 1, app.lang);
    const std::string total = format_count(app.nav.items.size(), app.lang);
    const std::string_view advance_word = tr(app.lang, "chasse", "advance");
    std::string text = group + " · n° " + position + " / " + total + " · ";
    if (app.mode != ReviewMode::Joins) {
        const std::shared_ptr<const CachedOutline> outline = cached_outline(app, item.name, main_style, false);
        const std::size_t contours = outline ? path_contour_count(outline->path) : 0;
        text += std::string(advance_word) + " " + whole(advance) + " · " + std::to_string(contours) +
                (contours < 2 ? " contour" : " contours");
    } else {
        std::string names;
        if (auto pair = shaped_pair(font, item_index, main_style)) {
            for (std::size_t i = 0; i < pair->glyphs.size(); ++i) names += (i ? " + " : "") + pair->glyphs[i].name;
        }
        const auto measure = app.join_walk.measurements.find({item_index, main_style});
        const std::string verdict = measure != app.join_walk.measurements.end()
                                        ? join_label(measure->second, app.lang == Lang::En)
                                        : std::string(tr(app.lang, "mesure…", "measuring…"));
        text += names + " · " + std::string(advance_word) + " " + whole(advance) + " · " + verdict;
    }
    paint_text_at(painter, x0, y, {0, 0}, text, monospace(11), app.palette[12], 1e9f);
}

// The style header of one column: its name, the "before" marker and its location.
void column_header(App& app, ImDrawList* painter, const FontStyle& style, float x, float width, float y) {
    const ThemePalette& p = app.palette;
    const float mid = y + 11;
    const Rect name = paint_text_at(painter, x, mid, {0, 1}, style.name, semibold(12.5f), p[11], width);
    if (app.previous && app.view.show_old) {
        paint_text_at(painter, name.max_x + 8, mid, {0, 1}, tr(app.lang, "· avant", "· before"), proportional(12.5f),
                      p[20], width);
    }
    const std::string location = join_texts(location_labels(style.location), " ");
    paint_text_at(painter, x + width, mid, {2, 1}, location, monospace(10.5f), p[12], width);
}

void zoom_toolbar(App& app, float right, float y) {
    const ThemePalette& p = app.palette;
    ImGui::PushID("zoom-bar");
    RightToLeft row(right - 6, y + 41, 4);
    std::optional<float> factor;
    if (app.view.zoom > 1) {
        const std::string_view fit = tr(app.lang, "Dessin entier (0)", "Fit (0)");
        row.place(chip_width(fit), 22);
        if (chip(p, fit, false).clicked) {
            app.view.zoom = 1;
            app.view.pan.reset();
        }
    }
    row.place(chip_width("+"), 22);
    if (chip(p, "+", false).clicked) factor = 1.5f;
    if (ImGui::IsItemHovered()) {
        ImGui::SetTooltip("%s", tr(app.lang, "Zoomer (+, ou Ctrl et molette, ou pincer)",
                                   "Zoom in (+, or Ctrl and wheel, or pinch)").data());
    }
    char label[32];
    std::snprintf(label, sizeof label, "×%.1f", double(app.view.zoom));
    const FontId mono = monospace(11);
    const float w = text_size(mono, label).x;
    row.place(w, text_size(mono, label).y);
    const ImVec2 at = ImGui::GetCursorScreenPos();
    draw_text(ImGui::GetWindowDrawList(), mono, at, p[app.view.zoom > 1 ? 10 : 13], label);
    row.place(chip_width("−"), 22);
    if (chip(p, "−", false).clicked) factor = 1 / 1.5f;
    if (ImGui::IsItemHovered()) ImGui::SetTooltip("%s", tr(app.lang, "Dézoomer (−)", "Zoom out (−)").data());
    if (factor) {
        const CanvasView view = zoom_by_button({app.view.zoom, std::nullopt}, *factor);
        app.view.zoom = view.zoom;
        if (app.view.zoom == 1) app.view.pan.reset();
    }
    ImGui::PopID();
}

void mark_note_field(App& app, std::size_t item, ImVec2 mark, float column_right, float top, float bottom) {
    const ImVec2 at = mark_note_field_at(mark, column_right, top, bottom);
    ImGui::SetCursorScreenPos(at);
    ImGui::SetNextItemWidth(240);
    if (app.editing.focus_mark_note) {
        ImGui::SetKeyboardFocusHere();
        app.editing.focus_mark_note = false;
    }
    const char* hint = tr(app.lang, "Ce qui ne va pas ici (Entrée)", "What is wrong here (Enter)").data();
    ImGui::PushStyleVar(ImGuiStyleVar_FramePadding, v(8, (28 - ImGui::GetFontSize()) / 2));
    const bool changed = typed_text_field("##mark-note", hint, app.editing.mark_note_draft);
    ImGui::PopStyleVar();
    toolkit_state_border(app.palette);
    if (changed && app.editing.selected_mark) {
        app.set_mark_note(item, *app.editing.selected_mark, app.editing.mark_note_draft);
    }
    if (ImGui::IsItemDeactivated()) app.editing.selected_mark.reset();
}

// Carries out what a canvas asked for, before the next column is drawn.
void apply_canvas(App& app, std::size_t item, const std::string& style_name, const CanvasResult& result) {
    // The mark's note field comes up at once: what is typed from now on is its note.
    if (result.drop && app.add_mark(item, result.drop->x, result.drop->y, style_name)) app.await_text_field();
    if (result.select) {
        const Entry* entry = app.entry_of(item);
        if (entry && *result.select < entry->m.size()) {
            app.editing.selected_mark = *result.select;
            app.editing.mark_note_draft = entry->m[*result.select].n;
            app.editing.focus_mark_note = true;
            app.await_text_field();
        }
    }
    Pass* pass = app.pass();
    if (result.remove && pass) {
        const auto found = pass->st.find(app.item_name(item));
        if (found != pass->st.end() && *result.remove < found->second.m.size()) {
            found->second.m.erase(found->second.m.begin() + std::ptrdiff_t(*result.remove));
            app.editing.selected_mark.reset();
            app.mark_item_dirty(found->first);
        }
    }
}

StyleMetrics metrics_of(const FontStyle& style) {
    return {style.ascender, style.cap_height, style.x_height, style.descender};
}

std::optional<CanvasOutline> canvas_outline(const std::shared_ptr<const CachedOutline>& entry) {
    if (!entry) return std::nullopt;
    return CanvasOutline{entry->path.elements, &entry->mesh};
}

std::optional<core::Rect> bounds_of(const std::shared_ptr<const CachedOutline>& entry) {
    if (!entry) return std::nullopt;
    return entry->bounds;
}

void context_strip(App& app, ImDrawList* painter, const StripBox& box, std::size_t item, std::size_t style) {
    ReviewScreen& screen = review_screen(app);
    const ThemePalette& p = app.palette;
    paint_strip_hairline(painter, box, p);
    std::shared_ptr<const ContextRun> run;
    if (auto found = screen.contexts.find({item, style}); found != screen.contexts.end()) {
        run = found->second;
    } else {
        const CompileStatus status = poll_compile_status(*app.font);
        if (status.state != CompileState::Pending) run = build_context_run(*app.font, item, style, status.state);
        if (run) screen.contexts[{item, style}] = run;
    }
    if (!run) {
        paint_context_waiting(painter, box, p, app.lang);
        return;
    }
    const FontStyle& fs = app.font->styles[style];
    ContextPaint paint;
    paint.show_old = app.previous && app.view.show_old;
    paint.mesh = [&](const std::string& name, bool previous) -> std::shared_ptr<const FillMesh> {
        auto entry = cached_outline(app, name, style, previous);
        if (!entry) return nullptr;
        return std::shared_ptr<const FillMesh>(entry, &entry->mesh);
    };
    paint.advance = [&](const std::string& name) { return item_advance(*app.font, name, style).value_or(0); };
    paint_context_run(painter, *run, box, fs.ascender, fs.descender, p, paint);
}

void show_item(App& app, const Rect& area, std::size_t item_index) {
    const LoadedFont& font = *app.font;
    const ReviewItem& item = font.items[item_index];
    const std::string name = item.name;  // the lookup key, kept while the review changes below
    ImDrawList* painter = ImGui::GetWindowDrawList();
    const ThemePalette& p = app.palette;
    const float x0 = area.min_x + 20, y0 = area.min_y + 16;
    const float content_width = (area.max_x - 20) - x0;

    item_header(app, painter, item, x0, y0);
    information_line(app, painter, item_index, item, x0, y0 + 30);
    float y = y0 + 52;
    if (const Entry* entry = app.entry_of(item_index); entry && !entry->m.empty()) {
        const std::string text = std::string(tr(app.lang, "Repères", "Marks")) + std::string(label_separator(app.lang)) +
                                 join_texts(mark_labels(entry->m, 1), "  ·  ");
        paint_text_at(painter, x0, y - 4, {0, 0}, text, monospace(11), p[20], content_width);
        y += 18;
    }

    if (comparison_strip_shown(std::size_t(app.review().current), app.previous != nullptr)) {
        const ComparisonStripState strip{&app.review(), std::size_t(app.review().current), name, app.previous != nullptr,
                                         app.lang};
        y = comparison_strip(painter, p, strip, x0, y, content_width, app.view.show_old, app.settings.ghost);
    }

    const std::vector<std::size_t> visible = app.visible_styles();
    const StyleColumns columns = style_columns(content_width, visible.size(), app.settings.context);
    const float ch = columns.context_height;
    std::vector<std::shared_ptr<const CachedOutline>> current(visible.size()), previous(visible.size());
    std::vector<FrameInput> frame(visible.size());
    for (std::size_t i = 0; i < visible.size(); ++i) {
        const std::size_t s = visible[i];
        current[i] = cached_outline(app, name, s, false);
        if (app.previous) previous[i] = cached_outline(app, name, s, true);
        frame[i] = {item_advance(font, name, s).value_or(0), metrics_of(font.styles[s]), bounds_of(current[i]),
                    bounds_of(previous[i])};
    }
    const ContentBox box = content_box(frame, font.upm);
    const float dh = drawing_height(area.max_y, y, ch);
    const float base = base_scale(columns.width, dh, box);

    const Pass* pass = app.pass();
    const Pass* before = pass && app.review().current > 0 ? &app.review().passes[app.review().current - 1] : nullptr;
    const Entry* before_entry = before ? find_entry(*before, name) : nullptr;
    const bool pending = compile_pending(font);

    std::optional<ImVec2> mark_pos;
    float mark_column_right = 0;
    for (std::size_t i = 0; i < visible.size(); ++i) {
        const std::size_t s = visible[i];
        const FontStyle& style = font.styles[s];
        const float x = columns.x(x0, i);
        column_header(app, painter, style, x, columns.width, y);

        const Entry* entry = app.entry_of(item_index);
        CanvasInput in;
        in.rect = Rect{x, y + 22, x + columns.width, y + 22 + dh};
        in.style_name = style.name;
        in.style_index = int(s);
        in.first_column = i == 0;
        in.content_box = box;
        in.base = base;
        in.metrics = metrics_of(style);
        in.advance = frame[i].advance;
        in.upm = font.upm;
        in.current = canvas_outline(current[i]);
        in.previous = canvas_outline(previous[i]);
        in.previous_loaded = app.previous != nullptr;
        in.show_old = app.view.show_old;
        in.points = app.settings.points;
        in.ghost = app.settings.ghost;
        in.mode = app.mode;
        in.compile_pending = pending;
        if (app.mode == ReviewMode::Joins && !app.join_walk.measurements.empty()) {
            if (auto m = app.join_walk.measurements.find({item_index, s}); m != app.join_walk.measurements.end()) {
                in.join = CanvasJoin{&m->second, app.join_walk.touching_groups.contains(item.group)};
            }
        }
        if (entry) in.marks = entry->m;
        if (before_entry) in.previous_marks = before_entry->m;
        in.previous_pass_number = before ? app.review().current : 0;
        in.selected_mark = app.editing.selected_mark;
        in.mark_mode = app.editing.mark_mode;
        in.palette = &p;
        in.lang = app.lang;

        const auto& pan = app.view.pan;
        CanvasView view{app.view.zoom,
                        pan ? std::optional<core::Point>(core::Point{pan->first, pan->second}) : std::nullopt};
        const CanvasResult result = glyph_canvas(painter, in, view);
        app.view.zoom = view.zoom;
        if (view.pan) {
            app.view.pan = std::pair{view.pan->x, view.pan->y};
        } else {
            app.view.pan.reset();
        }
        if (result.mark_shown) {
            mark_pos = result.mark_pos;
            mark_column_right = in.rect.max_x;
        }
        apply_canvas(app, item_index, style.name, result);

        if (i + 1 == visible.size()) zoom_toolbar(app, x + columns.width, y);
        if (ch > 0) context_strip(app, painter, StripBox{x, columns.width, y + 22 + dh + 8, ch}, item_index, s);
    }
    if (mark_pos && app.editing.selected_mark) {
        mark_note_field(app, item_index, *mark_pos, mark_column_right, y + 22, y + 22 + dh);
    }
}

}  // namespace

float status_badge(ImDrawList* painter, float x, float y, std::string_view text, Rgba8 colour, bool filled,
                   std::uint32_t ring, Rgba8 muted) {
    const FontId font = monospace(10);
    const ImVec2 size = text_size(font, text);
    const float w = size.x + 14;
    if (filled) painter->AddRectFilled(v(x, y), v(x + w, y + 18), scaled_colour(colour, 0.18f), 3);
    const std::uint32_t border = colour == muted ? ring : packed(colour);
    stroke_inside(painter, {x, y, x + w, y + 18}, border, 3);
    draw_text(painter, font, v(x + 7, y + (18 - size.y) / 2), packed(colour), text);
    return x + w;
}

void review_body(App& app, const Rect& area) {
    if (!app.font) return;
    review_screen(app);
    const std::size_t n = app.nav.items.size();
    bool any = false;
    if (n > 0 && !app.nav.at_end) {
        // The current item passing means something does; only otherwise is the list searched.
        any = app.matches_filter(app.nav.pos);
        if (!any) {
            if (const auto first = app.first_match_position()) {
                app.nav.pos = *first;
                any = true;
            }
        }
    }
    ImDrawList* painter = ImGui::GetWindowDrawList();
    painter->PushClipRect(v(area.min_x, area.min_y), v(area.max_x, area.max_y), true);
    if (!any || app.nav.pos >= n) {
        show_empty_card(app, area);
    } else {
        app.reset_view_on_item_change();
        show_item(app, area, app.nav.items[app.nav.pos]);
    }
    painter->PopClipRect();
}

}  // namespace control
