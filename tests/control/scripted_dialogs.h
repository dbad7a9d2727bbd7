// Dialogs that answer from a script and record what they were asked.
#pragma once

#include <deque>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "platform/dialogs.h"

namespace control::testing {

// Stands in for the platform's Dialogs. Each call is recorded in a public vector, and the answer
// is taken from the front of a queue the test filled beforehand.
struct ScriptedDialogs final : Dialogs {
    struct Asked {
        std::string title;
        std::string text;
        MessageLevel level;
        std::vector<std::string> buttons;
    };
    struct SaveAsked {
        std::string title;
        std::string file_name;
        std::vector<FileFilter> filters;
    };

    // Answers, taken in order; when a queue is empty the user cancels.
    std::deque<std::vector<std::filesystem::path>> picked;
    // A queued nullopt answers a cancelled save just as an empty queue does.
    std::deque<std::optional<std::filesystem::path>> saved;
    // A queued nullopt is the same as no button chosen.
    std::deque<std::optional<std::size_t>> answers;
    /// Runs while the save dialog is "open", before it answers.
    std::function<void()> during_save;
    /// Set: no save dialog can be shown, for this reason.
    std::optional<DialogTrouble> save_unavailable;

    // What was asked.
    std::vector<std::string> pick_titles;
    // One entry per save_file call, kept even when the dialog then reports itself unavailable.
    std::vector<SaveAsked> saves;
    std::vector<Asked> asked;
    std::vector<std::string> messages;
    std::vector<std::filesystem::path> shown;

    // Filters and the last flag are ignored. An empty queue answers with a default FilesAnswer.
    FilesAnswer pick_files(const std::string& title, const std::vector<FileFilter>&, bool) override {
        pick_titles.push_back(title);
        if (picked.empty()) return {};
        auto answer = picked.front();
        picked.pop_front();
        return answer;
    }
    // Records the title and always answers nothing.
    FolderAnswer pick_folder(const std::string& title) override {
        pick_titles.push_back(title);
        return std::nullopt;
    }
    // The order matters: the call is recorded first, and unavailability is returned before
    // during_save runs. A test that sets save_unavailable never sees during_save called.
    SaveAnswer save_file(const std::string& title, const std::string& file_name,
                         const std::vector<FileFilter>& filters) override {
        saves.push_back({title, file_name, filters});
        if (save_unavailable) return SaveAnswer::unavailable_because(*save_unavailable);
        if (during_save) during_save();
        if (saved.empty()) return std::nullopt;
        auto answer = saved.front();
        saved.pop_front();
        return answer;
    }
    // Keeps only the text and always reports the message shown.
    bool message(const std::string&, const std::string& text, MessageLevel) override {
        messages.push_back(text);
        return true;
    }
    ButtonAnswer ask(const std::string& title, const std::string& text, MessageLevel level,
                     const std::vector<std::string>& buttons) override {
        asked.push_back({title, text, level, buttons});
        if (answers.empty()) return std::nullopt;
        auto answer = answers.front();
        answers.pop_front();
        return answer;
    }
    // Always succeeds and records nothing.
    bool open_url(const std::string&) override { return true; }
    bool show_in_file_manager(const std::filesystem::path& file) override {
        shown.push_back(file);
        return true;
    }
};

}  // namespace control::testing
