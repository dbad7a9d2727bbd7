/*
 * Draws the side panel in two stacked halves: above, tabs switch between the list of items to fix
 * and the per-group progress; below, tabs switch between the pass panel and the font panel with
 * its style rows. Rows are invisible buttons painted over through the window's draw list, and each
 * list reports at most one clicked row as a command (reveal a position, pick a group, toggle a
 * style's visibility). side_panel_ui gathers up to two commands, the upper half's first. Tab
 * choices are written back through the view's pointers, so they last from frame to frame; a view
 * without a font draws nothing.
 */
#include "panels/side_panel.h"

#include <imgui.h>

#include <algorithm>
#include <array>
#include <memory>
#include <span>
#include <utility>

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

namespace control {

namespace {

// The clipper steps by this height plus the item spacing, so fix rows must be exactly this tall.
constexpr float k_fix_row_height = 40;
constexpr float k_style_row_height = 26;

ImVec2 v(float x, float y) { return ImVec2(x, y); }

void vertical_line(ImDrawList* painter, float x, float y0, float y1, std::uint32_t colour) {
    line_columns(painter, x, y0, y1, colour);
}

/// A region with inner margins left and right (and nothing above), closed by a bottom
/// margin: the toolkit's widgets measure their width from the region.
template <class Body>
void margin_frame(const char* id, Body&& body) {
    // PadOuterX applies the 10-pixel cell padding at the outer edges too, giving the left and
    // right margins.
    ImGui::PushStyleVar(ImGuiStyleVar_CellPadding, v(10, 0));
    if (ImGui::BeginTable(id, 1, ImGuiTableFlags_PadOuterX)) {
        ImGui::TableNextColumn();
        body();
        ImGui::EndTable();
    }
    ImGui::PopStyleVar();
    // The bottom margin is added even when the table does not begin.
    ImGui::Dummy(v(0, 12));
}

void fix_row(const SidePanelView& view, std::size_t position, std::size_t thumb_style,
             std::optional<std::size_t>& clicked) {
    // position indexes view.items, whose values index the font's items; the click reports the
    // position, not the item index.
    const std::size_t index = view.items[position];
    const LoadedFont& font = *view.font;
    const ReviewItem& item = font.items[index];
    const ThemePalette& palette = *view.palette;
    ImGui::PushID(static_cast<int>(position));
    // An invisible button needs a non-zero size, hence the floor of one pixel.
    const float width = std::max(ImGui::GetContentRegionAvail().x, 1.0f);
    const bool pressed = ImGui::InvisibleButton("##fix-row", v(width, k_fix_row_height));
    const bool hovered = ImGui::IsItemHovered();
    ImGui::PopID();
    if (pressed) clicked = position;
    // The click is already recorded; only the painting is skipped for rows out of view.
    if (!ImGui::IsItemVisible()) return;

    ImDrawList* painter = ImGui::GetWindowDrawList();
    const ImVec2 min = ImGui::GetItemRectMin(), max = ImGui::GetItemRectMax();
    const bool current = view.current_item == index;
    if (current) painter->AddRectFilled(min, max, palette[4]);
    else if (hovered) painter->AddRectFilled(min, max, palette[3]);
    hairline_above(painter, min.x, max.x, max.y, palette[6]);

    if (thumb_style < font.styles.size() && view.thumbnail) {
        if (const std::shared_ptr<const CachedOutline> outline = view.thumbnail(item.name, thumb_style)) {
            const FillMesh* mesh = &outline->mesh;
            const FontStyle& style = font.styles[thumb_style];
            // Scales the style's ascender-to-descender span to 28 pixels, floored at 1 unit:
            // ascender 800 and descender -200 give s = 0.028.
            const double s = 28 / std::max(style.ascender - style.descender, 1.0);
            double centre = 0;
            // The glyph is centred on its inked x extent, or on half its advance when the mesh is
            // empty: a centre of 300 at s = 0.028 shifts it 8.4 pixels left of min.x + 25.
            if (!mesh->vertices.empty()) {
                const auto [lo, hi] = std::minmax_element(mesh->vertices.begin(), mesh->vertices.end(),
                                                          [](const MeshVertex& a, const MeshVertex& b) { return a.x < b.x; });
                centre = (double(lo->x) + double(hi->x)) / 2;
            } else if (const auto advance = item_advance(font, item.name, thumb_style)) {
                centre = *advance / 2;
            }
            const Placement placement{float(min.x + 25 - centre * s), float(min.y + 6 + style.ascender * s), float(s)};
            outline_fill(painter, *mesh, placement, palette[10]);
        }
    }
    // The name and note column runs from 50 pixels after the left edge to 10 pixels before the
    // right.
    const float text_width = (max.x - 10) - (min.x + 50);
    paint_text_at(painter, min.x + 50, min.y + 7, {0, 0}, item.name, monospace(11), palette[current ? 10 : 11],
                  text_width);
    // Without a pass no entry is looked up, and the line reads "no note".
    const FixRowLine line = fix_row_line(view.lang, view.pass ? find_entry(*view.pass, item.name) : nullptr);
    paint_text_at(painter, min.x + 50, min.y + 29, {0, 1}, line.text, proportional(12), palette[line.slot], text_width);
    if (hovered) {
        ImGui::BeginTooltip();
        ImGui::TextUnformatted(item.name.c_str());
        ImGui::EndTooltip();
    }
}

std::optional<AppCommand> fix_rows(const SidePanelView& view) {
    if (view.fixes.empty()) {
        margin_frame("##fix-empty", [&] { fix_list_empty(*view.palette, view.lang, view.mode); });
        return std::nullopt;
    }
    const std::span<const std::size_t> visible = view.visible_styles;
    // The thumbnail uses the middle visible style: visible [0, 2, 5] picks 2, [1, 4] picks 4, none
    // falls back to style 0.
    const std::size_t thumb_style = visible.empty() ? 0 : visible[visible.size() / 2];
    std::optional<std::size_t> clicked;
    // Only the rows in view are laid out and painted: a list of thousands costs a screenful.
    ImGuiListClipper clipper;
    // Only the rows in the scrolled view are visited; the others just take up their height.
    clipper.Begin(static_cast<int>(view.fixes.size()), k_fix_row_height + ImGui::GetStyle().ItemSpacing.y);
    while (clipper.Step()) {
        for (int i = clipper.DisplayStart; i < clipper.DisplayEnd; ++i)
            fix_row(view, view.fixes[static_cast<std::size_t>(i)], thumb_style, clicked);
    }
    clipper.End();
    if (!clicked) return std::nullopt;
    return cmd::RevealPosition{*clicked};
}

std::optional<AppCommand> group_rows(const SidePanelView& view) {
    const ThemePalette& palette = *view.palette;
    std::optional<std::uint64_t> clicked;
    // Groups with no items in the pass get no row.
    for (std::uint64_t g = 0; g < k_char_group_count; ++g) {
        const StatusCounts& counts = view.groups[g];
        if (counts.total == 0) continue;
        const CharGroup& row = CHAR_GROUPS[g];
        const Response r = list_row(palette, view.group_filter == g, view.lang == Lang::Fr ? row.fr : row.en,
                                    group_progress_text(view.lang, counts));
        if (r.clicked) clicked = g;
        if (ImGui::IsItemVisible() && counts.total > 0) {
            ImDrawList* painter = ImGui::GetWindowDrawList();
            // A 2-pixel strip 3 pixels above the row's bottom, inset 10 pixels each side: length
            // 200 with total 10, ok 4, fix 1 draws 80 pixels of approved, then 20 of to-fix.
            const float length = r.rect.max_x - r.rect.min_x - 20;
            const float x0 = r.rect.min_x + 10, y0 = r.rect.max_y - 3;
            const float ok = length * float(counts.ok) / float(counts.total);
            const float fix = length * float(counts.fix) / float(counts.total);
            if (ok > 0) painter->AddRectFilled(v(x0, y0), v(x0 + ok, y0 + 2), palette[14]);
            if (fix > 0) painter->AddRectFilled(v(x0 + ok, y0), v(x0 + ok + fix, y0 + 2), palette[20]);
        }
    }
    if (!clicked) return std::nullopt;
    return cmd::PickGroup{*clicked};
}

std::optional<AppCommand> side_tabs(const SidePanelView& view, float height) {
    // The upper half has a fixed height; the inner list fills what the tabs leave and scrolls on
    // its own.
    ImGui::BeginChild("##side-upper", v(0, height), false, ImGuiWindowFlags_NoScrollbar | ImGuiWindowFlags_NoBackground);
    const std::array<std::string, 2> labels = {
        std::string(tr(view.lang, "À corriger", "To fix")) + " · " + std::to_string(view.fixes.size()),
        std::string(tr(view.lang, "Groupes", "Groups"))};
    SideTab& tab = *view.side_tab;
    std::size_t selected = tab == SideTab::Groups ? 1 : 0;
    // segmented_tabs writes the new index and reports a change; the choice goes back into the
    // view's tab.
    if (segmented_tabs(*view.palette, labels, selected)) tab = selected == 1 ? SideTab::Groups : SideTab::Fix;
    ImGui::BeginChild("##side-list", v(0, 0), false, ImGuiWindowFlags_NoBackground);
    ImGui::PushStyleVar(ImGuiStyleVar_ItemSpacing, v(6, 4));
    const std::optional<AppCommand> command = tab == SideTab::Fix ? fix_rows(view) : group_rows(view);
    ImGui::PopStyleVar();
    ImGui::EndChild();
    ImGui::EndChild();
    return command;
}

std::optional<AppCommand> style_rows(const SidePanelView& view) {
    const ThemePalette& palette = *view.palette;
    const std::span<const std::size_t> visible = view.visible_styles;
    std::optional<std::size_t> clicked;
    for (std::size_t s = 0; s < view.font->styles.size(); ++s) {
        const FontStyle& style = view.font->styles[s];
        // A style is shown when its index is among the visible styles; the eye icon and text
        // colour follow that.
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
        // Place labels are right-aligned at the right edge with no width limit; the style name
        // takes what is left, up to 8 pixels before them.
        const Rect right = paint_text_at(painter, max.x - 10, mid, {2, 1}, place, monospace(11), palette[12], 1e9f);
        paint_text_at(painter, min.x + 34, mid, {0, 1}, style.name, proportional(12.5f), palette[slot],
                      right.min_x - 8 - (min.x + 34));
        if (hovered) {
            ImGui::BeginTooltip();
            ImGui::TextUnformatted(tr(view.lang, "Montrer ou masquer cette colonne", "Show or hide this column").data());
            ImGui::EndTooltip();
        }
    }
    if (!clicked) return std::nullopt;
    return cmd::ToggleStyleHidden{*clicked};
}

std::optional<AppCommand> main_tab_body(const SidePanelView& view) {
    ImGui::PushStyleVar(ImGuiStyleVar_ItemSpacing, v(6, 4));
    std::optional<AppCommand> command;
    if (*view.main_tab == MainTab::Review) {
        margin_frame("##pass-frame", [&] { command = pass_panel(*view.palette, view.pass_panel); });
    } else {
        // On the font tab the style rows follow the font panel's frame, outside its margins.
        margin_frame("##font-frame", [&] { font_panel(*view.palette, *view.font, view.lang, view.mode); });
        command = style_rows(view);
    }
    ImGui::PopStyleVar();
    return command;
}

}  // namespace

// 56 percent of the height, but at least 220: 600 gives 336, 300 gives 220, which can exceed what
// is available.
float side_upper_height(float available) { return std::max(0.56f * available, 220.0f); }

FixRowLine fix_row_line(Lang lang, const Entry* entry) {
    const std::string_view note = entry ? std::string_view(entry->n) : std::string_view();
    const std::size_t marks = entry ? entry->m.size() : 0;
    std::string marks_text;
    if (marks > 0) {
        marks_text = std::to_string(marks) + " ";
        marks_text += marks == 1 ? tr(lang, "repère", "mark") : tr(lang, "repères", "marks");
    }
    // A note is shown in slot 12 with any marks appended, marks alone in slot 20, and neither as
    // "no note" in slot 13: a note "serif" with 2 marks reads "serif · 2 marks".
    if (!note.empty() && marks > 0) return {std::string(note) + " · " + marks_text, 12};
    if (!note.empty()) return {std::string(note), 12};
    if (marks > 0) return {marks_text, 20};
    return {std::string(tr(lang, "sans note", "no note")), 13};
}

std::string group_progress_text(Lang lang, const StatusCounts& counts) {
    // With fixes, approved and flagged items both count as seen: ok 3, fix 2, total 10 gives "5/10
    // · 2 ⚑".
    if (counts.fix > 0)
        return format_count(counts.ok + counts.fix, lang) + "/" + format_count(counts.total, lang) + " · " +
               std::to_string(counts.fix) + " ⚑";
    return format_count(counts.ok, lang) + "/" + format_count(counts.total, lang);
}

std::vector<AppCommand> side_panel_ui(const SidePanelView& view, const Rect& rect) {
    std::vector<AppCommand> commands;
    // Every helper below dereferences the font, so without one the panel draws nothing.
    if (!view.font) return commands;
    const ThemePalette& palette = *view.palette;
    ImGui::PushStyleVar(ImGuiStyleVar_ItemSpacing, v(0, 0));
    ImDrawList* painter = ImGui::GetWindowDrawList();
    // The left border sits on a whole pixel position so the line stays sharp.
    vertical_line(painter, whole_point(rect.min_x), rect.min_y, rect.max_y, palette[7]);
    const float upper = side_upper_height(ImGui::GetContentRegionAvail().y);
    if (std::optional<AppCommand> command = side_tabs(view, upper)) commands.push_back(std::move(*command));

    const ImVec2 at = ImGui::GetCursorScreenPos();
    // The separator is drawn just below the cursor, and the one-pixel dummy reserves room for it
    // before the lower tabs.
    hairline_above(painter, rect.min_x, rect.max_x, at.y + 1, palette[7]);
    ImGui::Dummy(v(0, 1));
    const std::array<std::string, 2> labels = {std::string(tr(view.lang, "Revue", "Review")),
                                               std::string(tr(view.lang, "Fonte", "Font"))};
    MainTab& tab = *view.main_tab;
    std::size_t selected = tab == MainTab::Font ? 1 : 0;
    if (segmented_tabs(palette, labels, selected)) tab = selected == 1 ? MainTab::Font : MainTab::Review;
    ImGui::BeginChild("##side-lower", v(0, 0), false, ImGuiWindowFlags_NoBackground);
    if (std::optional<AppCommand> command = main_tab_body(view)) commands.push_back(std::move(*command));
    ImGui::EndChild();
    ImGui::PopStyleVar();
    return commands;
}

}  // namespace control
