// The toolkit's look for a theme: colours from the palette, corner radii, spacing, text styles.
#pragma once

#include "base/lang.h"
#include "platform/fonts.h"

struct ImGuiContext;

namespace control {

/// The five text styles of the interface.
enum class TextStyle : unsigned char { Small, Body, Button, Heading, Monospace };

/// The font of a text style: small proportional 10.5, body and button proportional 12.5,
/// heading semibold 15, monospace 11.
FontId text_style_font(TextStyle style);

/// Widths the toolkit cannot take as a style setting: callers set them on their sliders and
/// combo boxes.
inline constexpr float k_slider_width = 120;
inline constexpr float k_combo_width = 90;

/// Installs the theme's toolkit style on the context: the toolkit's stock colours for the
/// theme, overridden from theme_palette(theme), the interface's radii and spacing. Starting
/// from the stock style every time, it gives the same style for the same theme whatever was
/// installed before.
void apply_theme(ImGuiContext& context, Theme theme);

}  // namespace control
