#include "io/file_bytes.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <system_error>

namespace core {

namespace {

Failure system_failure(int err) { return fail(std::generic_category().message(err ? err : EIO)); }

struct FdCloser {
    int fd;
    ~FdCloser() { ::close(fd); }
};

/// Reads a whole regular file into a string or a byte buffer.
template <class Buffer>
Result<void> read_open_into(int fd, Buffer& out) {
    if (fd < 0) return system_failure(errno);
    const FdCloser closer{fd};
    struct stat st {};
    if (::fstat(fd, &st) != 0) return system_failure(errno);
    // Only plain files: a pipe could block for ever and a device never end.
    if (S_ISDIR(st.st_mode)) return system_failure(EISDIR);
    if (!S_ISREG(st.st_mode)) return fail("not a regular file");
    if (static_cast<std::uintmax_t>(st.st_size) >= k_max_file_bytes) return fail("file too large");
    // The size is only a first guess: the file may change while it is read.
    out.resize(static_cast<std::size_t>(st.st_size) + 1);
    std::size_t filled = 0;
    for (;;) {
        const ssize_t n = ::read(fd, out.data() + filled, out.size() - filled);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) return system_failure(errno);
        if (n == 0) break;
        filled += static_cast<std::size_t>(n);
        // The size fstat gave, read short of the extra byte: the file's end, without
        // one more call to see it (any other short read is checked by reading on).
        if (filled == static_cast<std::size_t>(st.st_size)) break;
        if (filled < out.size()) continue;
        if (out.size() >= k_max_file_bytes) return fail("file too large");
        out.resize(out.size() * 2);
    }
    out.resize(filled);
    return {};
}

}  // namespace

Result<void> read_open_file(int fd, std::string& out) { return read_open_into(fd, out); }

Result<FileByteVector> read_file_byte_vector(const std::filesystem::path& path) {
    FileByteVector bytes;
    if (auto read = read_open_into(::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK), bytes); !read)
        return read.failure();
    return bytes;
}

Result<ByteBuffer> read_file_buffer(const std::filesystem::path& path) {
    ByteBuffer bytes;
    if (auto read = read_open_into(::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK), bytes); !read)
        return read.failure();
    return bytes;
}

Result<std::string> read_file_bytes(const std::filesystem::path& path) {
    std::string bytes;
    if (auto read = read_open_file(::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK), bytes); !read)
        return read.failure();
    return bytes;
}

}  // namespace core
