// A desktop that answers in place of the user: scripted dialog answers, a clock the test
// moves, and the error stream kept as lines.
#pragma once

#include <deque>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "app/app_platform.h"

namespace control::testing {

struct FakeDialogs final : Dialogs {
    std::deque<std::vector<std::filesystem::path>> file_answers;
    std::deque<std::optional<std::filesystem::path>> folder_answers;
    std::deque<std::optional<std::size_t>> ask_answers;
    std::deque<std::optional<std::filesystem::path>> save_answers;
    std::optional<DialogTrouble> save_unavailable;  ///< set: no save dialog can be shown
    std::vector<std::filesystem::path> shown;  ///< files shown in the file manager
    std::vector<std::string> titles;    ///< every dialog's title, in order
    std::vector<std::string> messages;  ///< texts of message boxes and questions
    std::vector<std::string> urls;
    /// Runs while any dialog or box is open, before it answers: the user takes time.
    std::function<void()> while_open;

    FilesAnswer pick_files(const std::string& title, const std::vector<FileFilter>&, bool) override {
        titles.push_back(title);
        if (while_open) while_open();
        if (file_answers.empty()) return {};
        auto answer = file_answers.front();
        file_answers.pop_front();
        return answer;
    }
    FolderAnswer pick_folder(const std::string& title) override {
        titles.push_back(title);
        if (while_open) while_open();
        if (folder_answers.empty()) return std::nullopt;
        auto answer = folder_answers.front();
        folder_answers.pop_front();
        return answer;
    }
    SaveAnswer save_file(const std::string& title, const std::string&,
                         const std::vector<FileFilter>&) override {
        titles.push_back(title);
        if (while_open) while_open();
        if (save_unavailable) return SaveAnswer::unavailable_because(*save_unavailable);
        if (save_answers.empty()) return std::nullopt;
        auto answer = save_answers.front();
        save_answers.pop_front();
        return answer;
    }
    bool message(const std::string& title, const std::string& text, MessageLevel) override {
        titles.push_back(title);
        messages.push_back(text);
        if (while_open) while_open();
        return true;
    }
    ButtonAnswer ask(const std::string& title, const std::string& text, MessageLevel,
                     const std::vector<std::string>&) override {
        titles.push_back(title);
        messages.push_back(text);
        if (while_open) while_open();
        if (ask_answers.empty()) return std::nullopt;
        auto answer = ask_answers.front();
        ask_answers.pop_front();
        return answer;
    }
    bool open_url(const std::string& url) override {
        urls.push_back(url);
        return true;
    }
    bool show_in_file_manager(const std::filesystem::path& file) override {
        shown.push_back(file);
        return true;
    }
};

/// The fake's parts stay reachable after the App took ownership of the platform.
struct FakeDesktop {
    FakeDialogs dialogs;
    double monotonic = 0;
    double monotonic_step = 0;  ///< added at every reading, to simulate slow work
    std::vector<std::string> error_lines;
    bool background_saves = false;  ///< autosaves waited for in their frame, unless set
    bool background_file_checks = false;  ///< file-change checks waited for in their frame, unless set
    bool background_reloads = false;      ///< reloads' reads waited for where asked, unless set
    bool background_snapshots = false;    ///< new passes' snapshots waited for where asked, unless set
    bool file_notifications = true;       ///< unset: every file-change check walks the files
};

class FakePlatform final : public AppPlatform {
public:
    explicit FakePlatform(FakeDesktop& desktop) : m_desktop(&desktop) {}
    Dialogs& dialogs() override { return m_desktop->dialogs; }
    double monotonic_seconds() override {
        m_desktop->monotonic += m_desktop->monotonic_step;
        return m_desktop->monotonic;
    }
    void error_line(std::string_view text) override { m_desktop->error_lines.emplace_back(text); }
    bool background_saves() const override { return m_desktop->background_saves; }
    bool background_file_checks() const override { return m_desktop->background_file_checks; }
    bool background_reloads() const override { return m_desktop->background_reloads; }
    bool background_snapshots() const override { return m_desktop->background_snapshots; }
    bool file_notifications() const override { return m_desktop->file_notifications; }

private:
    FakeDesktop* m_desktop;
};

inline std::unique_ptr<AppPlatform> fake_platform(FakeDesktop& desktop) {
    return std::make_unique<FakePlatform>(desktop);
}

}  // namespace control::testing
