#include "base/file_stamp.h"

#include <algorithm>
#include <system_error>
#include <vector>

#include "base/designspace_refs.h"

namespace control {

namespace fs = std::filesystem;

namespace {

/// The newest time of the path and, for a folder, of everything below it: the whole
/// tree, once; links inside it are not followed (a link to a parent would never end).
std::optional<fs::file_time_type> latest_of_tree(const fs::path& path) {
    std::error_code ec;
    const auto status = fs::status(path, ec);  // a linked source folder is still watched
    if (ec) return std::nullopt;
    fs::file_time_type latest = fs::last_write_time(path, ec);
    if (ec) return std::nullopt;
    if (!fs::is_directory(status)) return latest;
    // A folder that cannot be listed is passed over; the rest of the tree still counts.
    std::vector<fs::path> folders{path};
    while (!folders.empty()) {
        const fs::path folder = std::move(folders.back());
        folders.pop_back();
        fs::directory_iterator it(folder, ec), end;
        for (; !ec && it != end; it.increment(ec)) {
            std::error_code entry_ec;
            const auto time = it->last_write_time(entry_ec);
            if (!entry_ec) latest = std::max(latest, time);
            const auto entry_status = it->symlink_status(entry_ec);
            if (!entry_ec && fs::is_directory(entry_status)) folders.push_back(it->path());
        }
    }
    return latest;
}

}  // namespace

std::optional<fs::file_time_type> latest_modified(const fs::path& path) {
    auto latest = latest_of_tree(path);
    if (!latest || !is_designspace(path)) return latest;
    // The document alone does not change when one of its masters is edited.
    for (const fs::path& file : designspace_source_files(path)) {
        const fs::path source = file.is_absolute() ? file : path.parent_path() / file;
        if (const auto t = latest_of_tree(source)) latest = std::max(*latest, *t);
    }
    return latest;
}

std::vector<std::optional<fs::file_time_type>> file_stamps(const std::vector<fs::path>& paths) {
    std::vector<std::optional<fs::file_time_type>> stamps;
    stamps.reserve(paths.size());
    for (const fs::path& path : paths) stamps.push_back(latest_modified(path));
    return stamps;
}

}  // namespace control
