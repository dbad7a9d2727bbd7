// The review file: the JSON form of a Review, read strictly and written whole.
#pragma once

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "record/review.h"
#include "record/settings.h"
#include "result.h"

namespace control {

/// Reads a review from the bytes of a review file. A review without a pass gets a first
/// pass created now; `current` past the passes is lowered to the last. The error is
/// the reader's text with its position.
core::Result<Review> parse_review(std::string_view bytes);

/// The review file's text: pretty JSON, no final line feed.
std::string review_json(const Review& review);

/// A rescue copy as its file holds it: a review, and the review it was based on.
struct RescueCopy {
    std::string family;
    std::vector<std::string> paths;
    std::vector<Pass> passes;
    std::uint64_t current = 0;
    std::vector<std::string> hidden;
    std::optional<Review> base;
};

/// A rescue copy read back: the review, and the review it was based on (none in a copy
/// written by an older version, or in a review file put there by hand).
struct RescuedReview {
    Review review;
    std::optional<Review> base;
};

/// The text of a rescue copy: the review file's text with one member more, "base", the
/// review as its window last read or wrote it, so that the copy's own changes can be
/// told from what was in the file. Review readers skip that member.
std::string rescue_json(const Review& review, const Review& base);

/// Reads a rescue copy, or any review file, with the review file's rules, both reviews
/// made whole as parse_review does. The error is the reader's text with its position.
core::Result<RescuedReview> parse_rescue_copy(std::string_view bytes);

/// What a review file is on disk, to tell whether it changed since it was read: its
/// file (a save puts a new one in place), size and modification time.
struct ReviewFileStamp {
    bool exists = false;  ///< false: there is no file by that name
    std::uint64_t device = 0;
    std::uint64_t inode = 0;
    std::uint64_t size = 0;
    std::int64_t modified_ns = 0;

    bool operator==(const ReviewFileStamp&) const = default;
};

/// The file's stamp now. Only "no such file" means that there is none; any other
/// failure to look at it (a folder that cannot be searched, a file in place of a folder,
/// a loop of links, an I/O error) is an error with the system's text.
core::Result<ReviewFileStamp> review_file_stamp(const std::filesystem::path& path);

/// What a window last knew of its review file: the review as it last read it there or
/// wrote it (as it started it, when there was no file), and the file's stamp then.
struct StoredReview {
    Review review;
    /// None: the file could not be looked at, so what it holds is not known.
    std::optional<ReviewFileStamp> stamp;

    bool operator==(const StoredReview&) const = default;
};

/// A review file that exists but could not be read as a review.
struct UnreadableReview {
    std::filesystem::path file;
    std::string reason;  ///< the reader's or the system's text
    /// True when the file could not even be looked at: it is left where it is, and a
    /// save reads it again before it writes anything there.
    bool left_in_place = false;
    /// Where the file was moved; none when even that failed (see `move_error`).
    std::optional<std::filesystem::path> moved_to;
    std::string move_error;

    bool operator==(const UnreadableReview&) const = default;
};

struct ReviewLoad {
    std::optional<Review> review;  ///< none: start a new review
    std::optional<UnreadableReview> unreadable;  ///< set: tell the user
    /// The file's stamp when it was read (or found missing, or set aside); none when it
    /// could not be looked at.
    std::optional<ReviewFileStamp> stamp;
};

/// The stored review, or none when there is no file. A file that exists but cannot be
/// read as a review is not left to be overwritten by the next save: it is renamed
/// beside itself to name + ".illisible-" + the UTC date-time (YYYYMMDDTHHMMSSZ), and
/// `unreadable` says so; the caller starts a new review as for a missing file and
/// shows `unreadable_review_text`. A file that cannot be looked at (any failure but
/// "no such file") is reported the same way but left in place, without a stamp.
ReviewLoad load_review(const std::filesystem::path& path);

/// The message for the user about a review file set aside, or left in place when it
/// could not be looked at, in the interface language.
std::string unreadable_review_text(const UnreadableReview& unreadable, Lang lang);

/// Writes the review file whole, through a temporary file beside it renamed over it
/// (write_file_whole). On failure the error is the system's text, the review file is
/// unchanged and no temporary file is left.
core::Result<void> write_review_file(const Review& review, const std::filesystem::path& path);

/// How long a read waits for its turn on the review folder before it reads without it.
inline constexpr std::chrono::milliseconds k_review_load_wait{1000};
/// How long the exit waits for its turn before the review goes to a rescue file.
inline constexpr std::chrono::milliseconds k_review_exit_wait{5000};

enum class ReviewSave : std::uint8_t {
    Written,  ///< the file holds the review
    Merged,   ///< the file held changes made elsewhere, now in the review; then written
    Busy,     ///< another holder kept the folder for the whole wait: nothing was read or written
};

/// Saves a window's review without undoing what another window wrote meanwhile: when
/// the file is not as `known` says (it changed, or was never looked at), it is read
/// again and `review` becomes merge_review(known.review, review, the file) before it is
/// written. On success `known` is what was written, and the temporaries of this file
/// left by writes that ended long ago are removed. A file that cannot be looked at or
/// read fails the save and is never written over; `known` then still describes what
/// `review` was merged from. Nothing is read or written without the review folder's
/// turn, which other processes take too: held elsewhere for longer than `lock_wait`
/// (0: taken at once or not at all), the save is Busy and changes nothing; a folder
/// that cannot be opened or locked fails the save with the system's text.
core::Result<ReviewSave> save_review_file(Review& review, StoredReview& known, const std::filesystem::path& path,
                                          std::chrono::milliseconds lock_wait);

/// The last resort for a review that cannot be written to its own file: its rescue copy
/// (rescue_json, with `base` the review as last read or written), whole, as
/// "revue-non-enregistree-" + the review file's name in the first of the folders that
/// takes it (a name already there gets " 2", " 3"… before its extension), so that it
/// can be imported, or put back in place by hand. The file written, or the last failure.
core::Result<std::filesystem::path> write_review_rescue(const Review& review, const Review& base,
                                                        const std::filesystem::path& review_path,
                                                        const std::vector<std::filesystem::path>& folders);

}  // namespace control
