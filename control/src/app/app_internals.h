// What the application object keeps to itself: the change walk and the file-change check.
// Only the application's own sources include this, so the screens and tests that include
// app/app.h do not compile the headers these need.
#pragma once

#include <cstdint>
#include <optional>
#include <vector>

#include "app/app.h"
#include "app/file_change_check.h"
#include "record/changes.h"
#include "record/review_file.h"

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
};

}  // namespace control
