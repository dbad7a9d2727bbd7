// The files built into the executable: the six UI fonts and the window icon.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>

namespace control {

namespace embedded {
extern const unsigned char ui_font_sans[];
extern const std::size_t ui_font_sans_size;
extern const unsigned char ui_font_sans_semibold[];
extern const std::size_t ui_font_sans_semibold_size;
extern const unsigned char ui_font_mono[];
extern const std::size_t ui_font_mono_size;
extern const unsigned char ui_font_mono_medium[];
extern const std::size_t ui_font_mono_medium_size;
extern const unsigned char ui_font_mono_bold[];
extern const std::size_t ui_font_mono_bold_size;
extern const unsigned char ui_font_serif_italic[];
extern const std::size_t ui_font_serif_italic_size;
extern const unsigned char ui_font_symbols[];
extern const std::size_t ui_font_symbols_size;
extern const unsigned char window_icon_png[];
extern const std::size_t window_icon_png_size;
}  // namespace embedded

/// The 512 x 512 RGBA PNG of the window icon.
inline std::span<const std::uint8_t> window_icon_png() {
    return {embedded::window_icon_png, embedded::window_icon_png_size};
}

}  // namespace control
