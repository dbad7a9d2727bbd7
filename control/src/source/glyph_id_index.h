// Glyph name to glyph id over the names one compiled file holds, without a copy of them.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace control {

/// An open-addressing table of glyph ids, hashed by the names it is made of. It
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

private:
    /// Fills the slots; false at the first repeated name when `stop_at_repeat`.
    bool index(const std::vector<std::string>& names, bool stop_at_repeat);

    /// A taken slot: the glyph id + 1 (0 for a free slot), and the upper half of
    /// its name's hash, which spares most name comparisons on a probe.
    struct Slot {
        std::uint32_t id_plus_one = 0;
        std::uint32_t tag = 0;
    };
    std::vector<Slot> m_slots;  // a power of two of them
};

}  // namespace control
