#include "ufo/file_bytes.h"

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <system_error>
#include <unistd.h>

namespace core {

namespace {

// A source file larger than this is hostile or broken, never a font.
constexpr std::size_t max_file_bytes = std::size_t{1} << 31;

Failure system_failure(int err) { return fail(std::generic_category().message(err ? err : EIO)); }

/// Reads an open file to its end and closes it.
Result<void> read_whole(int fd, std::string& out) {
    if (fd < 0) return system_failure(errno);
    struct stat st {};
    // The size is only a first guess: the file may change while it is read.
    const bool sized = ::fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && static_cast<std::size_t>(st.st_size) < max_file_bytes;
    out.resize(sized ? static_cast<std::size_t>(st.st_size) + 1 : 4096);
    std::size_t filled = 0;
    int err = 0;
    for (;;) {
        const ssize_t n = ::read(fd, out.data() + filled, out.size() - filled);
        if (n < 0) {
            if (errno == EINTR) continue;
            err = errno;
            break;
        }
        if (n == 0) break;
        filled += static_cast<std::size_t>(n);
        if (filled < out.size()) continue;
        if (out.size() >= max_file_bytes) {
            ::close(fd);
            return fail("file too large");
        }
        out.resize(out.size() * 2);
    }
    ::close(fd);
    if (err) return system_failure(err);
    out.resize(filled);
    return {};
}

}  // namespace

Result<void> read_file_bytes(const std::filesystem::path& path, std::string& out) {
    return read_whole(::open(path.c_str(), O_RDONLY | O_CLOEXEC), out);
}

FolderReader::FolderReader(const std::filesystem::path& folder)
    : m_fd(::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC)) {}

FolderReader::~FolderReader() {
    if (m_fd >= 0) ::close(m_fd);
}

Result<void> FolderReader::read(const std::string& name, std::string& out) const {
    return read_whole(::openat(m_fd, name.c_str(), O_RDONLY | O_CLOEXEC), out);
}

}  // namespace core
