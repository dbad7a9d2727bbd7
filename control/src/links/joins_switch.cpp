/*
 * Switches a font's review between glyphs and joins, taking a present joins_state to mean joins
 * mode. Entering joins mode builds the pair alphabet from the characters the font maps.
 */
#include "links/joins_switch.h"

#include "source/item_queries.h"
#include "source/join_pairs.h"
#include "source/joins_mode.h"

namespace control {

void set_joins_mode(LoadedFont& font, ReviewMode mode) {
    const ReviewMode current = font.joins_state ? ReviewMode::Joins : ReviewMode::Glyphs;
    // Asking for the current mode makes no call at all.
    if (mode == current) return;
    if (mode == ReviewMode::Joins)
        enter_joins_mode(font, join_pair_alphabet([&font](std::uint32_t c) { return font_maps_char(font, c); }));
    else
        leave_joins_mode(font);
}

}  // namespace control
