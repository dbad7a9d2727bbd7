/*
 * Draws the review's navigation bar. A go-to field, a group menu, status filter chips and display
 * toggles are laid left to right inside a clipped left part of the bar, and a progress gauge with
 * its count is laid right to left from the bar's right edge. Every change of group or status
 * filter goes through refilter_position, which clears the end flag, drops the cached counts and
 * moves to the first matching position when the current one no longer matches. The group menu
 * lists what group_menu_contents builds from the groups of the listed items.
 */
#include "review/nav_bar.h"

#include <imgui.h>
#include <imgui_stdlib.h>

#include <algorithm>

#include "app/app.h"
#include "review/row_layout.h"
#include "ui/fonts.h"
#include "ui/icons.h"
#include "ui/menu_entry.h"
#include "ui/widgets.h"
#include "view/char_groups.h"

namespace control {

namespace {

// Gap between the widgets placed in the left row.
constexpr float k_spacing = 8;

// Gives an empty label when char_group_label has none; the English label is asked for only under
// Lang::En.
std::string group_label(std::uint64_t group, Lang lang) {
    return std::string(char_group_label(group, lang == Lang::En).value_or(""));
}

// Takes a 1 by 18 slot in the row and fills it with palette colour 7 as a vertical rule.
void divider(ImDrawList* painter, LeftToRight& row, const ThemePalette& p) {
    row.place(1, 18);
    const ImVec2 at = ImGui::GetCursorScreenPos();
    painter->AddRectFilled(at, ImVec2(at.x + 1, at.y + 18), p[7]);
}

void goto_field(App& app, LeftToRight& row) {
    const float height = ImGui::GetFrameHeight();
    row.place(170, height);
    ImGui::SetNextItemWidth(170);
    // focus_goto is a one-shot request: it is consumed here by focusing the field this frame.
    if (app.focus_goto) {
        ImGui::SetKeyboardFocusHere();
        app.focus_goto = false;
    }
    const char* hint = app.joins ? tr(app.lang, "Aller à : an, a→n", "Go to: an, a→n").data()
                                 : tr(app.lang, "Aller à : Ж, a.ss01, U+05D0", "Go to: Ж, a.ss01, U+05D0").data();
    // Enter leaves the field: it jumps, and takes the focus back for the next jump.
    const bool entered = ImGui::InputTextWithHint("##goto", hint, &app.goto_text, ImGuiInputTextFlags_EnterReturnsTrue);
    toolkit_state_border(app.palette);
    if (entered) {
        const std::string text = app.goto_text;
        app.go_to(text);
        // Asks for the focus again, so the field is focused on the next frame, ready for another
        // jump.
        app.focus_goto = true;
    }
}

void group_menu(App& app, LeftToRight& row) {
    const std::string preview =
        app.group_filter ? group_label(*app.group_filter, app.lang) : std::string(tr(app.lang, "Tous les groupes", "All groups"));
    row.place(190, ImGui::GetFrameHeight());
    ImGui::SetNextItemWidth(190);
    // The state border is drawn here only while the combo is closed.
    if (!ImGui::BeginCombo("##group", preview.c_str())) {
        toolkit_state_border(app.palette);
        return;
    }
    for (const GroupMenuEntry& entry : group_menu_contents(app, app.lang)) {
        // The "All groups" entry has no group and takes the ID -1, so it stays distinct from every
        // numbered group.
        ImGui::PushID(entry.group ? int(*entry.group) : -1);
        // A group without a label is shown as a blank row.
        if (ImGui::Selectable(entry.label.empty() ? " " : entry.label.c_str(), entry.selected)) {
            app.group_filter = entry.group;
            refilter_position(app);
        }
        ImGui::PopID();
    }
    ImGui::EndCombo();
}

void filter_chips(App& app, LeftToRight& row) {
    struct Chip {
        StatusFilter filter;
        std::string label;
    };
    std::vector<Chip> chips = {
        {StatusFilter::All, std::string(tr(app.lang, "Tout", "All"))},
        {StatusFilter::NotSeen, std::string(tr(app.lang, "Pas encore vus", "Not seen yet"))},
        {StatusFilter::ToFix, std::string(tr(app.lang, "À corriger", "To fix"))},
        {StatusFilter::Approved, std::string(tr(app.lang, "Validés", "Approved"))},
    };
    // The Changed chip exists only when there are changes, and the Suspicious chip only in joins
    // mode.
    if (app.changes) {
        chips.push_back({StatusFilter::Changed, std::string(app.joins ? tr(app.lang, "Modifiées", "Changed")
                                                                      : tr(app.lang, "Modifiés", "Changed"))});
    }
    if (app.joins) chips.push_back({StatusFilter::Suspicious, suspicious_chip_label(app)});
    for (const Chip& c : chips) {
        ImGui::PushID(int(c.filter));
        row.place(chip_width(c.label), 22);
        // A click on the chip already active does nothing, so the filter is not reapplied.
        if (chip(app.palette, c.label, c.filter == app.filter).clicked && c.filter != app.filter) {
            app.filter = c.filter;
            refilter_position(app);
        }
        ImGui::PopID();
    }
}

void toggles(App& app, LeftToRight& row) {
    const Lang lang = app.lang;
    struct Toggle {
        std::string_view label;
        bool* flag;
        std::string tooltip;
    };
    const Toggle list[] = {
        {"Points", &app.settings.points, "P"},
        {tr(lang, "Repère", "Mark"), &app.mark_mode,
         std::string("R · ") + std::string(tr(lang, "un clic sur le dessin pose un cercle et sa note",
                                              "a click on the drawing drops a circle and its note"))},
        {tr(lang, "Contexte", "Context"), &app.settings.context, ""},
    };
    for (const Toggle& t : list) {
        // The flag's address is the ID, which keeps each toggle distinct whatever its label.
        ImGui::PushID(t.flag);
        row.place(chip_width(t.label), 22);
        if (chip(app.palette, t.label, *t.flag).clicked) *t.flag = !*t.flag;
        // The Context toggle has an empty tooltip, so none is shown for it.
        if (!t.tooltip.empty() && ImGui::IsItemHovered()) ImGui::SetTooltip("%s", t.tooltip.c_str());
        ImGui::PopID();
    }
}

void progress(App& app, const Rect& bar) {
    const ThemePalette& p = app.palette;
    const StatusCounts counts = app.list_counts().statuses;
    ImDrawList* painter = ImGui::GetWindowDrawList();
    RightToLeft row(bar.max_x - 12, bar.centre_y(), 10);
    row.place(120, 6);
    const ImVec2 at = ImGui::GetCursorScreenPos();
    painter->AddRectFilled(at, ImVec2(at.x + 120, at.y + 6), p[7]);
    // Guards the divisions. For example, with total 200, ok 50 and fix 30, the ok segment is 30 px
    // wide and the fix segment is 18 px wide starting at 30; the text then reads "80 / 200 seen ·
    // 30 to fix".
    if (counts.total > 0) {
        const float ok = 120 * float(counts.ok) / float(counts.total);
        const float fix = 120 * float(counts.fix) / float(counts.total);
        painter->AddRectFilled(at, ImVec2(at.x + ok, at.y + 6), p[14]);
        painter->AddRectFilled(ImVec2(at.x + ok, at.y), ImVec2(at.x + ok + fix, at.y + 6), p[20]);
    }
    const std::string text = format_count(counts.ok + counts.fix, app.lang) + " / " +
                             format_count(counts.total, app.lang) + " " + std::string(tr(app.lang, "vus", "seen")) +
                             " · " + format_count(counts.fix, app.lang) + " " +
                             std::string(tr(app.lang, "à corriger", "to fix"));
    const ImVec2 size = text_size(monospace(11), text);
    row.place(size.x, size.y);
    muted_label(p, text);
}

}  // namespace

void nav_bar(App& app, const Rect& bar) {
    if (!app.font) return;
    const ThemePalette& p = app.palette;
    ImDrawList* painter = ImGui::GetWindowDrawList();
    const float width = bar.width();
    // 340 px are kept for the progress gauge, and the left part never gets less than 200. For
    // example, a bar 1000 wide gives 660, and a bar 450 wide gives 200.
    const float left_width = std::max(200.0f, width - 340);
    ImGui::PushClipRect(ImVec2(bar.min_x, bar.min_y), ImVec2(bar.min_x + left_width, bar.max_y), true);
    LeftToRight row(bar.min_x + 12, bar.centre_y(), k_spacing);
    row.place(14, 14);
    const ImVec2 icon = ImGui::GetCursorScreenPos();
    paint_action_icon(painter, icon, ImVec2(icon.x + 14, icon.y + 14), ActionIcon::Magnifier, p[12]);
    goto_field(app, row);
    divider(painter, row, p);
    group_menu(app, row);
    divider(painter, row, p);
    filter_chips(app, row);
    divider(painter, row, p);
    toggles(app, row);
    ImGui::PopClipRect();
    progress(app, bar);
}

std::vector<GroupMenuEntry> group_menu_contents(App& app, Lang lang) {
    std::vector<GroupMenuEntry> entries;
    // The first entry is always "All groups", selected when no group filter is set, and it is
    // returned alone when no font is loaded.
    entries.push_back({std::nullopt, std::string(tr(lang, "Tous les groupes", "All groups")), !app.group_filter});
    if (!app.font) return entries;
    std::vector<std::uint64_t> groups;
    groups.reserve(app.items.size());
    for (std::size_t index : app.items) {
        // Skips listed indexes that are out of range of the font's items.
        if (index < app.font->items.size()) groups.push_back(app.font->items[index].group);
    }
    std::sort(groups.begin(), groups.end());
    // Sorted and deduplicated, so each group appears once, in order of its number.
    groups.erase(std::unique(groups.begin(), groups.end()), groups.end());
    for (std::uint64_t g : groups) entries.push_back({g, group_label(g, lang), app.group_filter == g});
    return entries;
}

void refilter_position(App& app) {
    app.at_end = false;
    app.invalidate_counts();
    // When no position matches the new filter, the current position is kept.
    if (app.matches_filter(app.pos)) return;
    if (const auto first = app.first_match_position()) app.go_to_position(*first, true);
}

std::string suspicious_chip_label(App& app) {
    const std::string word(tr(app.lang, "Suspectes", "Suspicious"));
    const auto [measured, total] = app.measure_progress();
    // While measuring, shows an integer percentage: 3 of 8 measured gives 37%. With total 0 this
    // test is false, so the count branch runs and there is no division by zero.
    if (measured < total) return word + " · " + std::to_string(measured * 100 / total) + "%";
    return word + " · " + format_count(app.count_suspicious(), app.lang);
}

}  // namespace control
