/*
 * Implements `CharMap` as a linear-probing hash table whose slot count is a power of two.
 * `slot_of` grows the table before every insert, so it stays at most half full and every probe
 * meets a free slot. Home slots come from Fibonacci hashing with `m_shift` = 64 − log2(slot
 * count). Positions are stored plus one so that zero marks a free slot. Entries are never removed
 * one by one, only by `clear`.
 */
#include "source/char_map.h"

#include <algorithm>
#include <bit>
#include <utility>

namespace control {

namespace {

constexpr std::size_t k_min_slots = 16;

/// Fibonacci hashing: the upper bits of the product spread nearby code points
/// (a script's block) over the whole table.
std::size_t home_of(std::uint32_t c, unsigned shift) {
    // Only called on a non-empty table. With 16 slots the shift is 60, and the top 4 bits of the
    // product give a home slot from 0 to 15.
    return static_cast<std::size_t>((std::uint64_t{c} * 0x9E3779B97F4A7C15ull) >> shift);
}

}  // namespace

const CharMap::Slot* CharMap::find_slot(std::uint32_t c) const {
    if (m_slots.empty()) return nullptr;
    const std::size_t mask = m_slots.size() - 1;
    for (std::size_t at = home_of(c, m_shift);; at = (at + 1) & mask) {
        const Slot& slot = m_slots[at];
        // A free slot ends the probe chain. Since nothing is erased, a key never sits past a free
        // slot on its chain.
        if (slot.at_plus_one == 0) return nullptr;
        if (slot.c == c) return &slot;
    }
}

CharMap::Slot& CharMap::slot_of(std::uint32_t c) {
    // Growth comes before the slot is chosen so that the returned reference points into the final
    // table. With 16 slots and 8 entries, 2 × 9 > 16 doubles it to 32, even when `c` is already
    // present.
    if (2 * (m_size + 1) > m_slots.size()) rehash(std::max(k_min_slots, 2 * m_slots.size()));
    const std::size_t mask = m_slots.size() - 1;
    for (std::size_t at = home_of(c, m_shift);; at = (at + 1) & mask) {
        Slot& slot = m_slots[at];
        if (slot.at_plus_one == 0 || slot.c == c) return slot;
    }
}

void CharMap::rehash(std::size_t slot_count) {
    std::vector<Slot> old = std::exchange(m_slots, std::vector<Slot>(slot_count));
    // For a power of two, `countr_zero` is its log2: 32 slots give a shift of 59.
    m_shift = 64 - static_cast<unsigned>(std::countr_zero(slot_count));
    const std::size_t mask = slot_count - 1;
    for (const Slot& slot : old) {
        // Old keys are all distinct, so each is moved to the first free slot from its new home
        // without any key comparison.
        if (slot.at_plus_one == 0) continue;
        std::size_t at = home_of(slot.c, m_shift);
        while (m_slots[at].at_plus_one != 0) at = (at + 1) & mask;
        m_slots[at] = slot;
    }
}

void CharMap::reserve(std::size_t count) {
    // For example, 5 entries ask for bit_ceil(10) = 16 slots and 20 ask for 64. A smaller request
    // never shrinks the table.
    const std::size_t wanted = std::max(k_min_slots, std::bit_ceil(2 * count));
    if (wanted > m_slots.size()) rehash(wanted);
}

bool CharMap::emplace(std::uint32_t c, std::size_t at) {
    Slot& slot = slot_of(c);
    if (slot.at_plus_one != 0) return false;
    slot = {c, static_cast<std::uint32_t>(at + 1)};
    ++m_size;
    return true;
}

void CharMap::insert_or_assign(std::uint32_t c, std::size_t at) {
    Slot& slot = slot_of(c);
    // Only a new key adds to the count; an existing one just has its position replaced.
    if (slot.at_plus_one == 0) ++m_size;
    slot = {c, static_cast<std::uint32_t>(at + 1)};
}

std::optional<std::size_t> CharMap::find(std::uint32_t c) const {
    const Slot* slot = find_slot(c);
    if (!slot) return std::nullopt;
    return slot->at_plus_one - 1;
}

void CharMap::clear() {
    m_slots.clear();
    m_size = 0;
    // Frees the table and resets the shift, so the next insert allocates `k_min_slots` slots
    // afresh.
    m_shift = 64;
}

bool CharMap::operator==(const CharMap& other) const {
    if (m_size != other.m_size) return false;
    for (const Slot& slot : m_slots)
        if (slot.at_plus_one != 0 && other.find(slot.c) != slot.at_plus_one - 1) return false;
    return true;
}

}  // namespace control
