/*
 * Derives a path's shown name, stem and extension from its native bytes by stripping trailing
 * slashes and taking what follows the last '/', and tests folder containment component by
 * component. Stem and extension split at the name's last dot, but a dot at position 0 splits
 * nothing, so ".hidden" has no extension and keeps its whole name as stem.
 */
#include "base/path_names.h"

#include "base/text.h"
#include "ufo/ufo_writer.h"

namespace control {

std::string file_name_bytes(const std::filesystem::path& path) {
    std::string text = path.native();
    while (text.size() > 1 && text.back() == '/') text.pop_back();
    const std::size_t slash = text.rfind('/');
    std::string name = slash == std::string::npos ? text : text.substr(slash + 1);
    // "/" can still be the name here, because the loop above always leaves one character of a path
    // made only of slashes.
    if (name == ".." || name == "." || name == "/") return {};
    return name;
}

std::string file_stem_text(const std::filesystem::path& path) {
    const std::string name = file_name_bytes(path);
    const std::size_t dot = name.rfind('.');
    return utf8_lossy(dot == std::string::npos || dot == 0 ? name : name.substr(0, dot));
}

std::optional<std::string> path_extension(const std::filesystem::path& path) {
    const std::string name = file_name_bytes(path);
    const std::size_t dot = name.rfind('.');
    if (dot == std::string::npos || dot == 0) return std::nullopt;
    return name.substr(dot + 1);
}

std::string file_extension(const std::filesystem::path& path) {
    const std::optional<std::string> extension = path_extension(path);
    if (!extension || !is_utf8(*extension)) return {};
    return core::lower_case_text(*extension);
}

bool lies_in(const std::filesystem::path& inner, const std::filesystem::path& folder) {
    auto a = inner.begin(), b = folder.begin();
    for (; b != folder.end(); ++a, ++b) {
        if (b->empty()) continue;  // the trailing empty element of "dir/"
        // When `inner` runs out before `folder` does, it is shorter than the folder and cannot lie
        // in it.
        if (a == inner.end() || *a != *b) return false;
    }
    return true;
}

}  // namespace control
