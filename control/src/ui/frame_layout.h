// The window's panels: where each one sits for a window size, and how a panel is opened.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "ui/geometry.h"

namespace control {

inline constexpr float k_top_bar_height = 50;
inline constexpr float k_nav_bar_height = 32;
inline constexpr float k_status_bar_height = 24;
inline constexpr float k_item_bar_height = 44;
inline constexpr float k_side_panel_width = 284;

/// The panels of one frame. Without an open font only the top bar, the status bar and the
/// central area exist.
struct FrameLayout {
    Rect top_bar;
    std::optional<Rect> nav_bar;
    Rect status_bar;
    std::optional<Rect> item_bar;
    std::optional<Rect> side_panel;
    Rect central;
    bool operator==(const FrameLayout&) const = default;
};

/// The panel rectangles of a window of the given content size: the bars stacked from the top
/// and from the bottom in the order they are opened, the side panel on the right of what is
/// left, the central area the rest. A window too small for the bars gives them what remains
/// (never a negative size).
FrameLayout frame_layout(float window_w, float window_h, bool font_open);

/// The edge of a panel that borders the rest of the window, where its separator line goes.
enum class PanelEdge { None, Top, Bottom, Left };

/// Opens a panel over the rectangle: no border, square corners, filled with `fill` (packed
/// colour), with the inner margins given, and the separator line in `separator_colour` along
/// `edge`. The panel's content follows; close it with end_panel. Returns false when nothing
/// inside needs drawing, but end_panel is still due.
bool begin_panel(const char* id, const Rect& rect, std::uint32_t fill, float margin_x, float margin_y, PanelEdge edge,
                 std::uint32_t separator_colour);
void end_panel();

/// The text without its Unicode White_Space characters (U+0009–U+000D, U+0020, U+0085,
/// U+00A0, U+1680, U+2000–U+200A, U+2028, U+2029, U+202F, U+205F, U+3000).
std::string strip_whitespace(std::string_view text);

}  // namespace control
