/*
 * Indexes review items by name, keeping the later of two items with one name, and reads the names
 * back from the span given to each build and find.
 */
#include "source/item_index.h"

#include "source/loaded_font.h"

namespace control {

namespace {

auto name_in(std::span<const ReviewItem> items) {
    return [items](std::size_t i) -> std::string_view { return items[i].name; };
}

}  // namespace

ItemIndex::ItemIndex(std::span<const ReviewItem> items) {
    m_names.build(items.size(), name_in(items), NameIndex::Repeat::keep_last);
}

std::optional<std::size_t> ItemIndex::find(std::string_view name, std::span<const ReviewItem> items) const {
    return m_names.find(name, items.size(), name_in(items));
}

}  // namespace control
