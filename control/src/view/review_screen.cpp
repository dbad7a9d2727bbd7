#include "view/review_screen.h"

#include "app/app.h"

namespace control {

ReviewScreen& review_screen(App& app) {
    if (!app.review_screen) {
        app.review_screen = std::make_shared<ReviewScreen>();
        app.review_screen->generation = app.cache_generation;
    }
    ReviewScreen& screen = *app.review_screen;
    if (screen.generation != app.cache_generation) {
        screen.outlines.clear();
        screen.contexts.clear();
        screen.generation = app.cache_generation;
    }
    return screen;
}

std::shared_ptr<const CachedOutline> cached_outline(App& app, std::string_view name, std::size_t style,
                                                    bool previous) {
    return review_screen(app).outlines.get(app.font.get(), app.previous.get(), name, style, previous);
}

}  // namespace control
