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

std::vector<SingleKeyAction> single_key_actions(const SingleKeyPresses& p) {
    using A = SingleKeyAction;
    std::vector<A> actions;
    if (p.r) actions.push_back(A::ToggleMarkMode);
    if (p.l) {
        // The mode switch rebuilds the item list: keys meant for the old list must not act on
        // the new one.
        actions.push_back(A::SwitchMode);
        return actions;
    }
    if (p.escape) actions.push_back(A::EndMarkMode);
    if (p.zero) actions.push_back(A::ResetZoom);
    if (p.plus || p.equals) actions.push_back(A::ZoomIn);
    if (p.minus) actions.push_back(A::ZoomOut);
    if (p.n || p.slash) actions.push_back(A::SwallowFocusKeyTexts);
    if (p.space || p.right || p.enter) actions.push_back(A::ApproveNext);
    if (p.left) actions.push_back(A::StepBack);
    if (p.x || p.c) actions.push_back(A::ToggleFix);
    if (p.n) actions.push_back(A::FocusNote);
    if (p.p) actions.push_back(A::TogglePoints);
    if (p.a) actions.push_back(A::ToggleShowOld);
    if (p.g) actions.push_back(A::ToggleGhost);
    if (p.slash) actions.push_back(A::FocusGoto);
    return actions;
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
