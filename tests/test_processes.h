// Test helpers for child processes: whether one has ended, and bounded polling.
#pragma once

#include <fcntl.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <sys/types.h>
#include <unistd.h>

#include <chrono>
#include <string>
#include <thread>

namespace testprocs {

/// Whether the process has ended: gone, or a zombie that nobody reaped yet (a container's
/// first process may never reap the orphans it inherits).
inline bool ended(pid_t pid) {
    if (::kill(pid, 0) != 0) return true;
    // Read with the system's calls: a process that ends between the two looks fails the read
    // (ESRCH), which a stream would throw as an exception out of the test.
    const int fd = ::open(("/proc/" + std::to_string(pid) + "/stat").c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return true;
    char buffer[1024];
    const ssize_t got = ::read(fd, buffer, sizeof buffer);
    ::close(fd);
    if (got <= 0) return true;
    const std::string text(buffer, static_cast<std::size_t>(got));
    const std::size_t close = text.rfind(')');
    return close != std::string::npos && close + 2 < text.size() && text[close + 2] == 'Z';
}

/// Whether the process's standard input, a pipe, holds as much as the pipe can: a writer of
/// it waits there (or would, were its writes not to block). The pipe has another reader for a
/// moment, closed again before this returns.
inline bool input_pipe_full(pid_t pid) {
    const int fd = ::open(("/proc/" + std::to_string(pid) + "/fd/0").c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) return false;
    int queued = 0;
    const int size = ::fcntl(fd, F_GETPIPE_SZ);
    const bool full = ::ioctl(fd, FIONREAD, &queued) == 0 && size > 0 && queued >= size;
    ::close(fd);
    return full;
}

/// Polls every 10 ms, for at most `limit`, until `done` says yes; whether it did.
template <typename Done>
bool within(std::chrono::milliseconds limit, Done done) {
    const auto end = std::chrono::steady_clock::now() + limit;
    while (!done()) {
        if (std::chrono::steady_clock::now() > end) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return true;
}

}  // namespace testprocs
