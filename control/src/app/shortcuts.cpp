#include "app/shortcuts.h"

#include <algorithm>
#include <cmath>

namespace control {

CommandShortcuts take_command_shortcuts(FrameContext& frame) {
    auto ctrl = [&](Key key, unsigned extra = 0) { return frame.consume_key_press(key, k_mod_ctrl | extra); };
    CommandShortcuts s;
    s.open = ctrl(Key::O);
    s.export_review = ctrl(Key::E);
    s.import_review = ctrl(Key::I);
    s.reload = ctrl(Key::R);
    s.close = ctrl(Key::W);
    s.quit = ctrl(Key::Q);
    s.copy_list = ctrl(Key::C, k_mod_shift);
    return s;
}

SingleKeyPresses take_single_key_presses(FrameContext& frame) {
    auto bare = [&](Key key) { return frame.consume_key_press(key, 0, k_mod_ctrl); };
    SingleKeyPresses p;
    p.space = bare(Key::Space);
    p.right = bare(Key::Right);
    p.enter = bare(Key::Enter);
    p.left = bare(Key::Left);
    p.x = bare(Key::X);
    p.c = bare(Key::C);
    p.n = bare(Key::N);
    p.p = bare(Key::P);
    p.a = bare(Key::A);
    p.g = bare(Key::G);
    p.slash = bare(Key::Slash);
    p.r = bare(Key::R);
    p.l = bare(Key::L);
    p.zero = bare(Key::Num0);
    p.plus = bare(Key::Plus);
    p.equals = bare(Key::Equals);
    p.minus = bare(Key::Minus);
    p.escape = bare(Key::Escape);
    return p;
}

std::vector<AppCommand> command_shortcut_commands(const CommandShortcuts& s) {
    using C = AppCommand;
    std::vector<AppCommand> commands;
    auto add = [&](bool pressed, C::Kind kind) {
        if (pressed) commands.push_back({kind});
    };
    add(s.open, C::OpenFontDialog);
    add(s.export_review, C::ExportReview);
    add(s.import_review, C::ImportReviewDialog);
    add(s.reload, C::ReloadFont);
    add(s.close, C::CloseFont);
    add(s.quit, C::Quit);
    add(s.copy_list, C::CopyFixList);
    return commands;
}

std::vector<AppCommand> single_key_commands(const SingleKeyPresses& p) {
    using C = AppCommand;
    std::vector<AppCommand> commands;
    auto add = [&](bool pressed, C::Kind kind) {
        if (pressed) commands.push_back({kind});
    };
    add(p.r, C::ToggleMarkMode);
    if (p.l) {
        commands.push_back({C::SwitchReviewMode});
        return commands;
    }
    add(p.escape, C::EndMarkMode);
    add(p.zero, C::ResetZoom);
    add(p.plus || p.equals, C::ZoomIn);
    add(p.minus, C::ZoomOut);
    add(p.n || p.slash, C::SwallowFocusKeyTexts);
    add(p.space || p.right || p.enter, C::ApproveNext);
    add(p.left, C::StepBack);
    add(p.x || p.c, C::ToggleFix);
    add(p.n, C::FocusNote);
    add(p.p, C::TogglePoints);
    add(p.a, C::ToggleShowOld);
    add(p.g, C::ToggleGhost);
    add(p.slash, C::FocusGoto);
    return commands;
}

ZoomStep settle_zoom(float zoom) {
    if (std::isnan(zoom)) zoom = k_min_zoom;
    zoom = std::min(k_max_zoom, std::max(k_min_zoom, zoom));
    if (zoom <= 1.0001f) return {k_min_zoom, true};
    return {zoom, false};
}

ZoomStep zoom_in(float zoom) { return settle_zoom(zoom * 1.5f); }

ZoomStep zoom_out(float zoom) { return settle_zoom(zoom / 1.5f); }

}  // namespace control
