// Code point to a position in the item list, in one flat open-addressing table.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <vector>

namespace control {

/// A map of code points to positions, without a heap node per entry. Two maps are
/// equal when they hold the same entries, whatever their table sizes.
class CharMap {
public:
    /// Maps `c` to `at` unless `c` is mapped already; whether it was not.
    bool emplace(std::uint32_t c, std::size_t at);
    /// Maps `c` to `at`, replacing what it was mapped to.
    void insert_or_assign(std::uint32_t c, std::size_t at);
    /// Makes room for `count` entries in all, so that filling them grows nothing.
    void reserve(std::size_t count);

    std::optional<std::size_t> find(std::uint32_t c) const;
    bool contains(std::uint32_t c) const { return find(c).has_value(); }
    std::size_t size() const { return m_size; }
    bool empty() const { return m_size == 0; }
    void clear();

    bool operator==(const CharMap& other) const;

private:
    /// A taken slot holds its position + 1; 0 marks a free slot.
    struct Slot {
        std::uint32_t c = 0;
        std::uint32_t at_plus_one = 0;
    };

    /// The slot of `c`, or the free slot where it would go.
    Slot& slot_of(std::uint32_t c);
    const Slot* find_slot(std::uint32_t c) const;
    void rehash(std::size_t slot_count);

    std::vector<Slot> m_slots;  // a power of two of them, at most half taken
    std::size_t m_size = 0;
    unsigned m_shift = 64;      // 64 - log2 of the slot count
};

}  // namespace control
