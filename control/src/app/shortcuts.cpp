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
    return commands_when({{s.open, C::OpenFontDialog},
                          {s.export_review, C::ExportReview},
                          {s.import_review, C::ImportReviewDialog},
                          {s.reload, C::ReloadFont},
                          {s.close, C::CloseFont},
                          {s.quit, C::Quit},
                          {s.copy_list, C::CopyFixList}});
}

std::vector<AppCommand> single_key_commands(const SingleKeyPresses& p) {
    using C = AppCommand;
    if (p.l) return commands_when({{p.r, C::ToggleMarkMode}, {true, C::SwitchReviewMode}});
    return commands_when({{p.r, C::ToggleMarkMode},
                          {p.escape, C::EndMarkMode},
                          {p.zero, C::ResetZoom},
                          {p.plus || p.equals, C::ZoomIn},
                          {p.minus, C::ZoomOut},
                          {p.n || p.slash, C::SwallowFocusKeyTexts},
                          {p.space || p.right || p.enter, C::ApproveNext},
                          {p.left, C::StepBack},
                          {p.x || p.c, C::ToggleFix},
                          {p.n, C::FocusNote},
                          {p.p, C::TogglePoints},
                          {p.a, C::ToggleShowOld},
                          {p.g, C::ToggleGhost},
                          {p.slash, C::FocusGoto}});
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
