// A new pass's snapshot, beside the frames: the copies of the font's files, flushed to the disk,
// then the read of those copies as the pass's previous version. A source of thousands of files
// takes seconds to copy and flush, a minute on a busy disk; the window answers meanwhile and
// shows the pass once its copies are on the disk.
#pragma once

#include <condition_variable>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "app/app_worker.h"
#include "base/review_mode.h"
#include "record/review.h"
#include "result.h"
#include "source/loaded_font.h"

namespace control {

/// What one snapshot works from: copies, so that nothing of the window's is touched meanwhile.
struct PassSnapshotRequest {
    std::vector<std::filesystem::path> files;  ///< the font's files
    std::string key;                           ///< the review's key
    std::uint64_t number = 0;                  ///< the number of the pass to come
    /// The passes' previous-version files, which no snapshot may reuse (only `before` is set).
    Review referenced;
    std::vector<std::string> names;  ///< the items of the pass to come
    ReviewMode mode = ReviewMode::Glyphs;  ///< the copies are read in it
    bool compile = false;                  ///< the copies' read asks for their compilation
};

/// What one snapshot gave, with the request it was made for.
struct PassSnapshotOutcome {
    PassSnapshotRequest request;
    /// The copies' path texts, flushed to the disk; why none were kept on failure.
    core::Result<std::vector<std::string>> copies = core::fail(std::string());
    /// The font's files changed during every copy made of them: no pass is to be made.
    bool source_kept_changing = false;
    /// The copies read (their compilation waiting to be started), or why they could not be;
    /// none when there were no copies.
    std::optional<core::Result<std::unique_ptr<LoadedFont>>> previous;
};

/// How far the snapshot under way is.
enum class PassSnapshotStage : std::uint8_t { None, Copying, Reading, Done };

class PassSnapshot {
public:
    /// Copies on `copies`, reads on `reads`; both outlive this object.
    PassSnapshot(AppWorker& copies, AppWorker& reads);
    /// Does not wait: a snapshot under way ends on the workers, which drop what it made.
    ~PassSnapshot();
    PassSnapshot(const PassSnapshot&) = delete;
    PassSnapshot& operator=(const PassSnapshot&) = delete;

    /// Starts one; false when one is under way or its outcome not taken yet.
    bool start(PassSnapshotRequest request);
    /// The outcome once the copies are flushed and read, taken once; none before.
    std::optional<PassSnapshotOutcome> take();
    /// Where the snapshot under way stands: None when there is none.
    PassSnapshotStage stage() const;
    /// The number of the pass under way, 0 when there is none.
    std::uint64_t number() const;
    /// Waits until the snapshot under way, if any, is done.
    void wait();

private:
    struct Shared {
        mutable std::mutex mutex;
        std::condition_variable finished;
        PassSnapshotStage stage = PassSnapshotStage::None;
        std::uint64_t number = 0;
        std::optional<PassSnapshotOutcome> outcome;
        bool abandoned = false;  ///< the object is gone: what the jobs make is theirs to free
    };
    AppWorker& m_copies;
    AppWorker& m_reads;
    // Shared with the jobs on the workers, which may end after this object.
    std::shared_ptr<Shared> m_shared;
};

}  // namespace control
