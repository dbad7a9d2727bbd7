// The window and its source's compiler process, under a virtual X server: whatever happens to
// that process, the window lives on, keeps what was typed and builds the source's last state.
// Skipped without a virtual X server.
#include <gtest/gtest.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "control/temp_folder.h"
#include "control/virtual_display.h"
#include "test_files.h"
#include "test_processes.h"

namespace window_compiler_oracle_test {

namespace fs = std::filesystem;
using control::testutil::read_text;
using control::testutil::TempFolder;
using control::testutil::VirtualDisplay;
using namespace std::chrono_literals;

/// A UFO of `count` glyphs, a square each: its build request is many times what a pipe holds.
fs::path write_large_ufo(const fs::path& ufo, int count) {
    const std::string head = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<plist version=\"1.0\">\n";
    fs::create_directories(ufo / "glyphs");
    std::ofstream(ufo / "metainfo.plist") << head
                                          << "<dict><key>creator</key><string>test</string><key>formatVersion</key>"
                                             "<integer>3</integer></dict>\n</plist>\n";
    std::ofstream(ufo / "layercontents.plist") << head
                                               << "<array><array><string>public.default</string><string>glyphs</string>"
                                                  "</array></array>\n</plist>\n";
    std::ofstream(ufo / "fontinfo.plist") << head
                                          << "<dict><key>familyName</key><string>Large</string><key>styleName</key>"
                                             "<string>Regular</string><key>unitsPerEm</key><integer>1000</integer>"
                                             "</dict>\n</plist>\n";
    std::ofstream contents(ufo / "glyphs" / "contents.plist");
    contents << head << "<dict>\n";
    for (int i = 0; i < count; ++i) {
        const std::string name = "g" + std::to_string(i);
        contents << "<key>" << name << "</key><string>" << name << ".glif</string>\n";
        std::ofstream(ufo / "glyphs" / (name + ".glif"))
            << "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<glyph name=\"" << name << "\" format=\"2\">\n"
            << "  <advance width=\"600\"/>\n  <unicode hex=\"" << std::hex << (0x4E00 + i) << std::dec << "\"/>\n"
            << "  <outline><contour><point x=\"100\" y=\"0\" type=\"line\"/><point x=\"500\" y=\"0\" type=\"line\"/>"
               "<point x=\"500\" y=\"300\" type=\"line\"/><point x=\"100\" y=\"300\" type=\"line\"/></contour></outline>\n"
            << "</glyph>\n";
    }
    contents << "</dict>\n</plist>\n";
    return ufo;
}

/// The program's resident compiler process: its child that runs the script (named by the
/// "--parent" argument); 0 while there is none.
pid_t resident_of(pid_t program) {
    std::error_code ec;
    for (const auto& task : fs::directory_iterator("/proc/" + std::to_string(program) + "/task", ec)) {
        std::istringstream children(read_text(task.path() / "children"));
        for (pid_t child = 0; children >> child;)
            if (read_text("/proc/" + std::to_string(child) + "/cmdline").find(std::string("--parent\0", 9)) !=
                std::string::npos)
                return child;
    }
    return 0;
}

std::size_t kept_builds(const fs::path& cache) {
    std::size_t n = 0;
    std::error_code ec;
    for (const auto& entry : fs::directory_iterator(cache / "vellumar-control", ec))
        if (entry.path().extension() == ".ttf") ++n;
    return n;
}

bool review_holds(const fs::path& data, const std::string& text) {
    std::error_code ec;
    for (const auto& entry : fs::recursive_directory_iterator(data / "revues", ec))
        if (entry.is_regular_file() && read_text(entry.path()).find(text) != std::string::npos) return true;
    return false;
}

// The source's compiler process stopped (as a paused or swapped-out process is) while a save's
// request is written into it, then killed: the window lives on, the note typed in it is kept,
// and the save is built all the same.
TEST(WindowCompiler, AProcessStoppedThenKilledUnderALargeRequestEndsNothing) {
    VirtualDisplay x;
    if (x.display().empty()) GTEST_SKIP() << "no virtual X server";
    TempFolder tmp;
    const fs::path ufo = write_large_ufo(tmp / "Large.ufo", 1500);
    const fs::path data = tmp / "data", cache = tmp / "cache";
    const std::string program = testfiles::control_program();
    const std::vector<std::string> args = {program, ufo.string(), "--data=" + data.string(), "--size=1200x760",
                                           "--keys=n,text:kept through the kill,enter"};
    const std::string display = "DISPLAY=" + x.display(), cache_home = "XDG_CACHE_HOME=" + cache.string();
    const pid_t window = ::fork();
    if (window == 0) {
        std::vector<char*> argv;
        for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
        argv.push_back(nullptr);
        ::putenv(const_cast<char*>(display.c_str()));
        ::putenv(const_cast<char*>(cache_home.c_str()));
        const int nothing = ::open("/dev/null", O_WRONLY);
        ::dup2(nothing, 1);
        ::dup2(nothing, 2);
        ::execv(program.c_str(), argv.data());
        ::_exit(127);
    }
    ASSERT_GT(window, 0);
    // Looked at without reaping it: its status is taken at the end.
    const auto alive = [&] {
        siginfo_t info{};
        return ::waitid(P_PID, static_cast<id_t>(window), &info, WEXITED | WNOHANG | WNOWAIT) == 0 && info.si_pid == 0;
    };
    pid_t resident = 0;
    const bool first = testprocs::within(120s, [&] {
        resident = resident == 0 ? resident_of(window) : resident;
        return resident != 0 && kept_builds(cache) == 1 && review_holds(data, "kept through the kill");
    });
    bool stuck = false, built = false;
    if (first) {
        ::kill(resident, SIGSTOP);
        const fs::path glyph = ufo / "glyphs" / "g7.glif";
        std::string text = read_text(glyph);
        text.replace(text.find("width=\"600\""), 11, "width=\"640\"");
        std::ofstream(glyph) << text;
        stuck = testprocs::within(60s, [&] { return testprocs::input_pipe_full(resident); });
        ::kill(resident, SIGKILL);
        built = testprocs::within(120s, [&] { return !alive() || kept_builds(cache) == 2; });
    }
    const bool lives = alive();
    ::kill(window, SIGTERM);
    // A window held by a dialog (an error shown) does not take the signal: the test ends all
    // the same.
    int status = 0;
    const bool closed = testprocs::within(60s, [&] { return ::waitpid(window, &status, WNOHANG) == window; });
    if (!closed) {
        ::kill(window, SIGKILL);
        ::waitpid(window, &status, 0);
    }
    ASSERT_TRUE(first) << "no first build, or no note saved";
    EXPECT_TRUE(stuck) << "the save's request never filled the stopped process's input";
    EXPECT_TRUE(lives) << "the program ended with its compiler process";
    EXPECT_TRUE(built) << "the save was not built";
    EXPECT_TRUE(WIFEXITED(status)) << "ended by signal " << WTERMSIG(status);
    EXPECT_TRUE(review_holds(data, "kept through the kill"));
}

}  // namespace window_compiler_oracle_test
