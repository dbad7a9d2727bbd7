// What the review screen keeps between frames: its outline meshes and proofing lines, emptied
// whenever the application changes font, version or mode.
#pragma once

#include <cstdint>

#include "view/context_run.h"
#include "view/outline_cache.h"

namespace control {

class App;

struct ReviewScreen {
    OutlineCache outlines;
    ContextCache contexts;
    std::uint64_t generation = 0;
};

/// The application's review-screen state, made on first use, its caches emptied when the
/// application's cache generation moved since the last frame.
ReviewScreen& review_screen(App& app);

/// `OutlineCache::get` over the application's font and previous version.
std::shared_ptr<const CachedOutline> cached_outline(App& app, std::string_view name, std::size_t style,
                                                    bool previous);

}  // namespace control
