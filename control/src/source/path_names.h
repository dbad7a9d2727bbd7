// The names a path is shown and recognised by: its file name, stem and extension.
#pragma once

#include <filesystem>
#include <string>

namespace control {

/// The path's last component as bytes, trailing separators ignored; empty for a
/// path without one (the root, "..", an empty path).
std::string file_name_bytes(const std::filesystem::path& path);

/// The file name without its last extension (a leading "." starts no extension),
/// as UTF-8 with invalid bytes replaced; empty without a file name.
std::string file_stem_text(const std::filesystem::path& path);

}  // namespace control
