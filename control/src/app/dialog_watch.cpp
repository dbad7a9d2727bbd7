/*
 * Wraps a desktop AppPlatform so that each blocking dialog call (file pickers, message boxes,
 * questions) sets a flag and then passes through to the desktop's own dialogs. The application
 * reads and clears that flag with take_dialog_held(). Clock, error stream and background settings
 * go straight to the wrapped desktop. drop_presses_and_text() filters an event list down to key
 * and pointer releases.
 */
#include "app/dialog_watch.h"

#include <algorithm>
#include <utility>

namespace control {

// Holds only pointers, to the desktop's dialogs and to the owner's flag, so it must not outlive
// the WatchedPlatform that owns it.
class WatchedPlatform::Watch final : public Dialogs {
public:
    Watch(Dialogs& dialogs, bool& held) : m_dialogs(&dialogs), m_held(&held) {}

    FilesAnswer pick_files(const std::string& title, const std::vector<FileFilter>& filters, bool multiple) override {
        *m_held = true;
        return m_dialogs->pick_files(title, filters, multiple);
    }
    FolderAnswer pick_folder(const std::string& title) override {
        *m_held = true;
        return m_dialogs->pick_folder(title);
    }
    SaveAnswer save_file(const std::string& title, const std::string& file_name,
                         const std::vector<FileFilter>& filters) override {
        *m_held = true;
        return m_dialogs->save_file(title, file_name, filters);
    }
    bool message(const std::string& title, const std::string& text, MessageLevel level) override {
        *m_held = true;
        return m_dialogs->message(title, text, level);
    }
    ButtonAnswer ask(const std::string& title, const std::string& text, MessageLevel level,
                     const std::vector<std::string>& buttons) override {
        *m_held = true;
        return m_dialogs->ask(title, text, level, buttons);
    }
    // The browser and the file manager open beside the window and do not wait.
    bool open_url(const std::string& url) override { return m_dialogs->open_url(url); }
    bool show_in_file_manager(const std::filesystem::path& file) override {
        return m_dialogs->show_in_file_manager(file);
    }

private:
    Dialogs* m_dialogs;
    bool* m_held;
};

WatchedPlatform::WatchedPlatform(std::unique_ptr<AppPlatform> desktop)
    : m_desktop(std::move(desktop)), m_watch(std::make_unique<Watch>(m_desktop->dialogs(), m_held)) {}

WatchedPlatform::~WatchedPlatform() = default;

Dialogs& WatchedPlatform::dialogs() { return *m_watch; }

// Returns the flag and resets it in one step.
bool WatchedPlatform::take_dialog_held() { return std::exchange(m_held, false); }

void drop_presses_and_text(std::vector<InputEvent>& events) {
    // Releases stay: the toolkit takes the pointer's button from the events too, and would
    // keep it down.
    std::erase_if(events, [](const InputEvent& event) {
        if (const auto* key = std::get_if<KeyEvent>(&event)) return key->pressed;
        if (const auto* pointer = std::get_if<PointerEvent>(&event)) return pointer->pressed;
        // Any event that is neither a key nor a pointer event, typed text among them, is removed.
        return true;
    });
}

}  // namespace control
