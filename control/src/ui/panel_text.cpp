/*
 * Draws side-panel text and buttons through the toolkit, pushing font, colour and style around a
 * single widget call and popping them in reverse order so nothing spills into later items.
 */
#include "ui/panel_text.h"

#include <imgui.h>

#include <string>

namespace control {

void wrapped_label(std::string_view text, std::uint32_t colour, FontId font) {
    ImGui::PushFont(ui_font(font));
    ImGui::PushStyleColor(ImGuiCol_Text, colour);
    // A wrap position of 0 wraps at the right edge of the window's content region.
    ImGui::PushTextWrapPos(0);
    ImGui::TextUnformatted(text.data(), text.data() + text.size());
    ImGui::PopTextWrapPos();
    ImGui::PopStyleColor();
    ImGui::PopFont();
}

void tooltip_if_hovered(std::string_view text) {
    if (!ImGui::IsItemHovered()) return;
    ImGui::BeginTooltip();
    ImGui::TextUnformatted(text.data(), text.data() + text.size());
    ImGui::EndTooltip();
}


bool card_button(std::string_view label, std::uint32_t text, std::uint32_t fill, std::uint32_t hovered,
                 std::uint32_t border) {
    ImGui::PushStyleColor(ImGuiCol_Text, text);
    ImGui::PushStyleColor(ImGuiCol_Button, fill);
    ImGui::PushStyleColor(ImGuiCol_ButtonHovered, hovered);
    // Pressing keeps the hovered colour.
    ImGui::PushStyleColor(ImGuiCol_ButtonActive, hovered);
    ImGui::PushStyleColor(ImGuiCol_Border, border);
    ImGui::PushStyleVar(ImGuiStyleVar_FrameBorderSize, (border & IM_COL32_A_MASK) ? 1.0f : 0.0f);
    // The toolkit needs a terminated string; the label also serves as the button's identity within
    // the window.
    const std::string text_label(label);
    const bool clicked = ImGui::Button(text_label.c_str(), ImVec2(0, 24));
    ImGui::PopStyleVar();
    ImGui::PopStyleColor(5);
    return clicked;
}

}  // namespace control
