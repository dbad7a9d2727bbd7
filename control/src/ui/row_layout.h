// Widgets placed on one vertically centred line, left to right or from a right edge leftwards:
// the toolkit's own line neither centres items of different heights nor runs right to left.
// Each widget starts on a whole point, so that its one-point frame falls on pixels.
#pragma once

#include <imgui.h>

#include <string_view>

#include "ui/geometry.h"

namespace control {

class LeftToRight {
public:
    LeftToRight(float left, float centre_y, float spacing) : m_x(left), m_centre_y(centre_y), m_spacing(spacing) {}

    /// Moves the layout cursor to where the next widget of this size goes, after the last one.
    void place(float width, float height) { place(width, height, m_spacing); }
    /// The same, `spacing` after the last widget instead of the row's own spacing.
    void place(float width, float height, float spacing) {
        if (m_placed) m_x += spacing;
        ImGui::SetCursorScreenPos(ImVec2(whole_point(m_x), whole_point(m_centre_y - height / 2)));
        m_x += width;
        m_placed = true;
    }

    float right() const { return m_x; }

private:
    float m_x;
    float m_centre_y;
    float m_spacing;
    bool m_placed = false;
};

class RightToLeft {
public:
    RightToLeft(float right, float centre_y, float spacing) : m_x(right), m_centre_y(centre_y), m_spacing(spacing) {}

    /// Moves the layout cursor to where the next widget of this size goes, right of the ones
    /// placed before.
    void place(float width, float height) {
        if (m_placed) m_x -= m_spacing;
        m_x -= width;
        m_placed = true;
        ImGui::SetCursorScreenPos(ImVec2(whole_point(m_x), whole_point(m_centre_y - height / 2)));
    }

    /// The left edge reached so far.
    float left() const { return m_x; }

private:
    float m_x;
    float m_centre_y;
    float m_spacing;
    bool m_placed = false;
};

/// The width of a chip (the toolkit's button) with this text in the current font.
inline float chip_width(std::string_view text) {
    return ImGui::CalcTextSize(text.data(), text.data() + text.size()).x + 2 * ImGui::GetStyle().FramePadding.x;
}

}  // namespace control
