/*
 * Turns lists of path texts into display strings. joined_file_names keeps only the std::filesystem
 * filename, so a path ending in a separator, such as "fonts/", has an empty name and is left out.
 */
#include "ui/path_names.h"

#include <filesystem>

namespace control {

std::string joined_file_names(std::span<const std::string> paths) {
    std::string names;
    for (const std::string& path : paths) {
        std::string name = std::filesystem::path(path).filename().string();
        if (name.empty()) continue;
        if (!names.empty()) names += ", ";
        names += name;
    }
    return names;
}

std::string path_lines(std::span<const std::string> paths) {
    std::string text;
    for (std::size_t i = 0; i < paths.size(); ++i) {
        if (i > 0) text += '\n';
        text += paths[i];
    }
    return text;
}

}  // namespace control
