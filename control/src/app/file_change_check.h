// The file-change check of the open font, walked on a thread of its own: a source of tens of
// thousands of files takes longer to walk than a frame may last.
#pragma once

#include <condition_variable>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <mutex>
#include <optional>
#include <vector>

namespace control {

using FileStamps = std::vector<std::optional<std::filesystem::file_time_type>>;

/// What one walk found, for the font it was started for.
struct FileVerdict {
    std::uint64_t font_serial = 0;  ///< the caller's number for the font whose files were walked
    bool changed = false;           ///< the files differ from the stamps the walk was given
    FileStamps fresh;               ///< the times found, one per path
};

class FileChangeCheck {
public:
    FileChangeCheck();
    /// Does not wait: a walk under way ends on its own and its verdict is dropped.
    ~FileChangeCheck() = default;
    FileChangeCheck(const FileChangeCheck&) = delete;
    FileChangeCheck& operator=(const FileChangeCheck&) = delete;

    /// Starts walking the paths (`file_stamps`) and comparing what it finds with `stamps`,
    /// unless a walk is under way or its verdict not taken yet; false then.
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
    };
    // Shared with the walking thread, which outlives this object when the program ends
    // during a walk.
    std::shared_ptr<Shared> m_shared;
};

}  // namespace control
