#include "base/file_io.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <charconv>
#include <cstdio>
#include <cstring>
#include <optional>
#include <random>
#include <system_error>

#include "io/file_bytes.h"

namespace control {

namespace fs = std::filesystem;

namespace {

core::Failure errno_failure(int err) { return core::fail(std::strerror(err)); }

/// As many links as the system itself follows before it gives up with ELOOP.
constexpr int k_max_links = 40;

std::function<int(const fs::path&)>& sync_hook() {
    static std::function<int(const fs::path&)> hook;
    return hook;
}

/// Flushes one file or folder, opened without following a link.
core::Result<void> sync_one(const fs::path& path, int flags) {
    const int fd = ::open(path.empty() ? "." : path.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW | flags);
    if (fd < 0) return errno_failure(errno);
    // EINVAL: a file system that keeps nothing to flush for it.
    int err = ::fsync(fd) != 0 && errno != EINVAL ? errno : 0;
    ::close(fd);
    if (!err && sync_hook()) err = sync_hook()(path);
    if (err) return errno_failure(err);
    return {};
}

/// Writes all the bytes to an open file, going on after interrupted or short writes.
core::Result<void> write_all(int fd, std::string_view bytes) {
    std::size_t done = 0;
    while (done < bytes.size()) {
        const ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
        if (n < 0) {
            if (errno == EINTR) continue;
            return errno_failure(errno);
        }
        done += std::size_t(n);
    }
    return {};
}

// A temporary file's name: "<name>." + six letters or digits + ".tmp".
constexpr std::string_view k_temporary_letters = "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";
constexpr std::size_t k_temporary_random = 6;
constexpr std::string_view k_temporary_suffix = ".tmp";

fs::path temporary_name(const fs::path& target, std::mt19937_64& random) {
    std::string suffix = ".";
    for (std::size_t i = 0; i < k_temporary_random; ++i)
        suffix += k_temporary_letters[random() % k_temporary_letters.size()];
    suffix += k_temporary_suffix;
    fs::path tmp = target;
    tmp += suffix;
    return tmp;
}

/// Creates a new temporary file beside the target, never opening one that exists.
int create_temporary(const fs::path& target, mode_t mode, fs::path& created) {
    std::random_device seed;
    std::mt19937_64 random((std::uint64_t(seed()) << 32) ^ seed() ^ std::uint64_t(::getpid()));
    for (int attempt = 0; attempt < 100; ++attempt) {
        const fs::path tmp = temporary_name(target, random);
        const int fd = ::open(tmp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, mode);
        if (fd >= 0) {
            created = tmp;
            return fd;
        }
        if (errno != EEXIST) return -1;
    }
    errno = EEXIST;
    return -1;
}

/// A target that is a terminal, a pipe or a device: its content is the stream itself,
/// so the bytes go straight into it. The open does not wait for a reader to come: a
/// pipe nobody reads is an error at once; once open, the writes wait as usual.
core::Result<void> write_in_place(const fs::path& target, bool is_pipe, std::string_view bytes) {
    const int fd = ::open(target.c_str(), O_WRONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK);
    if (fd < 0) {
        if (errno == ENXIO && is_pipe) return core::fail("no reader");
        return errno_failure(errno);
    }
    if (const int flags = ::fcntl(fd, F_GETFL); flags >= 0) (void)::fcntl(fd, F_SETFL, flags & ~O_NONBLOCK);
    auto written = write_all(fd, bytes);
    if (::close(fd) != 0 && written) return errno_failure(errno);
    return written;
}

/// The descriptor that a path names when it, or a link on its way, is /dev/fd/N or
/// /proc/self/fd/N (as /dev/stdout is); none otherwise.
std::optional<int> named_descriptor(const fs::path& path) {
    fs::path at = path;
    for (int links = 0; links <= k_max_links; ++links) {
        const fs::path folder = at.parent_path();
        if (folder == "/dev/fd" || folder == "/proc/self/fd") {
            const std::string digits = at.filename().string();
            int fd = 0;
            const auto [end, error] = std::from_chars(digits.data(), digits.data() + digits.size(), fd);
            if (error == std::errc() && end == digits.data() + digits.size() && !digits.empty()) return fd;
            return std::nullopt;
        }
        std::error_code ec;
        const fs::path next = fs::read_symlink(at, ec);
        if (ec) return std::nullopt;
        at = next.is_absolute() ? next : (at.parent_path() / next).lexically_normal();
    }
    return std::nullopt;
}

}  // namespace

core::Result<std::string> read_file(const fs::path& path) { return core::read_file_bytes(path); }

core::Result<void> sync_folder(const fs::path& folder) { return sync_one(folder, O_DIRECTORY); }

void set_sync_hook(std::function<int(const fs::path&)> hook) { sync_hook() = std::move(hook); }

core::Result<void> sync_tree(const fs::path& folder) {
    std::error_code ec;
    for (fs::directory_iterator it(folder, ec), end; it != end; it.increment(ec)) {
        if (ec) break;
        const fs::file_status status = it->symlink_status(ec);
        if (ec) break;
        core::Result<void> synced;
        if (fs::is_directory(status)) synced = sync_tree(it->path());
        else if (fs::is_regular_file(status)) synced = sync_one(it->path(), 0);
        if (!synced) return synced;
    }
    if (ec) return core::fail(ec.message());
    return sync_folder(folder);
}

bool is_temporary_of(std::string_view name, std::string_view target) {
    if (name.size() != target.size() + 1 + k_temporary_random + k_temporary_suffix.size()) return false;
    if (!name.starts_with(target) || !name.ends_with(k_temporary_suffix) || name[target.size()] != '.') return false;
    for (const char c : name.substr(target.size() + 1, k_temporary_random))
        if (k_temporary_letters.find(c) == std::string_view::npos) return false;
    return true;
}

core::Result<fs::path> write_target(const fs::path& path) {
    fs::path target = path;
    for (int links = 0;; ++links) {
        struct stat st {};
        if (::lstat(target.c_str(), &st) != 0 || !S_ISLNK(st.st_mode)) return target;
        if (links == k_max_links) return errno_failure(ELOOP);
        std::error_code ec;
        const fs::path next = fs::read_symlink(target, ec);
        if (ec) return core::fail(ec.message());
        // Not made normal: ".." is the system's to take, from where the link really is.
        target = next.is_absolute() ? next : target.parent_path() / next;
    }
}

core::Result<StagedFile> stage_file(const fs::path& path, std::string_view bytes) {
    core::Result<fs::path> target = write_target(path);
    if (!target) return target.failure();
    mode_t mode = 0644;  // before the umask, as for any file the program creates
    struct stat st {};
    if (::stat(target->c_str(), &st) == 0) {
        if (S_ISDIR(st.st_mode)) return errno_failure(EISDIR);
        // Renamed over, a pipe or a device would vanish, and its reader with it.
        if (!S_ISREG(st.st_mode)) return core::fail("not a regular file");
        // The rename only asks the folder; the file itself says whether it may be changed.
        if (::faccessat(AT_FDCWD, target->c_str(), W_OK, AT_EACCESS) != 0) return errno_failure(errno);
        mode = st.st_mode & 07777;
    }
    StagedFile staged{{}, *target};
    const int fd = create_temporary(staged.target, mode, staged.temporary);
    if (fd < 0) return errno_failure(errno);
    // The umask applied at creation; a replaced file keeps the permissions it had.
    if (S_ISREG(st.st_mode)) (void)::fchmod(fd, mode);
    core::Result<void> written = write_all(fd, bytes);
    if (written && ::fsync(fd) != 0) written = errno_failure(errno);
    if (::close(fd) != 0 && written) written = errno_failure(errno);
    if (!written) {
        ::unlink(staged.temporary.c_str());
        return written.failure();
    }
    return staged;
}

core::Result<void> commit_staged(const StagedFile& staged) {
    if (std::rename(staged.temporary.c_str(), staged.target.c_str()) != 0) {
        const int err = errno;
        ::unlink(staged.temporary.c_str());
        return errno_failure(err);
    }
    // The rename made durable; a folder that cannot be flushed is not an error.
    (void)sync_folder(staged.target.parent_path());
    return {};
}

core::Result<void> write_file_whole(const fs::path& path, std::string_view bytes) {
    core::Result<StagedFile> staged = stage_file(path, bytes);
    if (!staged) return staged.failure();
    return commit_staged(*staged);
}

core::Result<void> write_user_file(const fs::path& path, std::string_view bytes) {
    // /dev/stdout and its kin are this process's own open files: written through the
    // descriptor, the bytes come where the stream is, before what it prints next.
    if (const std::optional<int> fd = named_descriptor(path)) return write_all(*fd, bytes);
    // Asked of the system through the path itself: a link may name no file at all
    // ("pipe:[…]" under /proc), which only the system can follow.
    struct stat st {};
    if (::stat(path.c_str(), &st) == 0 && !S_ISREG(st.st_mode) && !S_ISDIR(st.st_mode))
        return write_in_place(path, S_ISFIFO(st.st_mode), bytes);
    return write_file_whole(path, bytes);
}

fs::path unused_file_name(const fs::path& folder, const std::string& name) {
    const auto taken = [](const fs::path& p) {
        std::error_code ec;
        return fs::exists(fs::symlink_status(p, ec));
    };
    fs::path candidate = folder / name;
    if (!taken(candidate)) return candidate;
    const std::size_t dot = name.rfind('.');
    const std::string stem = dot == std::string::npos ? name : name.substr(0, dot);
    const std::string extension = dot == std::string::npos ? std::string() : name.substr(dot);
    for (std::uint64_t n = 2;; ++n) {
        candidate = folder / (stem + " " + std::to_string(n) + extension);
        if (!taken(candidate)) return candidate;
    }
}

}  // namespace control
