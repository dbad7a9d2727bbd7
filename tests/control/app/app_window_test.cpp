// The application object's frames with a toolkit behind them: the panels are drawn from its
// state, with and without a font, and their requests reach it.
#include "app_fixture.h"

#include <deque>

#include "../ui/toolkit_fixture.h"
#include "panels/side_panel.h"
#include "platform/backend.h"
#include "record/review_file.h"
#include "ui/frame_layout.h"

namespace control::testing {
namespace {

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
    Toolkit toolkit;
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
        app->nav.focus_goto = true;
        next();
        next();
        io.AddInputCharactersUTF8(text);
        next();
    };
    focus_and_type("c");
    EXPECT_EQ(app->nav.goto_text, "c");
    EXPECT_EQ(app->current_item_name(), "a") << "typing alone does not jump";
    io.KeysDown[k_enter] = true;
    next();
    io.KeysDown[k_enter] = false;
    EXPECT_EQ(app->current_item_name(), "c");
    EXPECT_TRUE(app->nav.focus_goto) << "the field asks for the keyboard again";
    for (int i = 0; i < 3; ++i) next();
    ASSERT_TRUE(toolkit_holds_keyboard()) << "the field has the keyboard back";

    run(*app, cmd::OpenFonts{{write_project(fonts / "xyz.vellumar", {{"x", {'x'}}, {"y", {'y'}}})}});
    ASSERT_EQ(item_names(*app), (std::vector<std::string>{"x", "y"}));
    EXPECT_EQ(app->nav.goto_text, "");
    next();
    focus_and_type("y");
    EXPECT_EQ(app->nav.goto_text, "y") << "the field typed on the query of the font before";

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
    app->view.side_tab = SideTab::Groups;
    toolkit_frame(*app, t += 0.016);
    click(ImVec2(side.min_x + 100, side.min_y + 28 + 13));  // the first group's row: Basic Latin
    EXPECT_EQ(app->nav.group_filter, std::optional<std::uint64_t>(0));

    // The style rows end the font panel: walked down, the first one that answers hides its style.
    app->view.main_tab = MainTab::Font;
    toolkit_frame(*app, t += 0.016);
    const float lower = side.min_y + side_upper_height(side.height()) + 1;
    for (float y = lower + 40; y < side.max_y && app->review().hidden.empty(); y += 9) click(ImVec2(side.min_x + 100, y));
    EXPECT_EQ(app->review().hidden, std::vector<std::string>{app->font->styles[0].name});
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
    std::deque<bool> button_steps;
    bool button = false;
    for (int n = 0; n < 12; ++n) {
        RawInput input{n == 0 ? typed : std::vector<InputEvent>{}};
        app->raw_input_hook(input);
        for (const InputEvent& e : input.events) {
            if (const auto* p = std::get_if<PointerEvent>(&e)) button_steps.push_back(p->pressed);
            if (const auto* t = std::get_if<TextEvent>(&e)) ImGui::GetIO().AddInputCharactersUTF8(t->text.c_str());
        }
        if (!button_steps.empty()) {
            button = button_steps.front();
            button_steps.pop_front();
        }
        FrameContext f(shell, &toolkit.context());
        f.time = 1 + 0.02 * n;
        f.window_w = 1380;
        f.window_h = 880;
        f.set_events(std::move(input.events));
        toolkit.frame(
            [&] {
                f.widget_has_keyboard = ImGui::GetIO().WantTextInput;
                app->update(f);
            },
            at, button);
    }
    ASSERT_EQ(app->pass()->st.size(), 1u) << review_json(app->review());
    const Entry& entry = app->pass()->st.begin()->second;
    ASSERT_EQ(entry.m.size(), 1u) << review_json(app->review());
    EXPECT_EQ(entry.m[0].n, "apex");
    EXPECT_FALSE(app->settings.points);
}

}  // namespace
}  // namespace control::testing
