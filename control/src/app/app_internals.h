// What the application object keeps to itself: the change walk, the file-change check and the
// reload's read.
// Only the application's own sources include this, so the screens and tests that include
// app/app.h do not compile the headers these need.
#pragma once

#include <cstdint>
#include <optional>
#include <vector>

#include "app/app.h"
#include "app/file_change_check.h"
#include "app/font_reload.h"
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

    /// The reload's read, off the interface thread, and what it was asked with: the font's
    /// number and the stamps the check had found (none for a reload asked for by hand).
    FontReload reload;
    std::uint64_t reading_serial = 0;
    std::optional<FileStamps> reading_seen;
    /// The files changed again while the read was under way: its font is dropped and the
    /// files are read again when it ends (with the stamps the check then found, if any).
    bool read_again = false;
    std::optional<FileStamps> read_again_seen;
};

}  // namespace control
