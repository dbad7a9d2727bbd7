// The file-change check of the open font, on a thread of its own: a source of tens of thousands
// of files takes longer to walk than a frame may last. Where the system tells of changes to the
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

namespace control {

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
    /// At most `max_watched_folders` folders are watched for notifications; a font with more is
    /// walked at every check.
    explicit FileChangeCheck(std::size_t max_watched_folders = std::numeric_limits<std::size_t>::max());
    /// Does not wait: a walk under way ends on its own and its verdict is dropped.
    ~FileChangeCheck();
    FileChangeCheck(const FileChangeCheck&) = delete;
    FileChangeCheck& operator=(const FileChangeCheck&) = delete;

    /// Starts checking the paths: walks them (`file_stamps`) and compares what it finds with
    /// `stamps`, unless the system's notifications for this font's files, set up at its first
    /// check, told of no change since the last check. False when a check is under way or its
    /// verdict not taken yet.
    bool start(std::vector<std::filesystem::path> paths, FileStamps stamps, std::uint64_t font_serial);
    /// The verdict of the last walk once it is done, taken once; none before.
    std::optional<FileVerdict> take();
    /// Waits until the walk under way, if any, is done.
    void wait();

private:
    struct Shared {
        std::mutex mutex;
        std::condition_variable finished;
        bool walking = false;
        std::optional<FileVerdict> verdict;
        // Touched by the checking thread alone, one check at a time.
        std::unique_ptr<FileWatch> watch;
        std::uint64_t watch_serial = 0;
        std::size_t max_watched_folders;
    };
    // Shared with the walking thread, which outlives this object when the program ends
    // during a walk.
    std::shared_ptr<Shared> m_shared;
};

/// Called on the checking thread as a walk of the files begins (tests hold a walk with it);
/// an empty function removes it.
void set_file_walk_hook(std::function<void()> hook);

}  // namespace control
