#include "base/file_stamp.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>

#include <algorithm>
#include <chrono>
#include <cstring>
#include <vector>

#include "base/designspace_refs.h"

namespace control {

namespace fs = std::filesystem;

namespace {

fs::file_time_type file_time(const struct timespec& t) {
    using namespace std::chrono;
    const sys_time<nanoseconds> sys{seconds(t.tv_sec) + nanoseconds(t.tv_nsec)};
    return time_point_cast<fs::file_time_type::duration>(file_clock::from_sys(sys));
}

/// The newer of the modification and status-change times. A file put back with its own older
/// modification time (`cp -p`, `rsync -a`, `tar x`) still has a new status-change time, which
/// nothing but the system's clock sets.
fs::file_time_type newest_time(const struct stat& st) {
    return std::max(file_time(st.st_mtim), file_time(st.st_ctim));
}

/// The newest time of the path and, for a folder, of everything below it: the whole tree, once;
/// links inside it are not followed (a link to a parent would never end), though a link's target
/// counts for its time. A folder that cannot be listed is passed over; the rest still counts.
std::optional<fs::file_time_type> latest_of_tree(const fs::path& path) {
    struct stat st{};
    if (stat(path.c_str(), &st) != 0) return std::nullopt;  // a linked source folder is still watched
    fs::file_time_type latest = newest_time(st);
    if (!S_ISDIR(st.st_mode)) return latest;
    std::vector<fs::path> folders{path};
    while (!folders.empty()) {
        const fs::path folder = std::move(folders.back());
        folders.pop_back();
        DIR* listing = opendir(folder.c_str());
        if (!listing) continue;
        const int dir = dirfd(listing);
        while (const dirent* entry = readdir(listing)) {
            const char* name = entry->d_name;
            if (std::strcmp(name, ".") == 0 || std::strcmp(name, "..") == 0) continue;
            if (fstatat(dir, name, &st, 0) == 0) latest = std::max(latest, newest_time(st));
            bool is_folder = entry->d_type == DT_DIR;
            if (entry->d_type == DT_UNKNOWN)
                is_folder = fstatat(dir, name, &st, AT_SYMLINK_NOFOLLOW) == 0 && S_ISDIR(st.st_mode);
            if (is_folder) folders.push_back(folder / name);
        }
        closedir(listing);
    }
    return latest;
}

}  // namespace

std::vector<fs::path> stamped_trees(const fs::path& path) {
    std::vector<fs::path> trees{path};
    if (!is_designspace(path)) return trees;
    // The document alone does not change when one of its masters is edited.
    for (const fs::path& file : designspace_source_files(path))
        trees.push_back(file.is_absolute() ? file : path.parent_path() / file);
    return trees;
}

std::optional<fs::file_time_type> latest_modified(const fs::path& path) {
    auto latest = latest_of_tree(path);
    if (!latest || !is_designspace(path)) return latest;
    const std::vector<fs::path> trees = stamped_trees(path);
    for (auto tree = trees.begin() + 1; tree != trees.end(); ++tree)
        if (const auto t = latest_of_tree(*tree)) latest = std::max(*latest, *t);
    return latest;
}

std::vector<std::optional<fs::file_time_type>> file_stamps(const std::vector<fs::path>& paths) {
    std::vector<std::optional<fs::file_time_type>> stamps;
    stamps.reserve(paths.size());
    for (const fs::path& path : paths) stamps.push_back(latest_modified(path));
    return stamps;
}

}  // namespace control
