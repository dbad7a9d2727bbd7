// A font's feature code: the user's own code and the generated blocks between their marker lines.
#pragma once

#include <string>
#include <string_view>

#include "model/font.h"

namespace core {

inline constexpr std::string_view collisions_block_start =
    "# vellumar:collisions début (bloc généré depuis l'onglet Collisions, ne pas modifier)";
inline constexpr std::string_view collisions_block_end = "# vellumar:collisions fin";
inline constexpr std::string_view old_collisions_block_start =
    "# quillvane:collisions début (bloc généré depuis l'onglet Collisions, ne pas modifier)";
inline constexpr std::string_view old_collisions_block_end = "# quillvane:collisions fin";
inline constexpr std::string_view auto_block_start =
    "# vellumar:auto début (bloc généré d'après les noms des glyphes, ne pas modifier)";
inline constexpr std::string_view auto_block_end = "# vellumar:auto fin";

/// The feature text without its collisions block (the older marker pair when
/// the text holds it, else the current one); only the first block goes.
std::string strip_collisions_block(const Font& font);

/// The user's code: the feature text without its collisions and automatic blocks.
std::string strip_auto_block(const Font& font);

}  // namespace core
