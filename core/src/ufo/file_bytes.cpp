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

struct FdCloser {
    int fd;
    ~FdCloser() { ::close(fd); }
};

/// Reads an open file to its end and closes it.
Result<void> read_whole(int fd, std::string& out) {
    if (fd < 0) return system_failure(errno);
    const FdCloser closer{fd};
    struct stat st {};
    if (::fstat(fd, &st) != 0) return system_failure(errno);
    // Only plain files: a pipe could block for ever and a device never end.
    if (S_ISDIR(st.st_mode)) return system_failure(EISDIR);
    if (!S_ISREG(st.st_mode)) return fail("not a regular file");
    if (static_cast<std::uintmax_t>(st.st_size) >= max_file_bytes) return fail("file too large");
    // The size is only a first guess: the file may change while it is read.
    out.resize(static_cast<std::size_t>(st.st_size) + 1);
    std::size_t filled = 0;
    for (;;) {
        const ssize_t n = ::read(fd, out.data() + filled, out.size() - filled);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) return system_failure(errno);
        if (n == 0) break;
        filled += static_cast<std::size_t>(n);
        if (filled < out.size()) continue;
        if (out.size() >= max_file_bytes) return fail("file too large");
        out.resize(out.size() * 2);
    }
    out.resize(filled);
    return {};
}

}  // namespace

Result<void> read_file_bytes(const std::filesystem::path& path, std::string& out) {
    return read_whole(::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK), out);
}

FolderReader::FolderReader(const std::filesystem::path& folder)
    : m_fd(::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC)) {}

FolderReader::~FolderReader() {
    if (m_fd >= 0) ::close(m_fd);
}

Result<void> FolderReader::read(const std::string& name, std::string& out) const {
    return read_whole(::openat(m_fd, name.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK), out);
}

}  // namespace core
