// The application object's frames with a toolkit behind them: the panels are drawn from its
// state, with and without a font, and their requests reach it.
#include "app_fixture.h"

#include "../ui/toolkit_fixture.h"
#include "platform/backend.h"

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
    app->open_fonts({font});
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

    app->open_fonts({write_project(fonts / "xyz.vellumar", {{"x", {'x'}}, {"y", {'y'}}})});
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

}  // namespace
}  // namespace control::testing
