#include "platform/file_watch.h"

#include <dirent.h>
#include <sys/inotify.h>
#include <sys/vfs.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstring>
#include <string_view>

namespace control {

namespace fs = std::filesystem;

namespace {

constexpr std::uint32_t k_events = IN_MODIFY | IN_ATTRIB | IN_CLOSE_WRITE | IN_CREATE | IN_DELETE | IN_MOVED_FROM |
                                   IN_MOVED_TO | IN_DELETE_SELF | IN_MOVE_SELF;

/// File systems whose files other machines change without the notifications hearing of it.
bool told_of_every_change(const fs::path& path) {
    struct statfs info{};
    if (statfs(path.c_str(), &info) != 0) return false;
    constexpr std::array<unsigned long, 11> remote{
        0x6969,      // NFS
        0x517B,      // SMB
        0xFF534D42,  // CIFS
        0xFE534D42,  // SMB2
        0x65735546,  // FUSE (sshfs and the like)
        0x01021997,  // 9P
        0x00C36400,  // Ceph
        0x5346414F,  // AFS
        0x73757245,  // Coda
        0x564C,      // NCP
        0x47504653,  // GPFS
    };
    return std::ranges::find(remote, static_cast<unsigned long>(info.f_type)) == remote.end();
}

}  // namespace

FileWatch::FileWatch(const std::vector<fs::path>& trees, std::size_t max_folders, const std::vector<fs::path>& awaited)
    : m_left(max_folders) {
    m_fd = inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
    if (m_fd < 0) return;
    for (const fs::path& tree : trees) {
        std::error_code ec;
        const bool is_folder = fs::is_directory(tree, ec);
        // The folder holding the tree tells of the tree's replacement (written aside and renamed
        // over it); of its other entries, none matter.
        const fs::path parent = tree.has_parent_path() ? tree.parent_path() : fs::path(".");
        const bool ok = !ec && told_of_every_change(tree) && add(parent, tree.filename().string()) &&
                        (is_folder ? add_tree(tree) : add(tree, {}));
        if (!ok) {
            close(m_fd);
            m_fd = -1;
            return;
        }
    }
    for (const fs::path& file : awaited) {
        if (!add_awaited(file)) {
            close(m_fd);
            m_fd = -1;
            return;
        }
    }
}

bool FileWatch::add_awaited(const fs::path& file) {
    std::error_code ec;
    if (fs::exists(file, ec)) {
        const fs::path parent = file.has_parent_path() ? file.parent_path() : fs::path(".");
        return told_of_every_change(file) && add(parent, file.filename().string()) && add(file, {});
    }
    // Missing: the nearest folder above it that exists tells of the entry on the way down.
    for (fs::path below = file.lexically_normal(); below.has_parent_path() && below.parent_path() != below;) {
        const fs::path folder = below.parent_path();
        if (fs::is_directory(folder, ec)) return told_of_every_change(folder) && add(folder, below.filename().string());
        below = folder;
    }
    return true;  // nothing above it to wait in
}

FileWatch::~FileWatch() {
    if (m_fd >= 0) close(m_fd);
}

bool FileWatch::add(const fs::path& path, const std::string& only_name) {
    if (m_left == 0) return false;
    --m_left;
    // Folders below a tree's top are never links (they are listed as folders), so a link is
    // followed at the top only, as the walk follows it.
    const int wd = inotify_add_watch(m_fd, path.c_str(), k_events);
    if (wd < 0) return false;  // the watch limit, most often
    if (static_cast<std::size_t>(wd) >= m_folders.size()) m_folders.resize(wd + 1);
    // One folder may be both a tree's and the one holding another tree.
    WatchedFolder& watched = m_folders[wd];
    if (only_name.empty()) watched.every_entry = true;
    else watched.names.push_back(only_name);
    return true;
}

bool FileWatch::add_tree(const fs::path& root) {
    std::vector<fs::path> folders{root};
    while (!folders.empty()) {
        const fs::path folder = std::move(folders.back());
        folders.pop_back();
        if (!add(folder, {})) return false;
        DIR* listing = opendir(folder.c_str());
        if (!listing) continue;  // unreadable: the walk passes it over too
        while (const dirent* entry = readdir(listing)) {
            if (std::strcmp(entry->d_name, ".") == 0 || std::strcmp(entry->d_name, "..") == 0) continue;
            bool is_folder = entry->d_type == DT_DIR;
            if (entry->d_type == DT_UNKNOWN) {
                std::error_code ec;
                is_folder = fs::is_directory(fs::symlink_status(folder / entry->d_name, ec));
            }
            if (is_folder) folders.push_back(folder / entry->d_name);
        }
        closedir(listing);
    }
    return true;
}

WatchNews FileWatch::take_changes() {
    if (m_fd < 0) return WatchNews::Tree;
    WatchNews news = WatchNews::None;
    const auto tell = [&news](WatchNews heard) { news = std::max(news, heard); };
    alignas(inotify_event) char buffer[16384];
    for (;;) {
        const ssize_t got = read(m_fd, buffer, sizeof buffer);
        if (got < 0 && errno == EINTR) continue;
        if (got <= 0) break;
        for (ssize_t at = 0; at < got;) {
            const auto* event = reinterpret_cast<const inotify_event*>(buffer + at);
            at += static_cast<ssize_t>(sizeof(inotify_event) + event->len);
            const std::size_t wd = static_cast<std::size_t>(event->wd);
            // Lost notifications, a watched folder gone or moved, a folder made or removed in
            // one: the folders watched are no longer those of the trees.
            if ((event->mask & (IN_Q_OVERFLOW | IN_IGNORED | IN_DELETE_SELF | IN_MOVE_SELF)) || wd >= m_folders.size()) {
                tell(WatchNews::Tree);
            } else if (m_folders[wd].every_entry) {
                tell(event->mask & IN_ISDIR && event->len > 0 ? WatchNews::Tree : WatchNews::Files);
            } else if (event->len > 0) {
                // The folder holding a tree: the tree itself replaced, renamed or removed.
                const std::vector<std::string>& names = m_folders[wd].names;
                if (std::ranges::find(names, std::string_view(event->name)) != names.end()) tell(WatchNews::Tree);
            }
        }
    }
    return news;
}

}  // namespace control
