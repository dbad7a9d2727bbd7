// The wordmark: the eight letters of the product word as filled shapes, then "Dizuduz".
#pragma once

#include <cstdint>
#include <span>
#include <vector>

#include "ui/palette.h"

struct ImDrawList;

namespace control {

/// One letter of the wordmark as triangles in design units (y up, baseline at 0, already
/// placed along x; about 128.8 units to the wordmark's size).
struct LogoLetter {
    bool accent = false;                  ///< drawn in the accent colour instead of strong text
    std::vector<float> xy;                ///< vertex coordinates, x then y
    std::vector<std::uint32_t> triangles; ///< three vertex indices per triangle
};

/// The width of "Dizuduz" in the serif italic at size × 1.18 / 0.7.
float wordmark_width(float size);

/// Paints the letters and the word with the wordmark's left edge at x and its baseline at y;
/// answers the total width.
float paint_wordmark(ImDrawList* painter, std::span<const LogoLetter> letters, const ThemePalette& palette, float x,
                     float baseline, float size);

}  // namespace control
