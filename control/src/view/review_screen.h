// What the review screen keeps between frames: its outline meshes and proofing lines, emptied
// whenever the application changes font, version or mode.
#pragma once

#include <cstdint>

#include "source/loaded_font.h"
#include "view/context_run.h"
#include "view/outline_cache.h"

namespace control {

struct ReviewScreen {
    OutlineCache outlines;
    ContextCache contexts;
    std::uint64_t generation = 0;  ///< the cache generation the caches were filled under
};

/// Empties the caches when `generation` (the application's cache generation) moved since
/// they were filled.
void follow_cache_generation(ReviewScreen& screen, std::uint64_t generation);

/// `OutlineCache::get` of the screen's outlines over the font and its previous version.
std::shared_ptr<const CachedOutline> cached_outline(ReviewScreen& screen, const LoadedFont* font,
                                                    const LoadedFont* previous_font, std::string_view name,
                                                    std::size_t style, bool previous);

}  // namespace control
