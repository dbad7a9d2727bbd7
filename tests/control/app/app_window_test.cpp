// The application object's frames with a toolkit behind them: the panels are drawn from its
// state, with and without a font, and their requests reach it.
#include "app_fixture.h"

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <deque>
#include <functional>
#include <mutex>
#include <thread>

#include "../ui/toolkit_fixture.h"
#include "panels/side_panel.h"
#include "platform/backend.h"
#include "base/file_io.h"
#include "platform/key_feed.h"
#include "record/review_file.h"
#include "ui/frame_layout.h"

namespace control::testing {
namespace app_window_test {

class AppWindow : public AppFixture {
protected:
    void toolkit_frame(App& app, double t, std::vector<InputEvent> events = {}, ImVec2 pointer = ImVec2(-1, -1),
                       bool button_down = false) {
        FrameContext f(shell, &toolkit.context());
        f.time = t;
        f.window_w = 1380;
        f.window_h = 880;
        f.set_events(std::move(events));
        toolkit.frame([&] { app.update(f); }, pointer, button_down);
    }
    /// Frames as the window shell runs them, `arrivals[n]` arriving before frame n: the raw-input
    /// hook, then the shell's key feed giving the toolkit what it left (key states, modifiers,
    /// texts, and what it withdraws), and the pointer's button one change a frame, the pointer
    /// at `at`. Answers whether the toolkit's button is down at the end.
    bool frames_as_the_shell_runs_them(App& app, const std::vector<std::vector<InputEvent>>& arrivals, ImVec2 at,
                                       int count) {
        ImGuiIO& io = ImGui::GetIO();
        // The toolkit's own keys by the window system's codes, as the window's backend names them.
        const std::pair<ImGuiKey, Key> named[] = {
            {ImGuiKey_Tab, Key::Tab},           {ImGuiKey_LeftArrow, Key::Left}, {ImGuiKey_RightArrow, Key::Right},
            {ImGuiKey_UpArrow, Key::Up},        {ImGuiKey_DownArrow, Key::Down}, {ImGuiKey_PageUp, Key::PageUp},
            {ImGuiKey_PageDown, Key::PageDown}, {ImGuiKey_Home, Key::Home},      {ImGuiKey_End, Key::End},
            {ImGuiKey_Insert, Key::Insert},     {ImGuiKey_Delete, Key::Delete},  {ImGuiKey_Backspace, Key::Backspace},
            {ImGuiKey_Space, Key::Space},       {ImGuiKey_Enter, Key::Enter},    {ImGuiKey_Escape, Key::Escape},
            {ImGuiKey_A, Key::A},               {ImGuiKey_C, Key::C},            {ImGuiKey_V, Key::V},
            {ImGuiKey_X, Key::X},               {ImGuiKey_Y, Key::Y},            {ImGuiKey_Z, Key::Z}};
        for (const auto& [toolkit_key, key] : named) io.KeyMap[toolkit_key] = window_key_code(key);
        ToolkitFeed feed;
        shell.toolkit_feed = &feed;
        std::deque<bool> button_steps;
        bool button = false;
        for (int n = 0; n < count; ++n) {
            RawInput input{std::size_t(n) < arrivals.size() ? arrivals[std::size_t(n)] : std::vector<InputEvent>{}};
            app.raw_input_hook(input);
            feed.give(io, input.events);
            for (const InputEvent& e : input.events) {
                if (const auto* p = std::get_if<PointerEvent>(&e)) button_steps.push_back(p->pressed);
            }
            if (!button_steps.empty()) {
                button = button_steps.front();
                button_steps.pop_front();
            }
            FrameContext f(shell, &toolkit.context());
            f.time = 1 + frame_seconds * n;
            io.DeltaTime = float(frame_seconds);
            f.window_w = 1380;
            f.window_h = 880;
            f.set_events(std::move(input.events));
            toolkit.frame(
                [&] {
                    f.widget_has_keyboard = io.WantTextInput;
                    f.toolkit_keys_waiting = feed.waiting();
                    app.update(f);
                },
                at, button);
        }
        shell.toolkit_feed = nullptr;
        return button;
    }
    /// Where a frame of the application at time t draws `label` in the panel `panel`: the
    /// middle of its letters.
    ImVec2 drawn_at(App& app, double t, const char* panel, std::string_view label) {
        toolkit_frame(app, t);
        // The panel's own window, or one inside it (a list that scrolls).
        std::optional<ImRect> box;
        for (const ImGuiWindow* window : ImGui::GetCurrentContext()->Windows) {
            if (!box && window->Active && std::string_view(window->Name).starts_with(panel))
                box = drawn_label_box(*window->DrawList, label);
        }
        EXPECT_TRUE(box) << label << " is not drawn in " << panel;
        return box ? box->GetCenter() : ImVec2(-1, -1);
    }
    /// The same in an application of its own, with a font of one glyph, for a test whose own
    /// application must not run a frame first.
    ImVec2 drawn_at(const char* panel, std::string_view label) {
        auto scout = open_font(write_project(fonts / "scout.vellumar", {{"a", {'a'}}}));
        return drawn_at(*scout, 0.05, panel, label);
    }
    Toolkit toolkit;
    /// How long each frame of frames_as_the_shell_runs_them takes, by the clocks of the toolkit
    /// and of the application: a loaded machine draws a few frames a second.
    double frame_seconds = 0.02;
};

TEST_F(AppWindow, FramesRunWithAndWithoutAFont) {
    auto app = make_app();
    for (int n = 1; n <= 3; ++n) toolkit_frame(*app, n * 0.016);
    EXPECT_FALSE(app->font);
    const auto font = write_project(fonts / "abc.vellumar", {{"a", {'a'}}, {"b", {'b'}}});
    run(*app, cmd::OpenFonts{{font}});
    ASSERT_TRUE(app->font);
    toolkit_frame(*app, 0.1, {press(Key::Space)});
    EXPECT_EQ(app->nav.pos, 1u);
    toolkit_frame(*app, 0.2, {press(Key::W, k_mod_ctrl)});
    EXPECT_FALSE(app->font);
    toolkit_frame(*app, 0.3);
}

// The navigation bar drawn from the application, its requests carried out: Enter in the go-to
// field jumps and the field keeps the keyboard, another font starts the field afresh, and a
// chip chooses its filter.
TEST_F(AppWindow, TheNavigationBarsRequestsReachTheApplication) {
    constexpr int k_enter = 257;
    ImGuiIO& io = ImGui::GetIO();
    io.KeyMap[ImGuiKey_Enter] = k_enter;
    auto app = open_font(write_project(fonts / "abc.vellumar", {{"a", {'a'}}, {"b", {'b'}}, {"c", {'c'}}}));
    ASSERT_TRUE(app->font);
    double t = 0.1;
    const auto next = [&](ImVec2 pointer = ImVec2(-1, -1), bool down = false) {
        toolkit_frame(*app, t += 0.016, {}, pointer, down);
    };
    const auto focus_and_type = [&](const char* text) {
        app->edited.focus_goto = true;
        next();
        next();
        io.AddInputCharactersUTF8(text);
        next();
    };
    focus_and_type("c");
    EXPECT_EQ(app->edited.goto_text, "c");
    EXPECT_EQ(app->current_item_name(), "a") << "typing alone does not jump";
    io.KeysDown[k_enter] = true;
    next();
    io.KeysDown[k_enter] = false;
    EXPECT_EQ(app->current_item_name(), "c");
    EXPECT_TRUE(app->edited.focus_goto) << "the field asks for the keyboard again";
    for (int i = 0; i < 3; ++i) next();
    ASSERT_TRUE(toolkit_holds_keyboard()) << "the field has the keyboard back";

    run(*app, cmd::OpenFonts{{write_project(fonts / "xyz.vellumar", {{"x", {'x'}}, {"y", {'y'}}})}});
    ASSERT_EQ(item_names(*app), (std::vector<std::string>{"x", "y"}));
    EXPECT_EQ(app->edited.goto_text, "");
    next();
    focus_and_type("y");
    EXPECT_EQ(app->edited.goto_text, "y") << "the field typed on the query of the font before";

    // The chips follow the group list, All first and chosen: the next one asks for its filter.
    for (float x = 430; x < 600 && app->nav.filter == StatusFilter::All; x += 4) {
        next(ImVec2(x, 66));
        next(ImVec2(x, 66), true);
        next(ImVec2(x, 66));
    }
    EXPECT_EQ(app->nav.filter, StatusFilter::NotSeen);
}

// The host assembles each screen's view from the application: the body is given the item the
// filters let through, moved to it, and the navigation bar the list's counts.
TEST_F(AppWindow, TheHostGivesTheBodyASettledItemAndTheBarTheCounts) {
    auto app = open_font(write_project(fonts / "abcd.vellumar", {{"a", {'a'}}, {"b", {'b'}}, {"c", {'c'}}, {"d", {'d'}}}));
    ASSERT_TRUE(app->font);
    app->set_entry(0, k_status_ok, std::nullopt);
    app->set_entry(2, k_status_fix, std::nullopt);
    app->nav.pos = 1;  // b, which the filter below hides
    app->nav.filter = StatusFilter::ToFix;
    for (int n = 1; n <= 3; ++n) toolkit_frame(*app, 0.1 * n);
    EXPECT_EQ(app->current_item_name(), "c") << "the body was given an item the filter hides";
    const ImGuiWindow* bar = ImGui::FindWindowByName("##nav-bar");
    ASSERT_NE(bar, nullptr);
    const std::string drawn = drawn_text(*bar->DrawList);
    EXPECT_NE(drawn.find("2/4seen·1tofix"), std::string::npos) << drawn;
}

// A row of the side panel asks once, and once is what it takes: a group row picks its group,
// a style row hides its style, and either asked twice would undo itself.
TEST_F(AppWindow, TheSidePanelsRowsReachTheApplicationOnce) {
    auto app = open_font(write_project(fonts / "ab.vellumar", {{"a", {'a'}}, {"b", {'b'}}}, {"Light", "Bold"}));
    ASSERT_TRUE(app->font);
    ASSERT_EQ(app->font->styles.size(), 2u);
    const Rect side = *frame_layout(1380, 880, true).side_panel;
    double t = 0.1;
    const auto click = [&](ImVec2 at) {
        toolkit_frame(*app, t += 0.016, {}, at, false);
        toolkit_frame(*app, t += 0.016, {}, at, true);
        toolkit_frame(*app, t += 0.016, {}, at, false);
    };
    app->edited.side_tab = SideTab::Groups;
    click(drawn_at(*app, t += 0.016, "##side-panel", "Basic Latin"));  // the first group's row
    EXPECT_EQ(app->nav.group_filter, std::optional<std::uint64_t>(0));

    // The style rows end the font panel: walked down, the first one that answers hides its style.
    app->edited.main_tab = MainTab::Font;
    toolkit_frame(*app, t += 0.016);
    const float lower = side.min_y + side_upper_height(side.height()) + 1;
    for (float y = lower + 40; y < side.max_y && app->review().hidden.empty(); y += 9) click(ImVec2(side.min_x + 100, y));
    EXPECT_EQ(app->review().hidden, std::vector<std::string>{app->font->styles[0].name});
}

// Letters typed at once after Enter in the go-to field, one a frame from the frame after it: the
// field asks for the keyboard again and has it only a frame or two later, and its letters wait
// for it. A frame's start tells whether a field had the keyboard in the frame before, so the
// frame after the request still shows the field that Enter let go: counted ready then, the
// letters would come back while no field has the keyboard and run as shortcuts.
TEST_F(AppWindow, LettersTypedRightAfterEnterInTheGoToFieldAreItsOwn) {
    constexpr int k_enter = 257;
    ImGuiIO& io = ImGui::GetIO();
    io.KeyMap[ImGuiKey_Enter] = k_enter;
    auto app = open_font(write_project(fonts / "pxc.vellumar", {{"a", {'a'}}, {"p", {'p'}}, {"x", {'x'}}, {"c", {'c'}}}));
    ASSERT_TRUE(app->font);
    double t = 0.1;
    // One frame as the shell runs it: the raw-input hook, then what it leaves to the toolkit.
    const auto typed_frame = [&](std::vector<InputEvent> events) {
        RawInput input{std::move(events)};
        app->raw_input_hook(input);
        for (const InputEvent& e : input.events) {
            if (const auto* text = std::get_if<TextEvent>(&e)) io.AddInputCharactersUTF8(text->text.c_str());
        }
        FrameContext f(shell, &toolkit.context());
        f.time = t += 0.016;
        f.window_w = 1380;
        f.window_h = 880;
        f.set_events(std::move(input.events));
        toolkit.frame([&] {
            f.widget_has_keyboard = io.WantTextInput;
            app->update(f);
        });
    };
    app->edited.focus_goto = true;
    for (int i = 0; i < 3; ++i) typed_frame({});
    typed_frame({KeyEvent{Key::C, true, false, 0}, TextEvent{"c"}, KeyEvent{Key::C, false, false, 0}});
    ASSERT_EQ(app->edited.goto_text, "c");
    io.KeysDown[k_enter] = true;
    typed_frame({KeyEvent{Key::Enter, true, false, 0}});
    io.KeysDown[k_enter] = false;
    ASSERT_EQ(app->current_item_name(), "c");
    for (char letter : std::string("px")) {
        const Key key = letter == 'p' ? Key::P : Key::X;
        typed_frame({KeyEvent{Key::Enter, false, false, 0}, KeyEvent{key, true, false, 0},
                     TextEvent{std::string(1, letter)}, KeyEvent{key, false, false, 0}});
    }
    for (int i = 0; i < 6; ++i) typed_frame({});
    EXPECT_EQ(app->edited.goto_text, "cpx");
    EXPECT_FALSE(app->settings.points) << "P ran as a shortcut";
    EXPECT_TRUE(app->pass()->st.empty()) << review_json(app->review());
    EXPECT_EQ(app->current_item_name(), "c");
}

// The window shown and typed on before its first frame has run: R, a click on the drawing, then
// "apex". The toolkit lands a click on what an earlier frame laid out, and before the first
// frame there is none: the click waits for it, then drops a mark whose note takes the letters.
// The toolkit gets the pointer's button from the frames' events, one change a frame, as the
// window shell gives it.
TEST_F(AppWindow, AClickBeforeTheFirstFrameDropsItsMarkAndTakesItsNote) {
    auto app = open_font(write_project(fonts / "abc.vellumar", {{"a", {'a'}}, {"b", {'b'}}}));
    const ImVec2 at(450, 400);
    std::vector<InputEvent> typed = {KeyEvent{Key::R, true, false, 0}, TextEvent{"r"}, KeyEvent{Key::R, false, false, 0},
                                     PointerEvent{at.x, at.y, true, true}, PointerEvent{at.x, at.y, false, true}};
    for (char c : std::string("apex")) {
        const Key key = static_cast<Key>(int(Key::A) + (c - 'a'));
        typed.insert(typed.end(), {KeyEvent{key, true, false, 0}, TextEvent{std::string(1, c)}, KeyEvent{key, false, false, 0}});
    }
    frames_as_the_shell_runs_them(*app, {typed}, at, 12);
    ASSERT_EQ(app->pass()->st.size(), 1u) << review_json(app->review());
    const Entry& entry = app->pass()->st.begin()->second;
    ASSERT_EQ(entry.m.size(), 1u) << review_json(app->review());
    EXPECT_EQ(entry.m[0].n, "apex");
    EXPECT_FALSE(app->settings.points);
}

// The window is up before the font has opened, and the first frame comes only once it has: a
// click on "To fix" made meanwhile reaches that frame with the keys typed beside it. It waits
// for what it lands on, the item bar the first frame lays out, as the keys wait for the font,
// and flags the item; the Space typed after it moves on.
TEST_F(AppWindow, AClickMadeWhileTheFontOpensLandsOnceItIsThere) {
    auto app = open_font(write_project(fonts / "abc.vellumar", {{"a", {'a'}}, {"b", {'b'}}, {"c", {'c'}}}));
    const ImVec2 at = drawn_at("##item-bar", "To fix");
    const std::vector<InputEvent> typed = {PointerEvent{at.x, at.y, true, true}, PointerEvent{at.x, at.y, false, true},
                                           KeyEvent{Key::Space, true, false, 0}, KeyEvent{Key::Space, false, false, 0}};
    frames_as_the_shell_runs_them(*app, {typed}, at, 12);
    EXPECT_EQ(app->item_status(0), "fix") << review_json(app->review());
    EXPECT_EQ(app->nav.pos, 1u) << "the Space was lost";
}

// Each character as the window system gives it: the key's press, the character, the release.
std::vector<InputEvent> typing(std::string_view text) {
    std::vector<InputEvent> events;
    for (char c : text) {
        const Key key = c == ' ' ? Key::Space : c == '/' ? Key::Slash : static_cast<Key>(int(Key::A) + (c - 'a'));
        events.insert(events.end(), {KeyEvent{key, true, false, 0}, TextEvent{std::string(1, c)}, KeyEvent{key, false, false, 0}});
    }
    return events;
}

std::vector<InputEvent> tap(Key key) { return {KeyEvent{key, true, false, 0}, KeyEvent{key, false, false, 0}}; }

std::vector<InputEvent> operator+(std::vector<InputEvent> first, const std::vector<InputEvent>& next) {
    first.insert(first.end(), next.begin(), next.end());
    return first;
}

// The note field is left, and a shortcut typed at once, on a loaded machine in the same poll:
// the field keeps every letter typed into it, and the shortcut is the review's, not lost in a
// toolkit that has no field any more.
TEST_F(AppWindow, AShortcutTypedAsTheNoteFieldIsLeftIsTheReviews) {
    // The status bar of a 1380 x 880 window, where a click lands on nothing.
    const InputEvent press_on_bar = PointerEvent{600, 872, true, true}, release_on_bar = PointerEvent{600, 872, false, true};
    struct Case {
        const char* what;
        std::vector<std::vector<InputEvent>> arrivals;  ///< one list a frame
        std::size_t pos;                                 ///< the item shown at the end
        const char* b_status;                           ///< the second item's, "" for none
    };
    const Case cases[] = {
        {"Escape, then Right", {typing("n"), {}, {}, {}, typing("abc"), {}, tap(Key::Escape) + tap(Key::Right)}, 1, ""},
        {"the letters, Escape and Right in one poll", {typing("n"), {}, {}, {}, typing("abc") + tap(Key::Escape) + tap(Key::Right)}, 1, ""},
        {"Escape, then Right a frame later", {typing("n"), {}, {}, {}, typing("abc"), {}, tap(Key::Escape), tap(Key::Right)}, 1, ""},
        {"Enter, then X", {typing("n"), {}, {}, {}, typing("abc"), {}, tap(Key::Enter) + typing("x")}, 1, "fix"},
        {"Enter, then X a frame later", {typing("n"), {}, {}, {}, typing("abc"), {}, tap(Key::Enter), typing("x")}, 1, "fix"},
        {"a click on the status bar, then Space",
         {typing("n"), {}, {}, {}, typing("abc"), {}, {press_on_bar, release_on_bar}, tap(Key::Space)}, 1, ""},
        {"the same in one poll", {typing("n"), {}, {}, {}, typing("abc"), {}, std::vector<InputEvent>{press_on_bar, release_on_bar} + tap(Key::Space)}, 1, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const std::string name = "left" + std::to_string(&c - cases) + ".vellumar";
        auto app = open_font(write_project(fonts / name, {{"a", {'a'}}, {"b", {'b'}}, {"c", {'c'}}}));
        ASSERT_TRUE(app->font);
        frames_as_the_shell_runs_them(*app, c.arrivals, ImVec2(600, 872), 24);
        ASSERT_TRUE(app->pass()->st.contains("a")) << review_json(app->review());
        EXPECT_EQ(app->pass()->st.at("a").n, "abc") << review_json(app->review());
        EXPECT_EQ(app->nav.pos, c.pos) << review_json(app->review());
        const auto b = app->pass()->st.find("b");
        EXPECT_EQ(b == app->pass()->st.end() ? "" : b->second.s, c.b_status) << review_json(app->review());
    }
}

// Presses and clicks made quickly, several to a poll, as a loaded machine reads them: each acts
// once and in the order made, whatever frames they fall in, and the toolkit's button ends as
// the user left it. A click's press and its release reach the toolkit in their order, however
// the keys beside them wait; a click made while the go-to field takes the keyboard back after
// Enter lands once it has; and two presses of one key in a frame count twice. All of it at 60
// frames a second and at 3, as a machine with every core busy draws them: the toolkit repeats a
// key it sees held past its repeat delay, which one slow frame outlasts.
TEST_F(AppWindow, EachPressAndClickActsOnceInTheOrderMade) {
    const ImVec2 fix = drawn_at("##item-bar", "To fix");
    const Rect status = frame_layout(1380, 880, true).status_bar;
    const ImVec2 bar((status.min_x + status.max_x) / 2, (status.min_y + status.max_y) / 2);  // lands on nothing
    const InputEvent press_on_bar = PointerEvent{bar.x, bar.y, true, true}, release_on_bar = PointerEvent{bar.x, bar.y, false, true};
    const InputEvent press_on_fix = PointerEvent{fix.x, fix.y, true, true}, release_on_fix = PointerEvent{fix.x, fix.y, false, true};
    const std::vector<InputEvent> click_on_fix = {press_on_fix, release_on_fix};
    struct Case {
        const char* what;
        std::vector<std::vector<InputEvent>> arrivals;  ///< one list a frame
        ImVec2 at;                                       ///< where the pointer is
        const char* statuses;                            ///< of a, b and c, "-" for none
        std::size_t pos;                                 ///< the item shown at the end
    };
    const Case cases[] = {
        {"Enter and a click's press as the note field is left, its release in the next poll, then X",
         {typing("n"), {}, {}, {}, typing("abc"), {}, tap(Key::Enter) + std::vector<InputEvent>{press_on_bar},
          {release_on_bar}, typing("x")},
         bar, "fix fix -", 1},
        {"a click on To fix two polls after Enter in the go-to field",
         {typing("/"), {}, {}, {}, typing("c"), {}, tap(Key::Enter), {}, {press_on_fix}, {release_on_fix}}, fix, "- - fix", 2},
        {"a click on To fix in the poll after Enter in the go-to field",
         {typing("/"), {}, {}, {}, typing("c"), {}, tap(Key::Enter), click_on_fix}, fix, "- - fix", 2},
        {"a click on To fix in the poll of Enter in the go-to field",
         {typing("/"), {}, {}, {}, typing("c"), {}, tap(Key::Enter) + click_on_fix}, fix, "- - fix", 2},
        {"a click on To fix in the poll after slash opens the go-to field", {typing("/"), click_on_fix}, fix, "fix - -", 0},
        {"Space, Space and X in one poll as the window appears", {tap(Key::Space) + tap(Key::Space) + typing("x")}, bar,
         "ok ok fix", 2},
        {"X then Space in one poll", {typing("x") + tap(Key::Space)}, bar, "fix - -", 1},
    };
    for (const double seconds : {0.02, 0.3})
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.what) + (seconds > 0.1 ? ", slow frames" : ""));
        frame_seconds = seconds;
        const std::string name = "order" + std::to_string(&c - cases) + "-" + std::to_string(int(seconds * 100)) + ".vellumar";
        auto app = open_font(write_project(fonts / name, {{"a", {'a'}}, {"b", {'b'}}, {"c", {'c'}}}));
        ASSERT_TRUE(app->font);
        const bool button_down = frames_as_the_shell_runs_them(*app, c.arrivals, c.at, int(c.arrivals.size()) + 8);
        std::string statuses;
        for (std::size_t item = 0; item < 3; ++item) {
            const std::string_view s = app->item_status(item);
            statuses += (item ? " " : "") + std::string(s.empty() ? "-" : s);
        }
        EXPECT_EQ(statuses, c.statuses) << review_json(app->review());
        EXPECT_EQ(app->nav.pos, c.pos) << review_json(app->review());
        EXPECT_FALSE(button_down) << "the toolkit's button stays down after the user let go";
    }
}

// A mark clicked on opens its note field, which takes the keyboard a frame or two later: the
// letters typed in the poll of the click wait for it and are the note's, none of them runs as a
// shortcut (P would show the points, Z nothing, X would flag).
TEST_F(AppWindow, LettersTypedAsAMarkIsClickedAreItsNotes) {
    auto app = open_font(write_project(fonts / "marked.vellumar", {{"a", {'a'}}, {"b", {'b'}}}));
    ASSERT_TRUE(app->font);
    const std::string name = app->current_item_name();
    const ImVec2 at(450, 400);
    const std::vector<InputEvent> click = {PointerEvent{at.x, at.y, true, true}, PointerEvent{at.x, at.y, false, true}};
    // A mark dropped in mark mode with its note, the field left by Escape; in mark mode still,
    // a click on the mark selects it.
    frames_as_the_shell_runs_them(*app, {typing("r") + click + typing("one"), {}, {}, {}, {}, tap(Key::Escape)}, at, 16);
    ASSERT_EQ(app->pass()->st.size(), 1u) << review_json(app->review());
    ASSERT_TRUE(app->pass()->st.contains(name)) << name << review_json(app->review());
    ASSERT_EQ(app->pass()->st.at(name).m.size(), 1u) << review_json(app->review());
    ASSERT_EQ(app->pass()->st.at(name).m[0].n, "one") << review_json(app->review());
    ASSERT_TRUE(app->editing.mark_mode);
    ASSERT_FALSE(app->edited.selected_mark);
    frames_as_the_shell_runs_them(*app, {click + typing("pzx"), {}, {}, {}, {}, {}, tap(Key::Escape)}, at, 16);
    ASSERT_TRUE(app->pass()->st.contains(name)) << name << review_json(app->review());
    ASSERT_EQ(app->pass()->st.at(name).m.size(), 1u) << review_json(app->review());
    EXPECT_EQ(app->pass()->st.at(name).m[0].n, "onepzx") << review_json(app->review());
    EXPECT_FALSE(app->settings.points) << "P ran as a shortcut";
    EXPECT_EQ(app->nav.pos, 0u);
}

// A new pass of a large font, its snapshot's flush held back as a busy disk holds it: the
// window draws, answers its keys and says what it does meanwhile, no flush is made on its
// thread, and once the copies are on the disk the pass is there, current, compared with them
// and saved.
TEST_F(AppWindow, TheWindowAnswersWhileANewPassIsCopied) {
    desktop.background_snapshots = true;
    std::vector<GlyphSpec> glyphs;
    for (int i = 0; i < 600; ++i) glyphs.push_back({"g" + std::to_string(i), {std::uint32_t(0x4E00 + i)}});
    auto app = open_font(write_project(fonts / "large.vellumar", glyphs));
    ASSERT_TRUE(app->font);
    app->set_entry(3, k_status_fix, std::nullopt);
    app->set_entry(7, k_status_fix, std::nullopt);

    // The flushes wait until the gate opens; one asked on the window's thread would hold it.
    struct Gate {
        std::mutex mutex;
        std::condition_variable opened;
        bool open = false;
        bool held = false;  ///< a flush is waiting
    } gate;
    const std::thread::id window_thread = std::this_thread::get_id();
    std::atomic<int> flushes_on_window_thread{0};
    const std::string versions = (std::filesystem::absolute(data.path()) / "versions").lexically_normal().string();
    set_sync_hook([&](const std::filesystem::path& path) {
        // The review's own saves go on: only the snapshot's flushes are held.
        if (!std::filesystem::absolute(path).lexically_normal().string().starts_with(versions)) return 0;
        if (std::this_thread::get_id() == window_thread) {
            ++flushes_on_window_thread;
            return 0;
        }
        std::unique_lock lock(gate.mutex);
        gate.held = true;
        gate.opened.wait(lock, [&] { return gate.open; });
        return 0;
    });
    struct HookReset {
        ~HookReset() { set_sync_hook({}); }
    } reset;
    const auto open_gate = [&] {
        std::lock_guard lock(gate.mutex);
        gate.open = true;
        gate.opened.notify_all();
    };
    struct GateOpener {
        std::function<void()> open;
        ~GateOpener() { open(); }
    } opener{open_gate};

    double t = 0.1;
    run(*app, cmd::NewPassFromFixes{});
    ASSERT_EQ(flushes_on_window_thread, 0) << "the snapshot was flushed on the window's thread";
    // The flush is reached beside the frames, which go on meanwhile.
    const auto held = [&] {
        std::lock_guard lock(gate.mutex);
        return gate.held;
    };
    for (const auto give_up = std::chrono::steady_clock::now() + std::chrono::seconds(120);
         !held() && std::chrono::steady_clock::now() < give_up;) {
        toolkit_frame(*app, t += 0.016);
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    {
        std::lock_guard lock(gate.mutex);
        ASSERT_TRUE(gate.held) << "the snapshot never came to its flush";
    }
    toolkit_frame(*app, t += 0.016, {press(Key::Space)});
    EXPECT_EQ(app->nav.pos, 1u) << "the window did not answer while the pass was copied";
    EXPECT_EQ(app->review().passes.size(), 1u) << "the pass was shown before its copies were on the disk";
    ASSERT_TRUE(app->pass_under_way());
    EXPECT_EQ(app->pass_under_way()->number, 2u);
    toolkit_frame(*app, t += 0.016);
    const ImGuiWindow* bar = ImGui::FindWindowByName("##status-bar");
    ASSERT_NE(bar, nullptr);
    const std::string said = drawn_text(*bar->DrawList);
    EXPECT_NE(said.find("pass2:copyingthefont"), std::string::npos) << said;
    run(*app, cmd::NewPassFromFixes{});
    EXPECT_EQ(app->review().passes.size(), 1u) << "a second pass was started beside the first";

    open_gate();
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(120);
    while (app->review().passes.size() < 2 && std::chrono::steady_clock::now() < deadline) {
        toolkit_frame(*app, t += 0.016);
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    ASSERT_EQ(app->review().passes.size(), 2u) << "the pass never came";
    EXPECT_EQ(flushes_on_window_thread, 0);
    EXPECT_FALSE(app->pass_under_way());
    EXPECT_EQ(app->review().current, 1u);
    EXPECT_EQ(item_names(*app), (std::vector<std::string>{"g3", "g7"}));
    EXPECT_EQ(app->nav.pos, 0u);
    EXPECT_EQ(app->review().passes[0].pos, std::optional<std::string>("g1")) << "the pass left keeps its place";
    ASSERT_EQ(app->review().passes[1].before.size(), 1u);
    EXPECT_TRUE(app->previous) << app->previous_error;
    EXPECT_EQ(app->message_line.message, "Pass 2: 2 glyphs to review");
    toolkit_frame(*app, t += 0.016);
    const core::Result<Review> saved = parse_review(testutil::read_text(app->keeper().path()));
    ASSERT_TRUE(saved) << saved.error();
    EXPECT_EQ(saved->passes.size(), 2u) << "the new pass was not saved";
}

// A font opened with Ctrl+O through a dialog that answers without the window losing the
// keyboard (a portal, a remembered answer): the window system never tells the window that Ctrl
// was let go while the dialog held the keyboard. The note typed on the new font is its own, as
// the toolkit drops what is typed while it believes Ctrl is down, and Ctrl pressed and let go
// again afterwards changes nothing.
TEST_F(AppWindow, ANoteTypedAfterAnOpenDialogThatKeptTheFocusIsKept) {
    auto app = open_font(write_project(fonts / "first.vellumar", {{"a", {'a'}}, {"b", {'b'}}}));
    ASSERT_TRUE(app->font);
    const auto opened = write_project(fonts / "opened.vellumar", {{"x", {'x'}}, {"y", {'y'}}});
    desktop.dialogs.file_answers.push_back({opened});
    const std::vector<InputEvent> ctrl_o = {KeyEvent{Key::LeftCtrl, true, false, k_mod_ctrl},
                                            KeyEvent{Key::O, true, false, k_mod_ctrl}};
    // O's release comes once the dialog is gone; Ctrl's never does.
    const std::vector<InputEvent> o_up = {KeyEvent{Key::O, false, false, k_mod_ctrl}};
    const Rect status = frame_layout(1380, 880, true).status_bar;
    const ImVec2 bar((status.min_x + status.max_x) / 2, (status.min_y + status.max_y) / 2);
    frames_as_the_shell_runs_them(*app, {ctrl_o, o_up, {}, {}, typing("n"), {}, {}, {}, typing("abc"), {}, {},
                                          tap(Key::Escape)},
                                  bar, 24);
    ASSERT_EQ(app->font->paths, std::vector<std::filesystem::path>{opened});
    ASSERT_TRUE(app->pass()->st.contains("x")) << review_json(app->review());
    EXPECT_EQ(app->pass()->st.at("x").n, "abc") << review_json(app->review());
    EXPECT_FALSE(ImGui::GetIO().KeyCtrl) << "the toolkit still holds Ctrl";
}

// A note typed onto one written in an earlier run adds to it, whether the keys are typed or
// replayed by --keys: the field N opens starts with its cursor after the note. The toolkit
// selected the whole note there for the first letter to replace, unless the field had been
// edited already in the run.
TEST_F(AppWindow, ANoteTypedOntoAnEarlierOneAddsToIt) {
    const fs::path font = write_project(fonts / "earlier.vellumar", {{"a", {'a'}}, {"b", {'b'}}});
    {
        auto app = open_font(font);
        frames_as_the_shell_runs_them(*app, {typing("n"), {}, {}, {}, typing("ab"), {}, tap(Key::Enter)}, ImVec2(600, 872), 14);
        ASSERT_EQ(app->pass()->st.at("a").n, "ab");
        ASSERT_TRUE(app->save_review());
    }
    struct Case {
        const char* how;
        std::vector<std::string> script;                ///< --keys
        std::vector<std::vector<InputEvent>> arrivals;  ///< else typed, one list a frame
    };
    const Case cases[] = {
        {"typed", {}, {tap(Key::Left), {}, {}, typing("n"), {}, {}, {}, typing("xy"), {}, tap(Key::Enter)}},
        {"replayed", {"left", "n", "text:xy", "enter"}, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.how);
        StartOptions start;
        start.fonts = {font};
        start.keys = c.script;
        auto app = make_app(start);
        ASSERT_TRUE(app->font);
        ASSERT_EQ(app->nav.pos, 1u) << "the earlier run left the review on b";
        // As in a new run: no field has been edited yet.
        toolkit.frame([] { ImGui::GetCurrentContext()->InputTextState.ID = 0; }, ImVec2(-1, -1), false);
        frames_as_the_shell_runs_them(*app, c.arrivals, ImVec2(600, 872), c.script.empty() ? 14 : 48);
        EXPECT_TRUE(app->script.scripted_keys.empty());
        EXPECT_EQ(app->pass()->st.at("a").n, "abxy") << review_json(app->review());
        // The next case starts from the earlier note again.
        app->pass()->st["a"].n = "ab";
        ASSERT_TRUE(app->save_review());
    }
}

// The note field keeps the cursor of its last edit when N opens it again on another item: a
// shorter note typed on one item, then letters typed onto a longer one on the next went in
// before its end ("abc", then "efg" onto "abcd", gave "abcefgd"). No letter moves between
// items; the cursor starts after the note.
TEST_F(AppWindow, LettersTypedOntoTheNextItemsNoteGoAfterIt) {
    auto app = open_font(write_project(fonts / "next.vellumar", {{"a", {'a'}}, {"b", {'b'}}}));
    ASSERT_TRUE(app->font);
    app->pass()->st["b"].n = "abcd";
    frames_as_the_shell_runs_them(*app, {typing("n"), {}, {}, {}, typing("abc"), {}, tap(Key::Enter), {}, {}, typing("n"), {},
                                         {}, {}, typing("efg"), {}, tap(Key::Escape)},
                                  ImVec2(600, 872), 24);
    EXPECT_EQ(app->pass()->st.at("a").n, "abc") << review_json(app->review());
    EXPECT_EQ(app->pass()->st.at("b").n, "abcdefg") << review_json(app->review());
}

}  // namespace app_window_test
}  // namespace control::testing
