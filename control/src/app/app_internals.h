// What the application object keeps to itself: the change walk, the file-change check and the
// autosave. Only the application's own sources include this, so the screens and tests that
// include app/app.h do not compile the headers these need.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "app/app.h"
#include "app/file_change_check.h"
#include "record/changes.h"
#include "record/review_file.h"
#include "record/review_saver.h"

namespace control {

struct App::Internals {
    /// The change walk: the item list and the two fonts it was started over, so that it
    /// stops when any of them goes away.
    ChangeScan change_walk;
    std::vector<std::size_t> change_items;
    const LoadedFont* change_font = nullptr;
    const LoadedFont* change_previous = nullptr;

    /// The file stamps met when a reload failed: the same broken files are not read again
    /// every check, only once they change.
    std::optional<FileStamps> failed_reload_stamps;
    /// The file-change check's walk, off the interface thread, and the number of the font
    /// it may be walking for: bumped each time another font (or a reload) takes its place.
    FileChangeCheck file_check;
    std::uint64_t font_serial = 0;

    /// What the open review's window last knew of its file: a save merges from it.
    StoredReview stored;
    bool save_failing = false;  ///< the last write failed; told once, retried slowly
    bool save_busy = false;     ///< the last save found the folder held elsewhere
    /// The autosave's thread; `stored` is its own while a save is under way.
    std::unique_ptr<ReviewSaver> saver = std::make_unique<ReviewSaver>();
    /// Entries of the current pass changed since the last hand-off to the saver.
    std::set<std::string, std::less<>> touched;
    bool whole_dirty = true;  ///< something else changed: the next hand-off is whole
    std::string save_error;   ///< the system's text of the last failed write
};

}  // namespace control
