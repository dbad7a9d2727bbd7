#include "app/file_stamp.h"

#include <algorithm>
#include <system_error>

#include "app/designspace_refs.h"

namespace control {

namespace fs = std::filesystem;

namespace {

/// Lists the folder, folding each entry's time into `latest`; calls `on_folder` for the
/// entries that are folders (not links).
template <class OnFolder>
void fold_listing(const fs::path& folder, fs::file_time_type& latest, OnFolder on_folder) {
    std::error_code ec;
    fs::directory_iterator it(folder, ec), end;
    for (; !ec && it != end; it.increment(ec)) {
        std::error_code entry_ec;
        const auto time = it->last_write_time(entry_ec);
        if (!entry_ec) latest = std::max(latest, time);
        const auto status = it->symlink_status(entry_ec);
        if (!entry_ec && fs::is_directory(status)) on_folder(it->path());
    }
}

std::optional<fs::file_time_type> latest_of_tree(const fs::path& path) {
    std::error_code ec;
    const auto status = fs::status(path, ec);  // a linked source folder is still watched
    if (ec) return std::nullopt;
    fs::file_time_type latest = fs::last_write_time(path, ec);
    if (ec) return std::nullopt;
    if (fs::is_directory(status)) {
        fold_listing(path, latest, [&](const fs::path& sub) {
            fold_listing(sub, latest, [](const fs::path&) {});
        });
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

}  // namespace control
