#include "source/glyph_id_index.h"

#include <bit>
#include <cstdint>
#include <functional>

namespace control {

GlyphIdIndex::GlyphIdIndex(const std::vector<std::string>& names) { index(names, false); }

std::optional<GlyphIdIndex> GlyphIdIndex::of_unique(const std::vector<std::string>& names) {
    GlyphIdIndex ids;
    if (!ids.index(names, true)) return std::nullopt;
    return ids;
}

namespace {

std::uint32_t tag_of(std::size_t hash) { return static_cast<std::uint32_t>(std::uint64_t{hash} >> 32); }

}  // namespace

bool GlyphIdIndex::index(const std::vector<std::string>& names, bool stop_at_repeat) {
    if (names.empty()) return true;
    // At most half full, so that a probe meets a free slot soon.
    m_slots.assign(std::bit_ceil(2 * names.size()), Slot{});
    const std::size_t mask = m_slots.size() - 1;
    for (std::size_t g = 0; g < names.size(); ++g) {
        const std::size_t hash = std::hash<std::string_view>{}(names[g]);
        for (std::size_t at = hash & mask;; at = (at + 1) & mask) {
            Slot& slot = m_slots[at];
            if (slot.id_plus_one == 0) {
                slot = {static_cast<std::uint32_t>(g + 1), tag_of(hash)};
                break;
            }
            if (slot.tag == tag_of(hash) && names[slot.id_plus_one - 1] == names[g]) {  // the first id stays
                if (stop_at_repeat) return false;
                break;
            }
        }
    }
    return true;
}

std::optional<std::uint32_t> GlyphIdIndex::find(std::string_view name, const std::vector<std::string>& names) const {
    if (m_slots.empty()) return std::nullopt;
    const std::size_t mask = m_slots.size() - 1;
    const std::size_t hash = std::hash<std::string_view>{}(name);
    for (std::size_t at = hash & mask;; at = (at + 1) & mask) {
        const Slot& slot = m_slots[at];
        if (slot.id_plus_one == 0) return std::nullopt;
        const std::uint32_t id = slot.id_plus_one - 1;
        if (slot.tag == tag_of(hash) && id < names.size() && names[id] == name) return id;
    }
}

}  // namespace control
