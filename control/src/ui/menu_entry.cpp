#include "ui/menu_entry.h"

#include <imgui.h>

namespace control {

std::string format_count(std::uint64_t count, Lang lang) {
    const std::string digits = std::to_string(count);
    const std::string_view separator = lang == Lang::Fr ? "\u00A0" : ",";
    std::string out;
    out.reserve(digits.size() * 2);
    for (std::size_t i = 0; i < digits.size(); ++i) {
        std::size_t remaining = digits.size() - i;
        if (i > 0 && remaining % 3 == 0) out += separator;
        out += digits[i];
    }
    return out;
}

bool begin_menu_row(float x, float y, float width) {
    // The toolkit lays menus out in a row only inside a menu bar: a borderless child holds one.
    // Its padding is pushed for the child alone: a menu opened in the row is a window of its
    // own, begun later in the frame, and would take the pushed padding for its margin.
    ImGui::SetCursorScreenPos(ImVec2(x, y));
    ImGui::PushStyleColor(ImGuiCol_MenuBarBg, 0u);
    ImGui::PushStyleVar(ImGuiStyleVar_WindowPadding, ImVec2(0, 0));
    ImGui::BeginChild("##menu-block", ImVec2(width, ImGui::GetFrameHeight()), false,
                      ImGuiWindowFlags_MenuBar | ImGuiWindowFlags_NoScrollbar | ImGuiWindowFlags_NoBackground);
    ImGui::PopStyleVar();
    ImGui::PopStyleColor();
    if (ImGui::BeginMenuBar()) return true;
    ImGui::EndChild();
    return false;
}

void end_menu_row() {
    ImGui::EndMenuBar();
    ImGui::EndChild();
}

void close_popup_on_escape() {
    if (ImGui::IsKeyPressed(ImGui::GetKeyIndex(ImGuiKey_Escape), false)) ImGui::CloseCurrentPopup();
}

bool menu_entry(const char* label, const char* shortcut) { return menu_entry_gated(true, label, shortcut); }

bool menu_entry_gated(bool enabled, const char* label, const char* shortcut) {
    // The toolkit closes the menus holding an entry when it is chosen.
    return ImGui::MenuItem(label, shortcut && *shortcut ? shortcut : nullptr, false, enabled);
}

}  // namespace control
