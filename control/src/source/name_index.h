// Names to positions in a list, in one flat table that keeps no name of its own.
#pragma once

#include <bit>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <string_view>
#include <vector>

namespace control {

/// An open-addressing table of positions in a list, hashed by the names of the
/// list's entries. It keeps no name: each look-up is given the list again, as a
/// function from a position to its name, so that a list and its index can be moved
/// or copied together without one pointing into the other.
class NameIndex {
public:
    /// What the index keeps of a name met twice.
    enum class Repeat { keep_first, keep_last, refuse };

    /// Indexes name_of(i) to i for each i below `count`. With `refuse`, false at the
    /// first name met twice (and the index is then incomplete).
    template <class NameOf>
    bool build(std::size_t count, NameOf name_of, Repeat repeat);

    /// The position of `name` among the `count` entries the index was made of;
    /// none when absent.
    template <class NameOf>
    std::optional<std::uint32_t> find(std::string_view name, std::size_t count, NameOf name_of) const;

    bool empty() const { return m_slots.empty(); }
    bool operator==(const NameIndex&) const = default;

private:
    /// A taken slot: the position + 1 (0 for a free slot), and the upper half of
    /// its name's hash, which spares most name comparisons on a probe.
    struct Slot {
        std::uint32_t at_plus_one = 0;
        std::uint32_t tag = 0;

        bool operator==(const Slot&) const = default;
    };

    static std::uint32_t tag_of(std::size_t hash) { return static_cast<std::uint32_t>(std::uint64_t{hash} >> 32); }

    std::vector<Slot> m_slots;  // a power of two of them, at most half taken
};

template <class NameOf>
bool NameIndex::build(std::size_t count, NameOf name_of, Repeat repeat) {
    m_slots.clear();
    if (count == 0) return true;
    m_slots.assign(std::bit_ceil(2 * count), Slot{});
    const std::size_t mask = m_slots.size() - 1;
    for (std::size_t i = 0; i < count; ++i) {
        const std::string_view name = name_of(i);
        const std::size_t hash = std::hash<std::string_view>{}(name);
        for (std::size_t at = hash & mask;; at = (at + 1) & mask) {
            Slot& slot = m_slots[at];
            if (slot.at_plus_one == 0) {
                slot = {static_cast<std::uint32_t>(i + 1), tag_of(hash)};
                break;
            }
            if (slot.tag == tag_of(hash) && name_of(slot.at_plus_one - 1) == name) {
                if (repeat == Repeat::refuse) return false;
                if (repeat == Repeat::keep_last) slot.at_plus_one = static_cast<std::uint32_t>(i + 1);
                break;
            }
        }
    }
    return true;
}

template <class NameOf>
std::optional<std::uint32_t> NameIndex::find(std::string_view name, std::size_t count, NameOf name_of) const {
    if (m_slots.empty()) return std::nullopt;
    const std::size_t mask = m_slots.size() - 1;
    const std::size_t hash = std::hash<std::string_view>{}(name);
    for (std::size_t at = hash & mask;; at = (at + 1) & mask) {
        const Slot& slot = m_slots[at];
        if (slot.at_plus_one == 0) return std::nullopt;
        const std::uint32_t i = slot.at_plus_one - 1;
        if (slot.tag == tag_of(hash) && i < count && name_of(i) == name) return i;
    }
}

}  // namespace control
