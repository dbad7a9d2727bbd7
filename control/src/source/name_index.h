// Names to positions in a list, in one flat table that keeps no name of its own.
#pragma once

#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <optional>
#include <string_view>
#include <vector>

namespace control {

/// The hash of a name in a `NameIndex`: glyph names are short, so each is read in at
/// most a few words, inline, and mixed so that the low bits the table uses depend on
/// every byte.
inline std::uint64_t name_hash(std::string_view name) {
    constexpr std::uint64_t k_mul = 0xBF58476D1CE4E5B9ull;
    const char* p = name.data();
    std::size_t n = name.size();
    std::uint64_t h = 0x9E3779B97F4A7C15ull ^ n;
    auto mix = [&h](std::uint64_t word) {
        h = (h ^ word) * k_mul;
        h ^= h >> 31;
    };
    for (; n > 8; p += 8, n -= 8) {
        std::uint64_t word;
        std::memcpy(&word, p, 8);
        mix(word);
    }
    // The last one to eight bytes, read as two words that may overlap.
    std::uint64_t word = 0;
    if (n >= 4) {
        std::uint32_t lo, hi;
        std::memcpy(&lo, p, 4);
        std::memcpy(&hi, p + n - 4, 4);
        word = std::uint64_t{hi} << 32 | lo;
    } else if (n > 0) {
        word = std::uint64_t{static_cast<unsigned char>(p[0])} << 16 |
               std::uint64_t{static_cast<unsigned char>(p[n / 2])} << 8 | static_cast<unsigned char>(p[n - 1]);
    }
    mix(word);
    h ^= h >> 29;
    h *= 0x94D049BB133111EBull;
    return h ^ (h >> 32);
}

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

    /// The same table with each position p replaced by new_position(p): the index of
    /// the same names laid out in another order, made without hashing one again.
    template <class NewPosition>
    NameIndex renumbered(NewPosition new_position) const;

    bool empty() const { return m_slots.empty(); }

private:
    /// Each slot holds a position + 1, 0 when free. At most half of them are taken,
    /// so that a probe seldom compares more than the one name it finds; a slot is
    /// no larger than a position, as the table lives as long as the font.
    std::vector<std::uint32_t> m_slots;  // a power of two of them
};

template <class NameOf>
bool NameIndex::build(std::size_t count, NameOf name_of, Repeat repeat) {
    m_slots.clear();
    if (count == 0) return true;
    m_slots.assign(std::bit_ceil(2 * count), 0);
    const std::size_t mask = m_slots.size() - 1;
    for (std::size_t i = 0; i < count; ++i) {
        const std::string_view name = name_of(i);
        const std::size_t hash = name_hash(name);
        for (std::size_t at = hash & mask;; at = (at + 1) & mask) {
            std::uint32_t& slot = m_slots[at];
            if (slot == 0) {
                slot = static_cast<std::uint32_t>(i + 1);
                break;
            }
            if (name_of(slot - 1) == name) {
                if (repeat == Repeat::refuse) return false;
                if (repeat == Repeat::keep_last) slot = static_cast<std::uint32_t>(i + 1);
                break;
            }
        }
    }
    return true;
}

template <class NewPosition>
NameIndex NameIndex::renumbered(NewPosition new_position) const {
    // A name's probe sequence depends on its hash and on which slots are taken, and
    // neither changes: each name stays in its slot under its new position.
    NameIndex out;
    out.m_slots.reserve(m_slots.size());
    for (const std::uint32_t slot : m_slots)
        out.m_slots.push_back(slot == 0 ? 0 : static_cast<std::uint32_t>(new_position(slot - 1) + 1));
    return out;
}

template <class NameOf>
std::optional<std::uint32_t> NameIndex::find(std::string_view name, std::size_t count, NameOf name_of) const {
    if (m_slots.empty()) return std::nullopt;
    const std::size_t mask = m_slots.size() - 1;
    const std::size_t hash = name_hash(name);
    for (std::size_t at = hash & mask;; at = (at + 1) & mask) {
        const std::uint32_t slot = m_slots[at];
        if (slot == 0) return std::nullopt;
        if (slot - 1 < count && name_of(slot - 1) == name) return slot - 1;
    }
}

}  // namespace control
