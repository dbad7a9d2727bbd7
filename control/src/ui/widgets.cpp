#include "ui/widgets.h"

#include <imgui.h>
#include <imgui_internal.h>
#include <imgui_stdlib.h>

#include <algorithm>
#include <optional>
#include <vector>

#include "platform/content_scale.h"

namespace control {

namespace {

constexpr std::string_view k_ellipsis = "…";

ImVec2 v(float x, float y) { return ImVec2(x, y); }
Rect rect_of(ImVec2 min, ImVec2 max) { return {min.x, min.y, max.x, max.y}; }

std::size_t utf8_length(std::string_view text, std::size_t at) {
    auto c = static_cast<unsigned char>(text[at]);
    std::size_t n = c < 0x80 ? 1 : c < 0xE0 ? 2 : c < 0xF0 ? 3 : 4;
    return std::min(n, text.size() - at);
}

Response interact_with_id(Rect rect, ImGuiID id) {
    Response response;
    response.rect = rect;
    ImRect bb(v(rect.min_x, rect.min_y), v(rect.max_x, rect.max_y));
    if (!ImGui::ItemAdd(bb, id)) return response;
    response.clicked = ImGui::ButtonBehavior(bb, id, &response.hovered, &response.held);
    return response;
}

// Allocates a rectangle of the size in the current layout, with click sense.
Response allocate(const char* id, ImVec2 size) {
    ImVec2 min = ImGui::GetCursorScreenPos();
    ImGui::ItemSize(size);
    return interact_with_id(rect_of(min, v(min.x + size.x, min.y + size.y)), ImGui::GetID(id));
}

// A label wraps at the right edge of the panel's content, so that a long sentence (the reason a
// compilation failed) is read whole on several lines instead of running out of the panel.
void label(FontId font, std::string_view text, std::uint32_t colour) {
    ImGui::PushFont(ui_font(font));
    ImGui::PushStyleColor(ImGuiCol_Text, colour);
    ImGui::PushTextWrapPos(0.0f);
    ImGui::TextUnformatted(text.data(), text.data() + text.size());
    ImGui::PopTextWrapPos();
    ImGui::PopStyleColor();
    ImGui::PopFont();
}

}  // namespace

void stroke_inside(ImDrawList* painter, Rect rect, std::uint32_t colour, float rounding) {
    // The painter strokes a rectangle half a point inside the corners it is given; a stroke of
    // whole pixels is centred half its width inside the rectangle's pixel edges.
    const float scale = display_scale();
    const float width = pixel_line_width(scale), inset = width / 2 - 0.5f;
    const Rect r{snap_to_pixels(rect.min_x, scale), snap_to_pixels(rect.min_y, scale),
                 snap_to_pixels(rect.max_x, scale), snap_to_pixels(rect.max_y, scale)};
    painter->AddRect(v(r.min_x + inset, r.min_y + inset), v(r.max_x - inset, r.max_y - inset), colour, rounding, 0,
                     width);
}

// Filled rectangles are drawn without a fringe: with their edges on pixel edges, a line is its
// rows of pixels in the colour and nothing else.
void line_rows(ImDrawList* painter, float x0, float x1, float top, std::uint32_t colour, float points) {
    const float scale = display_scale();
    const float y = snap_to_pixels(top, scale);
    painter->AddRectFilled(v(snap_to_pixels(x0, scale), y), v(snap_to_pixels(x1, scale), y + pixel_line_width(scale) * points),
                           colour);
}

void line_columns(ImDrawList* painter, float left, float y0, float y1, std::uint32_t colour, float points) {
    const float scale = display_scale();
    const float x = snap_to_pixels(left, scale);
    painter->AddRectFilled(v(x, snap_to_pixels(y0, scale)), v(x + pixel_line_width(scale) * points, snap_to_pixels(y1, scale)),
                           colour);
}

void hairline_above(ImDrawList* painter, float x0, float x1, float bottom, std::uint32_t colour) {
    const float scale = display_scale();
    line_rows(painter, x0, x1, snap_to_pixels(bottom, scale) - pixel_line_width(scale), colour);
}

void toolkit_state_border(const ThemePalette& palette) {
    const bool active = ImGui::IsItemActive();
    if (!active && !ImGui::IsItemHovered()) return;
    const ImVec2 min = ImGui::GetItemRectMin(), max = ImGui::GetItemRectMax();
    stroke_inside(ImGui::GetWindowDrawList(), rect_of(min, max), palette[active ? 14 : 9],
                  ImGui::GetStyle().FrameRounding);
}

namespace {

/// Called by the toolkit in each frame the field has the keyboard: in the first, unless a click
/// placed it, the cursor goes after the text and nothing is selected.
int cursor_after_text_once(ImGuiInputTextCallbackData* data) {
    bool& fresh = *static_cast<bool*>(data->UserData);
    if (fresh) data->CursorPos = data->SelectionStart = data->SelectionEnd = data->BufTextLen;
    fresh = false;
    return 0;
}

}  // namespace

bool typed_text_field(const char* id, const char* hint, std::string& text) {
    // Only a frame with Escape pressed can revert, so only then is the text kept aside.
    std::optional<std::string> typed;
    if (ImGui::IsKeyPressed(ImGui::GetKeyIndex(ImGuiKey_Escape), false)) typed = text;
    // The toolkit selects the whole text of a one-line field that a request gives the keyboard,
    // unless it was the last field edited: the first letter typed would replace a note or not,
    // depending on which field had the keyboard before.
    bool fresh = ImGui::GetActiveID() != ImGui::GetID(id) && !ImGui::IsMouseDown(ImGuiMouseButton_Left);
    const bool changed =
        ImGui::InputTextWithHint(id, hint, &text, ImGuiInputTextFlags_CallbackAlways, cursor_after_text_once, &fresh);
    if (changed && typed && ImGui::IsItemDeactivated()) {
        text = std::move(*typed);
        return false;
    }
    return changed;
}

Response interact(Rect rect, const char* id) { return interact_with_id(rect, ImGui::GetID(id)); }

Response interact(Rect rect, const char* id, int index) {
    ImGui::PushID(id);
    ImGuiID full = ImGui::GetCurrentWindow()->GetID(index);
    ImGui::PopID();
    return interact_with_id(rect, full);
}

std::string elide_to_width(FontId font, std::string_view text, float max_width) {
    if (text_size(font, text).x <= max_width) return std::string(text);
    const float budget = max_width - text_size(font, k_ellipsis).x;
    // Widths grow with the prefix, so the longest prefix that fits is found by bisection over
    // character boundaries.
    std::vector<std::size_t> ends;
    for (std::size_t at = 0; at < text.size(); at += utf8_length(text, at)) ends.push_back(at);
    std::size_t lo = 0, hi = ends.size();  // prefix of ends[lo] bytes fits; ends[hi] may not
    while (lo + 1 < hi) {
        std::size_t mid = (lo + hi) / 2;
        if (text_size(font, text.substr(0, ends[mid])).x <= budget) {
            lo = mid;
        } else {
            hi = mid;
        }
    }
    std::size_t keep = ends.empty() ? 0 : ends[lo];
    if (keep > 0 && text_size(font, text.substr(0, keep)).x > budget) keep = 0;
    return std::string(text.substr(0, keep)) + std::string(k_ellipsis);
}

Rect paint_text_at(ImDrawList* painter, float x, float y, Align align, std::string_view text, FontId font,
                   std::uint32_t colour, float max_width) {
    std::string shown = elide_to_width(font, text, std::max(max_width, 8.0f));
    ImVec2 size = text_size(font, shown);
    float left = align.horizontal == 1 ? x - size.x / 2 : align.horizontal == 2 ? x - size.x : x;
    float top = align.vertical == 1 ? y - size.y / 2 : align.vertical == 2 ? y - size.y : y;
    draw_text(painter, font, v(left, top), colour, shown);
    return {left, top, left + size.x, top + size.y};
}

void small_label(std::string_view text, std::uint32_t colour) { label(monospace(11), text, colour); }

void muted_label(const ThemePalette& palette, std::string_view text) { small_label(text, palette[12]); }

void section_heading(const ThemePalette& palette, std::string_view text) {
    ImGui::Dummy(v(0, 8));
    label(semibold(11.5f), text, palette[12]);
    ImVec2 at = ImGui::GetCursorScreenPos();
    float width = ImGui::GetContentRegionAvail().x;
    line_rows(ImGui::GetWindowDrawList(), at.x, at.x + width, at.y + 1, palette[6]);
    ImGui::Dummy(v(0, 6));
}

Response icon_button(const ThemePalette& palette, ActionIcon icon, std::string_view text, std::uint32_t fill,
                     std::uint32_t text_colour, std::uint32_t border) {
    const FontId font = proportional(12.5f);
    const float w = text_size(font, text).x;
    ImGui::PushID(int(icon));
    std::string id = "icon-button";
    id.append(text);
    Response r = allocate(id.c_str(), v(w + 36, 24));
    ImGui::PopID();
    if (!ImGui::IsItemVisible()) return r;
    ImDrawList* painter = ImGui::GetWindowDrawList();
    ImVec2 min(r.rect.min_x, r.rect.min_y), max(r.rect.max_x, r.rect.max_y);
    std::uint32_t shown_fill = r.hovered && fill == palette[3] ? palette[17] : fill;
    painter->AddRectFilled(min, max, shown_fill, 3);
    if ((border & IM_COL32_A_MASK) != 0) {
        stroke_inside(painter, r.rect, r.hovered ? palette[9] : border, 3);
    }
    float mid = r.rect.centre_y();
    paint_action_icon(painter, v(min.x + 15 - 7, mid - 7), v(min.x + 15 + 7, mid + 7), icon, text_colour);
    paint_text_at(painter, min.x + 28, mid, {0, 1}, text, font, text_colour, w + 1);
    return r;
}

Response list_row(const ThemePalette& palette, bool selected, std::string_view text, std::string_view right) {
    const float width = ImGui::GetContentRegionAvail().x;
    ImGui::PushID(text.data(), text.data() + text.size());
    Response r = allocate("row", v(std::max(width, 1.0f), 26));
    ImGui::PopID();
    if (!ImGui::IsItemVisible()) return r;
    ImDrawList* painter = ImGui::GetWindowDrawList();
    const Rect& b = r.rect;
    if (selected) {
        painter->AddRectFilled(v(b.min_x, b.min_y), v(b.max_x, b.max_y), palette[4]);
    } else if (r.hovered) {
        painter->AddRectFilled(v(b.min_x, b.min_y), v(b.max_x, b.max_y), palette[3]);
    }
    hairline_above(painter, b.min_x, b.max_x, b.max_y, palette[6]);
    Rect right_box = paint_text_at(painter, b.max_x - 10, b.centre_y(), {2, 1}, right, monospace(11), palette[12], 1e9f);
    float gap = right.empty() ? 0 : 12;
    float max_text = std::max(right_box.min_x - b.min_x - 10 - gap, 8.0f);
    paint_text_at(painter, b.min_x + 10, b.centre_y(), {0, 1}, text, proportional(12.5f), palette[selected ? 10 : 11],
                  max_text);
    return r;
}

Response chip(const ThemePalette& palette, std::string_view text, bool selected) {
    const std::uint32_t fill = selected ? palette[17] : 0;
    ImGui::PushStyleColor(ImGuiCol_Button, fill);
    ImGui::PushStyleColor(ImGuiCol_ButtonHovered, fill);
    ImGui::PushStyleColor(ImGuiCol_ButtonActive, fill);
    ImGui::PushStyleColor(ImGuiCol_Border, palette[selected ? 9 : 7]);
    ImGui::PushStyleColor(ImGuiCol_Text, palette[selected ? 10 : 12]);
    ImGui::PushStyleVar(ImGuiStyleVar_FrameBorderSize, 1.0f);
    std::string label(text);
    Response r;
    r.clicked = ImGui::Button(label.c_str(), v(0, 22));
    r.hovered = ImGui::IsItemHovered();
    r.held = ImGui::IsItemActive();
    ImVec2 min = ImGui::GetItemRectMin(), max = ImGui::GetItemRectMax();
    r.rect = rect_of(min, max);
    ImGui::PopStyleVar();
    ImGui::PopStyleColor(5);
    return r;
}

bool segmented_tabs(const ThemePalette& palette, std::span<const std::string> labels, std::size_t& selected) {
    const FontId font = proportional(12.5f);
    const float width = std::max(ImGui::GetContentRegionAvail().x, 1.0f);
    ImVec2 min = ImGui::GetCursorScreenPos();
    ImVec2 max(min.x + width, min.y + 28);
    ImGui::ItemSize(v(width, 28));
    ImDrawList* painter = ImGui::GetWindowDrawList();
    painter->AddRectFilled(min, max, palette[0]);
    hairline_above(painter, min.x, max.x, max.y, palette[7]);
    bool changed = false;
    float x = min.x;
    for (std::size_t i = 0; i < labels.size(); ++i) {
        float w = text_size(font, labels[i]).x + 24;
        Response r = interact({x, min.y, x + w, max.y}, "tab", int(i));
        bool is_selected = i == selected;
        if (is_selected) {
            painter->AddRectFilled(v(x, min.y), v(x + w, max.y), palette[2]);
            // Two points wide: the last rows of pixels.
            const float scale = display_scale();
            line_rows(painter, x, x + w, snap_to_pixels(max.y, scale) - 2 * pixel_line_width(scale), palette[14], 2);
        }
        int slot = is_selected ? 10 : r.hovered ? 11 : 12;
        paint_text_at(painter, x + w / 2, min.y + 14, {1, 1}, labels[i], font, palette[slot], w);
        if (r.clicked && !is_selected) {
            selected = i;
            changed = true;
        }
        x += w;
    }
    return changed;
}

}  // namespace control
