// Switching the font under review between its glyph items and the pair items of the joins mode.
#pragma once

#include <cstdint>
#include <vector>

#include "source/join_pairs.h"
#include "source/loaded_font.h"

namespace control {

/// One pair item per pair, in the same order: named "a→n", with the two letters
/// as its codes and the pair's join group.
std::vector<ReviewItem> pair_items(const std::vector<JoinPair>& pairs);

/// Puts the pairs under review: the glyph items and their index are set aside,
/// `item_index` maps each pair name to its pair, and the pair cache starts empty.
/// `char_map` keeps addressing the glyph items. Does nothing when already on.
void enter_joins_mode(LoadedFont& font, std::vector<JoinPair> pairs);

/// Brings the glyph items and their index back and drops the pairs with their
/// cache (pairs already handed out stay valid). Does nothing in glyph mode.
void leave_joins_mode(LoadedFont& font);

}  // namespace control
