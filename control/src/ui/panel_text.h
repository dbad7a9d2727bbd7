// Texts of the side panels drawn through the toolkit's own layout: wrapped labels and tooltips.
#pragma once

#include <cstdint>
#include <string_view>

#include "platform/fonts.h"

namespace control {

/// A label in the body font and a palette colour, wrapped at the region's width.
void wrapped_label(std::string_view text, std::uint32_t colour, FontId font = proportional(12.5f));

/// A tooltip holding the text, for the item just drawn when it is hovered.
void tooltip_if_hovered(std::string_view text);

/// A 24-point button in the given palette colours (packed), bordered unless `border` is
/// transparent; true when clicked.
bool card_button(std::string_view label, std::uint32_t text, std::uint32_t fill, std::uint32_t hovered,
                 std::uint32_t border);

}  // namespace control
