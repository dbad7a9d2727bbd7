// Native file dialogs, message boxes, the web browser and the file manager, behind one
// interface so that tests can answer in place of the user.
#pragma once

#include <concepts>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "base/lang.h"

namespace control {

enum class MessageLevel { Info, Warning, Error };

/// One file-type filter of a file dialog: a name and its patterns ("*.ufo", "*.ttf"…).
struct FileFilter {
    std::string name;
    std::vector<std::string> patterns;
};

/// Why no dialog could be shown: its program is not installed, could not be started, or
/// ended with a failure instead of an answer.
struct DialogTrouble {
    enum class Kind { NotInstalled, NotStarted, Failed };
    Kind kind = Kind::NotInstalled;
    std::string program = "zenity";
    int code = 0;  ///< NotStarted: the system's error number; Failed: the exit status
    bool operator==(const DialogTrouble&) const = default;
};

/// Why a dialog could not be shown, in the language's words ("zenity is not installed").
std::string dialog_trouble_text(const DialogTrouble& trouble, Lang lang);

/// What a save dialog answered: the destination chosen; none when the user cancelled;
/// or, when the dialog could not be shown at all, why (`unavailable` set).
struct SaveAnswer {
    SaveAnswer() = default;
    SaveAnswer(std::nullopt_t) {}
    SaveAnswer(std::optional<std::filesystem::path> chosen) : destination(std::move(chosen)) {}
    static SaveAnswer unavailable_because(DialogTrouble why) {
        SaveAnswer answer;
        answer.unavailable = std::move(why);
        return answer;
    }

    std::optional<std::filesystem::path> destination;
    std::optional<DialogTrouble> unavailable;
};

/// What an open dialog or a question answered: what the user chose, empty when they
/// cancelled; or, when the dialog could not be shown at all, why (`unavailable` set, and
/// nothing chosen).
template <typename Choice>
struct DialogAnswer {
    DialogAnswer() = default;
    template <typename From>
        requires std::constructible_from<Choice, From&&>
    DialogAnswer(From&& chosen_value) : chosen(std::forward<From>(chosen_value)) {}
    static DialogAnswer unavailable_because(DialogTrouble why) {
        DialogAnswer answer;
        answer.unavailable = std::move(why);
        return answer;
    }

    Choice chosen{};
    std::optional<DialogTrouble> unavailable;
};

using FilesAnswer = DialogAnswer<std::vector<std::filesystem::path>>;
using FolderAnswer = DialogAnswer<std::optional<std::filesystem::path>>;
using ButtonAnswer = DialogAnswer<std::optional<std::size_t>>;

class Dialogs {
public:
    virtual ~Dialogs() = default;

    /// Asks for one or several existing files; none chosen when the user cancels,
    /// `unavailable` when no dialog could be shown.
    virtual FilesAnswer pick_files(const std::string& title, const std::vector<FileFilter>& filters,
                                   bool multiple) = 0;
    /// Asks for a folder; none chosen when the user cancels, `unavailable` when no dialog
    /// could be shown.
    virtual FolderAnswer pick_folder(const std::string& title) = 0;
    /// Asks where to save, starting from a proposed file name; asks again before replacing a
    /// file. No destination when the user cancels; `unavailable` when no dialog could be
    /// shown (the dialog program is missing or failed).
    virtual SaveAnswer save_file(const std::string& title, const std::string& file_name,
                                 const std::vector<FileFilter>& filters) = 0;
    /// Shows a message with one OK button and waits until it is dismissed; false when no
    /// box could be shown.
    virtual bool message(const std::string& title, const std::string& text, MessageLevel level) = 0;
    /// Shows a message with the given buttons; the index of the button chosen, none when the
    /// box is closed without choosing, `unavailable` when no box could be shown.
    virtual ButtonAnswer ask(const std::string& title, const std::string& text, MessageLevel level,
                             const std::vector<std::string>& buttons) = 0;
    /// Opens a web address in the default browser; false when no opener could be started.
    virtual bool open_url(const std::string& url) = 0;
    /// Shows a file selected in the file manager, or at least its folder; false when nothing
    /// could be started.
    virtual bool show_in_file_manager(const std::filesystem::path& file) = 0;
};

/// The desktop's own dialogs (zenity), browser and file manager (xdg-open, D-Bus). The
/// dialogs block the calling thread until they are closed.
std::unique_ptr<Dialogs> make_desktop_dialogs();

/// The result of a child process run to completion.
struct ProcessOutput {
    bool started = false;  ///< false when the program could not be run at all
    int error = 0;         ///< when not started: the system's error number
    int status = -1;       ///< exit status; -1 when killed by a signal
    std::string out;       ///< everything written on its standard output
};

/// Runs a program found on PATH with an argument vector (no shell), standard input from
/// /dev/null, and waits for it, collecting its standard output.
ProcessOutput run_process(const std::vector<std::string>& argv);

/// Starts a program without waiting for it; false when it could not be started.
bool start_process(const std::vector<std::string>& argv);

/// The user's Documents folder: what `xdg-user-dir DOCUMENTS` names (unless it is only
/// the home folder, which it gives when none is set up), else ~/Documents; only an
/// existing folder counts. None when there is no such folder.
std::optional<std::filesystem::path> documents_folder();

/// "file://" followed by the absolute path with every byte outside the unreserved set and "/"
/// percent-encoded.
std::string file_uri(const std::filesystem::path& path);

}  // namespace control
