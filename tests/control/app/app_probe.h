// A test's way to the application object's own operations, which the program reaches only
// from inside it: the tests check them one by one.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>

#include "app/app.h"
#include "links/join_verdict.h"

namespace control {

// Forwards each call straight to the App member of the same name, so a test can reach operations
// the program calls only from inside the App; it adds no checks or state.
struct AppProbe {
    // Held by reference, not owned: the App must outlive the probe, which stays bound to this one
    // App.
    App& app;

    // The text is moved on, so no second copy is made.
    void show_message(std::string text) { app.show_message(std::move(text)); }
    void show_message_long(std::string text) { app.show_message_long(std::move(text)); }
    void screenshot_mode_tick(FrameContext& frame) { app.screenshot_mode_tick(frame); }
    StatusCounts count_statuses(std::span<const std::size_t> list) const { return app.count_statuses(list); }
    JoinVerdict join_verdict(std::size_t item) const { return app.join_verdict(item); }
    void invalidate_counts() { app.invalidate_counts(); }
    void rebuild_item_list() { app.rebuild_item_list(); }
    // Not const, unlike position_of_name, so it reaches the App's non-const member.
    std::optional<std::size_t> first_match_position() { return app.first_match_position(); }
    std::optional<std::size_t> position_of_name(std::string_view name) const { return app.position_of_name(name); }
    std::string keep_mapped_chars(std::string_view text, std::uint32_t code) const {
        return app.keep_mapped_chars(text, code);
    }
    bool font_maps_char(std::uint32_t code) const { return app.font_maps_char(code); }
    void clear_measurements() { app.clear_measurements(); }
};

}  // namespace control
