// The newest modification time of a font source, to tell that it changed on disk.
#pragma once

#include <filesystem>
#include <optional>

namespace control {

/// The newest modification time of the path and, for a folder (not a link), of its
/// entries and of the entries of its sub-folders (two levels, no deeper). A designspace
/// document also counts the sources it names, each the same way. None when the path
/// itself cannot be read; anything unreadable below it is passed over.
std::optional<std::filesystem::file_time_type> latest_modified(const std::filesystem::path& path);

}  // namespace control
