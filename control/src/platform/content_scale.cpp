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

namespace {

// How far the point lies past the pixel edge before it, in pixels: in [0, 1).
float past_edge(float pixels) { return pixels - std::floor(pixels); }

// Whether two distances past a pixel edge are one, also across the edge (0.999 and 0.001).
bool same_offset(float a, float b) {
    const float d = std::fabs(a - b);
    return std::min(d, 1 - d) < 0.02f;
}

}  // namespace

void place_glyphs_on_pixels(ImDrawData& drawn, float white_u, float white_v) {
    const float scale = drawn.FramebufferScale.x;
    if (!std::isfinite(scale) || scale <= 0 || scale == 1) return;
    // A glyph is four vertices written one after the other (the painter's text and images);
    // every shape is drawn with the white pixel's coordinates. The letters of one text advance
    // by whole pixels from its first, so they all lie the same distance past a pixel edge: they
    // move together, by the step that puts the first on the edge. Moved each on its own, two
    // letters that lie half a pixel past would round apart or together, closing a space or
    // opening one inside a word. A letter further left, on another line, or at another
    // distance past an edge starts the next text.
    for (int l = 0; l < drawn.CmdListsCount; ++l) {
        ImVector<ImDrawVert>& vertices = drawn.CmdLists[l]->VtxBuffer;
        bool in_text = false;
        float text_x = 0, text_y = 0, last_x = 0, dx = 0, dy = 0;
        for (int i = 0; i < vertices.Size;) {
            const ImVec2 uv = vertices[i].uv;
            if ((uv.x == white_u && uv.y == white_v) || i + 4 > vertices.Size) {
                in_text = false;
                ++i;
                continue;
            }
            const float x = (vertices[i].pos.x - drawn.DisplayPos.x) * scale;
            const float y = (vertices[i].pos.y - drawn.DisplayPos.y) * scale;
            if (!in_text || x < last_x || !same_offset(past_edge(x), text_x) || !same_offset(past_edge(y), text_y)) {
                in_text = true;
                text_x = past_edge(x);
                text_y = past_edge(y);
                dx = std::round(x) - x;
                dy = std::round(y) - y;
            }
            last_x = x;
            // The step of the text, less what this letter lies off the text's distance.
            const float to_x = std::round(x + dx) - x, to_y = std::round(y + dy) - y;
            for (int k = i; k < i + 4; ++k) {
                vertices[k].pos.x += to_x / scale;
                vertices[k].pos.y += to_y / scale;
            }
            i += 4;
        }
    }
}

}  // namespace control
