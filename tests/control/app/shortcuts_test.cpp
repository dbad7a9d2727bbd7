/*
 * Checks the keyboard layer. Ctrl chords are taken out of a frame's input into flags and then into
 * commands in a fixed order. Bare keys are taken as single presses, and keys already down from
 * earlier frames make chords of one action count once; keys_down_after carries that set to the
 * next frame. single_key_commands merges and orders the presses by precedence. Zoom steps stay
 * between 1 and 40.
 */
#include "app/shortcuts.h"
#include "platform/key_feed.h"

#include <gtest/gtest.h>

#include "../platform/fake_shell.h"

namespace control {
namespace shortcuts_test {

namespace A = cmd;
using Commands = std::vector<AppCommand>;

KeyEvent press(Key key, unsigned mods = 0) { return {key, true, false, mods}; }

TEST(CommandShortcuts, CtrlWithAnyShiftOrAltButTheCopyNeedsShift) {
    testing::FakeShell shell;
    FrameContext frame(shell, nullptr);
    // Ctrl+Shift+O opens, Ctrl+Alt+Q quits and Ctrl+W closes, so extra Shift or Alt is allowed.
    // Copy alone needs Shift.
    frame.set_events({press(Key::O, k_mod_ctrl | k_mod_shift), press(Key::C, k_mod_ctrl), press(Key::Q, k_mod_ctrl | k_mod_alt),
                      press(Key::E), press(Key::W, k_mod_ctrl)});
    CommandShortcuts s = take_command_shortcuts(frame);
    CommandShortcuts expected;
    expected.open = expected.quit = expected.close = true;
    EXPECT_EQ(s, expected);
    // Ctrl+C alone and the bare E stay for the widgets.
    ASSERT_EQ(frame.events().size(), 2u);
    EXPECT_EQ(std::get<KeyEvent>(frame.events()[0]).key, Key::C);

    frame.set_events({press(Key::C, k_mod_ctrl | k_mod_shift), press(Key::I, k_mod_ctrl), press(Key::R, k_mod_ctrl),
                      press(Key::E, k_mod_ctrl)});
    s = take_command_shortcuts(frame);
    // The commands come out as export, import, reload, copy whatever order their keys arrived in.
    EXPECT_EQ(command_shortcut_commands(s),
              (Commands{A::ExportReview{}, A::ImportReviewDialog{}, A::ReloadFont{}, A::CopyFixList{}}));
    EXPECT_TRUE(frame.events().empty());
}

TEST(SingleKeyPresses, AllEighteenAreTakenAtOnceAndCtrlKeepsThemOut) {
    testing::FakeShell shell;
    FrameContext frame(shell, nullptr);
    // Shift and Alt still let a single key count, but Ctrl keeps it out. Q is not one of the
    // single keys.
    frame.set_events({press(Key::Space), press(Key::X, k_mod_shift), press(Key::N, k_mod_ctrl), press(Key::Q),
                      press(Key::Num0), press(Key::Escape, k_mod_alt), TextEvent{"x"}});
    SingleKeyPresses p = take_single_key_presses(frame);
    SingleKeyPresses expected;
    expected.space = expected.x = expected.zero = expected.escape = true;
    EXPECT_EQ(p, expected);
    // Ctrl+N, an untested key and the typed text are left in the input.
    EXPECT_EQ(frame.events().size(), 3u);
}

// Keys of one action pressed together, whether the second lands in the same frame or a later
// one, are one press of the action.
TEST(SingleKeyPresses, KeysOfOneActionPressedTogetherCountOnce) {
    const KeyEvent release_space{Key::Space, false, false, 0};
    struct Case {
        const char* what;
        std::vector<Key> down_before;
        std::vector<InputEvent> events;
        bool approve;
        bool fix;
        bool zoom_in;
    };
    // A press whose action already has a key held from before is swallowed. A release earlier in
    // the same frame frees it. A key of another action, like C under Space, still counts. X
    // pressed with Ctrl in the same frame counts as held.
    const Case cases[] = {
        {"Enter alone", {}, {press(Key::Enter)}, true, false, false},
        {"Enter while Space is down", {Key::Space}, {press(Key::Enter)}, false, false, false},
        {"Right while Enter is down", {Key::Enter}, {press(Key::Right)}, false, false, false},
        {"Enter after Space came up", {Key::Space}, {release_space, press(Key::Enter)}, true, false, false},
        {"Space and Enter in one frame", {}, {press(Key::Space), press(Key::Enter)}, true, false, false},
        {"C while X is down", {Key::X}, {press(Key::C)}, false, false, false},
        {"C while Space is down", {Key::Space}, {press(Key::C)}, false, true, false},
        {"equals while plus is down", {Key::Plus}, {press(Key::Equals)}, false, false, false},
        {"X down with Ctrl still makes C a chord", {}, {press(Key::X, k_mod_ctrl), press(Key::C)}, false, false, false},
    };
    for (const Case& c : cases) {
        testing::FakeShell shell;
        FrameContext frame(shell, nullptr);
        for (Key key : c.down_before) frame.keys_down_before.set(std::size_t(key));
        frame.set_events(c.events);
        const SingleKeyPresses p = take_single_key_presses(frame);
        EXPECT_EQ(p.space || p.right || p.enter, c.approve) << c.what;
        EXPECT_EQ(p.x || p.c, c.fix) << c.what;
        EXPECT_EQ(p.plus || p.equals, c.zoom_in) << c.what;
        // The chord's second key is consumed all the same: no widget sees it.
        for (const InputEvent& e : frame.events()) {
            const auto* k = std::get_if<KeyEvent>(&e);
            EXPECT_FALSE(k && k->pressed && k->mods == 0) << c.what;
        }
    }
    KeySet down;
    down.set(std::size_t(Key::Space));
    // A press adds its key to the held set and a release removes it.
    down = keys_down_after({press(Key::Enter), release_space}, down);
    EXPECT_TRUE(down[std::size_t(Key::Enter)]);
    EXPECT_FALSE(down[std::size_t(Key::Space)]);
}

TEST(SingleKeyCommands, OrderAndPrecedence) {
    struct Case {
        const char* what;
        SingleKeyPresses presses;
        Commands actions;
    };
    // Sets each named member of a fresh SingleKeyPresses to true with a fold expression.
    auto keys = [](auto... fields) {
        SingleKeyPresses p;
        (..., (p.*fields = true));
        return p;
    };
    using P = SingleKeyPresses;
    // L with R gives only mark mode and the mode switch. Keys of one action merge into one
    // command. The focus keys' texts are swallowed once, before the focus commands, and the last
    // case lists the full order.
    const Case cases[] = {
        {"L with R and Space: mark mode, mode switch, nothing else", keys(&P::l, &P::r, &P::space, &P::x, &P::n),
         {A::ToggleMarkMode{}, A::SwitchReviewMode{}}},
        {"L alone", keys(&P::l), {A::SwitchReviewMode{}}},
        {"Space and Enter and Right approve once", keys(&P::space, &P::enter, &P::right), {A::ApproveNext{}}},
        {"X and C toggle once", keys(&P::x, &P::c), {A::ToggleFix{}}},
        {"plus and equals zoom once", keys(&P::plus, &P::equals), {A::ZoomIn{}}},
        {"N swallows its text before taking the note focus", keys(&P::n),
         {A::SwallowFocusKeyTexts{}, A::FocusNote{}}},
        {"slash swallows once with N", keys(&P::n, &P::slash),
         {A::SwallowFocusKeyTexts{}, A::FocusNote{}, A::FocusGoto{}}},
        {"everything but L, in order",
         keys(&P::r, &P::escape, &P::zero, &P::plus, &P::minus, &P::slash, &P::space, &P::left, &P::x, &P::n, &P::p,
              &P::a, &P::g),
         {A::ToggleMarkMode{}, A::EndMarkMode{}, A::ResetZoom{}, A::ZoomIn{}, A::ZoomOut{}, A::SwallowFocusKeyTexts{},
          A::ApproveNext{}, A::StepBack{}, A::ToggleFix{}, A::FocusNote{}, A::TogglePoints{}, A::ToggleShowOld{}, A::ToggleGhost{},
          A::FocusGoto{}}},
        {"nothing pressed", P{}, {}},
    };
    for (const Case& c : cases) EXPECT_EQ(single_key_commands(c.presses), c.actions) << c.what;
}

TEST(Zoom, StepsStayWithinOneAndFortyAndOneRecentres) {
    struct Case {
        float from;
        bool in;
        ZoomStep to;
    };
    // Steps seen: 1 to 1.5, 2 to 3, 3 to 2. Zooming in stops at 40, and zooming out stops at 1,
    // setting the recentre flag whenever it lands on 1.
    const Case cases[] = {
        {1, false, {1, true}},    {40, true, {40, false}},  {1.5f, false, {1, true}}, {1.2f, false, {1, true}},
        {2, true, {3, false}},    {30, true, {40, false}},  {3, false, {2, false}},   {1, true, {1.5f, false}},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(c.in ? zoom_in(c.from) : zoom_out(c.from), c.to) << c.from << (c.in ? " in" : " out");
    }
    // A NaN zoom, or one barely above 1, settles at 1 with the recentre flag.
    EXPECT_EQ(settle_zoom(std::numeric_limits<float>::quiet_NaN()), (ZoomStep{1, true}));
    EXPECT_EQ(settle_zoom(1.00005f), (ZoomStep{1, true}));
}

}  // namespace shortcuts_test
}  // namespace control
