// The review file: the JSON form of a Review, read strictly and written whole.
#pragma once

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

/// A review file that exists but could not be read as a review.
struct UnreadableReview {
    std::filesystem::path file;
    std::string reason;  ///< the reader's or the system's text
    /// Where the file was moved; none when even that failed (see `move_error`).
    std::optional<std::filesystem::path> moved_to;
    std::string move_error;

    bool operator==(const UnreadableReview&) const = default;
};

struct ReviewLoad {
    std::optional<Review> review;  ///< none: start a new review
    std::optional<UnreadableReview> unreadable;  ///< set: tell the user
};

/// The stored review, or none when there is no file. A file that exists but cannot be
/// read as a review is not left to be overwritten by the next save: it is renamed
/// beside itself to name + ".illisible-" + the UTC date-time (YYYYMMDDTHHMMSSZ), and
/// `unreadable` says so; the caller starts a new review as for a missing file and
/// shows `unreadable_review_text`.
ReviewLoad load_review(const std::filesystem::path& path);

/// The message for the user about a review file set aside, in the interface language.
std::string unreadable_review_text(const UnreadableReview& unreadable, Lang lang);

/// Writes the review file whole, through a temporary file beside it renamed over it
/// (write_file_whole). On failure the error is the system's text, the review file is
/// unchanged and no temporary file is left.
core::Result<void> write_review_file(const Review& review, const std::filesystem::path& path);

/// The last resort for a review that cannot be written to its own file: the same JSON,
/// whole, as "revue-non-enregistree-" + the review file's name in the first of the
/// folders that takes it (a name already there gets " 2", " 3"… before its extension),
/// so that it can be put back in place by hand. The file written, or the last failure.
core::Result<std::filesystem::path> write_review_rescue(const Review& review, const std::filesystem::path& review_path,
                                                        const std::vector<std::filesystem::path>& folders);

}  // namespace control
