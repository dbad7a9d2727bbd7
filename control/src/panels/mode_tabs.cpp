#include "panels/mode_tabs.h"

#include <imgui.h>

#include <cmath>

#include "platform/fonts.h"
#include "ui/icons.h"
#include "ui/menu_entry.h"
#include "ui/theme.h"
#include "ui/widgets.h"

namespace control {

namespace {

constexpr float k_item_spacing = 2;
constexpr float k_button_height = 24;

// A tab button: filled in slot 17 with strong text while selected, unfilled with body text
// otherwise; no border, no hover change. `right` is its right edge; answers its response.
Response tab_button(const ThemePalette& p, const std::string& label, bool selected, float right, float mid,
                    const char* id, int index) {
    const FontId font = text_style_font(TextStyle::Button);
    // Whole points, so that the divider placed after the buttons falls on a pixel.
    const float width = std::ceil(text_size(font, label).x + 2 * ImGui::GetStyle().FramePadding.x);
    const Rect box{right - width, mid - k_button_height / 2, right, mid + k_button_height / 2};
    Response r = interact(box, id, index);
    ImDrawList* painter = ImGui::GetWindowDrawList();
    if (selected) {
        painter->AddRectFilled(ImVec2(box.min_x, box.min_y), ImVec2(box.max_x, box.max_y), p[17],
                               ImGui::GetStyle().FrameRounding);
    }
    paint_text_at(painter, box.centre_x(), mid, {1, 1}, label, font, p[selected ? 10 : 11], width);
    return r;
}

void tooltip(const Response& r, std::string_view text) {
    if (r.hovered) ImGui::SetTooltip("%.*s", int(text.size()), text.data());
}

}  // namespace

std::string pass_label(std::size_t index, const PassTab& pass, Lang lang) {
    std::string label(tr(lang, "Passe", "Pass"));
    label += " " + std::to_string(index + 1) + " · ";
    if (!pass.listed) return label + std::string(tr(lang, "tout", "all"));
    return label + format_count(*pass.listed, lang) + " " + std::string(tr(lang, "à revoir", "to review"));
}

void mode_tabs(const ModeTabsView& view, const Rect& row, std::vector<AppCommand>& asked) {
    std::optional<ReviewMode> mode;
    std::optional<std::size_t> pass;
    bool new_pass = false;
    const ThemePalette& p = *view.palette;
    const Lang lang = view.lang;
    const float mid = row.centre_y();
    ImDrawList* painter = ImGui::GetWindowDrawList();
    float x = row.max_x - 10;

    const Rect plus{x - 26, mid - 12, x, mid + 12};
    Response add = interact(plus, "new-pass");
    if (add.hovered) painter->AddRectFilled(ImVec2(plus.min_x, plus.min_y), ImVec2(plus.max_x, plus.max_y), p[17], 3);
    paint_icon(painter, ImVec2(plus.centre_x() - 6, mid - 6), ImVec2(plus.centre_x() + 6, mid + 6), IconKind::Plus,
               p[add.hovered ? 10 : 12]);
    tooltip(add, tr(lang, "Nouvelle passe avec les glyphes à corriger", "New pass with the glyphs to fix"));
    if (add.clicked) new_pass = true;
    x = plus.min_x - k_item_spacing - 4;

    // Placed from the last pass to the first, so that they read 1 … N from the left.
    for (std::size_t i = view.passes.size(); i-- > 0;) {
        Response r = tab_button(p, pass_label(i, view.passes[i], lang), i == view.current, x, mid, "pass", int(i));
        if (r.clicked) pass = i;
        x = r.rect.min_x - k_item_spacing;
    }

    x -= 10;
    line_columns(painter, x, row.min_y + 16, row.max_y - 16, p[8]);
    x -= 10;

    struct ModeButton {
        ReviewMode mode;
        std::string_view fr, en, tip_fr, tip_en;
    };
    static constexpr ModeButton k_modes[] = {
        {ReviewMode::Joins, "Liaisons", "Joins", "Relire les liaisons des lettres, deux à deux (L)",
         "Review how letters join, two by two (L)"},
        {ReviewMode::Glyphs, "Glyphes", "Glyphs", "Relire les glyphes un à un (L)",
         "Review the glyphs one by one (L)"},
    };
    for (const ModeButton& m : k_modes) {
        const bool selected = m.mode == view.mode;
        Response r = tab_button(p, std::string(tr(lang, m.fr, m.en)), selected, x, mid, "mode", int(m.mode));
        tooltip(r, tr(lang, m.tip_fr, m.tip_en));
        if (r.clicked && !selected) mode = m.mode;
        x = r.rect.min_x - k_item_spacing;
    }
    // Drawn from the right, asked for from the left: the mode, the pass, the new pass.
    if (mode) asked.emplace_back(cmd::SetReviewMode{*mode});
    if (pass) asked.emplace_back(cmd::SelectPass{*pass});
    if (new_pass) asked.emplace_back(cmd::NewPassFromFixes{});
}

}  // namespace control
