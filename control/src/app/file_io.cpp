/*
 * Implements whole writes with POSIX calls. stage_file writes the bytes to a ".tmp" sibling and
 * syncs it; commit_staged renames it over the target and syncs the folder.
 */
#include "app/file_io.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <system_error>

#include "io/file_bytes.h"

namespace control {

namespace fs = std::filesystem;

namespace {

core::Failure errno_failure(int err) { return core::fail(std::strerror(err)); }

/// Makes the rename itself durable; a folder that cannot be synced is not an error.
void sync_folder(const fs::path& folder) {
    // A bare file name has an empty parent path, which stands for the current folder.
    const int fd = ::open(folder.empty() ? "." : folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) return;
    ::fsync(fd);
    ::close(fd);
}

}  // namespace

core::Result<std::string> read_file(const fs::path& path) { return core::read_file_bytes(path); }

fs::path temp_path_for(const fs::path& path) {
    fs::path tmp = path;
    tmp += ".tmp";
    return tmp;
}

core::Result<void> stage_file(const fs::path& path, std::string_view bytes) {
    const fs::path tmp = temp_path_for(path);
    // O_TRUNC discards any temporary file left by an earlier failed write.
    const int fd = ::open(tmp.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (fd < 0) return errno_failure(errno);
    std::size_t done = 0;
    while (done < bytes.size()) {
        // write may take fewer bytes than asked, so the loop resumes from `done`; an interrupted
        // call is retried.
        const ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
        if (n < 0) {
            if (errno == EINTR) continue;
            // errno is saved because close may overwrite it.
            const int err = errno;
            ::close(fd);
            return errno_failure(err);
        }
        done += std::size_t(n);
    }
    if (::fsync(fd) != 0) {
        const int err = errno;
        ::close(fd);
        return errno_failure(err);
    }
    // close can report a delayed write error, so its failure counts.
    if (::close(fd) != 0) return errno_failure(errno);
    return {};
}

core::Result<void> commit_staged(const fs::path& path) {
    // The temporary file sits in the same folder as the target, so the rename replaces the target
    // in one step.
    if (std::rename(temp_path_for(path).c_str(), path.c_str()) != 0) return errno_failure(errno);
    sync_folder(path.parent_path());
    return {};
}

core::Result<void> write_file_whole(const fs::path& path, std::string_view bytes) {
    if (auto staged = stage_file(path, bytes); !staged) return staged;
    return commit_staged(path);
}

}  // namespace control
