/*
 * Ties the review screen's two caches to a single cache generation and forwards outline lookups to
 * the outline cache.
 */
#include "view/review_screen.h"

namespace control {

void follow_cache_generation(ReviewScreen& screen, std::uint64_t generation) {
    // An unchanged generation keeps both caches; any other value, higher or lower, empties them.
    if (screen.generation == generation) return;
    screen.outlines.clear();
    screen.contexts.clear();
    screen.generation = generation;
}

std::shared_ptr<const CachedOutline> cached_outline(ReviewScreen& screen, const LoadedFont* font,
                                                    const LoadedFont* previous_font, std::string_view name,
                                                    std::size_t style, bool previous) {
    return screen.outlines.get(font, previous_font, name, style, previous);
}

}  // namespace control
