#include "app/frame_update.h"

#include <cmath>

#include "app/shortcuts.h"
#include "platform/key_feed.h"
#include "ui/frame_layout.h"

namespace control {

namespace {

void run_all(FrameApp& app, FrameContext& frame, const std::vector<AppCommand>& commands) {
    for (const AppCommand& command : commands) app.run(command, frame);
}

// The top bar and what it asked for, then the panels of the font (or its absence), each
// panel's commands carried out after it; the central panel last.
void run_panels(FrameApp& app, FrameHost& screens, FrameContext& frame) {
    const Rect top = frame_layout(frame.window_w, frame.window_h, false).top_bar;
    ThemePalette p = app.frame_palette();
    begin_panel("##top-bar", top, p[2], 0, 0, PanelEdge::Bottom, p[7]);
    const std::vector<AppCommand> asked = screens.top_bar(frame, top);
    end_panel();
    run_all(app, frame, asked);

    // The top bar's commands may have opened or closed a font: the rest of the frame follows.
    const bool font = app.font_loaded();
    const FrameLayout layout = frame_layout(frame.window_w, frame.window_h, font);
    if (font) {
        p = app.frame_palette();
        begin_panel("##nav-bar", *layout.nav_bar, p[2], 10, 0, PanelEdge::Bottom, p[7]);
        const std::vector<AppCommand> nav = screens.nav_bar(frame, *layout.nav_bar);
        end_panel();
        run_all(app, frame, nav);

        screens.status_bar(frame, layout.status_bar);

        p = app.frame_palette();
        begin_panel("##item-bar", *layout.item_bar, p[2], 12, 0, PanelEdge::Top, p[7]);
        const std::vector<AppCommand> item = screens.item_bar(frame, *layout.item_bar);
        end_panel();
        run_all(app, frame, item);

        p = app.frame_palette();
        begin_panel("##side-panel", *layout.side_panel, p[2], 0, 0, PanelEdge::Left, p[7]);
        const std::vector<AppCommand> side = screens.side_panel(frame, *layout.side_panel);
        end_panel();
        run_all(app, frame, side);
    } else {
        screens.status_bar(frame, layout.status_bar);
    }

    app.before_central_panel();
    p = app.frame_palette();
    begin_panel("##central", layout.central, p[1], 0, 0, PanelEdge::None, 0);
    const std::vector<AppCommand> central = screens.central_panel(frame, font, layout.central);
    end_panel();
    run_all(app, frame, central);
}

}  // namespace

std::optional<WindowSize> tracked_window_size(WindowSize stored, float window_w, float window_h) {
    // A minimised window (or a frame with no window) has no size worth keeping; NaN compares
    // false and is never kept either.
    if (!(window_w > 0 && window_h > 0)) return std::nullopt;
    if (std::fabs(window_w - stored.w) > 1 || std::fabs(window_h - stored.h) > 1) return WindowSize{window_w, window_h};
    return std::nullopt;
}

void run_frame(FrameApp& app, FrameHost& screens, FrameContext& frame) {
    app.app_logic(frame);

    run_all(app, frame, command_shortcut_commands(take_command_shortcuts(frame)));

    if (app.font_loaded() && !frame.widget_has_keyboard) {
        // What follows N or slash in the frame is typed into the field they open, not run.
        std::vector<InputEvent> typed;
        if (const auto opener = first_field_opener(frame)) typed = take_keys_for_opened_field(frame, *opener);
        run_all(app, frame, single_key_commands(take_single_key_presses(frame)));
        if (!typed.empty()) app.hold_field_keys(std::move(typed));
    }

    if (frame.toolkit) run_panels(app, screens, frame);

    app.screenshot_mode_tick(frame);

    if (!app.screenshot_mode()) {
        if (auto size = tracked_window_size(app.window_size_setting(), frame.window_w, frame.window_h)) {
            app.set_window_size_setting(*size);
        }
    }
}

}  // namespace control
