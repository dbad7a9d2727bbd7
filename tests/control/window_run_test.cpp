// The program in its window, run unattended under a virtual X server when one can be started:
// a scripted review ends by itself with its picture and its review saved; a run that cannot
// become ready still ends, with status 1. Without a display the program says so and ends.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>

#include "test_files.h"
#include "platform/image.h"
#include "temp_folder.h"

namespace {

struct ProgramRun {
    int status = -1;
    std::string err;
};

// Runs the command with the data folder given, its standard error collected.
ProgramRun shell(const std::string& command, const std::filesystem::path& data) {
    const std::string full = "VELLUMAR_CONTROL_DATA='" + data.string() + "' VELLUMAR_CONTROL_NO_RESCUE=1 " +
                             "ASAN_OPTIONS=detect_leaks=0 " + command + " 2>&1 >/dev/null";
    FILE* pipe = ::popen(full.c_str(), "r");
    ProgramRun run;
    char buffer[4096];
    for (std::size_t n; (n = std::fread(buffer, 1, sizeof buffer, pipe)) > 0;) run.err.append(buffer, n);
    const int status = ::pclose(pipe);
    run.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return run;
}

// A virtual X server of its own for one test: the server picks a free display number itself,
// so tests run side by side (and other builds' tests) never race for one.
class VirtualDisplay {
public:
    VirtualDisplay() {
        int fds[2];
        if (::pipe(fds) != 0) return;
        m_pid = ::fork();
        if (m_pid == 0) {
            ::close(fds[0]);
            const std::string fd = std::to_string(fds[1]);
            ::execlp("Xvfb", "Xvfb", "-displayfd", fd.c_str(), "-screen", "0", "1600x1000x24", "-nolisten", "tcp",
                     static_cast<char*>(nullptr));
            ::_exit(127);
        }
        ::close(fds[1]);
        char buffer[32];
        std::string number;
        for (ssize_t n; m_pid > 0 && (n = ::read(fds[0], buffer, sizeof buffer)) > 0;) {
            number.append(buffer, std::size_t(n));
            if (number.find('\n') != std::string::npos) break;
        }
        ::close(fds[0]);
        while (!number.empty() && (number.back() == '\n' || number.back() == ' ')) number.pop_back();
        if (!number.empty()) m_display = ":" + number;
    }
    ~VirtualDisplay() {
        if (m_pid <= 0) return;
        ::kill(m_pid, SIGTERM);
        ::waitpid(m_pid, nullptr, 0);
    }
    VirtualDisplay(const VirtualDisplay&) = delete;
    VirtualDisplay& operator=(const VirtualDisplay&) = delete;

    /// ":N", or empty when no server could be started.
    const std::string& display() const { return m_display; }

private:
    pid_t m_pid = -1;
    std::string m_display;
};

std::optional<control::RgbaImage> read_png(const std::filesystem::path& path) {
    const std::string bytes = control::testutil::read_text(path);
    return control::decode_rgba_png({reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size()});
}

const std::string k_program = VELLUMAR_CONTROL_BIN;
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
