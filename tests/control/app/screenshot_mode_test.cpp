/*
 * Checks screenshot_mode_tick, which counts frames, asks the shell for a picture once the window
 * is ready, writes the picture as PNG and closes the window. ShotRun plays the shell: frames are
 * one second apart, and a 2×1 picture is handed over in the frame after the tick set
 * shell.screenshot. The tests cover the normal capture at frame 40 and waiting while work is
 * pending. They also check that the run ends as a failure when waiting cannot help, when patience
 * runs out, when the file cannot be written or when the picture never arrives.
 */
#include "app/screenshot_mode.h"

#include <gtest/gtest.h>

#include <memory>

#include "../platform/fake_shell.h"
#include "../temp_folder.h"
#include "platform/image.h"

namespace control {
namespace {

// Runs frames of screenshot mode, one second apart, handing over the picture in the frame
// after it was asked for, as the window shell does.
struct ShotRun {
    testing::FakeShell shell;
    ScreenshotState state;
    ScreenshotReadiness readiness;
    std::filesystem::path path;
    // Seconds, advanced by one after each frame.
    double clock = 0;
    // Increased before each tick, so the first frame is number one.
    std::uint32_t frame_number = 0;
    std::optional<std::uint32_t> asked_in_frame;
    // When false, a requested picture is never handed over.
    bool deliver = true;
    // Texts passed to the tick's report callback.
    std::vector<std::string> reports;

    ScreenshotTick frame() {
        FrameContext frame(shell, nullptr);
        frame.time = clock;
        frame.frame_number = ++frame_number;
        // The request flag set by the previous frame is answered once and then cleared.
        if (shell.screenshot && deliver) {
            auto image = std::make_shared<RgbaImage>();
            image->width = 2;
            image->height = 1;
            // Eight bytes for two RGBA pixels.
            image->pixels = {255, 0, 0, 255, 0, 0, 255, 255};
            frame.screenshot = image;
        }
        shell.screenshot = false;
        ScreenshotTick tick =
            screenshot_mode_tick(state, readiness, frame, path, [&](const std::string& text) { reports.push_back(text); });
        if (tick == ScreenshotTick::Asked) asked_in_frame = frame_number;
        clock += 1;
        return tick;
    }
    // Frames until the run finishes (at most `limit`); answers how many ran.
    std::uint32_t until_finished(std::uint32_t limit) {
        for (std::uint32_t i = 1; i <= limit; ++i) {
            if (frame() == ScreenshotTick::Finished) return i;
        }
        return 0;
    }
};

TEST(ScreenshotMode, AReadyWindowIsCapturedAtTheFortiethFrameAndCloses) {
    testutil::TempFolder folder;
    ShotRun run;
    run.path = folder / "shot.png";
    run.readiness.font_open = run.readiness.fonts_requested = true;
    // The picture is requested at frame 40, then written and the window closed at frame 41, with
    // no repaint delay left.
    EXPECT_EQ(run.until_finished(100), 41u);
    EXPECT_EQ(run.asked_in_frame, 40u);
    EXPECT_TRUE(run.shell.close);
    EXPECT_EQ(run.shell.repaint_after, 0);
    EXPECT_FALSE(run.state.failed);
    const std::string bytes = testutil::read_text(run.path);
    auto image = decode_rgba_png({reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size()});
    ASSERT_TRUE(image);
    EXPECT_EQ(image->width, 2);
    // Once finished, further frames do nothing but answer Finished.
    EXPECT_EQ(run.frame(), ScreenshotTick::Finished);  // nothing more happens
}

TEST(ScreenshotMode, TheCaptureWaitsAtThirtyNineUntilTheWindowIsReady) {
    struct Case {
        const char* what;
        void (*hold)(ScreenshotReadiness&);
    };
    const Case cases[] = {
        {"compiling", [](ScreenshotReadiness& r) { r.compile_pending = true; }},
        {"joins not measured", [](ScreenshotReadiness& r) { r.measured = false; }},
        {"script left", [](ScreenshotReadiness& r) { r.script_left = true; }},
        {"export waiting", [](ScreenshotReadiness& r) { r.export_waiting = true; }},
    };
    testutil::TempFolder folder;
    for (const Case& c : cases) {
        ShotRun run;
        run.path = folder / "shot.png";
        run.readiness.font_open = run.readiness.fonts_requested = true;
        c.hold(run.readiness);
        // Any one pending condition stops the count one frame short of the capture.
        for (int i = 0; i < 100; ++i) EXPECT_NE(run.frame(), ScreenshotTick::Asked) << c.what;
        EXPECT_EQ(run.state.frames, k_screenshot_frame - 1) << c.what;
        // A compilation in its own process is polled, not raced; the rest is the app's own work.
        EXPECT_EQ(run.shell.repaint_after, run.readiness.compile_pending ? k_screenshot_compile_poll : 0) << c.what;
        // Makes the window ready: the next frame asks and the one after finishes.
        run.readiness = ScreenshotReadiness{true, true};
        EXPECT_EQ(run.frame(), ScreenshotTick::Asked) << c.what;
        EXPECT_EQ(run.frame(), ScreenshotTick::Finished) << c.what;
        EXPECT_FALSE(run.state.failed) << c.what;
    }
}

TEST(ScreenshotMode, TheStartScreenIsCapturedWhenNoFontWasAsked) {
    testutil::TempFolder folder;
    ShotRun run;
    run.path = folder / "welcome.png";
    // Nothing was asked for and nothing opened, so the start screen is a normal capture without
    // failure.
    EXPECT_EQ(run.until_finished(100), 41u);
    EXPECT_FALSE(run.state.failed);
    EXPECT_TRUE(std::filesystem::exists(run.path));
}

TEST(ScreenshotMode, NeverWaitsForeverAndSaysSoWithAFailure) {
    testutil::TempFolder folder;
    // Fonts were named but none opened, or a script waits for a font: waiting cannot help.
    for (auto hopeless : {ScreenshotReadiness{false, true}, ScreenshotReadiness{false, false, true, false, true}}) {
        ShotRun run;
        run.path = folder / "hopeless.png";
        run.readiness = hopeless;
        EXPECT_EQ(run.until_finished(100), 41u);
        EXPECT_TRUE(run.state.failed);
        EXPECT_EQ(run.reports,
                  std::vector<std::string>{"capture d'écran : aucune fonte ouverte, la fenêtre est capturée telle quelle"});
        EXPECT_TRUE(std::filesystem::exists(run.path));  // what the window shows is still written
    }
    // A compilation that never ends: captured once the patience has run out.
    ShotRun run;
    run.path = folder / "late.png";
    run.readiness = ScreenshotReadiness{true, true, true, true};
    // At one second per frame, the request comes at frame 40 plus the patience in seconds, and the
    // run finishes one frame later.
    const std::uint32_t frames = run.until_finished(1000);
    EXPECT_EQ(run.asked_in_frame, 40u + std::uint32_t(k_screenshot_patience_seconds));
    EXPECT_EQ(frames, *run.asked_in_frame + 1);
    EXPECT_TRUE(run.state.failed);
}

TEST(ScreenshotMode, APictureThatCannotBeWrittenOrNeverArrivesStillEndsTheRun) {
    testutil::TempFolder folder;
    ShotRun unwritable;
    // The parent folder does not exist, so writing fails, yet the run still ends at frame 41 and
    // closes the window.
    unwritable.path = folder / "missing" / "shot.png";
    EXPECT_EQ(unwritable.until_finished(100), 41u);
    EXPECT_TRUE(unwritable.state.failed);
    EXPECT_TRUE(unwritable.shell.close);

    ShotRun lost;
    lost.path = folder / "lost.png";
    lost.deliver = false;
    // After asking at frame 40, it gives up once the arrival frames have passed and writes
    // nothing.
    EXPECT_EQ(lost.until_finished(200), 40u + k_screenshot_arrival_frames + 1);
    EXPECT_TRUE(lost.state.failed);
    EXPECT_FALSE(std::filesystem::exists(lost.path));
}

}  // namespace
}  // namespace control
