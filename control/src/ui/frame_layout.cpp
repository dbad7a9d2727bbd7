/*
 * Computes where each panel of the window sits, opens a panel as a fixed, undecorated toolkit
 * window over its rectangle with a separator along one edge, and strips whitespace from UTF-8
 * text. The rectangles from frame_layout are fed to begin_panel, and each begin_panel call needs a
 * matching end_panel, even when it returns false. strip_whitespace decodes each UTF-8 sequence
 * only far enough to test its code point, and copies the bytes it keeps unchanged.
 */
#include "ui/frame_layout.h"

#include <imgui.h>

#include <algorithm>

#include "platform/content_scale.h"
#include "ui/widgets.h"

namespace control {

// Bars are cut from a shrinking span [top, bottom], so the order of the take_ calls sets the
// stacking: the nav bar goes under the top bar, and the item bar goes over the status bar.
// Example, 800 x 60 with a font open: top bar 0–50, nav bar 50–60, status and item bars zero high
// at 60, side panel x 516–800 and central area x 0–516, both zero high.
FrameLayout frame_layout(float window_w, float window_h, bool font_open) {
    const float w = std::max(window_w, 0.0f);
    const float h = std::max(window_h, 0.0f);
    float top = 0, bottom = h;
    // Each bar takes its height from what the ones before it left.
    auto take_top = [&](float height) {
        float take = std::min(height, bottom - top);
        Rect r{0, top, w, top + take};
        top += take;
        return r;
    };
    auto take_bottom = [&](float height) {
        float take = std::min(height, bottom - top);
        Rect r{0, bottom - take, w, bottom};
        bottom -= take;
        return r;
    };
    FrameLayout layout;
    layout.top_bar = take_top(k_top_bar_height);
    if (font_open) layout.nav_bar = take_top(k_nav_bar_height);
    layout.status_bar = take_bottom(k_status_bar_height);
    if (font_open) layout.item_bar = take_bottom(k_item_bar_height);
    float right = w;
    if (font_open) {
        // A window narrower than the side panel gives the panel the whole width and leaves the
        // central area zero wide.
        float side = std::min(k_side_panel_width, w);
        layout.side_panel = Rect{w - side, top, w, bottom};
        right = w - side;
    }
    layout.central = Rect{0, top, right, bottom};
    return layout;
}

bool begin_panel(const char* id, const Rect& rect, std::uint32_t fill, float margin_x, float margin_y, PanelEdge edge,
                 std::uint32_t separator_colour) {
    constexpr ImGuiWindowFlags flags = ImGuiWindowFlags_NoDecoration | ImGuiWindowFlags_NoMove |
                                       ImGuiWindowFlags_NoSavedSettings | ImGuiWindowFlags_NoBringToFrontOnFocus |
                                       ImGuiWindowFlags_NoFocusOnAppearing | ImGuiWindowFlags_NoScrollWithMouse;
    ImGui::SetNextWindowPos(ImVec2(rect.min_x, rect.min_y));
    ImGui::SetNextWindowSize(ImVec2(std::max(rect.width(), 0.0f), std::max(rect.height(), 0.0f)));
    // Begin reads these style pushes, and they are popped right after it so later windows keep the
    // theme; the zero minimum size lets a bar squeezed to nothing stay that small.
    ImGui::PushStyleVar(ImGuiStyleVar_WindowPadding, ImVec2(margin_x, margin_y));
    ImGui::PushStyleVar(ImGuiStyleVar_WindowRounding, 0.0f);
    ImGui::PushStyleVar(ImGuiStyleVar_WindowBorderSize, 0.0f);
    ImGui::PushStyleVar(ImGuiStyleVar_WindowMinSize, ImVec2(0, 0));
    ImGui::PushStyleColor(ImGuiCol_WindowBg, fill);
    bool open = ImGui::Begin(id, nullptr, flags);
    ImGui::PopStyleColor();
    ImGui::PopStyleVar(4);
    ImDrawList* painter = ImGui::GetWindowDrawList();
    // Shapes fade over one pixel at their edges, whatever the scale.
    painter->_FringeScale = 1 / display_scale();
    // The toolkit clips a window's drawing half its margin inside the edges; the separator
    // runs along the whole edge, on the panel's first (or last) rows or column of pixels.
    painter->PushClipRect(ImVec2(rect.min_x, rect.min_y), ImVec2(rect.max_x, rect.max_y), false);
    switch (edge) {
        case PanelEdge::Top: line_rows(painter, rect.min_x, rect.max_x, rect.min_y, separator_colour); break;
        case PanelEdge::Bottom: hairline_above(painter, rect.min_x, rect.max_x, rect.max_y, separator_colour); break;
        case PanelEdge::Left: line_columns(painter, rect.min_x, rect.min_y, rect.max_y, separator_colour); break;
        case PanelEdge::None: break;
    }
    painter->PopClipRect();
    return open;
}

void end_panel() { ImGui::End(); }

namespace {

bool is_white_space(char32_t c) {
    return (c >= 0x09 && c <= 0x0D) || c == 0x20 || c == 0x85 || c == 0xA0 || c == 0x1680 ||
           (c >= 0x2000 && c <= 0x200A) || c == 0x2028 || c == 0x2029 || c == 0x202F || c == 0x205F || c == 0x3000;
}

}  // namespace

std::string strip_whitespace(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    for (std::size_t i = 0; i < text.size();) {
        auto lead = static_cast<unsigned char>(text[i]);
        // Sequence length from the lead byte: 0xxxxxxx is 1, 110xxxxx is 2, 1110xxxx is 3,
        // 11110xxx is 4; any other lead byte, or a sequence running past the end, is taken as a
        // single byte.
        std::size_t n = lead < 0x80 ? 1 : (lead >> 5) == 0x6 ? 2 : (lead >> 4) == 0xE ? 3 : (lead >> 3) == 0x1E ? 4 : 1;
        if (i + n > text.size()) n = 1;
        char32_t c = lead;
        if (n > 1) {
            // The mask keeps the payload bits of the lead byte (0x1F, 0x0F, 0x07 for 2 to 4
            // bytes). Example: C2 A0 gives 0x02, then (0x02 << 6) | 0x20 = U+00A0, which is
            // dropped.
            c = lead & (0xFF >> (n + 1));
            for (std::size_t k = 1; k < n; ++k) c = (c << 6) | (static_cast<unsigned char>(text[i + k]) & 0x3F);
        }
        if (!is_white_space(c)) out.append(text.substr(i, n));
        i += n;
    }
    return out;
}

}  // namespace control
