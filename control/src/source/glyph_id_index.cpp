#include "source/glyph_id_index.h"

#include <bit>
#include <functional>

namespace control {

GlyphIdIndex::GlyphIdIndex(const std::vector<std::string>& names) { index(names, false); }

std::optional<GlyphIdIndex> GlyphIdIndex::of_unique(const std::vector<std::string>& names) {
    GlyphIdIndex ids;
    if (!ids.index(names, true)) return std::nullopt;
    return ids;
}

bool GlyphIdIndex::index(const std::vector<std::string>& names, bool stop_at_repeat) {
    if (names.empty()) return true;
    // At most half full, so that a probe meets a free slot soon.
    m_slots.assign(std::bit_ceil(2 * names.size()), 0);
    const std::size_t mask = m_slots.size() - 1;
    for (std::size_t g = 0; g < names.size(); ++g) {
        for (std::size_t at = std::hash<std::string_view>{}(names[g]) & mask;; at = (at + 1) & mask) {
            if (m_slots[at] == 0) {
                m_slots[at] = static_cast<std::uint32_t>(g + 1);
                break;
            }
            if (names[m_slots[at] - 1] == names[g]) {  // the first id stays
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
    for (std::size_t at = std::hash<std::string_view>{}(name) & mask;; at = (at + 1) & mask) {
        const std::uint32_t slot = m_slots[at];
        if (slot == 0) return std::nullopt;
        if (slot - 1 < names.size() && names[slot - 1] == name) return slot - 1;
    }
}

}  // namespace control
