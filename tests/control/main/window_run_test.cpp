// The program in its window, run unattended under a virtual X server when one can be started:
// a scripted review ends by itself with its picture and its review saved; a run that cannot
// become ready still ends, with status 1. Without a display the program says so and ends.
#include <gtest/gtest.h>

#include <cstdlib>

#include "test_files.h"
#include "platform/image.h"
#include "control/temp_folder.h"
#include "control/virtual_display.h"

namespace window_run_test {

namespace {

using control::testutil::ProgramRun;
using control::testutil::read_png;
using control::testutil::shell;
using control::testutil::VirtualDisplay;

const std::string k_program = testfiles::control_program();
const std::string k_font = testfiles::fixture("fonts/TestTTF.ttf");

}  // namespace

TEST(WindowRun, WithoutADisplayTheFailureIsSaidAndTheRunEnds) {
    control::testutil::TempFolder data;
    const ProgramRun run = shell("env -u DISPLAY -u WAYLAND_DISPLAY " + k_program, data.path());
    EXPECT_EQ(run.status, 1);
    EXPECT_NE(run.err.find("Error: "), std::string::npos) << run.err;
}

TEST(WindowRun, AScriptedReviewEndsWithItsPictureAndItsReview) {
    ASSERT_TRUE(std::filesystem::exists(k_font)) << k_font;
    VirtualDisplay x;
    if (x.display().empty()) GTEST_SKIP() << "no virtual X server";
    control::testutil::TempFolder data;
    const auto shot = data / "review.png";
    const ProgramRun run = shell("DISPLAY=" + x.display() + " " + k_program + " '" + k_font + "' --keys=space,space,x --size=1200x760 " +
                              "--screenshot='" + shot.string() + "'",
                          data.path());
    ASSERT_EQ(run.status, 0) << run.err;
    const auto image = read_png(shot);
    ASSERT_TRUE(image);
    EXPECT_EQ(image->width, 1200);
    EXPECT_EQ(image->height, 760);
    // With the data folder named, the scripted statuses were saved: two approved, one to fix.
    std::string reviews;
    for (const auto& entry : std::filesystem::recursive_directory_iterator(data / "revues")) {
        if (entry.is_regular_file()) reviews += control::testutil::read_text(entry.path());
    }
    EXPECT_NE(reviews.find("\"fix\""), std::string::npos) << reviews;
    EXPECT_NE(reviews.find("\"ok\""), std::string::npos) << reviews;
    // Screenshot mode never writes the settings.
    EXPECT_FALSE(std::filesystem::exists(data / "settings.json"));
}

TEST(WindowRun, AScriptedReviewThatCannotBeSavedIsRescuedAndTheRunFails) {
    ASSERT_TRUE(std::filesystem::exists(k_font)) << k_font;
    VirtualDisplay x;
    if (x.display().empty()) GTEST_SKIP() << "no virtual X server";
    control::testutil::TempFolder data;
    control::testutil::write_text(data / "revues", "a file where the reviews folder should be");
    const auto shot = data / "review.png";
    const ProgramRun run = shell("DISPLAY=" + x.display() + " " + k_program + " '" + k_font +
                                     "' --keys=space,x --screenshot='" + shot.string() + "'",
                                 data.path());
    EXPECT_EQ(run.status, 1) << run.err;
    EXPECT_TRUE(read_png(shot));
    const std::string prefix = "copie de secours : ";
    const std::size_t at = run.err.find(prefix);
    ASSERT_NE(at, std::string::npos) << run.err;
    const std::size_t end = run.err.find('\n', at);
    const std::filesystem::path rescue = run.err.substr(at + prefix.size(), end == std::string::npos ? end : end - at - prefix.size());
    EXPECT_EQ(rescue.parent_path(), data.path());
    const std::string kept = control::testutil::read_text(rescue);
    EXPECT_NE(kept.find("\"ok\""), std::string::npos) << kept;
    EXPECT_NE(kept.find("\"fix\""), std::string::npos) << kept;
}

TEST(WindowRun, AFontThatCannotOpenStillEndsTheRunWithStatusOne) {
    VirtualDisplay x;
    if (x.display().empty()) GTEST_SKIP() << "no virtual X server";
    control::testutil::TempFolder data;
    const auto shot = data / "missing.png";
    const ProgramRun run = shell("DISPLAY=" + x.display() + " " + k_program + " '" + (data / "absent.ttf").string() +
                              "' --keys=space --screenshot='" + shot.string() + "'",
                          data.path());
    EXPECT_EQ(run.status, 1) << run.err;
    EXPECT_TRUE(read_png(shot));  // what the window showed
}

// The icon is made once the first frame is on screen and set when it is ready, also while
// the window waits for input: the window system has it, at its full size, without any event.
TEST(WindowRun, TheWindowGetsItsIconAfterItsFirstFrame) {
    if (std::system("command -v xprop >/dev/null 2>&1 && command -v xdotool >/dev/null 2>&1") != 0)
        GTEST_SKIP() << "no xprop or xdotool";
    VirtualDisplay x;
    if (x.display().empty()) GTEST_SKIP() << "no virtual X server";
    control::testutil::TempFolder data;
    // The program runs until the icon is seen (or for a minute at most), then is asked to end.
    const std::string look =
        "id=$(xdotool search --name 'Vellumar Dizuduz' 2>/dev/null | head -n 1); "
        "[ -n \"$id\" ] && xprop -id \"$id\" -f _NET_WM_ICON 32c '=$0x$1' _NET_WM_ICON | grep -q '=512x512'";
    const ProgramRun run = shell("export DISPLAY=" + x.display() + "; " + k_program + " & pid=$!; found=1; " +
                                     "for i in $(seq 600); do if " + look + "; then found=0; break; fi; sleep 0.1; " +
                                     "done; kill -TERM $pid; wait $pid; exit $found",
                                 data.path());
    EXPECT_EQ(run.status, 0) << "no 512 x 512 icon on the window: " << run.err;
}

}  // namespace window_run_test
