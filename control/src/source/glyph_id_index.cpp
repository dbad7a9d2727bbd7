/*
 * Maps glyph names to glyph ids through a NameIndex that reads each name from the caller's list by
 * position, so every find must be given that same list.
 */
#include "source/glyph_id_index.h"

namespace control {

namespace {

// The lambda holds a reference to `names`, so it stays valid only during the build or find call it
// is passed to.
auto name_in(const std::vector<std::string>& names) {
    return [&names](std::size_t g) -> std::string_view { return names[g]; };
}

}  // namespace

GlyphIdIndex::GlyphIdIndex(const std::vector<std::string>& names) {
    m_ids.build(names.size(), name_in(names), NameIndex::Repeat::keep_first);
}

std::optional<GlyphIdIndex> GlyphIdIndex::of_unique(const std::vector<std::string>& names) {
    GlyphIdIndex ids;
    if (!ids.m_ids.build(names.size(), name_in(names), NameIndex::Repeat::refuse)) return std::nullopt;
    return ids;
}

std::optional<std::uint32_t> GlyphIdIndex::find(std::string_view name, const std::vector<std::string>& names) const {
    return m_ids.find(name, names.size(), name_in(names));
}

}  // namespace control
