/*
 * Draws the review item's bar for one frame. Laid left to right are a step-back button, a flag
 * toggle and the note field stretched across the middle, then the approve button laid from the
 * right edge. Each control records the command it fires in one slot. The bar returns the note
 * commit first, then that single command, so the caller keeps the note before moving on.
 */
#include "panels/item_bar.h"

#include <imgui.h>

#include <algorithm>
#include <cmath>

#include "platform/fonts.h"
#include "ui/icons.h"
#include "ui/row_layout.h"
#include "ui/widgets.h"
#include "view/review_layout.h"

namespace control {

namespace {

// The false repeat argument makes a held Enter report one press, not one per repeat, so holding
// the key cannot approve several items.
bool enter_pressed() {
    return ImGui::IsKeyPressed(ImGui::GetKeyIndex(ImGuiKey_Enter), false) ||
           ImGui::IsKeyPressed(ImGui::GetKeyIndex(ImGuiKey_KeyPadEnter), false);
}

// Text width at 12.5 plus a fixed 36 points beside it; the row reserves this before icon_button
// draws into it.
float icon_button_width(std::string_view label) { return text_size(proportional(12.5f), label).x + 36; }

// The approve button at the right end of the bar; true when clicked.
bool approve_next_button(const ThemePalette& p, Lang lang, RightToLeft& row, bool flagged) {
    const FontId font = proportional(12.5f);
    const std::string_view label = flagged ? tr(lang, "Suivant", "Next") : tr(lang, "Valider · suivant", "Approve · next");
    // The label starts 12 in and the chevron's 14-wide icon is centred 14 from the right edge,
    // hence text plus 36.
    const float w = text_size(font, label).x + 16 + 20;
    row.place(w, 28);
    const ImVec2 min = ImGui::GetCursorScreenPos();
    const Response r = interact(Rect{min.x, min.y, min.x + w, min.y + 28}, "approve-next");
    ImDrawList* painter = ImGui::GetWindowDrawList();
    painter->AddRectFilled(min, ImVec2(min.x + w, min.y + 28), r.hovered ? scaled_colour(p.colour(14), 0.9f) : p[14], 3);
    paint_text_at(painter, min.x + 12, min.y + 14, {0, 1}, label, font, p[16], w);
    const float cx = min.x + w - 14, cy = min.y + 14;
    paint_icon(painter, ImVec2(cx - 7, cy - 7), ImVec2(cx + 7, cy + 7), IconKind::ChevronRight, p[16]);
    if (r.hovered) ImGui::SetTooltip("%s", tr(lang, "Espace", "Space").data());
    return r.clicked;
}

}  // namespace

std::vector<AppCommand> item_bar(const ItemBarView& view, const Rect& bar) {
    const ThemePalette& p = *view.palette;
    const Lang lang = view.lang;
    const bool flagged = view.flagged;
    // The last control that fired wins.
    std::optional<AppCommand> word;
    LeftToRight row(bar.min_x + 12, bar.centre_y(), 8);

    const std::string_view previous = tr(lang, "Précédent", "Previous");
    row.place(icon_button_width(previous), 24);
    if (icon_button(p, ActionIcon::ChevronLeft, previous, p[3], p[11], p[7]).clicked) word = cmd::StepBack{};
    if (ImGui::IsItemHovered()) ImGui::SetTooltip("←");

    const std::string_view fix = tr(lang, "À corriger", "To fix");
    row.place(icon_button_width(fix), 24);
    const bool fix_clicked = flagged ? icon_button(p, ActionIcon::Flag, fix, scaled_colour(p.colour(20), 0.22f), p[20], p[20]).clicked
                                     : icon_button(p, ActionIcon::Flag, fix, p[3], p[11], p[7]).clicked;
    if (fix_clicked) word = cmd::ToggleFix{};
    if (ImGui::IsItemHovered()) ImGui::SetTooltip("X");

    // This is the room between the flag button and the right margin. The approve button keeps 190
    // + 16 of it, and the field never drops below 120 points. For example, 700 available gives a
    // 494-point field.
    const float available = bar.max_x - 12 - (row.right() + 8);
    // Whole points, so that the field's frame falls on pixels.
    const float note_width = std::floor(std::max(120.0f, available - 190 - 16));
    row.place(note_width, ImGui::GetFrameHeight());
    ImGui::SetNextItemWidth(note_width);
    if (*view.focus_note) {
        ImGui::SetKeyboardFocusHere();
        *view.focus_note = false;
    }
    const char* hint = tr(lang, "Ce qui ne va pas (facultatif, touche N)", "What is wrong (optional, key N)").data();
    const bool note_changed = typed_text_field("##note", hint, *view.note_draft);
    toolkit_state_border(p);
    // Leaving the field only approves when Enter was pressed this frame, so clicking elsewhere to
    // leave it keeps the item where it is.
    if (ImGui::IsItemDeactivated() && enter_pressed()) word = cmd::ApproveNext{};

    RightToLeft right(bar.max_x - 12, bar.centre_y(), 8);
    if (approve_next_button(p, lang, right, flagged)) word = cmd::ApproveNext{};
    std::vector<AppCommand> asked;
    if (note_changed) asked.emplace_back(cmd::CommitNote{});
    if (word) asked.push_back(std::move(*word));
    return asked;
}

}  // namespace control
