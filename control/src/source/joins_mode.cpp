/*
 * Switches a LoadedFont between its glyph items and one item per join pair. Entering builds the
 * pair items, swaps them into font.items and keeps the glyph items and their index in a new
 * JoinsState. Leaving moves them back and drops that state. Both calls check joins_state first, so
 * a repeated call does nothing. Neither call touches char_map.
 */
#include "source/joins_mode.h"

#include "source/review_items.h"

namespace control {

// Each item takes the pair's name, its two letters as codes, no components and no base character,
// and is marked as a pair. The group is narrowed from JoinPair's 64-bit field.
std::vector<ReviewItem> pair_items(const std::vector<JoinPair>& pairs) {
    std::vector<ReviewItem> items;
    items.reserve(pairs.size());
    for (const JoinPair& p : pairs)
        items.push_back({pair_name(p.first, p.second), {p.first, p.second}, {}, std::nullopt,
                         static_cast<std::uint32_t>(p.group), true});
    return items;
}

void enter_joins_mode(LoadedFont& font, std::vector<JoinPair> pairs) {
    if (font.joins_state) return;
    JoinsState joins;
    std::vector<ReviewItem> items = pair_items(pairs);
    joins.pairs = std::move(pairs);
    joins.glyph_items = std::exchange(font.items, std::move(items));
    // font.items already holds the pair items here, so the new index is built over the pairs, and
    // the exchanged-out index is the glyph one.
    joins.glyph_index = std::exchange(font.item_index, ItemIndex(font.items));
    font.joins_state = std::move(joins);
}

void leave_joins_mode(LoadedFont& font) {
    if (!font.joins_state) return;
    // Moved out before reset, which destroys the state with its pair cache; only the glyph items
    // and index are carried back.
    JoinsState joins = std::move(*font.joins_state);
    font.joins_state.reset();
    font.items = std::move(joins.glyph_items);
    font.item_index = std::move(joins.glyph_index);
}

}  // namespace control
