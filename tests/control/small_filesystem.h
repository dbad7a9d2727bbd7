// Test helper: a small file system over one folder, seen only by the process that mounts
// it, to run a disk out of space without touching the machine's own disks.
#pragma once

#include <fcntl.h>
#include <sched.h>
#include <sys/mount.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <optional>
#include <string>

namespace control::testutil {

namespace small_filesystem_detail {

inline bool write_proc(const char* file, const std::string& text) {
    const int fd = ::open(file, O_WRONLY | O_CLOEXEC);
    if (fd < 0) return false;
    const bool written = ::write(fd, text.data(), text.size()) == ssize_t(text.size());
    ::close(fd);
    return written;
}

}  // namespace small_filesystem_detail

/// In a process of the test's own (a child): gives it mounts of its own (and, when not
/// root, a user namespace in which it may mount), then mounts an empty file system of
/// `bytes` over `folder`, created when missing. The mount never reaches the rest of the
/// machine. None on success, else the system's text of what was refused.
inline std::optional<std::string> mount_small_filesystem(const std::filesystem::path& folder, std::size_t bytes) {
    namespace detail = small_filesystem_detail;
    const uid_t uid = ::geteuid();
    const gid_t gid = ::getegid();
    if (uid == 0) {
        if (::unshare(CLONE_NEWNS) != 0) return std::string("unshare: ") + std::strerror(errno);
    } else {
        if (::unshare(CLONE_NEWUSER | CLONE_NEWNS) != 0) return std::string("unshare: ") + std::strerror(errno);
        // Root inside, the same user outside: files keep their owner.
        if (!detail::write_proc("/proc/self/setgroups", "deny") ||
            !detail::write_proc("/proc/self/uid_map", "0 " + std::to_string(uid) + " 1") ||
            !detail::write_proc("/proc/self/gid_map", "0 " + std::to_string(gid) + " 1"))
            return std::string("user map: ") + std::strerror(errno);
    }
    // Private first: a mount made under a shared one would show in the machine's own.
    if (::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0)
        return std::string("private mounts: ") + std::strerror(errno);
    std::error_code ec;
    std::filesystem::create_directories(folder, ec);
    if (ec) return ec.message();
    const std::string options = "size=" + std::to_string(bytes) + ",mode=0777";
    if (::mount("tmpfs", folder.c_str(), "tmpfs", MS_NOSUID | MS_NODEV, options.c_str()) != 0)
        return std::string("mount: ") + std::strerror(errno);
    return std::nullopt;
}

/// Fills the file system that holds `folder` with one file in it, until no byte more fits.
/// False when the disk never said it was full.
inline bool fill_filesystem(const std::filesystem::path& folder) {
    const int fd = ::open((folder / "filler").c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (fd < 0) return false;
    const std::string block(4096, 'x');
    bool full = false;
    for (int i = 0; i < (1 << 20) && !full; ++i) {
        const ssize_t n = ::write(fd, block.data(), block.size());
        full = n < 0 && errno == ENOSPC;
        if (n < 0 && !full) break;
    }
    // What a short write left: single bytes until none fits.
    for (int i = 0; i < 4096 && full; ++i) {
        if (::write(fd, "x", 1) != 1) break;
    }
    ::close(fd);
    return full;
}

/// Why no small file system can be mounted here (a container may refuse the namespaces),
/// tried in a child process; none when one can.
inline std::optional<std::string> small_filesystem_refusal(const std::filesystem::path& folder) {
    int answer[2];
    if (::pipe(answer) != 0) return std::string("pipe: ") + std::strerror(errno);
    const pid_t child = ::fork();
    if (child < 0) return std::string("fork: ") + std::strerror(errno);
    if (child == 0) {
        ::close(answer[0]);
        const std::optional<std::string> refused = mount_small_filesystem(folder, 64 * 1024);
        const std::string told = refused ? *refused : std::string();
        (void)!::write(answer[1], told.data(), told.size());
        std::_Exit(refused ? 1 : 0);
    }
    ::close(answer[1]);
    std::string told;
    char buffer[256];
    for (ssize_t n; (n = ::read(answer[0], buffer, sizeof buffer)) > 0;) told.append(buffer, std::size_t(n));
    ::close(answer[0]);
    int status = 0;
    ::waitpid(child, &status, 0);
    if (WIFEXITED(status) && WEXITSTATUS(status) == 0) return std::nullopt;
    return told.empty() ? std::string("the trial mount did not end well") : told;
}

}  // namespace control::testutil
