/*
 * Opens files read-only with close-on-exec and hands each descriptor to `read_open_file`;
 * `FolderReader` holds one folder descriptor and opens names relative to it with `openat`.
 */
#include "ufo/file_bytes.h"

#include <fcntl.h>
#include <unistd.h>

#include "io/file_bytes.h"

namespace core {

Result<void> read_file_bytes(const std::filesystem::path& path, std::string& out) {
    return read_open_file(::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK), out);
}

FolderReader::FolderReader(const std::filesystem::path& folder)
    : m_fd(::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC)) {}

// A folder that failed to open holds a negative descriptor, which is never closed.
FolderReader::~FolderReader() {
    if (m_fd >= 0) ::close(m_fd);
}

Result<void> FolderReader::read(const std::string& name, std::string& out) const {
    return read_open_file(::openat(m_fd, name.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK), out);
}

}  // namespace core
