// Window tests: the program run with its data folder and its standard error collected, a
// virtual X server of its own for one test, and the pictures the program takes.
#pragma once

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <optional>
#include <string>

#include "platform/image.h"
#include "temp_folder.h"

namespace control::testutil {

struct ProgramRun {
    int status = -1;
    std::string err;
};

// Runs the command with the data folder given, its standard error collected.
inline ProgramRun shell(const std::string& command, const std::filesystem::path& data) {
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
    /// With `xft_dpi`, the server's resource database says Xft.dpi is that (the desktop's scale,
    /// dpi / 96, as GLFW reads it): the server keeps its resources between clients then, and its
    /// screen is large enough for a window of 1380 x 880 points at scale 2.
    explicit VirtualDisplay(int xft_dpi = 0) {
        int fds[2];
        if (::pipe(fds) != 0) return;
        m_pid = ::fork();
        if (m_pid == 0) {
            ::close(fds[0]);
            const std::string fd = std::to_string(fds[1]);
            if (xft_dpi > 0) {
                ::execlp("Xvfb", "Xvfb", "-displayfd", fd.c_str(), "-screen", "0", "2800x1800x24", "-nolisten", "tcp",
                         "-noreset", static_cast<char*>(nullptr));
            } else {
                ::execlp("Xvfb", "Xvfb", "-displayfd", fd.c_str(), "-screen", "0", "1600x1000x24", "-nolisten", "tcp",
                         static_cast<char*>(nullptr));
            }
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
        if (xft_dpi > 0 && !m_display.empty()) {
            const std::string merge = "echo 'Xft.dpi: " + std::to_string(xft_dpi) + "' | DISPLAY=" + m_display +
                                      " xrdb -nocpp -merge 2>/dev/null";
            // A server that reset its resources when xrdb, its only client, left would show the
            // next client no scale at all: the value is read back by another client first.
            const std::string kept = "DISPLAY=" + m_display + " xrdb -query 2>/dev/null | grep -qx 'Xft.dpi:[[:space:]]*" +
                                     std::to_string(xft_dpi) + "'";
            if (std::system(merge.c_str()) != 0) {
                m_scale_error = "xrdb could not set Xft.dpi on " + m_display;
            } else if (std::system(kept.c_str()) != 0) {
                m_scale_error = "the server on " + m_display + " did not keep Xft.dpi " + std::to_string(xft_dpi) +
                                " once xrdb left (was it started without -noreset?)";
            }
        }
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
    /// Empty, or why the server's resources do not say the Xft.dpi asked for.
    const std::string& scale_error() const { return m_scale_error; }

private:
    pid_t m_pid = -1;
    std::string m_display;
    std::string m_scale_error;
};

inline std::optional<RgbaImage> read_png(const std::filesystem::path& path) {
    const std::string bytes = read_text(path);
    return decode_rgba_png({reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size()});
}

}  // namespace control::testutil
