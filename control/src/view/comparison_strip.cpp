/*
 * Draws the comparison strip: a rounded band that, from the second pass on, reports the item's
 * entry in the previous pass (its verdict, its dashed marks and its note) and otherwise shows a
 * plain heading. Its right end holds either a notice that no previous version is loaded or two
 * chips that toggle the previous outline and the before/after view. The texts are laid out left to
 * right, each one starting 12 past the right edge of the one before. The chip flags flip only
 * after the child area ends and the cursor is restored.
 */
#include "view/comparison_strip.h"

#include <imgui.h>

#include <algorithm>

#include "ui/icons.h"
#include "ui/row_layout.h"
#include "ui/widgets.h"
#include "view/review_layout.h"

namespace control {

// For example, pass index 0 with nothing loaded skips the strip, while pass index 1 always shows
// it.
bool comparison_strip_shown(std::size_t pass_index, bool previous_loaded) { return pass_index > 0 || previous_loaded; }

std::string previous_pass_line(Lang lang, const Entry* previous, std::size_t previous_number) {
    // A null entry, or a status other than fix or ok, keeps the "not seen" label.
    std::string_view label = tr(lang, "Pas vu en passe", "Not seen in pass");
    if (previous && previous->s == k_status_fix) label = tr(lang, "Signalé en passe", "Flagged in pass");
    else if (previous && previous->s == k_status_ok) label = tr(lang, "Validé en passe", "Approved in pass");
    std::string text(label);
    text += ' ';
    // The caller passes the current pass's 0-based index, which is the previous pass's 1-based
    // number: on pass index 2 the line names pass 2 for passes[1].
    text += std::to_string(previous_number);
    return text;
}

std::string dashed_marks_text(Lang lang, const Entry* previous) {
    // An empty result tells the caller to draw nothing.
    if (!previous || previous->m.empty()) return {};
    std::string text(previous->m.size() == 1 ? tr(lang, "repère en pointillés", "dashed mark")
                                             : tr(lang, "repères en pointillés", "dashed marks"));
    text += tr(lang, " : ", ": ");
    text += join_texts(mark_labels(previous->m, 1), " · ");
    return text;
}


float comparison_strip(ImDrawList* painter, const ThemePalette& palette, const ComparisonStripState& state, float x0,
                       float y, float width, bool& show_old, bool& ghost) {
    const Lang lang = state.lang;
    const float ym = y + k_comparison_strip_height / 2;
    const float xr = x0 + width;
    painter->AddRectFilled(ImVec2(x0, y), ImVec2(xr, y + k_comparison_strip_height), palette[2], 3);
    stroke_inside(painter, {x0, y, xr, y + k_comparison_strip_height}, palette[7], 3);
    float x = x0 + 12;
    const FontId text_font = proportional(12.5f);
    const std::size_t p = state.pass_index;
    // The bounds check sends a missing review or an out-of-range pass to the heading branch
    // instead.
    if (p > 0 && state.review && p < state.review->passes.size()) {
        const Entry* previous = find_entry(state.review->passes[p - 1], state.item_name);
        paint_action_icon(painter, ImVec2(x, ym - 7), ImVec2(x + 14, ym + 7), ActionIcon::Flag, palette[20]);
        // A width of 1e9 leaves the text unclipped.
        x = paint_text_at(painter, x + 22, ym, {0, 1}, previous_pass_line(lang, previous, p), text_font, palette[11], 1e9f)
                .max_x +
            12;
        const std::string marks = dashed_marks_text(lang, previous);
        if (!marks.empty()) {
            // The marks get 60% of the room left after keeping 300 for the note and chips, and
            // never less than 48: with x at 200 and xr at 1000 this gives max(500, 80) × 0.6 =
            // 300.
            const float max_w = std::max(xr - x - 300, 80.0f) * 0.6f;
            x = paint_text_at(painter, x, ym, {0, 1}, marks, text_font, palette[11], max_w).max_x + 12;
        }
        if (previous && !previous->n.empty()) {
            std::string quoted = "« ";
            quoted += previous->n;
            quoted += " »";
            // The note stops 260 short of the right edge, so it keeps clear of the chips.
            paint_text_at(painter, x, ym, {0, 1}, quoted, text_font, palette[10], xr - x - 260);
        } else {
            paint_text_at(painter, x, ym, {0, 1}, tr(lang, "Pas de note.", "No note."), text_font, palette[13], 1e9f);
        }
    } else {
        paint_text_at(painter, x, ym, {0, 1},
                      tr(lang, "Comparaison avec la version d'avant", "Compared with the previous version"), text_font,
                      palette[11], 1e9f);
    }

    if (!state.previous_loaded) {
        paint_text_at(painter, xr - 12, ym, {2, 1}, tr(lang, "pas de version d'avant", "no previous version"),
                      monospace(11), palette[13], 1e9f);
    } else {
        // The toolkit has no right-to-left layout: the chips are placed from the right edge
        // of the child area leftwards, 6 apart, centred on the strip.
        const ImVec2 saved = ImGui::GetCursorScreenPos();
        // The child area starts 330 left of the right edge and is 322 wide, so it ends 8 short of
        // that edge.
        ImGui::SetCursorScreenPos(ImVec2(xr - 330, y));
        ImGui::BeginChild("##comparison-switches", ImVec2(322, k_comparison_strip_height), false,
                          ImGuiWindowFlags_NoScrollbar | ImGuiWindowFlags_NoBackground);
        const std::string ghost_text = std::string(tr(lang, "Filigrane d'avant", "Previous outline")) + " (G)";
        const std::string old_text =
            std::string(show_old ? tr(lang, "Voir après", "Show after") : tr(lang, "Voir avant", "Show before")) + " (A)";
        const float right = xr - 8;
        const float chip_top = ym - 11;
        // The ghost chip ends flush at right; the before/after chip sits 6 further left, offset by
        // its own width.
        float cx = right - chip_width(ghost_text);
        ImGui::SetCursorScreenPos(ImVec2(cx, chip_top));
        const bool ghost_clicked = chip(palette, ghost_text, ghost).clicked;
        cx -= 6 + chip_width(old_text);
        ImGui::SetCursorScreenPos(ImVec2(cx, chip_top));
        const bool old_clicked = chip(palette, old_text, show_old).clicked;
        ImGui::EndChild();
        ImGui::SetCursorScreenPos(saved);
        // Both flags are read by the chips above, so they are toggled only after both chips are
        // drawn with this frame's values.
        if (ghost_clicked) ghost = !ghost;
        if (old_clicked) show_old = !show_old;
    }
    // The result is always 46 below the top, whatever was drawn, leaving 12 under the 34-high
    // strip.
    return y + k_comparison_strip_advance;
}

}  // namespace control
