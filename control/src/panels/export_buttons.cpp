/*
 * Draws the pass panel's two wrapping rows of buttons and reports a click by setting the caller's
 * optional command; nothing is run here. Each button first tells its WrapRow its width so that the
 * row can wrap before it. Both rows push a 6 × 6 item spacing and pop it at their end. A click
 * stores its command over any command already there.
 */
#include "panels/export_buttons.h"

#include <imgui.h>

#include "ui/panel_text.h"
#include "ui/widgets.h"
#include "ui/wrap_row.h"

namespace control {

namespace {

/// A neutral icon button that sets `command` when clicked, with an optional tooltip.
void action_button(const ThemePalette& palette, WrapRow& row, ActionIcon icon, std::string_view label,
                   std::string_view tooltip, const AppCommand& command, std::optional<AppCommand>& action) {
    // The width given to the row is the label measured in the 12.5 proportional font plus 36,
    // taken before the button is drawn.
    row.before_item(text_size(proportional(12.5f), label).x + 36);
    const Response r = icon_button(palette, icon, label, palette[3], palette[11], palette[7]);
    // An empty tooltip shows none, as for the copy button, which passes {}.
    if (!tooltip.empty()) tooltip_if_hovered(tooltip);
    if (r.clicked) action = command;
}

}  // namespace

void export_row(const ThemePalette& palette, Lang lang, std::optional<AppCommand>& action) {
    ImGui::PushStyleVar(ImGuiStyleVar_ItemSpacing, ImVec2(6, 6));
    WrapRow row;
    action_button(palette, row, ActionIcon::Export, tr(lang, "Exporter", "Export"),
                  tr(lang, "Fichier JSON : statuts, notes, liste à corriger", "JSON file: statuses, notes, list to fix"),
                  cmd::ExportReview{}, action);
    action_button(palette, row, ActionIcon::Import, tr(lang, "Importer", "Import"),
                  tr(lang, "Reprendre une revue exportée : remplace les statuts de cette passe",
                     "Resume an exported review: replaces this pass's statuses"),
                  cmd::ImportReviewDialog{}, action);
    action_button(palette, row, ActionIcon::Copy, tr(lang, "Copier la liste", "Copy the list"), {}, cmd::CopyFixList{}, action);
    ImGui::PopStyleVar();
}

void compare_row(const ThemePalette& palette, Lang lang, bool has_previous, std::optional<AppCommand>& action) {
    ImGui::PushStyleVar(ImGuiStyleVar_ItemSpacing, ImVec2(6, 6));
    WrapRow row;
    action_button(palette, row, ActionIcon::Folder, tr(lang, "Comparer avec…", "Compare with…"), {}, cmd::PreviousVersionDialog{}, action);
    if (has_previous) {
        const std::string label(tr(lang, "Ne plus comparer", "Stop comparing"));
        // This card button's width comes from ImGui's current font and frame padding, not from the
        // icon buttons' 12.5 estimate.
        row.before_item(ImGui::CalcTextSize(label.c_str()).x + ImGui::GetStyle().FramePadding.x * 2);
        // The card button answers a plain bool, not a Response.
        if (card_button(label, palette[11], palette[3], palette[17], palette[7])) action = cmd::StopComparing{};
    }
    ImGui::PopStyleVar();
}

}  // namespace control
