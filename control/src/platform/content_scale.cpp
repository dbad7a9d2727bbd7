#include "platform/content_scale.h"

#include <imgui.h>

#include <algorithm>
#include <cmath>

namespace control {

float content_scale(float x_scale, float) {
    if (!std::isfinite(x_scale) || x_scale <= 0) return 1;
    return std::clamp(x_scale, 0.5f, 4.0f);
}

float display_scale() {
    if (!ImGui::GetCurrentContext()) return 1;
    const float scale = ImGui::GetIO().DisplayFramebufferScale.x;
    if (!std::isfinite(scale) || scale < 0.5f || scale > 4.0f) return 1;
    return scale;
}

float snap_to_pixels(float points, float scale) { return std::round(points * scale) / scale; }

float pixel_line_width(float scale) { return std::max(1.0f, std::round(scale)) / scale; }

void place_glyphs_on_pixels(ImDrawData& drawn, float white_u, float white_v) {
    const float scale = drawn.FramebufferScale.x;
    if (!std::isfinite(scale) || scale <= 0 || scale == 1) return;
    // A glyph is four vertices written one after the other (the painter's text and images);
    // every shape is drawn with the white pixel's coordinates.
    for (int l = 0; l < drawn.CmdListsCount; ++l) {
        ImVector<ImDrawVert>& vertices = drawn.CmdLists[l]->VtxBuffer;
        for (int i = 0; i < vertices.Size;) {
            const ImVec2 uv = vertices[i].uv;
            if ((uv.x == white_u && uv.y == white_v) || i + 4 > vertices.Size) {
                ++i;
                continue;
            }
            const ImVec2 corner = vertices[i].pos;
            const float dx = snap_to_pixels(corner.x - drawn.DisplayPos.x, scale) - (corner.x - drawn.DisplayPos.x);
            const float dy = snap_to_pixels(corner.y - drawn.DisplayPos.y, scale) - (corner.y - drawn.DisplayPos.y);
            for (int k = i; k < i + 4; ++k) {
                vertices[k].pos.x += dx;
                vertices[k].pos.y += dy;
            }
            i += 4;
        }
    }
}

}  // namespace control
