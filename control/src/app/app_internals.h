// What the application object keeps to itself: its workers, the change walk, the file-change
// check and the reload's read.
// Only the application's own sources include this, so the screens and tests that include
// app/app.h do not compile the headers these need.
#pragma once

#include <cstdint>
#include <limits>
#include <optional>
#include <vector>

#include "app/app.h"
#include "app/app_worker.h"
#include "app/file_change_check.h"
#include "app/font_reload.h"
#include "app/pass_snapshot.h"
#include "record/changes.h"
#include "record/review_file.h"

namespace control {

struct App::Internals {
    /// Without notifications to rely on, no folder is watched and every check walks.
    explicit Internals(bool file_notifications)
        : file_check(checks, file_notifications ? std::numeric_limits<std::size_t>::max() : 0) {}

    /// The two threads beside the frames, made first so that they stop last: one reads the
    /// font again and frees the fonts replaced or closed (all of a font's memory comes and goes
    /// there), the other walks the files, so that a change made during a read is seen while
    /// the read runs and the next read starts as soon as it is done.
    AppWorker reads;
    AppWorker checks;
    /// The third, for a new pass's snapshot, which on a busy disk takes a minute to copy and
    /// flush: a reload is not held up behind it. Made after `reads`, which its snapshot's read
    /// goes on to, so that it stops first.
    AppWorker copies;

    /// The change walk: the item list and the two fonts it was started over (the font's
    /// number, the previous version's read), so that it stops when any of them goes away. A
    /// font read again may come at the address of the one it replaces.
    ChangeScan change_walk;
    std::vector<std::size_t> change_items;
    std::uint64_t change_font_serial = 0;
    std::uint64_t change_previous_read = 0;

    /// The file stamps met when a reload failed: the same broken files are not read again
    /// every check, only once they change.
    std::optional<FileStamps> failed_reload_stamps;
    /// The file-change check's walk, off the interface thread, and the number of the font
    /// it may be walking for: bumped each time another font (or a reload) takes its place.
    FileChangeCheck file_check;
    std::uint64_t font_serial = 0;

    /// The reload's read, off the interface thread, and what it was asked with: the font's
    /// number and the stamps the check had found (none for a reload asked for by hand).
    FontReload reload{reads};

    /// The snapshot of the pass asked for, copied and read beside the frames.
    PassSnapshot pass_snapshot{copies, reads};
    std::uint64_t reading_serial = 0;
    std::optional<FileStamps> reading_seen;
    /// The files changed again while the read was under way: its font is swapped in all the
    /// same and the files are read again at once (with the stamps the check then found, if any).
    bool read_again = false;
    std::optional<FileStamps> read_again_seen;
};

}  // namespace control
