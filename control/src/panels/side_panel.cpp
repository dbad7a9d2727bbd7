#include "panels/side_panel.h"

#include <imgui.h>

#include <algorithm>
#include <array>
#include <memory>
#include <span>

#include "app/app.h"
#include "panels/font_panel.h"
#include "panels/pass_panel.h"
#include "platform/fonts.h"
#include "source/char_groups.h"
#include "source/item_queries.h"
#include "ui/empty_list_card.h"
#include "ui/icons.h"
#include "ui/menu_entry.h"
#include "ui/panel_text.h"
#include "ui/widgets.h"
#include "view/canvas_geometry.h"
#include "view/fill_mesh.h"
#include "view/outline_paint.h"
#include "view/review_layout.h"
#include "view/review_screen.h"

namespace control {

namespace {

constexpr float k_fix_row_height = 40;
constexpr float k_style_row_height = 26;

ImVec2 v(float x, float y) { return ImVec2(x, y); }

void vertical_line(ImDrawList* painter, float x, float y0, float y1, std::uint32_t colour) {
    painter->AddLine(v(x, y0), v(x, y1), colour, 1);
}

/// A region with inner margins left and right (and nothing above), closed by a bottom
/// margin: the toolkit's widgets measure their width from the region.
template <class Body>
void margin_frame(const char* id, Body&& body) {
    ImGui::PushStyleVar(ImGuiStyleVar_CellPadding, v(10, 0));
    if (ImGui::BeginTable(id, 1, ImGuiTableFlags_PadOuterX)) {
        ImGui::TableNextColumn();
        body();
        ImGui::EndTable();
    }
    ImGui::PopStyleVar();
    ImGui::Dummy(v(0, 12));
}

void fix_row(App& app, std::size_t position, std::size_t thumb_style, std::optional<std::size_t>& clicked) {
    const std::size_t index = app.nav.items[position];
    const ReviewItem& item = app.font->items[index];
    const ThemePalette& palette = app.palette;
    ImGui::PushID(static_cast<int>(position));
    const float width = std::max(ImGui::GetContentRegionAvail().x, 1.0f);
    const bool pressed = ImGui::InvisibleButton("##fix-row", v(width, k_fix_row_height));
    const bool hovered = ImGui::IsItemHovered();
    ImGui::PopID();
    if (pressed) clicked = position;
    if (!ImGui::IsItemVisible()) return;

    ImDrawList* painter = ImGui::GetWindowDrawList();
    const ImVec2 min = ImGui::GetItemRectMin(), max = ImGui::GetItemRectMax();
    const bool current = app.current_item() == index;
    if (current) painter->AddRectFilled(min, max, palette[4]);
    else if (hovered) painter->AddRectFilled(min, max, palette[3]);
    hairline_above(painter, min.x, max.x, max.y, palette[6]);

    if (thumb_style < app.font->styles.size()) {
        if (const std::shared_ptr<const CachedOutline> outline = cached_outline(app, item.name, thumb_style, false)) {
            const FillMesh* mesh = &outline->mesh;
            const FontStyle& style = app.font->styles[thumb_style];
            const double s = 28 / std::max(style.ascender - style.descender, 1.0);
            double centre = 0;
            if (!mesh->vertices.empty()) {
                const auto [lo, hi] = std::minmax_element(mesh->vertices.begin(), mesh->vertices.end(),
                                                          [](const MeshVertex& a, const MeshVertex& b) { return a.x < b.x; });
                centre = (double(lo->x) + double(hi->x)) / 2;
            } else if (const auto advance = item_advance(*app.font, item.name, thumb_style)) {
                centre = *advance / 2;
            }
            const Placement placement{float(min.x + 25 - centre * s), float(min.y + 6 + style.ascender * s), float(s)};
            outline_fill(painter, *mesh, placement, palette[10]);
        }
    }
    const float text_width = (max.x - 10) - (min.x + 50);
    paint_text_at(painter, min.x + 50, min.y + 7, {0, 0}, item.name, monospace(11), palette[current ? 10 : 11],
                  text_width);
    const FixRowLine line = fix_row_line(app.lang, app.entry_of(index));
    paint_text_at(painter, min.x + 50, min.y + 29, {0, 1}, line.text, proportional(12), palette[line.slot], text_width);
    if (hovered) {
        ImGui::BeginTooltip();
        ImGui::TextUnformatted(item.name.c_str());
        ImGui::EndTooltip();
    }
}

void fix_rows(App& app, const std::vector<std::size_t>& fixes) {
    if (fixes.empty()) {
        margin_frame("##fix-empty", [&] { fix_list_empty(app.palette, app.lang, app.joins); });
        return;
    }
    const std::vector<std::size_t>& visible = app.visible_styles();
    const std::size_t thumb_style = visible.empty() ? 0 : visible[visible.size() / 2];
    std::optional<std::size_t> clicked;
    // Only the rows in view are laid out and painted: a list of thousands costs a screenful.
    ImGuiListClipper clipper;
    clipper.Begin(static_cast<int>(fixes.size()), k_fix_row_height + ImGui::GetStyle().ItemSpacing.y);
    while (clipper.Step()) {
        for (int i = clipper.DisplayStart; i < clipper.DisplayEnd; ++i)
            fix_row(app, fixes[static_cast<std::size_t>(i)], thumb_style, clicked);
    }
    clipper.End();
    if (clicked) side_panel_go_to(app, *clicked);
}

void group_rows(App& app, const std::array<StatusCounts, k_char_group_count>& groups) {
    const ThemePalette& palette = app.palette;
    std::optional<std::uint64_t> clicked;
    for (std::uint64_t g = 0; g < k_char_group_count; ++g) {
        const StatusCounts& counts = groups[g];
        if (counts.total == 0) continue;
        const CharGroup& row = CHAR_GROUPS[g];
        const Response r = list_row(palette, app.nav.group_filter == g, app.lang == Lang::Fr ? row.fr : row.en,
                                    group_progress_text(app.lang, counts));
        if (r.clicked) clicked = g;
        if (ImGui::IsItemVisible() && counts.total > 0) {
            ImDrawList* painter = ImGui::GetWindowDrawList();
            const float length = r.rect.max_x - r.rect.min_x - 20;
            const float x0 = r.rect.min_x + 10, y0 = r.rect.max_y - 3;
            const float ok = length * float(counts.ok) / float(counts.total);
            const float fix = length * float(counts.fix) / float(counts.total);
            if (ok > 0) painter->AddRectFilled(v(x0, y0), v(x0 + ok, y0 + 2), palette[14]);
            if (fix > 0) painter->AddRectFilled(v(x0 + ok, y0), v(x0 + ok + fix, y0 + 2), palette[20]);
        }
    }
    if (clicked) side_panel_pick_group(app, *clicked);
}

void side_tabs(App& app, float height, const std::vector<std::size_t>& fixes) {
    ImGui::BeginChild("##side-upper", v(0, height), false, ImGuiWindowFlags_NoScrollbar | ImGuiWindowFlags_NoBackground);
    const std::array<std::string, 2> labels = {
        std::string(tr(app.lang, "À corriger", "To fix")) + " · " + std::to_string(fixes.size()),
        std::string(tr(app.lang, "Groupes", "Groups"))};
    std::size_t selected = app.view.side_tab == SideTab::Groups ? 1 : 0;
    if (segmented_tabs(app.palette, labels, selected)) {
        app.view.side_tab = selected == 1 ? SideTab::Groups : SideTab::Fix;
    }
    ImGui::BeginChild("##side-list", v(0, 0), false, ImGuiWindowFlags_NoBackground);
    ImGui::PushStyleVar(ImGuiStyleVar_ItemSpacing, v(6, 4));
    if (app.view.side_tab == SideTab::Fix) fix_rows(app, fixes);
    else group_rows(app, app.list_counts().groups);
    ImGui::PopStyleVar();
    ImGui::EndChild();
    ImGui::EndChild();
}

void run_pass_word(App& app, FrameContext& frame, const std::string& word) {
    if (word == "export") app.export_review();
    else if (word == "import") app.import_review_dialog();
    else if (word == "copy") app.copy_fix_list(frame);
    else if (word == "pass") app.new_pass_from_fixes();
    else if (word == "stop") app.stop_comparing();
    else if (word == "compare") app.previous_version_dialog();
}

void style_rows(App& app) {
    const ThemePalette& palette = app.palette;
    const std::vector<std::size_t>& visible = app.visible_styles();
    std::optional<std::size_t> clicked;
    for (std::size_t s = 0; s < app.font->styles.size(); ++s) {
        const FontStyle& style = app.font->styles[s];
        const bool shown = std::find(visible.begin(), visible.end(), s) != visible.end();
        ImGui::PushID(static_cast<int>(s));
        const float width = std::max(ImGui::GetContentRegionAvail().x, 1.0f);
        if (ImGui::InvisibleButton("##style-row", v(width, k_style_row_height))) clicked = s;
        const bool hovered = ImGui::IsItemHovered();
        ImGui::PopID();
        if (!ImGui::IsItemVisible()) continue;
        ImDrawList* painter = ImGui::GetWindowDrawList();
        const ImVec2 min = ImGui::GetItemRectMin(), max = ImGui::GetItemRectMax();
        const float mid = (min.y + max.y) / 2;
        if (hovered) painter->AddRectFilled(min, max, palette[3]);
        hairline_above(painter, min.x, max.x, max.y, palette[6]);
        const int slot = shown ? 11 : 13;
        paint_icon(painter, v(min.x + 18 - 7.5f, mid - 7.5f), v(min.x + 18 + 7.5f, mid + 7.5f),
                   shown ? IconKind::Eye : IconKind::StruckEye, palette[slot]);
        const std::string place = join_texts(location_labels(style.location), " ");
        const Rect right = paint_text_at(painter, max.x - 10, mid, {2, 1}, place, monospace(11), palette[12], 1e9f);
        paint_text_at(painter, min.x + 34, mid, {0, 1}, style.name, proportional(12.5f), palette[slot],
                      right.min_x - 8 - (min.x + 34));
        if (hovered) {
            ImGui::BeginTooltip();
            ImGui::TextUnformatted(tr(app.lang, "Montrer ou masquer cette colonne", "Show or hide this column").data());
            ImGui::EndTooltip();
        }
    }
    if (clicked) app.toggle_style_hidden(*clicked);
}

void main_tab_body(App& app, FrameContext& frame) {
    ImGui::PushStyleVar(ImGuiStyleVar_ItemSpacing, v(6, 4));
    if (app.view.main_tab == MainTab::Review) {
        std::string word;
        margin_frame("##pass-frame", [&] {
            PassPanelState state;
            state.lang = app.lang;
            state.joins = app.joins;
            state.pass_index = app.review().current;
            state.pass = app.pass();
            state.counts = app.list_counts().statuses;
            state.previous_error = app.previous_error;
            if (app.changes) state.changed = app.list_counts().changed;
            state.changes_running = app.changes_running();
            word = pass_panel(app.palette, state);
        });
        // Carried out after the panel: the operation may change what the panel read.
        if (!word.empty()) run_pass_word(app, frame, word);
    } else if (app.font) {
        margin_frame("##font-frame", [&] { font_panel(app.palette, *app.font, app.lang, app.joins); });
        style_rows(app);
    }
    ImGui::PopStyleVar();
}

}  // namespace

float side_upper_height(float available) { return std::max(0.56f * available, 220.0f); }

const std::vector<std::size_t>& fix_list_positions(App& app) {
    static const std::vector<std::size_t> none;
    if (!app.font) return none;
    return app.list_counts().fixes;
}

FixRowLine fix_row_line(Lang lang, const Entry* entry) {
    const std::string_view note = entry ? std::string_view(entry->n) : std::string_view();
    const std::size_t marks = entry ? entry->m.size() : 0;
    std::string marks_text;
    if (marks > 0) {
        marks_text = std::to_string(marks) + " ";
        marks_text += marks == 1 ? tr(lang, "repère", "mark") : tr(lang, "repères", "marks");
    }
    if (!note.empty() && marks > 0) return {std::string(note) + " · " + marks_text, 12};
    if (!note.empty()) return {std::string(note), 12};
    if (marks > 0) return {marks_text, 20};
    return {std::string(tr(lang, "sans note", "no note")), 13};
}

std::string group_progress_text(Lang lang, const StatusCounts& counts) {
    if (counts.fix > 0)
        return format_count(counts.ok + counts.fix, lang) + "/" + format_count(counts.total, lang) + " · " +
               std::to_string(counts.fix) + " ⚑";
    return format_count(counts.ok, lang) + "/" + format_count(counts.total, lang);
}

void side_panel_go_to(App& app, std::size_t position) {
    if (position >= app.nav.items.size()) return;
    if (!app.matches_filter(position)) app.show_everything();
    if (position != app.nav.pos) app.go_to_position(position, true);
}

void side_panel_pick_group(App& app, std::uint64_t group) {
    if (app.nav.group_filter == group) {
        app.nav.group_filter.reset();
        app.nav.at_end = false;
        return;
    }
    app.nav.group_filter = group;
    std::optional<std::size_t> target;
    for (std::size_t p = 0; p < app.nav.items.size() && !target; ++p)
        if (app.matches_filter(p) && app.item_status(app.nav.items[p]).empty()) target = p;
    for (std::size_t p = 0; p < app.nav.items.size() && !target; ++p)
        if (app.matches_filter(p)) target = p;
    if (target) app.go_to_position(*target, true);
}

void side_panel_ui(App& app, FrameContext& frame, const Rect& rect) {
    if (!app.font) return;
    ImGui::PushStyleVar(ImGuiStyleVar_ItemSpacing, v(0, 0));
    ImDrawList* painter = ImGui::GetWindowDrawList();
    vertical_line(painter, whole_point(rect.min_x), rect.min_y, rect.max_y, app.palette[7]);
    const float upper = side_upper_height(ImGui::GetContentRegionAvail().y);
    const std::vector<std::size_t>& fixes = fix_list_positions(app);
    side_tabs(app, upper, fixes);

    const ImVec2 at = ImGui::GetCursorScreenPos();
    hairline_above(painter, rect.min_x, rect.max_x, at.y + 1, app.palette[7]);
    ImGui::Dummy(v(0, 1));
    const std::array<std::string, 2> labels = {std::string(tr(app.lang, "Revue", "Review")),
                                               std::string(tr(app.lang, "Fonte", "Font"))};
    std::size_t selected = app.view.main_tab == MainTab::Font ? 1 : 0;
    if (segmented_tabs(app.palette, labels, selected)) {
        app.view.main_tab = selected == 1 ? MainTab::Font : MainTab::Review;
    }
    ImGui::BeginChild("##side-lower", v(0, 0), false, ImGuiWindowFlags_NoBackground);
    main_tab_body(app, frame);
    ImGui::EndChild();
    ImGui::PopStyleVar();
}

}  // namespace control
