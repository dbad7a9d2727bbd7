// The central panel while a font is open: the current item in every visible style side by side,
// with its header, information line, marks, canvases, proofing lines and zoom bar.
#pragma once

#include <cstdint>
#include <string_view>

#include "ui/geometry.h"
#include "ui/palette.h"

struct ImDrawList;

namespace control {

class App;

/// Draws the body into the current panel over `area` and carries out what its canvases, zoom
/// bar, note field and empty-list card asked for. Keeps nothing of its own but the screen's
/// caches (see review_screen.h).
void review_body(App& app, const Rect& area);

/// Paints a status badge with its top-left corner at (x, y); answers its right edge.
float status_badge(ImDrawList* painter, float x, float y, std::string_view text, Rgba8 colour, bool filled,
                   std::uint32_t ring, Rgba8 muted);

}  // namespace control
