// Glyph name to glyph id over the names one compiled file holds, without a copy of them.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "source/name_index.h"

namespace control {

/// The glyph ids of a file's names, hashed by the names they are made of. It
/// keeps no name: each look-up is given the same list again, so a copy of the
/// list and its index stay usable together.
class GlyphIdIndex {
public:
    GlyphIdIndex() = default;
    /// Indexes names[g] to g; a name met twice keeps its first id.
    explicit GlyphIdIndex(const std::vector<std::string>& names);

    /// The index of names that are all different; none when one is met twice.
    static std::optional<GlyphIdIndex> of_unique(const std::vector<std::string>& names);

    /// The id of `name` among the `names` the index was made of; none when absent.
    std::optional<std::uint32_t> find(std::string_view name, const std::vector<std::string>& names) const;

    /// The table itself, to be renumbered for another layout of the same names.
    const NameIndex& table() const { return m_ids; }

private:
    NameIndex m_ids;
};

}  // namespace control
