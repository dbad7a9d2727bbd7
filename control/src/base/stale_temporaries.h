// Clearing what interrupted work leaves behind: the temporary files of whole writes, the
// build folders of compilers.
#pragma once

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <filesystem>

namespace control {

/// How old a temporary file must be before it counts as left by a write that ended: no
/// whole write runs for that long, so a younger one may be another window's in progress.
inline constexpr std::chrono::seconds k_stale_temporary_age = std::chrono::hours(1);

/// Removes the temporary files of whole writes to `path` (write_file_whole's
/// "<name>.XXXXXX.tmp" beside the file it writes, the end of the path's links) last
/// written more than `age` ago. Younger ones and every other file are left alone;
/// failures are ignored. Returns how many were removed.
std::size_t remove_stale_temporaries(const std::filesystem::path& path,
                                     std::chrono::seconds age = k_stale_temporary_age);

/// Whether another process of that number is alive. The caller's own number counts as
/// not running: at start-up a marker bearing it was left by an earlier process.
bool other_process_running(std::uint32_t pid);

/// Removes the compilers' build folders that programs no longer running left in the
/// temporary folder: a program killed or crashed during a compilation removes nothing
/// itself. Returns how many were removed.
std::size_t remove_abandoned_build_folders();

}  // namespace control
