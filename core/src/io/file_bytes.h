// Whole-file reading for the readers of the program's own files and of font files.
#pragma once

#include <filesystem>
#include <cstdint>
#include <string>
#include <vector>

#include "io/large_buffer.h"
#include "result.h"

namespace core {

/// A file larger than this is hostile or broken, never a font or one of our files.
inline constexpr std::size_t k_max_file_bytes = std::size_t{1} << 31;

/// The file's bytes. Fails with the system's description of the I/O failure,
/// unchanged (such as "No such file or directory" or "Is a directory"); only regular
/// files are read: anything else (a pipe, which could block for ever, a device, which
/// may never end) fails with "not a regular file", and a file of k_max_file_bytes or
/// more with "file too large". Opening never blocks.
Result<std::string> read_file_bytes(const std::filesystem::path& path);

/// The same read into a buffer that is not zero-filled before the read, and that a
/// large file gets in huge pages (see `allocate_large_block`): for the readers of big
/// source files, which parse the bytes where they lie.
Result<ByteBuffer> read_file_buffer(const std::filesystem::path& path);

/// Unsigned bytes that a read fills without zero-filling them first (see
/// `LargeBufferAllocator`).
using FileByteVector = std::vector<std::uint8_t, LargeBufferAllocator<std::uint8_t>>;

/// The same read, into unsigned bytes (for font files).
Result<FileByteVector> read_file_byte_vector(const std::filesystem::path& path);

/// The same read of a file already opened (with O_NONBLOCK, so that a pipe did not
/// block the open), into `out` (reusing its storage); closes `fd`, and fails with
/// the system's text when `fd` is negative (errno tells why the open failed).
Result<void> read_open_file(int fd, std::string& out);

}  // namespace core
