// Review item name to the item's position, in a flat table over the items' own names.
#pragma once

#include <cstddef>
#include <optional>
#include <span>
#include <string_view>
#include <utility>

#include "source/name_index.h"

namespace control {

struct ReviewItem;

/// The positions of a list of items by name; the later of two items of one name.
/// It keeps no name: each look-up is given the items again, so the items and their
/// index can be moved together (as the joins mode sets glyph items aside).
class ItemIndex {
public:
    ItemIndex() = default;
    explicit ItemIndex(std::span<const ReviewItem> items);
    /// An index already made over the items' names, later of two names kept.
    explicit ItemIndex(NameIndex names) : m_names(std::move(names)) {}

    /// The position of the item called `name` in the `items` the index was made
    /// of; none when no item has that name.
    std::optional<std::size_t> find(std::string_view name, std::span<const ReviewItem> items) const;

    bool empty() const { return m_names.empty(); }

private:
    NameIndex m_names;
};

}  // namespace control
