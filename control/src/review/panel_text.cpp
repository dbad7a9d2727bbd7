/*
 * Panel text helpers: a label in a given font and colour, wrapped at the window's edge, and a
 * tooltip shown only while the last item is hovered.
 */
#include "review/panel_text.h"

#include <imgui.h>

namespace control {

void wrapped_label(std::string_view text, std::uint32_t colour, FontId font) {
    ImGui::PushFont(ui_font(font));
    ImGui::PushStyleColor(ImGuiCol_Text, colour);
    // A wrap position of 0 wraps at the content region's edge.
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

}  // namespace control
