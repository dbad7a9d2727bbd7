/*
 * Paints the wordmark by writing each letter's triangle mesh straight into the painter's vertex
 * and index buffers and then drawing the word as serif italic text after the letters. The meshes
 * are scaled from design units by size / 128.8 and flipped so that design y grows upward from the
 * baseline. Every vertex uses the font atlas's white pixel, so the letters fill in a flat colour.
 * wordmark_width and paint_wordmark both use word_font, so the measured word matches the painted
 * one.
 */
#include "ui/wordmark.h"

#include <imgui.h>

#include <algorithm>

#include "platform/fonts.h"

namespace control {

namespace {

constexpr float k_design_size = 128.8f;
constexpr float k_word_offset = 858.9f;  // design units from the left edge to "Dizuduz"
constexpr std::string_view k_word = "Dizuduz";

FontId word_font(float size) { return serif_italic_font(size * 1.18f / 0.7f); }

// The painter indexes vertices with 16 bits: a large mesh goes in batches of unshared vertices.
void add_mesh(ImDrawList* painter, const LogoLetter& letter, float x0, float baseline, float s, ImU32 colour) {
    const std::size_t vertices = letter.xy.size() / 2;
    const ImVec2 uv = ImGui::GetFontTexUvWhitePixel();
    auto screen = [&](std::uint32_t i) { return ImVec2(x0 + letter.xy[2 * i] * s, baseline - letter.xy[2 * i + 1] * s); };
    std::size_t triangles = letter.triangles.size() / 3;
    for (std::size_t t = 0; t < triangles; ++t) {
        for (int k = 0; k < 3; ++k) {
            if (letter.triangles[3 * t + k] >= vertices) return;  // a broken mesh draws nothing more
        }
    }
    // Shared vertices: all vertices are written once, and the indices are offset by base, the
    // draw-list index of the first vertex written here.
    if (vertices <= 0xFFFF) {
        painter->PrimReserve(int(triangles * 3), int(vertices));
        for (std::uint32_t i = 0; i < vertices; ++i) painter->PrimWriteVtx(screen(i), uv, colour);
        ImDrawIdx base = ImDrawIdx(painter->_VtxCurrentIdx - vertices);
        for (std::size_t i = 0; i < triangles * 3; ++i) painter->PrimWriteIdx(ImDrawIdx(base + letter.triangles[i]));
        return;
    }
    // Too many vertices for 16-bit indices: each triangle corner gets its own vertex, in batches
    // of 21845 triangles (65535 vertices). For example, 50000 triangles go as batches of 21845,
    // 21845 and 6310.
    constexpr std::size_t k_batch = 0xFFFF / 3;
    for (std::size_t start = 0; start < triangles; start += k_batch) {
        std::size_t count = std::min(k_batch, triangles - start);
        painter->PrimReserve(int(count * 3), int(count * 3));
        for (std::size_t i = 0; i < count * 3; ++i) {
            // The index written is the slot that the next PrimWriteVtx fills, so the index and the
            // vertex stay paired.
            painter->PrimWriteIdx(ImDrawIdx(painter->_VtxCurrentIdx));
            painter->PrimWriteVtx(screen(letter.triangles[start * 3 + i]), uv, colour);
        }
    }
}

}  // namespace

float wordmark_width(float size) { return text_size(word_font(size), k_word).x; }

float paint_wordmark(ImDrawList* painter, std::span<const LogoLetter> letters, const ThemePalette& palette, float x,
                     float baseline, float size) {
    // Design units to screen points: a size of 64.4 gives s = 0.5.
    const float s = size / k_design_size;
    const float x0 = x - 10.1f * s;
    for (const LogoLetter& letter : letters) {
        add_mesh(painter, letter, x0, baseline, s, palette[letter.accent ? 14 : 10]);
    }
    const FontId font = word_font(size);
    const float word_x = x + k_word_offset * s + 0.42f * size;
    draw_text(painter, font, ImVec2(word_x, baseline - font_ascent(font)), palette[14], k_word);
    // The width runs from x to the end of the word. At size 128.8 (s = 1), word_x is x + 858.9 +
    // 54.096.
    return word_x - x + text_size(font, k_word).x;
}

}  // namespace control
