#include "app/file_change_check.h"

#include <algorithm>
#include <utility>

#include "app/app_worker.h"
#include "base/file_stamp.h"
#include "base/window_wake.h"
#include "platform/file_watch.h"

namespace control {

namespace {

std::function<void()>& walk_hook() {
    static std::function<void()> hook;
    return hook;
}

FileChangeCheck::Watched watched_files(const std::vector<std::filesystem::path>& paths) {
    FileChangeCheck::Watched watched;
    for (const std::filesystem::path& path : paths) {
        const std::vector<std::filesystem::path> trees = stamped_trees(path);
        for (std::filesystem::path& file : included_feature_files(trees)) watched.awaited.push_back(std::move(file));
        watched.trees.insert(watched.trees.end(), trees.begin(), trees.end());
    }
    return watched;
}

/// Whether a plugin file differs from what the build that gave it read. The files are a few, and
/// need no walk: they are compared only when their watch told of a change, when they are new, or
/// at every check when they cannot be watched.
bool plugin_changed(std::unique_ptr<FileWatch>& watch, std::vector<std::filesystem::path>& watched,
                    const std::vector<core::PluginFile>& files, std::size_t max_watched_folders) {
    if (files.empty() && watched.empty()) return false;
    std::vector<std::filesystem::path> paths;
    paths.reserve(files.size());
    for (const core::PluginFile& file : files) paths.push_back(file.path);
    WatchNews news = WatchNews::Tree;
    if (paths == watched && watch) news = watch->take_changes();
    if (news == WatchNews::None) return false;
    // A file renamed over one watched, or a watch that could not be set up: watched afresh.
    if (news == WatchNews::Tree) {
        watch = paths.empty() ? nullptr : std::make_unique<FileWatch>(std::vector<std::filesystem::path>{},
                                                                      max_watched_folders, paths);
        watched = std::move(paths);
    }
    return std::any_of(files.begin(), files.end(),
                       [](const core::PluginFile& file) { return newest_file_time(file.path) != file.stamp; });
}

}  // namespace

void set_file_walk_hook(std::function<void()> hook) { walk_hook() = std::move(hook); }

FileChangeCheck::~FileChangeCheck() = default;

FileChangeCheck::FileChangeCheck(AppWorker& worker, std::size_t max_watched_folders)
    : m_worker(worker), m_shared(std::make_shared<Shared>()) {
    m_shared->max_watched_folders = max_watched_folders;
}

bool FileChangeCheck::start(std::vector<std::filesystem::path> paths, FileStamps stamps, std::uint64_t font_serial,
                            std::vector<core::PluginFile> plugin_files) {
    {
        std::lock_guard lock(m_shared->mutex);
        if (m_shared->walking || m_shared->verdict) return false;
        m_shared->walking = true;
    }
    m_worker.post([shared = m_shared, paths = std::move(paths), stamps = std::move(stamps), font_serial,
                 plugin_files = std::move(plugin_files), hook = walk_hook()] {
        FileVerdict verdict{font_serial, false, {}};
        std::unique_ptr<FileWatch>& watch = shared->watch;
        // A font read again keeps the watch of its files: what changed since its stamps were
        // taken is told there still.
        const bool same_font = watch && shared->watch_paths == paths;
        const WatchNews news = same_font && watch->watching() ? watch->take_changes() : WatchNews::Tree;
        if (news == WatchNews::None) {
            verdict.fresh = stamps;
        } else {
            // Watched again before the walk, when the folders changed: a change during the walk
            // is told next time. A watch that could not be set up (the source moved away for a
            // while, the watch limit) is tried again for the next font or the next read of this
            // one only. Files changed in folders still watched need no new watch, whose listing
            // of every folder would be a second walk of the source.
            // An edit of the feature code may include other files than before: they are
            // watched from this walk on (a watch that failed walks them anyway).
            const bool retry = !same_font || watch->watching() || shared->watch_serial != font_serial;
            if (retry) {
                Watched watched = watched_files(paths);
                if (news == WatchNews::Tree || watched != shared->watched) {
                    watch = std::make_unique<FileWatch>(watched.trees, shared->max_watched_folders, watched.awaited);
                    shared->watch_paths = paths;
                    shared->watch_serial = font_serial;
                    shared->watched = std::move(watched);
                }
            }
            if (hook) hook();
            verdict.fresh = file_stamps(paths);
            verdict.changed = verdict.fresh != stamps;
            verdict.walked = true;
        }
        // A plugin mended is a change of what the source builds into: it is read and built again,
        // as after a save of its own files.
        if (plugin_changed(shared->plugin_watch, shared->plugin_paths, plugin_files, shared->max_watched_folders))
            verdict.changed = true;
        const bool changed = verdict.changed;
        {
            std::lock_guard lock(shared->mutex);
            shared->verdict = std::move(verdict);
            shared->walking = false;
            shared->finished.notify_all();
        }
        // A change found starts its read at the window's next frame, which comes now.
        if (changed) wake_window();
    });
    return true;
}

std::optional<FileVerdict> FileChangeCheck::take() {
    std::lock_guard lock(m_shared->mutex);
    return std::exchange(m_shared->verdict, std::nullopt);
}

void FileChangeCheck::wait() {
    std::unique_lock lock(m_shared->mutex);
    m_shared->finished.wait(lock, [this] { return !m_shared->walking; });
}

}  // namespace control
