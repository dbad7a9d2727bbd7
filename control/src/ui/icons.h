// The interface's icons, drawn as thin strokes on a 20 x 20 grid fitted into a rectangle, so
// they scale with the layout and take any colour.
#pragma once

#include <cstdint>

struct ImDrawList;
struct ImVec2;

namespace control {

/// Icons of paint_icon, by number.
enum class IconKind : std::uint8_t { Plus = 15, Picture = 17, Eye = 18, StruckEye = 19, ChevronRight = 21, Cross = 22 };

/// Icons of action buttons, by number.
enum class ActionIcon : std::uint8_t {
    Flag = 0, ChevronLeft = 1, Export = 2, Import = 3, Magnifier = 4, Copy = 5, History = 6, Folder = 7
};

/// The grid placement of a rectangle: the icon's unit, its origin and its stroke width.
struct IconGrid {
    float unit = 0;      ///< min(width, height) / 20
    float origin_x = 0;  ///< the rectangle's centre minus 10 units
    float origin_y = 0;
    float stroke = 1;    ///< max(1.4 unit, 1)
};

IconGrid icon_grid(ImVec2 min, ImVec2 max);

/// Adds the icon's strokes to the painter, in a colour packed for the painter.
void paint_icon(ImDrawList* painter, ImVec2 min, ImVec2 max, IconKind icon, std::uint32_t colour);
void paint_action_icon(ImDrawList* painter, ImVec2 min, ImVec2 max, ActionIcon icon, std::uint32_t colour);

}  // namespace control
