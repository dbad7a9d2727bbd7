// The system's notifications of changes to a font's files, so that an idle window need not walk
// tens of thousands of files to learn that nothing changed.
#pragma once

#include <cstddef>
#include <filesystem>
#include <limits>
#include <string>
#include <vector>

namespace control {

/// What the notifications told since they were last taken.
enum class WatchNews : unsigned char {
    None,   ///< nothing changed
    Files,  ///< files changed; the folders watched are still those of the trees
    Tree,   ///< a folder came, went or was replaced (or notifications were lost): watch again
};

class FileWatch {
public:
    /// Watches each tree: a file, or a folder with every folder below it, and the folder holding
    /// it for its replacement. Each of the `awaited` files, which need not exist, is watched as a
    /// file while it does, and else through the nearest folder above it that exists, for the
    /// name of the next one down: its coming is a change of the tree. At most `max_folders`
    /// folders are watched in all.
    explicit FileWatch(const std::vector<std::filesystem::path>& trees,
                       std::size_t max_folders = std::numeric_limits<std::size_t>::max(),
                       const std::vector<std::filesystem::path>& awaited = {});
    ~FileWatch();
    FileWatch(const FileWatch&) = delete;
    FileWatch& operator=(const FileWatch&) = delete;

    /// False when the notifications cannot be relied on: none on this system, the watch limit
    /// reached, a tree missing, or on a file system that is not told of changes made elsewhere
    /// (a network share). The files must then be walked.
    bool watching() const { return m_fd >= 0; }
    /// What the notifications told since the last call, the worst of them; takes them all,
    /// without waiting. Tree when the watch cannot be relied on.
    WatchNews take_changes();

private:
    bool add(const std::filesystem::path& path, const std::string& only_name);
    bool add_tree(const std::filesystem::path& root);
    bool add_awaited(const std::filesystem::path& file);

    int m_fd = -1;
    std::size_t m_left;
    struct WatchedFolder {
        bool every_entry = false;        ///< a tree's folder: whatever changes in it counts
        std::vector<std::string> names;  ///< else the entries that count: the trees it holds
    };
    std::vector<WatchedFolder> m_folders;  ///< by watch descriptor
};

}  // namespace control
