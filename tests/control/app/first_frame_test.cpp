// The window's first frame: the interface fonts it shows are baked in one build before it is
// drawn for good, and a source's compilation and the recent list's write wait until it is on
// screen.
#include <imgui.h>

#include <chrono>
#include <fstream>

#include "app_fixture.h"
#include "platform/fonts.h"
#include "record/settings.h"
#include "source/background_compile.h"
#include "test_files.h"
#include "test_processes.h"

namespace control::testing {
namespace {

using namespace std::chrono_literals;

class AppFirstFrame : public AppFixture {
protected:
    std::unique_ptr<App> window_app(StartOptions start, bool first_frame_to_come, ImGuiContext* toolkit = nullptr,
                                    Lang lang = Lang::Fr) {
        CreationContext creation;
        creation.toolkit = toolkit;
        creation.window_w = 1440;
        creation.window_h = 900;
        creation.first_frame_to_come = first_frame_to_come;
        std::unique_ptr<App> app = app_new(creation, std::move(start), lang, std::nullopt, fake_platform(desktop));
        app->set_host(make_app_host(*app, app->edited));
        return app;
    }

    /// One frame under the window's number for it, drawn when a toolkit is given.
    void numbered_frame(App& app, std::uint64_t number, ImGuiContext* toolkit = nullptr) {
        FrameContext f(shell, toolkit);
        f.frame_number = number;
        f.time = 0.016 * double(number);
        f.window_w = 1440;
        f.window_h = 900;
        if (!toolkit) {
            app.update(f);
            return;
        }
        ImGui::NewFrame();
        app.update(f);
        ImGui::Render();
    }
};

std::size_t line_count(const std::filesystem::path& file) {
    std::ifstream in(file);
    std::size_t n = 0;
    for (std::string line; std::getline(in, line);) ++n;
    return n;
}

// The window draws its first frame, bakes the sizes and characters that frame asked for, and
// draws it again before showing it. Whatever the first frame of either screen shows (its own
// texts in either language, the wordmark, the go-to field's example) is in that one build:
// the second drawing needs nothing more, or the frame would be drawn a third time after a
// second build of the whole atlas.
TEST_F(AppFirstFrame, EachScreensFirstFrameIsDrawnAfterOneBuildOfItsFonts) {
    const std::filesystem::path source = testfiles::fixture("mutatorsans/MutatorSans.designspace");
    ASSERT_TRUE(std::filesystem::exists(source)) << source;
    struct Case {
        const char* screen;
        std::vector<std::filesystem::path> fonts;
    };
    const Case cases[] = {{"the welcome screen", {}}, {"the review screen of a source", {source}}};
    for (const Case& c : cases) {
        for (Lang lang : {Lang::Fr, Lang::En}) {
            ImFontAtlas atlas;
            ImGuiContext* toolkit = ImGui::CreateContext(&atlas);
            ImGui::SetCurrentContext(toolkit);
            ImGuiIO& io = ImGui::GetIO();
            io.IniFilename = nullptr;
            io.DisplaySize = ImVec2(1440, 900);
            io.DeltaTime = 1.0f / 60;
            StartOptions start;
            start.fonts = c.fonts;
            std::unique_ptr<App> app = window_app(start, true, toolkit, lang);
            ASSERT_EQ(app->font != nullptr, !c.fonts.empty()) << c.screen;
            defer_ui_font_sizes(atlas);
            numbered_frame(*app, 1, toolkit);
            EXPECT_TRUE(bake_asked_ui_fonts(atlas, ImGui::GetDrawData())) << c.screen << ": nothing baked for it";
            numbered_frame(*app, 1, toolkit);
            EXPECT_FALSE(bake_asked_ui_fonts(atlas, ImGui::GetDrawData()))
                << c.screen << " in " << (lang == Lang::Fr ? "French" : "English")
                << ": drawn again, the first frame asked for more";
            app.reset();
            ImGui::DestroyContext(toolkit);
        }
    }
}

// A stand-in compiler that counts its runs shows when the compilation starts: in a window, not
// before the first frame is on screen (nor while that frame is drawn again), and in the frame
// that follows it; without a window to wait for (the tests' application, as the headless runs
// load fonts), as the source is read.
TEST_F(AppFirstFrame, TheCompilerStartsOnceTheFirstFrameIsOnScreen) {
    const std::filesystem::path bin = fonts / "bin", runs = fonts / "runs";
    std::filesystem::create_directories(bin);
    testutil::write_text(bin / "fontmake", "#!/bin/sh\necho run >> '" + runs.string() + "'\nexit 1\n");
    std::filesystem::permissions(bin / "fontmake", std::filesystem::perms::owner_all);
    const char* path = std::getenv("PATH");
    testutil::ScopedEnv on_path("PATH", (bin.string() + ":" + (path ? path : "/usr/bin:/bin")).c_str());
    // A build of the same source kept by an earlier test of this program would be loaded, and
    // the stand-in never run.
    const std::string cache_home = (fonts / "cache").string();
    testutil::ScopedEnv cache("XDG_CACHE_HOME", cache_home.c_str());
    // One master: one run of the compiler.
    const std::filesystem::path source = testfiles::fixture("mutatorsans/MutatorSansLightCondensed.ufo");
    ASSERT_TRUE(std::filesystem::exists(source)) << source;

    auto compiled = [&](const App& app) { return poll_compile_status(*app.font).state != CompileState::Pending; };
    for (bool in_window : {true, false}) {
        std::filesystem::remove(runs);
        ASSERT_TRUE(testprocs::within(60s, [] { return compile_workers_alive() == 0; }));
        StartOptions start;
        start.fonts = {source};
        std::unique_ptr<App> app = window_app(start, in_window);
        ASSERT_TRUE(app->font);
        if (in_window) {
            for (int drawn = 0; drawn < 2; ++drawn) {
                numbered_frame(*app, 1);
                // A worker counts as alive from its start until its result is stored.
                EXPECT_EQ(compile_workers_alive(), 0u) << "started before the first frame was on screen";
                EXPECT_FALSE(compiled(*app)) << "compiled before the first frame was on screen";
                EXPECT_EQ(line_count(runs), 0u);
            }
            numbered_frame(*app, 2);
        } else {
            EXPECT_TRUE(compile_workers_alive() > 0 || compiled(*app)) << "not started as the source was read";
        }
        EXPECT_TRUE(testprocs::within(60s, [&] { return compiled(*app); })) << "never compiled";
        EXPECT_EQ(line_count(runs), 1u) << (in_window ? "in a window" : "without one");
        EXPECT_EQ(poll_compile_status(*app->font).state, CompileState::Failed);
        numbered_frame(*app, 3);
        EXPECT_EQ(line_count(runs), 1u) << "started again";
    }

    // The previous version, compiled in the joins mode, waits for that frame too, and starts
    // with it.
    std::filesystem::remove(runs);
    ASSERT_TRUE(testprocs::within(60s, [] { return compile_workers_alive() == 0; }));
    StartOptions start;
    start.fonts = {source};
    start.compare = testfiles::fixture("mutatorsans/MutatorSansBoldCondensed.ufo");
    start.review_mode = ReviewMode::Joins;
    std::unique_ptr<App> app = window_app(start, true);
    ASSERT_TRUE(app->font);
    ASSERT_TRUE(app->previous) << app->previous_error;
    numbered_frame(*app, 1);
    EXPECT_TRUE(app->previous->compile_waiting);
    EXPECT_EQ(compile_workers_alive(), 0u) << "started before the first frame was on screen";
    numbered_frame(*app, 2);
    EXPECT_FALSE(app->previous->compile_waiting) << "the previous version's compilation never started";
    EXPECT_TRUE(testprocs::within(60s, [&] { return poll_compile_status(*app->previous).state != CompileState::Pending; }));
    // The font's own compilation runs beside the previous version's: both must have started.
    EXPECT_TRUE(testprocs::within(60s, [&] { return line_count(runs) == 2u; })) << line_count(runs) << " runs";
}

// A font opened puts itself at the head of the recent list. In a window, the list's file (written
// whole and flushed to disk) waits for the first frame to be on screen, or for the exit if that
// comes first; without a window it is written as the font opens.
TEST_F(AppFirstFrame, TheRecentListIsWrittenOnceTheFirstFrameIsOnScreen) {
    const std::filesystem::path font = testfiles::fixture("fonts/GreatVibes-Regular.subset.ttf");
    ASSERT_TRUE(std::filesystem::exists(font)) << font;
    auto recent_on_disk = [] {
        const Settings on_disk = load_settings();
        return on_disk.recent.empty() ? std::vector<std::string>{} : on_disk.recent.front();
    };
    struct Case {
        const char* how;
        bool in_window;
        bool exit_before_second_frame;
    };
    const Case cases[] = {{"in a window", true, false},
                          {"in a window closed before its second frame", true, true},
                          {"without a window", false, false}};
    for (const Case& c : cases) {
        std::filesystem::remove(settings_path());
        StartOptions start;
        start.fonts = {font};
        std::unique_ptr<App> app = window_app(start, c.in_window);
        ASSERT_TRUE(app->font) << c.how;
        const std::vector<std::string> opened = app->settings.recent.front();
        if (c.in_window) {
            for (int drawn = 0; drawn < 2; ++drawn) {
                numbered_frame(*app, 1);
                EXPECT_TRUE(recent_on_disk().empty()) << c.how << ": written before the first frame was on screen";
            }
            if (c.exit_before_second_frame) {
                app->on_exit();
            } else {
                numbered_frame(*app, 2);
            }
        }
        EXPECT_EQ(recent_on_disk(), opened) << c.how;
    }
}

}  // namespace
}  // namespace control::testing
