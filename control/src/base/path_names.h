// The names a path is shown and recognised by: its file name, stem and extension, and
// whether it lies in a folder.
#pragma once

#include <filesystem>
#include <optional>
#include <string>

namespace control {

/// The path's last component as bytes, trailing separators ignored; empty for a
/// path without one (the root, "..", an empty path).
std::string file_name_bytes(const std::filesystem::path& path);

/// The file name without its last extension (a leading "." starts no extension),
/// as UTF-8 with invalid bytes replaced; empty without a file name.
std::string file_stem_text(const std::filesystem::path& path);

/// The extension of the file name: what follows its last "." when that is not the name's
/// first character, as it is written; none without one, and for "..". Trailing separators are
/// ignored ("A.ufo/" is a UFO).
std::optional<std::string> path_extension(const std::filesystem::path& path);

/// `path_extension` lower-cased, as fonts and files to open are recognised by; empty without
/// one and for an extension that is not UTF-8.
std::string file_extension(const std::filesystem::path& path);

/// Whether `inner` is `folder` or lies below it, name by name as both are written (a trailing
/// separator of `folder` ignored); normalise both first where they may be spelt apart.
bool lies_in(const std::filesystem::path& inner, const std::filesystem::path& folder);

}  // namespace control
