// The review file: the JSON form of a Review, read strictly and written whole.
#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "app/review.h"
#include "app/settings.h"
#include "result.h"

namespace control {

/// Reads a review from the bytes of a review file. A review without a pass gets a first
/// pass created now; `current` past the passes is lowered to the last. The error is
/// the reader's text with its position.
core::Result<Review> parse_review(std::string_view bytes);

/// The review file's text: pretty JSON, no final line feed.
std::string review_json(const Review& review);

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

/// Saves a window's review without undoing what another window wrote meanwhile: when
/// the file is not as `known` says (it changed, or was never looked at), it is read
/// again and `review` becomes merge_review(known.review, review, the file) before it is
/// written. True when the file held changes made elsewhere, now in `review`. On success
/// `known` is what was written, and the temporaries of this file left by writes that
/// ended long ago are removed. A file that cannot be looked at or read fails the save
/// and is never written over; `known` then still describes what `review` was merged
/// from. Reads and writes of the review folder take turns with other processes'.
core::Result<bool> save_review_file(Review& review, StoredReview& known, const std::filesystem::path& path);

/// The last resort for a review that cannot be written to its own file: the same JSON,
/// whole, as "revue-non-enregistree-" + the review file's name in the first of the
/// folders that takes it (a name already there gets " 2", " 3"… before its extension),
/// so that it can be put back in place by hand. The file written, or the last failure.
core::Result<std::filesystem::path> write_review_rescue(const Review& review, const std::filesystem::path& review_path,
                                                        const std::vector<std::filesystem::path>& folders);

}  // namespace control
