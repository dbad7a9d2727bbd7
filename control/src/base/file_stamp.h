// The newest time a font source's files were changed, to tell that it changed on disk.
#pragma once

#include <filesystem>
#include <optional>
#include <vector>

namespace control {

/// The newest modification or status-change time of the path and, for a folder, of everything
/// in its tree, however deep (links inside it are not followed). The status-change time makes a
/// file put back with an older modification time count as changed. A designspace document also
/// counts the sources it names, each the same way, and every source counts the files its
/// features include from outside it (`included_feature_files`), with the folder holding each,
/// whose time tells of the file's removal. None when the path itself
/// cannot be read; anything unreadable below it is passed over.
std::optional<std::filesystem::file_time_type> latest_modified(const std::filesystem::path& path);

/// The trees `latest_modified` looks at for the path: the path itself, then, for a designspace
/// document, each source it names.
std::vector<std::filesystem::path> stamped_trees(const std::filesystem::path& path);

/// The files that the features of the UFOs and Glyphs sources among `trees` (a `stamped_trees`
/// list) include, at every depth, resolved as the compiler resolves them (from the folder
/// holding each UFO, file or package), those missing too, but none inside one of the trees,
/// whose walk covers it already. Each once, in the order met; empty for any other source.
std::vector<std::filesystem::path> included_feature_files(const std::vector<std::filesystem::path>& trees);

/// The newer of the modification and status-change times of one file (of a folder itself, not
/// of its tree), as `core::PluginFile` holds it; none when it cannot be read.
std::optional<std::filesystem::file_time_type> newest_file_time(const std::filesystem::path& path);

/// `latest_modified` of each path, in order: what a font records of its files when read.
std::vector<std::optional<std::filesystem::file_time_type>> file_stamps(const std::vector<std::filesystem::path>& paths);

}  // namespace control
