// The open review and all that keeps it on disk: its file and key, what changed since the
// last save, the autosave's worker, and the reviews whose save failed. The window asks it to
// select, save and tick; it tells the window what to follow and what to say, and never shows
// anything itself.
//
// The worker's safety rests on one order, kept here: a review is never replaced, set aside or
// written by the window while the worker holds the file's last known state. Every operation
// that does one of those finishes the save under way first.
#pragma once

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "record/review.h"
#include "record/review_file.h"
#include "result.h"

namespace control {

class ReviewSaver;
struct ReviewSaveDone;

inline constexpr double k_autosave_delay = 0.8;  ///< seconds after the last save
inline constexpr double k_save_retry_delay = 5;  ///< seconds between tries of a failing save

/// A review whose save failed, kept with what its window knew of its file.
struct UnsavedReview {
    Review review;
    StoredReview stored;
};

/// What a merge may change under the window, as it was before the save: the pass shown, its
/// list, and the entry of the current item.
struct ReviewBefore {
    std::uint64_t current = 0;
    std::optional<std::vector<std::string>> list;
    std::optional<Entry> entry;
};

/// What a save step did that the window must follow or say.
struct SaveReport {
    /// The review changed under the window (a merge, or a failed save that read the file):
    /// what the window showed before it.
    std::optional<ReviewBefore> followed;
    /// A write failed where the last one did not: the system's text, told once.
    std::optional<std::string> failure;
    /// The file held another window's work, now in the review.
    bool merged = false;
};

/// One review set aside that could not be written, and its rescue copy: the file written,
/// or why none could be.
struct RescueOutcome {
    std::filesystem::path review_path;
    core::Result<std::filesystem::path> rescue;
};

class ReviewKeeper {
public:
    ReviewKeeper();
    ~ReviewKeeper();  ///< waits for the save under way
    ReviewKeeper(const ReviewKeeper&) = delete;
    ReviewKeeper& operator=(const ReviewKeeper&) = delete;

    Review& review() { return m_review; }
    const Review& review() const { return m_review; }
    const std::filesystem::path& path() const { return m_path; }
    const std::string& key() const { return m_key; }
    bool dirty() const { return m_dirty; }
    double last_save_time() const { return m_last_save; }
    const std::map<std::filesystem::path, UnsavedReview>& unsaved() const { return m_unsaved; }
    /// The system's text of the last failed write.
    const std::string& save_error() const { return m_save_error; }
    /// Whether a review is not on disk as it is: the open one's last save failed or found
    /// the folder held, or one set aside is still waiting to be written.
    bool review_unsaved() const;

    /// Makes the review of `key` in `path` the open one. The one open before is set aside in
    /// `unsaved` when its last save failed; one set aside under `path` comes back as the
    /// open review, dirty. Otherwise the file is read, or `start_new` gives the review when
    /// there is none. The save under way is finished first.
    std::optional<UnreadableReview> select(double now, std::filesystem::path path, std::string key,
                                           std::string_view family, const std::function<Review()>& start_new);

    /// Every change to the review: the next save hands it over whole.
    void mark_dirty();
    /// A change to one entry of the current pass: only the entries changed so are handed over.
    void mark_item_dirty(std::string_view name);
    /// Only the pass's position moved: saved soon, with no entry to hand over.
    void mark_position_dirty();
    /// The next tick saves without waiting for the autosave's delay (the save under way, if
    /// any, ends first): a change that must reach the disk at once, without holding the frame.
    void hurry() { m_hurry = true; }
    /// The review is taken as saved without writing it (a run that never writes).
    void forget_changes() { m_dirty = false; }

    /// The autosave's turn in a frame: takes in a finished save, starts one when the review
    /// is dirty past the delay (a failing one only every few seconds), and tries the reviews
    /// set aside again. `current`: the current item's name, which the pass remembers.
    /// `background`: the save runs on the worker; without it, it is waited for here.
    SaveReport tick(double now, std::optional<std::string_view> current, bool background = true);
    /// Saves the review now when it changed, after the save under way; false when the write
    /// failed or another window held the folder past `lock_wait` (it stays dirty either way).
    bool save(double now, std::optional<std::string_view> current, std::chrono::milliseconds lock_wait,
              SaveReport& report);
    /// Tries to write every review set aside; those written leave the list.
    void retry_unsaved(double now, std::chrono::milliseconds lock_wait = std::chrono::milliseconds(0));
    /// At exit: the open review, when its save failed, joins the reviews set aside, and each
    /// is written whole to a rescue copy in the first of `folders` that takes it.
    std::vector<RescueOutcome> rescue(const std::vector<std::filesystem::path>& folders);

    /// What the window shows of the review before a merge, for `followed`.
    ReviewBefore before(std::optional<std::string_view> current) const;

    /// The review file is taken to be elsewhere (tests moving it into a folder that fails).
    void move_file(std::filesystem::path path) { m_path = std::move(path); }

private:
    void start_background(double now, std::optional<std::string_view> current);
    /// Waits for the save under way, if any, and takes in its result.
    void finish_background(std::optional<std::string_view> current, SaveReport& report);
    void take_result(ReviewSaveDone done, std::optional<std::string_view> current, SaveReport& report);
    void note_outcome(const core::Result<ReviewSave>& saved, SaveReport& report);
    void set_aside_if_failing(double now);
    /// Records the current item's name in the pass, as a save writes it.
    void note_position(std::optional<std::string_view> current);

    Review m_review;
    std::filesystem::path m_path;
    std::string m_key;
    bool m_dirty = false;
    bool m_hurry = false;  ///< see hurry
    double m_last_save = 0;

    /// What the open review's window last knew of its file: a save merges from it.
    StoredReview m_stored;
    bool m_failing = false;  ///< the last write failed; told once, retried slowly
    bool m_busy = false;     ///< the last save found the folder held elsewhere
    /// The autosave's thread; `m_stored` is its own while a save is under way.
    std::unique_ptr<ReviewSaver> m_saver;
    /// Entries of the current pass changed since the last hand-off to the saver.
    std::set<std::string, std::less<>> m_touched;
    bool m_whole = true;  ///< something else changed: the next hand-off is whole
    std::string m_save_error;

    /// Reviews whose save failed and that are no longer the open one, by their file: never
    /// dropped, tried again every few seconds and at exit, and taken back when selected.
    std::map<std::filesystem::path, UnsavedReview> m_unsaved;
    double m_unsaved_tried = 0;
};

}  // namespace control
