// The desktop as the application sees it, noting when a dialog or a message box held the frame:
// what was typed at the window meanwhile answered no question the window asked.
#pragma once

#include <memory>
#include <vector>

#include "app/app_platform.h"
#include "platform/app_interface.h"

namespace control {

/// Passes every call on to the desktop it wraps; a call that blocks until the user answers
/// (a file dialog, a message box, a question) is noted.
class WatchedPlatform final : public AppPlatform {
public:
    explicit WatchedPlatform(std::unique_ptr<AppPlatform> desktop);
    ~WatchedPlatform() override;
    Dialogs& dialogs() override;
    double monotonic_seconds() override { return m_desktop->monotonic_seconds(); }
    void error_line(std::string_view text) override { m_desktop->error_line(text); }
    bool background_saves() const override { return m_desktop->background_saves(); }
    bool background_file_checks() const override { return m_desktop->background_file_checks(); }
    bool background_reloads() const override { return m_desktop->background_reloads(); }
    bool background_snapshots() const override { return m_desktop->background_snapshots(); }
    bool file_notifications() const override { return m_desktop->file_notifications(); }

    /// Whether a dialog held the frame since the last call; clears the note.
    bool take_dialog_held();

private:
    class Watch;
    std::unique_ptr<AppPlatform> m_desktop;
    std::unique_ptr<Watch> m_watch;
    bool m_held = false;
};

/// Takes out every key press (auto-repeats included), pointer press and piece of typed text;
/// releases stay, so that no key or button stays down for the toolkit.
void drop_presses_and_text(std::vector<InputEvent>& events);

}  // namespace control
