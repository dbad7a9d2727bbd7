/*
 * Draws the card shown when no item of a pass passes the filters, and the hint shown for an empty
 * "To fix" list. Text lines are centred by measuring them with the font they are drawn in. The
 * card returns the button clicked and leaves carrying it out to the caller.
 */
#include "ui/empty_list_card.h"

#include <imgui.h>

#include <algorithm>
#include <cmath>
#include <string>

#include "platform/fonts.h"
#include "ui/menu_entry.h"
#include "ui/panel_text.h"

namespace control {

namespace {

// Measures with the same FontId it then pushes, so the offset matches the drawn width; text wider
// than the region gets no shift, e.g. region 300 and text 100 shift by 100.
void centred_text(FontId font, std::string_view text, std::uint32_t colour) {
    const float width = ImGui::GetContentRegionAvail().x;
    const float w = text_size(font, text).x;
    ImGui::SetCursorPosX(ImGui::GetCursorPosX() + std::max(0.0f, (width - w) / 2));
    ImGui::PushFont(ui_font(font));
    ImGui::PushStyleColor(ImGuiCol_Text, colour);
    ImGui::TextUnformatted(text.data(), text.data() + text.size());
    ImGui::PopStyleColor();
    ImGui::PopFont();
}

}  // namespace

std::string empty_card_counts(Lang lang, const StatusCounts& counts) {
    // Seen counts approved and flagged items together: ok 3, fix 2, total 10 gives "5 / 10 seen ·
    // 2 to fix", digits as format_count writes them.
    std::string text = format_count(counts.ok + counts.fix, lang);
    text += " / ";
    text += format_count(counts.total, lang);
    text += tr(lang, " vus · ", " seen · ");
    text += format_count(counts.fix, lang);
    text += tr(lang, " à corriger", " to fix");
    return text;
}

EmptyCardAction empty_list_card(const ThemePalette& palette, Lang lang, ReviewMode mode, std::string_view reason,
                                const StatusCounts& counts) {
    EmptyCardAction action = EmptyCardAction::None;
    centred_text(semibold(15), reason, palette[11]);
    ImGui::Dummy(ImVec2(0, 6));
    centred_text(proportional(11), empty_card_counts(lang, counts), palette[12]);
    ImGui::Dummy(ImVec2(0, 14));

    const float row_width = ImGui::GetContentRegionAvail().x;
    // Centres a button row taken as 330 pixels wide, rounded to 1/32 pixel: a 401-pixel region
    // gives (401 - 330) / 2 = 35.5, and a region under 330 gives 0.
    const float lead = std::round(std::max(0.0f, (row_width - 330) / 2) * 32) / 32;
    ImGui::SetCursorPosX(ImGui::GetCursorPosX() + lead);
    if (card_button(tr(lang, "Tout afficher", "Show everything"), palette[11], palette[3], palette[17], palette[7]))
        action = EmptyCardAction::ShowEverything;
    // The new-pass button appears only with something flagged, beside the first on the same line.
    if (counts.fix > 0) {
        ImGui::SameLine();
        const std::string_view label =
            mode == ReviewMode::Joins
                ? tr(lang, "Nouvelle passe avec les paires à corriger", "New pass with the pairs to fix")
                : tr(lang, "Nouvelle passe avec les glyphes à corriger", "New pass with the glyphs to fix");
        // Checked after "Show everything", so its result takes precedence when both report a
        // click.
        if (card_button(label, palette[16], palette[14], palette[14], 0)) action = EmptyCardAction::NewPass;
    }
    return action;
}

void fix_list_empty(const ThemePalette& palette, Lang lang, ReviewMode mode) {
    ImGui::Dummy(ImVec2(0, 10));
    // The hint speaks of pairs in joins mode and of glyphs otherwise.
    const std::string_view text =
        mode == ReviewMode::Joins ? tr(lang, "Rien de coché pour l'instant. Touche X sur une paire qui se lie mal.",
                                       "Nothing flagged yet. Press X on a pair that joins badly.")
                                  : tr(lang, "Rien de coché pour l'instant. Touche X sur un glyphe qui ne va pas.",
                                       "Nothing flagged yet. Press X on a glyph that is not right.");
    wrapped_label(text, palette[12]);
}

}  // namespace control
