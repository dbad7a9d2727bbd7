/*
 * Turns one frame's key events into shortcut flags, then into ordered command lists, and computes
 * zoom steps. take_command_shortcuts consumes the Ctrl chords. take_single_key_presses first
 * replays the frame's events, starting from the keys held before the frame, to find which presses
 * had no key of their group down. It then consumes every bare key and keeps a flag only for a
 * counted press. The two flag structs go to command_shortcut_commands and single_key_commands,
 * which map them to commands through commands_when.
 */
#include "app/shortcuts.h"

#include <algorithm>
#include <cmath>
#include <span>

namespace control {

CommandShortcuts take_command_shortcuts(FrameContext& frame) {
    // Ctrl is always required and `extra` adds to it, so the copy entry needs Ctrl and Shift
    // together.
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

namespace {

// A key's enumerator value is its index in a KeySet.
std::size_t bit(Key key) { return static_cast<std::size_t>(key); }

// The keys that share an action with `key` (itself included); empty for a key alone.
std::span<const Key> chord_group(Key key) {
    // The arrays are static so that the spans returned keep pointing at live storage after the
    // call.
    static constexpr Key k_approve[] = {Key::Space, Key::Right, Key::Enter};
    static constexpr Key k_fix[] = {Key::X, Key::C};
    static constexpr Key k_zoom_in[] = {Key::Plus, Key::Equals};
    for (std::span<const Key> group : {std::span<const Key>(k_approve), std::span<const Key>(k_fix),
                                       std::span<const Key>(k_zoom_in)}) {
        if (std::ranges::find(group, key) != group.end()) return group;
    }
    // An empty span makes the any_of in counted_presses false, so a key with no group always
    // counts.
    return {};
}

// The keys with at least one press that no other key of its group was down for.
KeySet counted_presses(const std::vector<InputEvent>& events, KeySet down) {
    // `down` is a copy: releases clear keys and presses add them in event order, without touching
    // the frame's own set.
    KeySet counted;
    for (const InputEvent& event : events) {
        const auto* k = std::get_if<KeyEvent>(&event);
        if (!k) continue;
        if (!k->pressed) {
            down.reset(bit(k->key));
            continue;
        }
        const std::span<const Key> group = chord_group(k->key);
        // The key itself is skipped, so a second press of Space while Space is down still counts.
        // A press of Enter while Space is down, from this frame or an earlier one, does not.
        const bool chord = std::ranges::any_of(group, [&](Key other) { return other != k->key && down[bit(other)]; });
        if (!chord) counted.set(bit(k->key));
        // The key is set only after the check, so a key never chords with itself.
        down.set(bit(k->key));
    }
    return counted;
}

}  // namespace

SingleKeyPresses take_single_key_presses(FrameContext& frame) {
    // The counted set is taken from the whole event list before any key is consumed.
    const KeySet counted = counted_presses(frame.events(), frame.keys_down_before);
    // The consume comes first in the &&, so a press that does not count is still taken out of the
    // input.
    auto bare = [&](Key key) { return frame.consume_key_press(key, 0, k_mod_ctrl) && counted[bit(key)]; };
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
    return commands_when({{s.open, cmd::OpenFontDialog{}},
                          {s.export_review, cmd::ExportReview{}},
                          {s.import_review, cmd::ImportReviewDialog{}},
                          {s.reload, cmd::ReloadFont{}},
                          {s.close, cmd::CloseFont{}},
                          {s.quit, cmd::Quit{}},
                          {s.copy_list, cmd::CopyFixList{}}});
}

std::vector<AppCommand> single_key_commands(const SingleKeyPresses& p) {
    // With L pressed, only R's toggle and the mode switch are emitted; the `true` makes the switch
    // unconditional.
    if (p.l) return commands_when({{p.r, cmd::ToggleMarkMode{}}, {true, cmd::SwitchReviewMode{}}});
    return commands_when({{p.r, cmd::ToggleMarkMode{}},
                          {p.escape, cmd::EndMarkMode{}},
                          {p.zero, cmd::ResetZoom{}},
                          {p.plus || p.equals, cmd::ZoomIn{}},
                          {p.minus, cmd::ZoomOut{}},
                          {p.n || p.slash, cmd::SwallowFocusKeyTexts{}},
                          {p.space || p.right || p.enter, cmd::ApproveNext{}},
                          {p.left, cmd::StepBack{}},
                          {p.x || p.c, cmd::ToggleFix{}},
                          {p.n, cmd::FocusNote{}},
                          {p.p, cmd::TogglePoints{}},
                          {p.a, cmd::ToggleShowOld{}},
                          {p.g, cmd::ToggleGhost{}},
                          {p.slash, cmd::FocusGoto{}}});
}

ZoomStep settle_zoom(float zoom) {
    // Comparisons with NaN are all false, so NaN is replaced before the clamp, where it could not
    // be relied on.
    if (std::isnan(zoom)) zoom = k_min_zoom;
    zoom = std::min(k_max_zoom, std::max(k_min_zoom, zoom));
    // The tolerance catches float rounding. From 1.5, zoom_out gives 1.5 / 1.5 = 1.0, which
    // settles to {k_min_zoom, true}. From 1.2 it gives 0.8, which clamps to the minimum and also
    // recentres.
    if (zoom <= 1.0001f) return {k_min_zoom, true};
    return {zoom, false};
}

// From 1, this gives 1.5, which is above the tolerance, so the result is {1.5, false}.
ZoomStep zoom_in(float zoom) { return settle_zoom(zoom * 1.5f); }

ZoomStep zoom_out(float zoom) { return settle_zoom(zoom / 1.5f); }

}  // namespace control
