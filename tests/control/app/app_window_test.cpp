// The application object's frames with a toolkit behind them: the panels are drawn from its
// state, with and without a font, and their requests reach it.
#include "app_fixture.h"

#include "../ui/toolkit_fixture.h"

namespace control::testing {
namespace {

class AppWindow : public AppFixture {
protected:
    void toolkit_frame(App& app, double t, std::vector<InputEvent> events = {}) {
        FrameContext f(shell, &toolkit.context());
        f.time = t;
        f.window_w = 1380;
        f.window_h = 880;
        f.set_events(std::move(events));
        toolkit.frame([&] { app.update(f); });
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

}  // namespace
}  // namespace control::testing
