// Reading files whole and writing them whole: a temporary file beside the target,
// flushed to disk, then renamed over it, so that a crash never leaves half a file.
#pragma once

#include <filesystem>
#include <string>
#include <string_view>

#include "result.h"

namespace control {

/// The whole file as bytes, or the system's description of the failure.
core::Result<std::string> read_file(const std::filesystem::path& path);

/// The temporary file that stands beside `path` while it is written: the same name
/// with ".tmp" appended (so "x.json" is written as "x.json.tmp").
std::filesystem::path temp_path_for(const std::filesystem::path& path);

/// First half of a whole write: writes the bytes to temp_path_for(path) and flushes
/// them to the disk. On failure the error is the system's text; `path` is untouched.
core::Result<void> stage_file(const std::filesystem::path& path, std::string_view bytes);

/// Second half: renames the staged temporary file over `path`. On failure the error
/// is the system's text, `path` is unchanged and the temporary file stays.
core::Result<void> commit_staged(const std::filesystem::path& path);

/// stage_file then commit_staged.
core::Result<void> write_file_whole(const std::filesystem::path& path, std::string_view bytes);

}  // namespace control
