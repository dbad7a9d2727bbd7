/*
 * Stores a review as pretty JSON and reads it back. The Record specializations let the generic
 * record reader parse marks, entries, passes, reviews and rescue copies, while writing builds
 * Values by hand so that empty notes, styles and mark lists are left out. Each load and save first
 * tries to take an exclusive flock on the review's folder through FolderTurn, polling until a wait
 * runs out. A save compares the file's stat stamp with the stamp known from the last read or
 * write. When they differ and the file's review differs from the known one, the window's review is
 * merged with the file's before the file is rewritten whole.
 */
#include "record/review_file.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cmath>
#include <cstring>
#include <system_error>
#include <thread>

#include "base/clock_text.h"
#include "base/data_dir.h"
#include "base/file_io.h"
#include "base/stale_temporaries.h"
#include "base/text.h"
#include "json/record_reader.h"
#include "json/writer.h"
#include "record/review_merge.h"
#include "record/snapshot.h"

namespace core::json {

// The reader needs x and y, while st and n may be absent, which matches entry_value leaving them
// out when empty.
template <>
struct Record<control::Mark> {
    using M = control::Mark;
    static constexpr std::string_view name = "Mark";
    static constexpr auto fields =
        json::fields(required("x", &M::x), required("y", &M::y), field("st", &M::st), field("n", &M::n));
};

// Only the status s is required, so an entry written without note or marks reads back with both
// empty.
template <>
struct Record<control::Entry> {
    using E = control::Entry;
    static constexpr std::string_view name = "Entry";
    static constexpr auto fields = json::fields(required("s", &E::s), field("n", &E::n), field("m", &E::m));
};

// Every member is optional here, though pass_value always writes all five, with list and pos as
// null when absent.
template <>
struct Record<control::Pass> {
    using P = control::Pass;
    static constexpr std::string_view name = "Pass";
    static constexpr auto fields =
        json::fields(field("list", &P::list), field("st", &P::st), field("pos", &P::pos),
                     field("before", &P::before), field("created", &P::created));
};

template <>
struct Record<control::Review> {
    using R = control::Review;
    static constexpr std::string_view name = "Review";
    static constexpr auto fields =
        json::fields(field("family", &R::family), field("paths", &R::paths), field("passes", &R::passes),
                     field("current", &R::current), field("hidden", &R::hidden));
};

/// A rescue copy: a review file with, besides, the review it was based on.
template <>
struct Record<control::RescueCopy> {
    using R = control::RescueCopy;
    static constexpr std::string_view name = "Review";
    // The same keys as a review plus base, so a rescue copy's root is a review file's root with
    // one more member.
    static constexpr auto fields = json::fields(field("family", &R::family), field("paths", &R::paths),
                                                field("passes", &R::passes), field("current", &R::current),
                                                field("hidden", &R::hidden), field("base", &R::base));
};

}  // namespace core::json

namespace control {

namespace fs = std::filesystem;
using core::json::Value;

namespace {

Value texts_value(const std::vector<std::string>& texts) {
    Value array = Value::array();
    for (const auto& t : texts) array.push(Value(t));
    return array;
}

// s is always written, n only when not empty, and m only when at least one finite mark remains.
// For example, an entry whose single mark has x = NaN is written with no "m" member at all.
Value entry_value(const Entry& entry) {
    Value v = Value::object();
    v.set("s", entry.s);
    if (!entry.n.empty()) v.set("n", entry.n);
    Value marks = Value::array();
    for (const Mark& mark : entry.m) {
        // A coordinate without a number form would be written null, which no reader
        // takes back: such a mark is left out rather than lose the whole file.
        if (!std::isfinite(mark.x) || !std::isfinite(mark.y)) continue;
        Value m = Value::object();
        m.set("x", mark.x);
        m.set("y", mark.y);
        if (!mark.st.empty()) m.set("st", mark.st);
        if (!mark.n.empty()) m.set("n", mark.n);
        marks.push(std::move(m));
    }
    if (!marks.as_array()->empty()) v.set("m", std::move(marks));
    return v;
}

// list and pos are written as null rather than left out when the pass has none.
Value pass_value(const Pass& pass) {
    Value::Object st;  // the map's keys are unique and already in order
    st.reserve(pass.st.size());
    for (const auto& [name, entry] : pass.st) st.emplace_back(name, entry_value(entry));
    Value v = Value::object();
    v.set("list", pass.list ? texts_value(*pass.list) : Value());
    v.set("st", std::move(st));
    v.set("pos", pass.pos ? Value(*pass.pos) : Value());
    v.set("before", texts_value(pass.before));
    v.set("created", pass.created);
    return v;
}

/// A review as read, made whole as a stored review is: at least one pass, `current`
/// among them.
core::Result<Review> checked_review(Review review) {
    // Any mark with a non-finite coordinate fails the whole review and names its item, even though
    // the writer never writes such a mark.
    for (const Pass& pass : review.passes) {
        for (const auto& [name, entry] : pass.st) {
            for (const Mark& mark : entry.m) {
                if (!std::isfinite(mark.x) || !std::isfinite(mark.y))
                    return core::fail("coordonnée de repère non finie : " + name);
            }
        }
    }
    // For example, a review with no passes gets one and current becomes 0, and current 5 with
    // three passes becomes 2.
    if (review.passes.empty()) review.passes.push_back(first_pass());
    if (review.current >= review.passes.size()) review.current = review.passes.size() - 1;
    return review;
}

/// The first free name of the form name.illisible-STAMP[-N] beside the file.
fs::path set_aside_path(const fs::path& file) {
    fs::path base = file;
    base += ".illisible-";
    base += date_time_stamp(std::chrono::system_clock::now());
    fs::path candidate = base;
    std::error_code ec;
    // symlink_status makes a dangling link count as taken. An error in the check reads as "does
    // not exist" and ends the search on that candidate. The names go base, base-2, base-3 and so
    // on.
    for (int n = 2; fs::exists(fs::symlink_status(candidate, ec)); ++n) {
        candidate = base;
        candidate += '-';
        candidate += std::to_string(n);
    }
    return candidate;
}

/// The review folder held for one read or one save, so that two windows never read and
/// write a review file at the same moment. Taken within the given wait or not at all:
/// `held` says which, `error` why not when the folder could not be opened or locked.
class FolderTurn {
public:
    FolderTurn(const fs::path& file, std::chrono::milliseconds wait) {
        // A bare file name locks the current directory.
        const fs::path folder = file.parent_path().empty() ? fs::path(".") : file.parent_path();
        m_fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        if (m_fd < 0) {
            m_error = std::strerror(errno);
            return;
        }
        const auto until = std::chrono::steady_clock::now() + wait;
        // A zero wait still makes one attempt. EINTR retries at once, and only EWOULDBLOCK waits 5
        // ms and tries again until the deadline.
        for (;;) {
            // The lock is advisory: it only holds off others who also flock this folder.
            if (::flock(m_fd, LOCK_EX | LOCK_NB) == 0) {
                m_held = true;
                return;
            }
            if (errno == EINTR) continue;
            if (errno != EWOULDBLOCK) {
                m_error = std::strerror(errno);
                return;
            }
            if (std::chrono::steady_clock::now() >= until) return;
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
    }
    ~FolderTurn() {
        if (m_fd >= 0) ::close(m_fd);  // closing the folder ends the turn
    }
    FolderTurn(const FolderTurn&) = delete;
    FolderTurn& operator=(const FolderTurn&) = delete;

    bool held() const { return m_held; }
    /// Not held because another holder kept it for the whole wait.
    bool busy() const { return !m_held && m_error.empty(); }
    const std::string& error() const { return m_error; }

private:
    int m_fd = -1;
    bool m_held = false;
    std::string m_error;
};

}  // namespace

// A missing file is no failure: it gives a default stamp with exists false, which a later save
// compares like any other stamp.
core::Result<ReviewFileStamp> review_file_stamp(const fs::path& path) {
    struct stat st {};
    if (::stat(path.c_str(), &st) != 0) {
        if (errno == ENOENT) return ReviewFileStamp{};
        return core::fail(std::strerror(errno));
    }
    ReviewFileStamp stamp;
    stamp.exists = true;
    stamp.device = std::uint64_t(st.st_dev);
    stamp.inode = std::uint64_t(st.st_ino);
    stamp.size = std::uint64_t(st.st_size);
    // For example, 2 s and 5 ns give 2000000005.
    stamp.modified_ns = std::int64_t(st.st_mtim.tv_sec) * 1'000'000'000 + st.st_mtim.tv_nsec;
    return stamp;
}

// The UTF-8 check comes first, then the record reader, then checked_review.
core::Result<Review> parse_review(std::string_view bytes) {
    if (!is_utf8(bytes)) return core::fail("stream did not contain valid UTF-8");
    auto read = core::json::read_document<Review>(bytes);
    if (!read) return read;
    return checked_review(std::move(read.value()));
}

namespace {

Value review_value(const Review& review) {
    Value passes = Value::array();
    for (const Pass& pass : review.passes) passes.push(pass_value(pass));
    Value root = Value::object();
    root.set("family", review.family);
    root.set("paths", texts_value(review.paths));
    root.set("passes", std::move(passes));
    root.set("current", review.current);
    root.set("hidden", texts_value(review.hidden));
    return root;
}

}  // namespace

std::string review_json(const Review& review) { return core::json::to_pretty_string(review_value(review)); }

// The base is nested whole under "base", in the same shape as the review itself.
std::string rescue_json(const Review& review, const Review& base) {
    Value root = review_value(review);
    root.set("base", review_value(base));
    return core::json::to_pretty_string(root);
}

// Both the review and its base go through checked_review, so a bad mark in the base fails the
// whole copy.
core::Result<RescuedReview> parse_rescue_copy(std::string_view bytes) {
    if (!is_utf8(bytes)) return core::fail("stream did not contain valid UTF-8");
    auto read = core::json::read_document<RescueCopy>(bytes);
    if (!read) return read.failure();
    RescueCopy& copy = read.value();
    core::Result<Review> review = checked_review(
        Review{std::move(copy.family), std::move(copy.paths), std::move(copy.passes), copy.current, std::move(copy.hidden)});
    if (!review) return review.failure();
    RescuedReview out{std::move(*review), std::nullopt};
    if (copy.base) {
        core::Result<Review> base = checked_review(std::move(*copy.base));
        if (!base) return base.failure();
        out.base = std::move(*base);
    }
    return out;
}

// The load goes on when the turn is not held; only the renaming below depends on it.
ReviewLoad load_review(const fs::path& path) {
    // Reading needs no turn (a file is only ever replaced whole); setting one aside does.
    const FolderTurn turn(path, k_review_load_wait);
    core::Result<ReviewFileStamp> stamp = review_file_stamp(path);
    // When stat fails, the file counts as left in place and no stamp is given, so a later save
    // reads the file before writing.
    if (!stamp) return ReviewLoad{std::nullopt, UnreadableReview{path, stamp.error(), true, {}, {}}, std::nullopt};
    if (!stamp->exists) return ReviewLoad{std::nullopt, std::nullopt, *stamp};
    UnreadableReview unreadable{path, {}, false, {}, {}};
    if (auto bytes = read_file(path)) {
        auto review = parse_review(*bytes);
        if (review) {
            resolve_snapshot_paths(*review, path);
            return ReviewLoad{std::move(review).value(), std::nullopt, *stamp};
        }
        unreadable.reason = review.error();
    } else {
        unreadable.reason = bytes.error();
    }
    if (!turn.held()) {
        // Another window holds the folder: the file may be its new review half seen. Left
        // where it is, unstamped, so that a save reads it again before writing.
        unreadable.left_in_place = true;
        return ReviewLoad{std::nullopt, std::move(unreadable), std::nullopt};
    }
    // Once renamed, the path holds nothing, so the stamp becomes "absent". If the rename fails, no
    // stamp is returned and the next save reads the file again.
    std::error_code ec;
    const fs::path aside = set_aside_path(path);
    fs::rename(path, aside, ec);
    std::optional<ReviewFileStamp> now;
    if (ec) {
        unreadable.move_error = ec.message();
    } else {
        unreadable.moved_to = aside;
        now = ReviewFileStamp{};
    }
    return ReviewLoad{std::nullopt, std::move(unreadable), now};
}

// The cases are checked in order: left in place, then moved, else the move error. The reason is
// always appended after a colon.
std::string unreadable_review_text(const UnreadableReview& u, Lang lang) {
    const bool fr = lang == Lang::Fr;
    std::string text;
    if (u.left_in_place) {
        text = fr ? "Revue impossible à lire « " : "Could not read the review \"";
        text += path_text(u.file.filename());
        text += fr ? " », laissée en place" : "\", left in place";
    } else if (u.moved_to) {
        text = fr ? "Revue illisible, mise de côté sous « " : "Unreadable review set aside as \"";
        text += path_text(u.moved_to->filename());
        text += fr ? " »" : "\"";
    } else {
        text = fr ? "Revue illisible « " : "Unreadable review \"";
        text += path_text(u.file.filename());
        text += fr ? " », impossible de la mettre de côté (" : "\", could not set it aside (";
        text += u.move_error;
        text += ")";
    }
    text += fr ? " : " : ": ";
    text += u.reason;
    return text;
}

core::Result<void> write_review_file(const Review& review, const fs::path& path) {
    return write_file_whole(path, review_json(review));
}

// Another holder keeping the folder for the whole wait gives Busy rather than a failure. An open
// or lock error fails with that error's text.
core::Result<ReviewSave> save_review_file(Review& review, StoredReview& known, const fs::path& path,
                                          std::chrono::milliseconds lock_wait) {
    const FolderTurn turn(path, lock_wait);
    if (turn.busy()) return ReviewSave::Busy;
    if (!turn.held()) return core::fail(turn.error());
    core::Result<ReviewFileStamp> now = review_file_stamp(path);
    if (!now) return now.failure();
    bool merged = false;
    // The file is only read when its stamp differs from the known one and it still exists. If it
    // vanished, the window's review is simply written. A changed stamp with the same content, such
    // as a file only touched, gives no merge.
    if (known.stamp != *now && now->exists) {
        core::Result<std::string> bytes = read_file(path);
        if (!bytes) return bytes.failure();
        core::Result<Review> theirs = parse_review(*bytes);
        // A file that no longer parses fails the save instead of being overwritten.
        if (!theirs) return core::fail(path_text(path.filename()) + " : " + theirs.error());
        resolve_snapshot_paths(*theirs, path);
        if (*theirs != known.review) {
            review = merge_review(known.review, review, *theirs);
            merged = true;
        }
        // What the file holds is in `review` now: a failed write below must not make the
        // next save take the file's entries for changes of this window's own.
        known = StoredReview{std::move(*theirs), *now};
    }
    if (auto written = write_review_file(review, path); !written) return written.failure();
    core::Result<ReviewFileStamp> after = review_file_stamp(path);
    // If the stamp cannot be read after writing, known keeps no stamp, so the next save reads the
    // file and compares its content before writing.
    known = StoredReview{review, after ? std::optional(*after) : std::nullopt};
    remove_stale_temporaries(path);
    return merged ? ReviewSave::Merged : ReviewSave::Written;
}

// The folders are tried in order and the first successful write returns its path. Otherwise the
// last failure is returned, or "no folder to write into" when the list is empty.
core::Result<fs::path> write_review_rescue(const Review& review, const Review& base, const fs::path& review_path,
                                           const std::vector<fs::path>& folders) {
    const std::string json = rescue_json(review, base);
    const std::string name = "revue-non-enregistree-" + path_text(review_path.filename());
    core::Result<fs::path> last = core::fail("no folder to write into");
    for (const fs::path& folder : folders) {
        const fs::path file = unused_file_name(folder, name);
        if (auto written = write_file_whole(file, json); !written) {
            last = written.failure();
            continue;
        }
        return file;
    }
    return last;
}

}  // namespace control
