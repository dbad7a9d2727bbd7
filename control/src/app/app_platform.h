// What the application object asks of the desktop beside the window: dialogs and message
// boxes, a monotonic clock for time slices, and the standard error stream. Tests use a fake.
#pragma once

#include <memory>
#include <string_view>

#include "platform/dialogs.h"

namespace control {

class AppPlatform {
public:
    virtual ~AppPlatform() = default;
    /// File dialogs, message boxes, the browser and the file manager.
    virtual Dialogs& dialogs() = 0;
    /// Seconds of a clock that never goes back; only differences mean anything.
    virtual double monotonic_seconds() = 0;
    /// Writes the text and a line feed on the standard error stream.
    virtual void error_line(std::string_view text) = 0;
    /// Whether the autosave runs on its own thread while frames go on (the desktop), or
    /// is waited for in the frame that starts it (tests that look at the file next).
    virtual bool background_saves() const { return true; }
    /// Whether the file-change check walks the font's files on its own thread while frames
    /// go on (the desktop), or is waited for in the frame that starts it (tests).
    virtual bool background_file_checks() const { return true; }
    /// Whether a reload reads the font on its own thread while frames go on drawing the old
    /// one (the desktop), or is waited for where it is asked (tests).
    virtual bool background_reloads() const { return true; }
    /// Whether a new pass's snapshot is copied and read on its own threads while frames go on
    /// (the desktop), or is waited for where it is asked (tests).
    virtual bool background_snapshots() const { return true; }
    /// Whether the file-change check may rely on the system's notifications of changes (the
    /// desktop), or walks the files at every check, as on a network share (tests).
    virtual bool file_notifications() const { return true; }
};

/// The desktop's dialogs (zenity), the steady clock and the real standard error stream.
std::unique_ptr<AppPlatform> make_desktop_platform();

}  // namespace control
