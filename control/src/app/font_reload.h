// The reload's read of the open font, on the application's worker: a source of tens of thousands
// of glyphs takes longer to read than a frame may last. The font is built whole there and handed
// over to the window's thread, which swaps it in at the start of a frame.
#pragma once

#include <condition_variable>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <mutex>
#include <optional>
#include <vector>

#include "app/app_worker.h"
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
    /// The font, its compilation waiting to be started; the reader's text on failure.
    core::Result<std::unique_ptr<LoadedFont>> font = core::fail(std::string());
    bool previous_changed = false;  ///< the previous version's files differ from its stamps
};

/// Ends the build of the font under way, if any, and leaves it waiting to be started again, as a
/// font read with `CompileStart::WhenAsked` waits: a read of newer files is about to begin, and
/// the build, with its own copies of the font for the compiler, would hold them beside the
/// read for files that are gone. Should the read fail, the font shown is built again.
void set_aside_build(LoadedFont& font);

/// Waits, for a second at most, until no build runs: a build ended because its font was
/// replaced stops at its next look, which hashing its files for the build cache may put off a
/// while, and holds its font until then. A build started beside it would add its own copies
/// for the compiler to that font and the font shown.
void wait_for_superseded_builds();

class FontReload {
public:
    /// Reads on `worker`, which outlives this object.
    explicit FontReload(AppWorker& worker);
    /// Does not wait: a read under way ends on the worker, which drops its font.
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
    AppWorker& m_worker;
    // Shared with the read on the worker, which may end after this object.
    std::shared_ptr<Shared> m_shared;
};

}  // namespace control
