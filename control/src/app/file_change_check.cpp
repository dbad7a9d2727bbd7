#include "app/file_change_check.h"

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

}  // namespace

void set_file_walk_hook(std::function<void()> hook) { walk_hook() = std::move(hook); }

FileChangeCheck::~FileChangeCheck() = default;

FileChangeCheck::FileChangeCheck(AppWorker& worker, std::size_t max_watched_folders)
    : m_worker(worker), m_shared(std::make_shared<Shared>()) {
    m_shared->max_watched_folders = max_watched_folders;
}

bool FileChangeCheck::start(std::vector<std::filesystem::path> paths, FileStamps stamps, std::uint64_t font_serial) {
    {
        std::lock_guard lock(m_shared->mutex);
        if (m_shared->walking || m_shared->verdict) return false;
        m_shared->walking = true;
    }
    m_worker.post([shared = m_shared, paths = std::move(paths), stamps = std::move(stamps), font_serial,
                 hook = walk_hook()] {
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
            Watched watched = watched_files(paths);
            if (retry && (news == WatchNews::Tree || watched != shared->watched)) {
                watch = std::make_unique<FileWatch>(watched.trees, shared->max_watched_folders, watched.awaited);
                shared->watch_paths = paths;
                shared->watch_serial = font_serial;
                shared->watched = std::move(watched);
            }
            if (hook) hook();
            verdict.fresh = file_stamps(paths);
            verdict.changed = verdict.fresh != stamps;
            verdict.walked = true;
        }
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
