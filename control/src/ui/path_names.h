// How a font's paths are named on screen: their file names in a row, or their full texts.
#pragma once

#include <span>
#include <string>

namespace control {

/// The last component of each path text, joined with ", "; a path without one is skipped.
std::string joined_file_names(std::span<const std::string> paths);

/// The path texts as they are, one per line (no line end after the last).
std::string path_lines(std::span<const std::string> paths);

}  // namespace control
