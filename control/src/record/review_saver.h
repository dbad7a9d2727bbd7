// The review's autosave on a worker thread: the window hands over what changed since the
// last save, and the serialising, the turn on the review folder, the write, the fsync, the
// stamp check and the merge with another window's work happen there, one save at a time.
#pragma once

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <filesystem>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <thread>

#include "record/review.h"
#include "record/review_file.h"

namespace control {

/// What the window hands over for one save: the whole review, or only the entries of
/// one pass that changed since the last hand-off (none: removed) with that pass's
/// position, applied to the worker's own copy of the review.
struct ReviewHandOff {
    std::filesystem::path path;
    std::optional<Review> whole;  ///< set: the worker's copy is replaced by it
    std::size_t pass = 0;
    std::map<std::string, std::optional<Entry>, std::less<>> entries;
    std::optional<std::string> pos;
    std::chrono::milliseconds lock_wait{0};
};

/// How one save ended, for the window to take in.
struct ReviewSaveDone {
    core::Result<ReviewSave> outcome = ReviewSave::Written;
    /// When the save merged with the file (or failed after reading it): the review as
    /// handed over, and as it is now; the window applies the difference to its own.
    std::optional<Review> handed;
    std::optional<Review> merged;
};

class ReviewSaver {
public:
    ReviewSaver();
    ~ReviewSaver();  ///< waits for the save under way
    ReviewSaver(const ReviewSaver&) = delete;
    ReviewSaver& operator=(const ReviewSaver&) = delete;

    /// Starts a save with what the file was as last known (given back by `take_stored`).
    /// Only while idle: `busy()` is false and the last result was taken.
    void start(ReviewHandOff hand_off, StoredReview stored);
    /// A save is under way or its result was not taken yet.
    bool busy() const;
    /// The result of the finished save, if it is finished; never waits.
    std::optional<ReviewSaveDone> poll();
    /// Waits for the save under way and returns its result (none when there was none).
    std::optional<ReviewSaveDone> finish();
    /// What the file was as last known, once idle; the worker keeps its own copy of the
    /// review only until `forget_copy`.
    StoredReview take_stored();
    /// The worker's copy no longer follows the window's review: the next hand-off must
    /// be whole.
    void forget_copy();
    /// Whether the worker holds a copy that a hand-off of changed entries can update.
    bool has_copy() const;

private:
    void run();

    mutable std::mutex m_mutex;
    std::condition_variable m_wake;
    std::condition_variable m_done_cv;
    std::optional<ReviewHandOff> m_job;
    std::optional<ReviewSaveDone> m_done;
    bool m_running = false;
    bool m_stop = false;
    // Owned by the worker while a job runs, by the window otherwise.
    std::optional<Review> m_copy;
    StoredReview m_stored;
    std::thread m_thread;
};

}  // namespace control
