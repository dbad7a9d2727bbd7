// The file-change check of the open font, on the application's worker: a source of tens of
// thousands of files takes longer to walk than a frame may last. Where the system tells of changes to the
// files, they are walked only when it has told of one.
#pragma once

#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <limits>
#include <memory>
#include <mutex>
#include <optional>
#include <vector>

#include "compile/plugin_files.h"

namespace control {

class AppWorker;
class FileWatch;

using FileStamps = std::vector<std::optional<std::filesystem::file_time_type>>;

/// What one walk found, for the font it was started for.
struct FileVerdict {
    std::uint64_t font_serial = 0;  ///< the caller's number for the font whose files were walked
    bool changed = false;           ///< the files differ from the stamps the walk was given
    FileStamps fresh;               ///< the times found, one per path
    bool walked = false;            ///< the files were walked; else the system told of no change
};

class FileChangeCheck {
public:
    /// Walks on `worker`, which outlives this object. At most `max_watched_folders` folders are
    /// watched for notifications; a font with more is walked at every check.
    explicit FileChangeCheck(AppWorker& worker,
                             std::size_t max_watched_folders = std::numeric_limits<std::size_t>::max());
    /// Does not wait: a walk under way ends on the worker and its verdict is dropped.
    ~FileChangeCheck();
    FileChangeCheck(const FileChangeCheck&) = delete;
    FileChangeCheck& operator=(const FileChangeCheck&) = delete;

    /// Starts checking the paths: walks them (`file_stamps`) and compares what it finds with
    /// `stamps`, unless the system's notifications for these paths' files, set up at the first
    /// check of them (a font read again keeps them), told of no change since the last check.
    /// The files are walked once per check that walks: the watch is set up again only when
    /// folders of the source came or went, or its features came to include other files. The
    /// files its features include from outside it are watched and walked with it, so that a
    /// save of one is a change of the source. So is a change of one of the `plugin_files` its
    /// last build read (its compile slot's), which are watched apart, from the first check that
    /// is given them on, and compared with the times that build found. False when a check is
    /// under way or its verdict not taken yet.
    bool start(std::vector<std::filesystem::path> paths, FileStamps stamps, std::uint64_t font_serial,
               std::vector<core::PluginFile> plugin_files = {});
    /// The verdict of the last walk once it is done, taken once; none before.
    std::optional<FileVerdict> take();
    /// Waits until the walk under way, if any, is done.
    void wait();

    /// What a watch of a font's paths covers: the trees their stamps walk, and the files their
    /// features include from elsewhere, which need not exist yet.
    struct Watched {
        std::vector<std::filesystem::path> trees;
        std::vector<std::filesystem::path> awaited;
        bool operator==(const Watched&) const = default;
    };

private:
    struct Shared {
        std::mutex mutex;
        std::condition_variable finished;
        bool walking = false;
        std::optional<FileVerdict> verdict;
        // Touched by the worker alone, one check at a time.
        std::unique_ptr<FileWatch> watch;
        std::vector<std::filesystem::path> watch_paths;  ///< the paths `watch` was set up for
        Watched watched;  ///< what `watch` was set up to cover
        std::uint64_t watch_serial = 0;  ///< the font it was last set up for
        std::unique_ptr<FileWatch> plugin_watch;  ///< of the plugin files last given
        std::vector<std::filesystem::path> plugin_paths;  ///< the files `plugin_watch` was set up for
        std::size_t max_watched_folders;
    };
    AppWorker& m_worker;
    // Shared with the walk on the worker, which may end after this object.
    std::shared_ptr<Shared> m_shared;
};

/// Called on the worker as a walk of the files begins (tests hold a walk with it);
/// an empty function removes it.
void set_file_walk_hook(std::function<void()> hook);

}  // namespace control
