/*
 * Checks run_frame, which drives one frame of the application: the application's logic, then the
 * panels from top to central, then the screenshot-mode tick. Each panel's answered commands run
 * before the next panel is drawn, so a command can change later panels of the same frame. FakeHost
 * plays both the application and its screens and records the steps, the placed rectangles and the
 * commands run. Frame pairs a toolkit, a fake shell and that host in a FrameContext for one run.
 * Key presses must turn into commands only when a font is open and no field has the keyboard, and
 * keys typed after a focus key must be held for the field.
 */
#include "app/frame_update.h"

#include <gtest/gtest.h>

#include <optional>
#include <utility>

#include "../platform/fake_shell.h"
#include "../ui/toolkit_fixture.h"
#include "ui/frame_layout.h"

namespace control {
namespace {

namespace C = cmd;

// An application and its screens that record the frame's steps, the panels' rectangles as the
// toolkit placed them, and the commands run; a few commands change its state as the
// application would.
struct FakeHost final : FrameApp, FrameHost {
    // Answered by font_loaded; run turns it off on CloseFont and on on OpenFonts, so one panel's
    // command decides which panels follow.
    bool font = true;
    // Answered by screenshot_mode; while true the stored window size is left untouched.
    bool screenshot = false;
    // The window size setting, which run_frame reads and may overwrite through
    // set_window_size_setting.
    WindowSize stored{1380, 880};
    // Commands top_bar answers each frame; item does the same for item_bar.
    std::vector<AppCommand> top;
    std::vector<AppCommand> item;
    std::vector<std::string> steps;
    // Each panel's name with the rectangle the toolkit gave its window, in drawing order.
    std::vector<std::pair<std::string, Rect>> panels;
    // Every command run, in the order run_frame handed them over.
    std::vector<AppCommand> commands;
    // Events passed to hold_field_keys, added up over all calls.
    std::vector<InputEvent> held;
    /// How many steps and commands there were when the central panel's item was settled.
    std::optional<std::pair<std::size_t, std::size_t>> settled;

    // Reads the toolkit's current window, so it must be called while that panel's window is open.
    // The rectangle is stored as corners, e.g. position (0, 50) and size (1380, 32) give {0, 50,
    // 1380, 82}.
    void placed(const char* name) {
        ImVec2 pos = ImGui::GetWindowPos(), size = ImGui::GetWindowSize();
        panels.push_back({name, {pos.x, pos.y, pos.x + size.x, pos.y + size.y}});
        steps.push_back(name);
    }
    void app_logic(FrameContext&) override { steps.push_back("logic"); }
    bool font_loaded() const override { return font; }
    void hold_field_keys(std::vector<InputEvent> events) override {
        held.insert(held.end(), events.begin(), events.end());
    }
    void run(const AppCommand& command, FrameContext& frame) override {
        commands.push_back(command);
        if (std::holds_alternative<C::CloseFont>(command)) font = false;
        if (std::holds_alternative<C::OpenFonts>(command)) font = true;
        if (std::holds_alternative<C::Quit>(command)) frame.services().request_close();
        // Takes the focus keys' characters out of the frame's input, so the letter that opened a
        // field is not typed into it.
        if (std::holds_alternative<C::SwallowFocusKeyTexts>(command)) frame.consume_texts({"/", "N", "n"});
    }
    ThemePalette frame_palette() const override { return theme_palette(Theme::Dark); }
    std::vector<AppCommand> top_bar(FrameContext&, const Rect&) override {
        placed("top");
        return top;
    }
    std::vector<AppCommand> nav_bar(FrameContext&, const Rect&) override {
        placed("nav");
        return {};
    }
    // Opens and closes its own panel with begin_panel, so placed measures that window.
    void status_bar(FrameContext&, const Rect& rect) override {
        begin_panel("##status", rect, 0, 12, 0, PanelEdge::Top, 0);
        placed("status");
        end_panel();
    }
    std::vector<AppCommand> item_bar(FrameContext&, const Rect&) override {
        placed("item");
        return item;
    }
    std::vector<AppCommand> side_panel(FrameContext&, const Rect&) override {
        placed("side");
        return {};
    }
    std::vector<AppCommand> central_panel(FrameContext&, bool with_font, const Rect&) override {
        // The name tells the tests which of the two central screens was drawn.
        placed(with_font ? "central+font" : "central");
        return {};
    }
    // Snapshots how many steps and commands existed at this moment, for comparison after the
    // frame.
    void before_central_panel() override { settled = {steps.size(), commands.size()}; }
    void screenshot_mode_tick(FrameContext&) override { steps.push_back("screenshot"); }
    bool screenshot_mode() const override { return screenshot; }
    WindowSize window_size_setting() const override { return stored; }
    void set_window_size_setting(WindowSize size) override { stored = size; }
};

using Commands = std::vector<AppCommand>;

// A press of the key with the given modifier bits; the third field stays false.
KeyEvent press(Key key, unsigned mods = 0) { return {key, true, false, mods}; }

struct Frame {
    testing::Toolkit toolkit{1380, 880};
    testing::FakeShell shell;
    FakeHost host;

    // Runs one frame with these events; answers what was left of them.
    std::vector<InputEvent> run(std::vector<InputEvent> events = {}, bool text_field_focused = false) {
        // The window size matches the toolkit's and FakeHost's default stored size, so a default
        // frame stores nothing new.
        FrameContext frame(shell, &toolkit.context());
        frame.window_w = 1380;
        frame.window_h = 880;
        // Stands for a focused text field, which keeps the single keys from being taken.
        frame.widget_has_keyboard = text_field_focused;
        frame.set_events(std::move(events));
        // run_frame goes inside the toolkit's frame so that its panel calls fall between the
        // frame's start and end.
        toolkit.frame([&] { run_frame(host, host, frame); });
        return frame.events();
    }
};

TEST(FrameUpdate, WithAFontThePanelsComeInOrderAtTheirPlaces) {
    Frame f;
    f.run();
    EXPECT_EQ(f.host.steps, (std::vector<std::string>{"logic", "top", "nav", "status", "item", "side", "central+font",
                                                      "screenshot"}));
    // The layout worked out for the same window must agree with where the toolkit put the side
    // panel.
    const FrameLayout layout = frame_layout(1380, 880, true);
    // Top is 50 high, the nav bar 32, the status bar 24 at the bottom and the item bar 44 above
    // it. The side panel is 284 wide on the right, and the central panel takes the rest.
    const std::vector<std::pair<std::string, Rect>> expected = {
        {"top", {0, 0, 1380, 50}},          {"nav", {0, 50, 1380, 82}},      {"status", {0, 856, 1380, 880}},
        {"item", {0, 812, 1380, 856}},      {"side", {1096, 82, 1380, 812}}, {"central+font", {0, 82, 1096, 812}},
    };
    EXPECT_EQ(f.host.panels, expected);
    EXPECT_EQ(*layout.side_panel, expected[4].second);
}

// What the central panel shows is settled by the application right before it, once the other
// panels' commands ran: the screens themselves only read the application.
TEST(FrameUpdate, TheCentralPanelsItemIsSettledRightBeforeIt) {
    // With a font, the item bar answers ToggleFix, so the snapshot must already count that
    // command. Without a font, the item bar is never drawn.
    for (const bool font : {true, false}) {
        SCOPED_TRACE(font);
        Frame f;
        f.host.font = font;
        if (font) f.host.item = {C::ToggleFix{}};
        f.run();
        ASSERT_TRUE(f.host.settled);
        // The snapshot's step count indexes the next step, which must be the central panel itself.
        ASSERT_LT(f.host.settled->first, f.host.steps.size());
        EXPECT_EQ(f.host.steps[f.host.settled->first], font ? "central+font" : "central");
        EXPECT_EQ(f.host.settled->second, f.host.commands.size()) << "after every command of the panels before";
    }
}

TEST(FrameUpdate, WithoutAFontTheStatusBarAndTheWelcomeScreenOnly) {
    Frame f;
    f.host.font = false;
    f.run();
    const std::vector<std::pair<std::string, Rect>> expected = {
        {"top", {0, 0, 1380, 50}}, {"status", {0, 856, 1380, 880}}, {"central", {0, 50, 1380, 856}}};
    EXPECT_EQ(f.host.panels, expected);
}

TEST(FrameUpdate, WithoutAToolkitThePanelsAreSkippedButNotTheRest) {
    testing::FakeShell shell;
    FakeHost host;
    // A null toolkit means no panels can be drawn. The logic, the keys and the screenshot tick
    // still run, so Space still approves.
    FrameContext frame(shell, nullptr);
    frame.set_events({press(Key::Space)});
    run_frame(host, host, frame);
    EXPECT_EQ(host.steps, (std::vector<std::string>{"logic", "screenshot"}));
    EXPECT_EQ(host.commands, (Commands{C::ApproveNext{}}));
}

TEST(FrameUpdate, AFontClosedFromTheTopBarChangesThePanelsOfTheSameFrame) {
    Frame f;
    f.host.top = {C::CloseFont{}};
    f.run();
    EXPECT_EQ(f.host.commands, (Commands{C::CloseFont{}}));
    // CloseFont from the top bar drops the nav, item and side panels, and the central panel is
    // drawn without a font.
    EXPECT_EQ(f.host.steps, (std::vector<std::string>{"logic", "top", "status", "central", "screenshot"}));
}

TEST(FrameUpdate, LAndRAndSpaceInOneFrameToggleMarksAndSwitchModeOnly) {
    Frame f;
    f.run({press(Key::L), press(Key::R), press(Key::Space), press(Key::X)});
    // L together with R gives mark mode and the mode switch only; Space and X are dropped.
    EXPECT_EQ(f.host.commands, (Commands{C::ToggleMarkMode{}, C::SwitchReviewMode{}}));
    EXPECT_TRUE(f.shell.withdrawn_keys.size() == 4);  // all tested presses are consumed first
}

TEST(FrameUpdate, SingleKeysNeedAFontAndNoFocusedFieldButCommandsAlwaysRun) {
    struct Case {
        const char* what;
        bool font;
        bool focused;
        Commands commands;
        std::size_t left;  ///< events still in the input afterwards
    };
    // Ctrl+Shift+O opens the font dialog in every case. Space and X give commands only with a font
    // and no focused field; otherwise both stay in the input.
    const Case cases[] = {
        {"font, no field", true, false, {C::OpenFontDialog{}, C::ApproveNext{}, C::ToggleFix{}}, 0},
        {"field focused", true, true, {C::OpenFontDialog{}}, 2},
        {"no font", false, false, {C::OpenFontDialog{}}, 2},
    };
    for (const Case& c : cases) {
        Frame f;
        f.host.font = c.font;
        auto left = f.run({press(Key::Space), press(Key::O, k_mod_ctrl | k_mod_shift), press(Key::X)}, c.focused);
        EXPECT_EQ(f.host.commands, c.commands) << c.what;
        EXPECT_EQ(left.size(), c.left) << c.what;
    }
}

TEST(FrameUpdate, NTakesTheNoteFocusWithoutTypingItsLetterAndQuitClosesTheWindow) {
    Frame f;
    // Ctrl+Q's Quit comes first because Ctrl commands run before single keys. Quit makes the host
    // request a close, which the shell records.
    auto left = f.run({press(Key::N), TextEvent{"n"}, TextEvent{"a"}, press(Key::Q, k_mod_ctrl)});
    // Quit and the focus key's text are carried out by the application like any command.
    EXPECT_EQ(f.host.commands, (Commands{C::Quit{}, C::SwallowFocusKeyTexts{}, C::FocusNote{}}));
    EXPECT_TRUE(left.empty());
    EXPECT_EQ(f.host.held, (std::vector<InputEvent>{TextEvent{"a"}}));  // typed into the note
    EXPECT_TRUE(f.shell.close);
}

// A fast typist's keys after N or slash, in the frame that opens the field: typed into it.
TEST(FrameUpdate, WhatFollowsAFieldsKeyInItsFrameIsHeldForTheFieldNotRun) {
    const KeyEvent up_n{Key::N, false, false, 0};
    struct Case {
        const char* what;
        std::vector<InputEvent> events;
        Commands commands;
        std::vector<InputEvent> held;
    };
    // Each field key and its own character are used up; everything after them, including N's
    // release, goes to hold_field_keys. The single keys' commands keep their usual order.
    const Case cases[] = {
        {"N then \"cab\" and a space",
         {press(Key::N), TextEvent{"n"}, up_n, press(Key::C), TextEvent{"c"}, press(Key::A), TextEvent{"a"},
          press(Key::B), TextEvent{"b"}, press(Key::Space), TextEvent{" "}},
         {C::SwallowFocusKeyTexts{}, C::FocusNote{}},
         {up_n, press(Key::C), TextEvent{"c"}, press(Key::A), TextEvent{"a"}, press(Key::B), TextEvent{"b"},
          press(Key::Space), TextEvent{" "}}},
        {"slash then \"xC\"",
         {press(Key::Slash), TextEvent{"/"}, press(Key::X), TextEvent{"x"}, press(Key::C, k_mod_shift), TextEvent{"C"}},
         {C::SwallowFocusKeyTexts{}, C::FocusGoto{}},
         {press(Key::X), TextEvent{"x"}, press(Key::C, k_mod_shift), TextEvent{"C"}}},
        {"X before N still runs; a second n is typed",
         {press(Key::X), press(Key::N), TextEvent{"n"}, press(Key::N), TextEvent{"n"}},
         {C::SwallowFocusKeyTexts{}, C::ToggleFix{}, C::FocusNote{}},
         {press(Key::N), TextEvent{"n"}}},
        {"slash's own character only is left out",
         {press(Key::Slash), press(Key::Right), TextEvent{"/"}},
         {C::SwallowFocusKeyTexts{}, C::FocusGoto{}},
         {press(Key::Right), TextEvent{"/"}}},
    };
    for (const Case& c : cases) {
        Frame f;
        const auto left = f.run(c.events);
        EXPECT_EQ(f.host.commands, c.commands) << c.what;
        EXPECT_EQ(f.host.held, c.held) << c.what;
        EXPECT_TRUE(left.empty()) << c.what;
    }
}

// What a screen answers is carried out after its panel, in the order answered, before the
// next panel is drawn.
TEST(FrameUpdate, EachPanelsCommandsRunAfterItInTheirOrder) {
    Frame f;
    // OpenFonts sets a font that is already open, so the panels drawn stay the same.
    f.host.top = {C::SetReviewMode{ReviewMode::Joins}, C::OpenFonts{{"/a/B.ttf"}}, C::SelectPass{2}};
    f.host.item = {C::CommitNote{}, C::ApproveNext{}};
    f.run();
    EXPECT_EQ(f.host.commands, (Commands{C::SetReviewMode{ReviewMode::Joins}, C::OpenFonts{{"/a/B.ttf"}},
                                         C::SelectPass{2}, C::CommitNote{}, C::ApproveNext{}}));
    EXPECT_EQ(f.host.steps, (std::vector<std::string>{"logic", "top", "nav", "status", "item", "side",
                                                      "central+font", "screenshot"}));
}

TEST(WindowSizeTracking, StoredOnlyPastOnePointAndNeverInScreenshotMode) {
    // A change of 0.9 in each direction is ignored, while 1.5 in one direction is enough. Zero and
    // NaN sizes are never stored.
    EXPECT_FALSE(tracked_window_size({1380, 880}, 1380.9f, 879.1f));
    EXPECT_EQ(tracked_window_size({1380, 880}, 1381.5f, 880), (WindowSize{1381.5f, 880}));
    EXPECT_EQ(tracked_window_size({1380, 880}, 1380, 870), (WindowSize{1380, 870}));
    EXPECT_FALSE(tracked_window_size({1380, 880}, 0, 0));
    EXPECT_FALSE(tracked_window_size({1380, 880}, std::numeric_limits<float>::quiet_NaN(), 900));
    Frame f;
    f.host.stored = {1000, 700};
    // In screenshot mode the stored 1000×700 survives; the next ordinary frame replaces it with
    // the 1380×880 window.
    f.host.screenshot = true;
    f.run();
    EXPECT_EQ(f.host.stored, (WindowSize{1000, 700}));
    f.host.screenshot = false;
    f.run();
    EXPECT_EQ(f.host.stored, (WindowSize{1380, 880}));
}

}  // namespace
}  // namespace control
