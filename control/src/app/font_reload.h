// The reload's read of the open font, on a thread of its own: a source of tens of thousands of
// glyphs takes longer to read than a frame may last. The font is built whole on that thread and
// handed over to the window's, which swaps it in at the start of a frame.
#pragma once

#include <condition_variable>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <mutex>
#include <optional>
#include <vector>

#include "app/file_change_check.h"
#include "base/review_mode.h"
#include "result.h"
#include "source/loaded_font.h"

namespace control {

/// What one read works from: copies, so that nothing of the window's is touched meanwhile.
struct ReloadRequest {
    std::vector<std::filesystem::path> paths;
    ReviewMode mode = ReviewMode::Glyphs;  ///< the read font is put in it
    std::uint64_t font_serial = 0;         ///< the caller's number for the font read again
    /// The stamps the file-change check found, when it asked for the read.
    std::optional<FileStamps> seen;
    /// The previous version's files and the stamps it was read with, to tell whether they
    /// changed too; empty paths when none is loaded.
    std::vector<std::filesystem::path> previous_paths;
    FileStamps previous_stamps;
    std::uint64_t previous_read_number = 0;
};

/// What one read gave, with the request it was made for.
struct ReloadOutcome {
    ReloadRequest request;
    /// The font, compiled in the background as an open does; the reader's text on failure.
    core::Result<std::unique_ptr<LoadedFont>> font = core::fail(std::string());
    bool previous_changed = false;  ///< the previous version's files differ from its stamps
};

class FontReload {
public:
    FontReload();
    /// Does not wait: a read under way ends on its own and its font is dropped on its thread.
    ~FontReload();
    FontReload(const FontReload&) = delete;
    FontReload& operator=(const FontReload&) = delete;

    /// Starts reading; false when a read is under way or its outcome not taken yet.
    bool start(ReloadRequest request);
    /// The outcome of the last read once it is done, taken once; none before.
    std::optional<ReloadOutcome> take();
    /// A read is under way or its outcome not taken yet.
    bool busy() const;
    /// Waits until the read under way, if any, is done.
    void wait();

private:
    struct Shared {
        mutable std::mutex mutex;
        std::condition_variable finished;
        bool reading = false;
        std::optional<ReloadOutcome> outcome;
    };
    // Shared with the reading thread, which outlives this object when the program ends
    // during a read.
    std::shared_ptr<Shared> m_shared;
};

/// Lets the font go on another thread: a font of tens of thousands of glyphs takes longer to
/// free than a frame may last. Nothing else may hold a part of it that is not shared.
void let_go_beside(std::unique_ptr<LoadedFont> font);

}  // namespace control
