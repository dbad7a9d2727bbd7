// The 21 colours of a theme, addressed by slot number, ready for the painter.
#pragma once

#include <array>
#include <cstdint>

#include "base/lang.h"

namespace control {

/// One colour, four 8-bit channels.
struct Rgba8 {
    std::uint8_t r = 0, g = 0, b = 0, a = 255;
    bool operator==(const Rgba8&) const = default;
};

/// The painter blends straight (not premultiplied) alpha; the palette table is written with
/// premultiplied alpha. These convert between the two, rounding halves upwards.
Rgba8 premultiply(Rgba8 straight);
Rgba8 unpremultiply(Rgba8 premultiplied);

/// The colour in the painter's packed form (red in the low byte, alpha in the high byte).
constexpr std::uint32_t packed(Rgba8 c) {
    return std::uint32_t(c.r) | std::uint32_t(c.g) << 8 | std::uint32_t(c.b) << 16 |
           std::uint32_t(c.a) << 24;
}

/// Slot roles, for readers of the painting code; the panels name slots by number.
enum PaletteSlot : int {
    k_bar_bg = 0, k_canvas_bg = 1, k_panel_bg = 2, k_control_fill = 3, k_selected_row = 4,
    k_field_bg = 5, k_row_separator = 6, k_border = 7, k_divider = 8, k_hover_border = 9,
    k_strong_text = 10, k_body_text = 11, k_muted_text = 12, k_faint_text = 13, k_accent = 14,
    k_accent_wash = 15, k_on_accent = 16, k_hover_fill = 17, k_approved = 18, k_to_fix = 19,
    k_amber = 20,
};

inline constexpr int k_palette_slots = 21;

/// The theme's 21 colours, stored with straight alpha (converted once from the premultiplied
/// table) so that they go to the painter as they are.
struct ThemePalette {
    std::array<Rgba8, k_palette_slots> slots{};

    Rgba8 colour(int slot) const { return slots.at(static_cast<std::size_t>(slot)); }
    /// The slot's colour in the painter's packed form.
    std::uint32_t operator[](int slot) const { return packed(colour(slot)); }
    bool operator==(const ThemePalette&) const = default;
};

/// The palette of the dark or the light theme.
ThemePalette theme_palette(Theme theme);

}  // namespace control
