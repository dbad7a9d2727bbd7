// A left-to-right row of widgets that goes on to a new line when the next one does not fit.
#pragma once

#include <imgui.h>

namespace control {

class WrapRow {
public:
    WrapRow()
        : m_right(ImGui::GetCursorScreenPos().x + ImGui::GetContentRegionAvail().x) {}

    /// Call before each widget of the row with the widget's width: it joins the line of
    /// the previous one when it fits beside it.
    void before_item(float width) {
        if (!m_first) {
            const float x = ImGui::GetItemRectMax().x + ImGui::GetStyle().ItemSpacing.x;
            if (x + width <= m_right) ImGui::SameLine();
        }
        m_first = false;
    }

private:
    float m_right;
    bool m_first = true;
};

}  // namespace control
