/*
 * Finds or builds an item's outline in one style of the current or previous font, with its mesh
 * and bounds, and keeps it keyed by name, style and version so each is tessellated once. get
 * checks the map first, then maps the style with previous_style_index, then asks item_outline.
 */
#include "view/outline_cache.h"

#include "geometry/path_ops.h"
#include "source/item_queries.h"

namespace control {

std::optional<std::size_t> previous_style_index(const LoadedFont& current, const LoadedFont& previous,
                                                std::size_t style) {
    if (style >= current.styles.size()) return std::nullopt;
    // Equal style counts are taken as a one-to-one match by index, even when the names differ.
    if (current.styles.size() == previous.styles.size()) return style;
    for (std::size_t i = 0; i < previous.styles.size(); ++i) {
        if (previous.styles[i].name == current.styles[style].name) return i;
    }
    // Reached only when no name matched, so a one-style previous version stands for every current
    // style.
    if (previous.styles.size() == 1) return 0;
    return std::nullopt;
}

std::shared_ptr<const CachedOutline> OutlineCache::get(const LoadedFont* font, const LoadedFont* previous,
                                                       std::string_view name, std::size_t style, bool from_previous) {
    if (!font) return nullptr;
    const auto found = m_entries.find(std::make_tuple(name, style, from_previous));
    if (found != m_entries.end()) return found->second;
    const LoadedFont* source = font;
    std::size_t source_style = style;
    if (from_previous) {
        if (!previous) return nullptr;
        const auto matched = previous_style_index(*font, *previous, style);
        if (!matched) return nullptr;
        source = previous;
        source_style = *matched;
    }
    std::optional<core::Path> path = item_outline(*source, name, source_style);
    if (!path) return nullptr;
    auto entry = std::make_shared<CachedOutline>();
    entry->mesh = tessellate_outline(path->elements, k_outline_tolerance);
    entry->bounds = core::path_bounds(*path);
    // The path is moved only after the mesh and bounds have been made from it.
    entry->path = std::move(*path);
    // The check comes before insertion: at 1501 entries the next new outline empties the map and
    // is stored alone. Entries already handed out stay alive through their shared pointers.
    if (m_entries.size() > k_outline_cache_limit) m_entries.clear();
    m_entries.emplace(std::make_tuple(std::string(name), style, from_previous), entry);
    return entry;
}

}  // namespace control
