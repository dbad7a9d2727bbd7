/*
 * Draws the navigation row: a go-to field, a group list, status filter chips and display toggles
 * on the left, with a progress bar and counts on the right. nav_bar first measures the texts the
 * left side must hold. nav_row_widths then decides how wide each part may be for this bar. The
 * left side is clipped to the room it got and drawn, and the progress is drawn after the clip is
 * popped. group_menu_contents and suspicious_chip_label build the list's entries and the
 * suspicious chip's text without drawing.
 */
#include "panels/nav_bar.h"

#include <imgui.h>
#include <imgui_stdlib.h>

#include <algorithm>

#include "platform/fonts.h"
#include "source/char_groups.h"
#include "ui/icons.h"
#include "ui/menu_entry.h"
#include "ui/row_layout.h"
#include "ui/widgets.h"

namespace control {

namespace {

constexpr float k_spacing = 8;

std::string group_label(std::uint64_t group, Lang lang) {
    // A group with no known label gives an empty string.
    return std::string(char_group_label(group, lang == Lang::En).value_or(""));
}

void divider(ImDrawList* painter, LeftToRight& row, const ThemePalette& p) {
    // A 1-point rule 18 high, placed like any item, so the row's spacing applies on both sides of
    // it.
    row.place(1, 18);
    const ImVec2 at = ImGui::GetCursorScreenPos();
    painter->AddRectFilled(at, ImVec2(at.x + 1, at.y + 18), p[7]);
}

void goto_field(const NavBarView& view, LeftToRight& row, float width, std::vector<AppCommand>& asked) {
    const float height = ImGui::GetFrameHeight();
    row.place(width, height);
    ImGui::SetNextItemWidth(width);
    // focus_goto is a one-shot request, cleared once the focus is given, so the field does not
    // take the keyboard every frame.
    if (*view.focus_goto) {
        ImGui::SetKeyboardFocusHere();
        *view.focus_goto = false;
    }
    // The hint shows a letter pair in Joins mode, and otherwise a character, a glyph name or a
    // code point.
    const char* hint = view.mode == ReviewMode::Joins
                           ? tr(view.lang, "Aller à : an, a→n", "Go to: an, a→n").data()
                           : tr(view.lang, "Aller à : Ж, a.ss01, U+05D0", "Go to: Ж, a.ss01, U+05D0").data();
    // The field belongs to the open review: when another font is opened while it is being
    // edited, the toolkit's copy of the old query goes with the old field, and the new one
    // shows the cleared text.
    ImGui::PushID(std::string(view.review_key).c_str());
    // Enter leaves the field: it jumps, and takes the focus back for the next jump.
    const bool entered =
        ImGui::InputTextWithHint("##goto", hint, view.goto_text, ImGuiInputTextFlags_EnterReturnsTrue);
    ImGui::PopID();
    toolkit_state_border(*view.palette);
    // The query text is copied into the command.
    if (entered) asked.emplace_back(cmd::GoToFromField{*view.goto_text});
}

void group_menu(const NavBarView& view, LeftToRight& row, float width, std::vector<AppCommand>& asked) {
    // The closed list shows the chosen group's label, or All groups when no filter is set.
    const std::string preview = view.group_filter ? group_label(*view.group_filter, view.lang)
                                                  : std::string(tr(view.lang, "Tous les groupes", "All groups"));
    row.place(width, ImGui::GetFrameHeight());
    ImGui::SetNextItemWidth(width);
    if (!ImGui::BeginCombo("##group", preview.c_str())) {
        toolkit_state_border(*view.palette);
        return;
    }
    for (const GroupMenuEntry& entry : group_menu_contents(view.items, view.font_items, view.group_filter, view.lang)) {
        // The group number is the ID, and the All groups entry uses -1. An unlabelled group is
        // listed as a single space.
        ImGui::PushID(entry.group ? int(*entry.group) : -1);
        if (ImGui::Selectable(entry.label.empty() ? " " : entry.label.c_str(), entry.selected)) {
            // Choosing the filter already in force still asks for it.
            asked.emplace_back(cmd::ChooseGroupFilter{entry.group});
        }
        ImGui::PopID();
    }
    // Escape closes the open list before EndCombo, as it does in the menus.
    close_popup_on_escape();
    ImGui::EndCombo();
}

float text_width(std::string_view text) { return ImGui::CalcTextSize(text.data(), text.data() + text.size()).x; }

struct Chip {
    StatusFilter filter;
    std::string label;
};

std::vector<Chip> filter_chip_list(const NavBarView& view) {
    const Lang lang = view.lang;
    std::vector<Chip> chips = {
        {StatusFilter::All, std::string(tr(lang, "Tout", "All"))},
        {StatusFilter::NotSeen, std::string(tr(lang, "Pas encore vus", "Not seen yet"))},
        {StatusFilter::ToFix, std::string(tr(lang, "À corriger", "To fix"))},
        {StatusFilter::Approved, std::string(tr(lang, "Validés", "Approved"))},
    };
    // The Changed chip appears only when the view has changes; the French word agrees with the
    // mode's noun.
    if (view.changes) {
        chips.push_back({StatusFilter::Changed,
                         std::string(view.mode == ReviewMode::Joins ? tr(lang, "Modifiées", "Changed")
                                                                    : tr(lang, "Modifiés", "Changed"))});
    }
    // Suspicious exists only in Joins mode and, when present, is the last chip.
    if (view.mode == ReviewMode::Joins) chips.push_back({StatusFilter::Suspicious, suspicious_chip_label(lang, view.suspicious)});
    return chips;
}

void filter_chips(const NavBarView& view, LeftToRight& row, const std::vector<Chip>& chips, float spacing,
                  std::vector<AppCommand>& asked) {
    for (const Chip& c : chips) {
        ImGui::PushID(int(c.filter));
        // The first chip sits k_spacing after the divider. The others use the spacing
        // nav_row_widths chose, which tightens when room is short.
        row.place(chip_width(c.label), 22, &c == &chips.front() ? k_spacing : spacing);
        // Clicking the filter already chosen asks for nothing.
        if (chip(*view.palette, c.label, c.filter == view.filter).clicked && c.filter != view.filter) {
            asked.emplace_back(cmd::ChooseStatusFilter{c.filter});
        }
        ImGui::PopID();
    }
}

struct Toggle {
    std::string_view label;
    bool on;
    AppCommand command;  ///< what a click asks for
    std::string tooltip;
};

std::vector<Toggle> toggle_list(const NavBarView& view) {
    const Lang lang = view.lang;
    return {
        {"Points", view.toggles.points, cmd::TogglePoints{}, "P"},
        {tr(lang, "Repère", "Mark"), view.toggles.mark_mode, cmd::ToggleMarkMode{},
         std::string("R · ") + std::string(tr(lang, "un clic sur le dessin pose un cercle et sa note",
                                              "a click on the drawing drops a circle and its note"))},
        {tr(lang, "Contexte", "Context"), view.toggles.context, cmd::ToggleContext{}, ""},
    };
}

void toggles(const ThemePalette& p, LeftToRight& row, const std::vector<Toggle>& list, float spacing,
             std::vector<AppCommand>& asked) {
    for (const Toggle& t : list) {
        // Toggles are told apart by their label text.
        ImGui::PushID(t.label.data(), t.label.data() + t.label.size());
        row.place(chip_width(t.label), 22, &t == &list.front() ? k_spacing : spacing);
        // Unlike a filter chip, a toggle asks for its command on every click, and that command
        // flips the state.
        if (chip(p, t.label, t.on).clicked) asked.push_back(t.command);
        // Context has no tooltip, and its empty string skips it.
        if (!t.tooltip.empty() && ImGui::IsItemHovered()) ImGui::SetTooltip("%s", t.tooltip.c_str());
        ImGui::PopID();
    }
}

std::string progress_text(const StatusCounts& counts, Lang lang) {
    // Seen counts approved and to-fix items together. For example, ok 300, fix 20 and total 1000
    // give "320 / 1,000 seen · 20 to fix".
    return format_count(counts.ok + counts.fix, lang) + " / " + format_count(counts.total, lang) + " " +
           std::string(tr(lang, "vus", "seen")) + " · " + format_count(counts.fix, lang) + " " +
           std::string(tr(lang, "à corriger", "to fix"));
}

// The bar, and left of it its counts unless the row of filters needs their room: then they
// show when the pointer is on the bar.
void progress(const NavBarView& view, const Rect& bar, const std::string& text, float length, bool with_text) {
    const ThemePalette& p = *view.palette;
    const StatusCounts& counts = view.counts;
    ImDrawList* painter = ImGui::GetWindowDrawList();
    // Laid from the bar's right margin: the bar first, then the counts to its left.
    RightToLeft row(bar.max_x - 12, bar.centre_y(), 10);
    row.place(length, 6);
    const ImVec2 at = ImGui::GetCursorScreenPos();
    painter->AddRectFilled(at, ImVec2(at.x + length, at.y + 6), p[7]);
    // The approved share is filled from the left, then the to-fix share after it. With no items
    // only the track is drawn and nothing is divided by zero. For example, length 120 with ok 300
    // and fix 20 of 1000 gives 36 points, then 2.4.
    if (counts.total > 0) {
        const float ok = length * float(counts.ok) / float(counts.total);
        const float fix = length * float(counts.fix) / float(counts.total);
        painter->AddRectFilled(at, ImVec2(at.x + ok, at.y + 6), p[14]);
        painter->AddRectFilled(ImVec2(at.x + ok, at.y), ImVec2(at.x + ok + fix, at.y + 6), p[20]);
    }
    if (!with_text) {
        // When the counts are hidden, hovering the bar's full height over the progress shows them.
        if (ImGui::IsMouseHoveringRect(ImVec2(at.x, bar.min_y), ImVec2(at.x + length, bar.max_y))) {
            ImGui::SetTooltip("%s", text.c_str());
        }
        return;
    }
    const ImVec2 size = text_size(monospace(11), text);
    row.place(size.x, size.y);
    muted_label(p, text);
}

}  // namespace

std::vector<AppCommand> nav_bar(const NavBarView& view, const Rect& bar) {
    const ThemePalette& p = *view.palette;
    ImDrawList* painter = ImGui::GetWindowDrawList();
    // The lists are built once and serve both measuring and drawing, so the widths match what is
    // drawn.
    const std::vector<Chip> chips = filter_chip_list(view);
    const std::vector<Toggle> toggle_chips = toggle_list(view);
    NavRowContent content;
    for (const Chip& c : chips) content.chip_texts += text_width(c.label);
    for (const Toggle& t : toggle_chips) content.chip_texts += text_width(t.label);
    content.filters = chips.size();
    content.toggles = toggle_chips.size();
    const std::string counts = progress_text(view.counts, view.lang);
    content.counts = text_size(monospace(11), counts).x;
    const NavRowWidths widths = nav_row_widths(bar.width(), content);
    std::vector<AppCommand> asked;
    // The left side is clipped to widths.left, so on a narrow bar the chips are cut rather than
    // running under the progress.
    ImGui::PushClipRect(ImVec2(bar.min_x, bar.min_y), ImVec2(bar.min_x + widths.left, bar.max_y), true);
    LeftToRight row(bar.min_x + 12, bar.centre_y(), k_spacing);
    row.place(14, 14);
    const ImVec2 icon = ImGui::GetCursorScreenPos();
    paint_action_icon(painter, icon, ImVec2(icon.x + 14, icon.y + 14), ActionIcon::Magnifier, p[12]);
    goto_field(view, row, widths.go_to, asked);
    divider(painter, row, p);
    group_menu(view, row, widths.group, asked);
    divider(painter, row, p);
    // The chosen chip padding applies to the filter chips and toggles only, and is popped before
    // the progress.
    ImGui::PushStyleVar(ImGuiStyleVar_FramePadding, ImVec2(widths.chip_padding, ImGui::GetStyle().FramePadding.y));
    filter_chips(view, row, chips, widths.chip_spacing, asked);
    divider(painter, row, p);
    toggles(p, row, toggle_chips, widths.chip_spacing, asked);
    ImGui::PopStyleVar();
    ImGui::PopClipRect();
    progress(view, bar, counts, widths.progress_bar, widths.progress_text);
    return asked;
}

NavRowWidths nav_row_widths(float bar_width, const NavRowContent& content) {
    // Beside the field, the list and the chips: the margin, the magnifier, three dividers and
    // the seven spacings around them.
    constexpr float k_fixed = 12 + 14 + 3 * 1 + 7 * k_spacing;
    // For example, 800 wide with nothing changed: room is 800 - 12 - progress_bar - (10 + counts)
    // - 16.
    constexpr float k_gap = 16;  // between the row and the progress
    const NavRowWidths full;
    // spare is how much the field and the list can shrink together, from their full widths down to
    // their least.
    const float spare = (full.go_to - k_min_go_to) + (full.group - k_min_group);
    const std::size_t chips = content.filters + content.toggles;
    // These are the spacings between chips inside each group; the spacing next to each divider is
    // already in k_fixed.
    const std::size_t inner_gaps = (content.filters ? content.filters - 1 : 0) + (content.toggles ? content.toggles - 1 : 0);
    NavRowWidths w;
    auto beside_fields = [&] {
        return k_fixed + content.chip_texts + float(chips) * 2 * w.chip_padding + float(inner_gaps) * w.chip_spacing;
    };
    auto room = [&] { return bar_width - 12 - w.progress_bar - (w.progress_text ? 10 + content.counts : 0) - k_gap; };
    // The field and the list give up the same share of what they can spare; false when even
    // at their least the row does not fit.
    auto fit_fields = [&] {
        const float over = beside_fields() + full.go_to + full.group - room();
        // For example, with over 60 and spare 200 the share is 0.3. Each part loses 30% of its own
        // shrinkable width, so both give up the same fraction.
        const float share = std::clamp(over / spare, 0.0f, 1.0f);
        w.go_to = full.go_to - share * (full.go_to - k_min_go_to);
        w.group = full.group - share * (full.group - k_min_group);
        return over <= spare;
    };
    // Each step runs only if the one before does not fit. First the field and list shrink, then
    // the chips also tighten, then the progress bar also shortens. Last, the bar gets its full
    // length back and its counts are hidden.
    bool fits = fit_fields();
    if (!fits) {
        w.chip_padding = k_close_chip_padding;
        w.chip_spacing = k_close_chip_spacing;
        fits = fit_fields();
    }
    if (!fits) {
        const float over = beside_fields() + k_min_go_to + k_min_group - room();
        // The bar gives up exactly what is still over with the fields at their least, but never
        // goes below k_min_progress_bar.
        w.progress_bar = std::max(k_min_progress_bar, k_progress_bar - over);
        fits = fit_fields();
    }
    if (!fits) {
        w.progress_bar = k_progress_bar;
        w.progress_text = false;
        // Its result is not checked, since this is the last step and nav_bar's clip cuts whatever
        // still overflows.
        fit_fields();
    }
    // The left side never gets less than 200 points, however small room is.
    w.left = std::max(200.0f, room());
    return w;
}

std::vector<GroupMenuEntry> group_menu_contents(std::span<const std::size_t> items,
                                                std::span<const ReviewItem> font_items,
                                                std::optional<std::uint64_t> selected, Lang lang) {
    std::vector<GroupMenuEntry> entries;
    // All groups comes first and is selected when no filter is set.
    entries.push_back({std::nullopt, std::string(tr(lang, "Tous les groupes", "All groups")), !selected});
    std::vector<std::uint64_t> groups;
    groups.reserve(items.size());
    for (std::size_t index : items) {
        // Item indices past the end of the font's items are skipped.
        if (index < font_items.size()) groups.push_back(font_items[index].group);
    }
    std::sort(groups.begin(), groups.end());
    // Sorted and deduplicated, so each group of the listed items appears once, in order of group
    // number.
    groups.erase(std::unique(groups.begin(), groups.end()), groups.end());
    for (std::uint64_t g : groups) entries.push_back({g, group_label(g, lang), selected == g});
    return entries;
}

std::string suspicious_chip_label(Lang lang, const SuspiciousCount& count) {
    const std::string word(tr(lang, "Suspectes", "Suspicious"));
    // While items are still being measured, the chip shows the measured percentage, truncated: 450
    // of 1200 gives 450*100/1200 = 37%. With total 0 the test fails, so nothing is divided by
    // zero.
    if (count.measured < count.total) return word + " · " + std::to_string(count.measured * 100 / count.total) + "%";
    return word + " · " + format_count(count.suspicious, lang);
}

}  // namespace control
