#include "ui/theme.h"

#include <imgui.h>
#include <imgui_internal.h>

#include "ui/palette.h"

namespace control {

namespace {

ImVec4 colour(Rgba8 c) { return ImGui::ColorConvertU32ToFloat4(packed(c)); }

ImVec4 mix(Rgba8 a, Rgba8 b, float t) {
    ImVec4 x = colour(a), y = colour(b);
    return {x.x + (y.x - x.x) * t, x.y + (y.y - x.y) * t, x.z + (y.z - x.z) * t, 1.0f};
}

ImVec4 with_alpha(Rgba8 c, float alpha) {
    ImVec4 v = colour(c);
    v.w = alpha;
    return v;
}

}  // namespace

FontId text_style_font(TextStyle style) {
    switch (style) {
        case TextStyle::Small: return proportional(10.5f);
        case TextStyle::Body:
        case TextStyle::Button: return proportional(12.5f);
        case TextStyle::Heading: return semibold(15.0f);
        case TextStyle::Monospace: return monospace(11.0f);
    }
    return proportional(12.5f);
}

void apply_theme(ImGuiContext& context, Theme theme) {
    const ThemePalette p = theme_palette(theme);
    auto s = [&](int slot) { return p.colour(slot); };
    const bool light = theme == Theme::Light;
    // Buttons under the pointer or pressed: slot 17, a shade darker in the light theme so that
    // they stand out from the light rows that also use slot 17.
    const ImVec4 hover_weak = light ? colour(Rgba8{0xD4, 0xD4, 0xD4, 255}) : colour(s(17));

    ImGuiStyle style;  // stock metrics
    if (light) {
        ImGui::StyleColorsLight(&style);
    } else {
        ImGui::StyleColorsDark(&style);
    }
    ImVec4* c = style.Colors;
    c[ImGuiCol_Text] = colour(s(11));
    // Weak text: the body colour faded halfway towards the panels.
    c[ImGuiCol_TextDisabled] = mix(s(11), s(2), 0.5f);
    c[ImGuiCol_WindowBg] = colour(s(2));
    c[ImGuiCol_ChildBg] = ImVec4(0, 0, 0, 0);
    c[ImGuiCol_PopupBg] = colour(s(2));
    c[ImGuiCol_Border] = colour(s(7));
    c[ImGuiCol_BorderShadow] = ImVec4(0, 0, 0, 0);
    c[ImGuiCol_FrameBg] = colour(s(5));
    c[ImGuiCol_FrameBgHovered] = colour(s(5));
    c[ImGuiCol_FrameBgActive] = colour(s(5));
    c[ImGuiCol_TitleBg] = colour(s(2));
    c[ImGuiCol_TitleBgActive] = colour(s(2));
    c[ImGuiCol_TitleBgCollapsed] = colour(s(2));
    c[ImGuiCol_MenuBarBg] = colour(s(2));
    c[ImGuiCol_ScrollbarBg] = ImVec4(0, 0, 0, 0);
    c[ImGuiCol_ScrollbarGrab] = colour(s(7));
    c[ImGuiCol_ScrollbarGrabHovered] = colour(s(9));
    c[ImGuiCol_ScrollbarGrabActive] = colour(s(14));
    c[ImGuiCol_CheckMark] = colour(s(10));
    c[ImGuiCol_SliderGrab] = colour(s(11));
    c[ImGuiCol_SliderGrabActive] = colour(s(14));
    c[ImGuiCol_Button] = colour(s(3));
    c[ImGuiCol_ButtonHovered] = hover_weak;
    c[ImGuiCol_ButtonActive] = hover_weak;
    // Menu entries, open menus and selectables.
    c[ImGuiCol_Header] = hover_weak;
    c[ImGuiCol_HeaderHovered] = hover_weak;
    c[ImGuiCol_HeaderActive] = hover_weak;
    c[ImGuiCol_Separator] = colour(s(7));
    c[ImGuiCol_SeparatorHovered] = colour(s(9));
    c[ImGuiCol_SeparatorActive] = colour(s(14));
    c[ImGuiCol_ResizeGrip] = ImVec4(0, 0, 0, 0);
    c[ImGuiCol_Tab] = colour(s(3));
    c[ImGuiCol_TabHovered] = hover_weak;
    c[ImGuiCol_TabActive] = colour(s(17));
    c[ImGuiCol_TableRowBgAlt] = colour(s(3));
    // Selected text: the accent, kept translucent so that the selected characters stay legible.
    c[ImGuiCol_TextSelectedBg] = with_alpha(s(14), 0.40f);
    c[ImGuiCol_NavHighlight] = colour(s(14));
    c[ImGuiCol_DragDropTarget] = colour(s(14));

    style.WindowRounding = 4;
    style.ChildRounding = 4;
    style.PopupRounding = 3;
    style.FrameRounding = 3;
    style.GrabRounding = 3;
    style.TabRounding = 3;
    style.ScrollbarRounding = 3;
    style.WindowBorderSize = 1;
    style.PopupBorderSize = 1;
    // The toolkit's fields and buttons are framed in the border colour at rest;
    // toolkit_state_border redraws the frame of a hovered or active one.
    style.FrameBorderSize = 1;
    style.ItemSpacing = ImVec2(6, 4);
    // A row of buttons and fields is 22 high: the body text (12.5) plus twice the padding.
    style.FramePadding = ImVec2(8, (22.0f - text_style_font(TextStyle::Body).size) / 2);
    style.ItemInnerSpacing = ImVec2(6, 4);
    style.WindowPadding = ImVec2(4, 4);  // menus and popups
    style.GrabMinSize = 10;
    context.Style = style;
}

}  // namespace control
