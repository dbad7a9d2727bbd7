/*
 * Runs desktop helper programs (zenity, xdg-open, gdbus, xdg-user-dir) as child processes and
 * turns their exit status and standard output into answers for the interface. DesktopDialogs
 * builds each zenity argument list and hands it to run_process, which spawns through posix_spawnp
 * with stdout on a pipe, reads it to its end, then waits for the exit status. Every dialog method
 * first asks unavailable_reason whether zenity ran at all, and only then reads a choice from its
 * output. start_process is used where no output is wanted, and a detached thread reaps the child.
 * file_uri and documents_folder are path helpers; show_in_file_manager relies on file_uri.
 */
#include "platform/dialogs.h"

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <thread>

#include "compile/compiler_process.h"

extern char** environ;

namespace control {

// NotInstalled and NotStarted return early; Failed leaves the switch and shares the status text,
// so {Failed, "zenity", 5} in English reads "zenity ended with status 5". NotStarted appends
// strerror of the stored error number.
std::string dialog_trouble_text(const DialogTrouble& trouble, Lang lang) {
    switch (trouble.kind) {
        case DialogTrouble::Kind::NotInstalled:
            return trouble.program + std::string(tr(lang, " n'est pas installé", " is not installed"));
        case DialogTrouble::Kind::NotStarted:
            return trouble.program + std::string(tr(lang, " n'a pas pu démarrer", " could not be started")) +
                   std::string(label_separator(lang)) + std::strerror(trouble.code);
        case DialogTrouble::Kind::Failed: break;
    }
    return trouble.program + std::string(tr(lang, " s'est arrêté avec le code ", " ended with status ")) +
           std::to_string(trouble.code);
}

namespace {

// The pointers borrow each string's buffer, so they stay valid only while argv lives unchanged;
// the trailing nullptr ends the list as posix_spawnp requires.
std::vector<char*> c_argv(const std::vector<std::string>& argv) {
    std::vector<char*> out;
    out.reserve(argv.size() + 1);
    for (const auto& a : argv) out.push_back(const_cast<char*>(a.c_str()));
    out.push_back(nullptr);
    return out;
}

// Spawns with stdin from /dev/null and, when out_fd is given, stdout into it. The dialog
// tool's own toolkit warnings are not ours to print: its stderr goes to /dev/null.
// On failure gives -1 with the system's error number in `error` (when given).
pid_t spawn(const std::vector<std::string>& argv, int out_fd, int* error = nullptr) {
    // With no program name there is nothing at args[0]; ENOENT makes unavailable_reason report the
    // program as not installed.
    if (argv.empty()) {
        if (error) *error = ENOENT;
        return -1;
    }
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, "/dev/null", O_WRONLY, 0);
    // The pipe was made with O_CLOEXEC, so its own descriptor closes at exec, while the dup2 copy
    // on stdout stays open in the child.
    if (out_fd >= 0) posix_spawn_file_actions_adddup2(&actions, out_fd, STDOUT_FILENO);
    // The dialog tool gets every signal at its default: this program ignores SIGPIPE.
    posix_spawnattr_t attributes;
    posix_spawnattr_init(&attributes);
    core::start_with_default_signals(attributes, 0);
    auto args = c_argv(argv);
    pid_t pid = -1;
    // posix_spawnp searches PATH and returns an error number instead of setting errno, which is
    // why rc itself is stored.
    int rc = posix_spawnp(&pid, args[0], &actions, &attributes, args.data(), environ);
    posix_spawnattr_destroy(&attributes);
    posix_spawn_file_actions_destroy(&actions);
    if (rc != 0 && error) *error = rc;
    return rc == 0 ? pid : -1;
}

// Retries when a signal interrupts the wait. Gives -1 when waitpid fails or the child did not exit
// normally (e.g. killed), which unavailable_reason treats as a failure.
int wait_for(pid_t pid) {
    int status = 0;
    while (waitpid(pid, &status, 0) < 0) {
        if (errno != EINTR) return -1;
    }
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// Strips every trailing CR and LF, so "/tmp/a\r\n" becomes "/tmp/a".
std::string without_final_newline(std::string text) {
    while (!text.empty() && (text.back() == '\n' || text.back() == '\r')) text.pop_back();
    return text;
}

// Empty lines are dropped and a last line without newline is kept: "a\n\nb" gives {"a", "b"}.
std::vector<std::string> split_lines(const std::string& text) {
    std::vector<std::string> lines;
    std::size_t start = 0;
    while (start < text.size()) {
        std::size_t end = text.find('\n', start);
        if (end == std::string::npos) end = text.size();
        if (end > start) lines.push_back(text.substr(start, end - start));
        start = end + 1;
    }
    return lines;
}

void add_filters(std::vector<std::string>& argv, const std::vector<FileFilter>& filters) {
    for (const auto& f : filters) {
        // Name "Images" with patterns {"*.png", "*.jpg"} gives "--file-filter=Images | *.png
        // *.jpg".
        std::string arg = "--file-filter=" + f.name + " |";
        for (const auto& p : f.patterns) arg += " " + p;
        argv.push_back(arg);
    }
}

/// Why the dialog tool did not show its dialog; none when it answered. zenity ends with 0
/// for a choice and 1 for a cancel (or a closed box); anything else is its failure.
std::optional<DialogTrouble> unavailable_reason(const ProcessOutput& result) {
    using Kind = DialogTrouble::Kind;
    // Not starting because the program is missing (ENOENT) counts as not installed with code 0;
    // any other start error keeps its error number.
    if (!result.started) {
        if (result.error == ENOENT) return DialogTrouble{Kind::NotInstalled, "zenity", 0};
        return DialogTrouble{Kind::NotStarted, "zenity", result.error};
    }
    if (result.status != 0 && result.status != 1) return DialogTrouble{Kind::Failed, "zenity", result.status};
    return std::nullopt;
}

const char* level_icon(MessageLevel level) {
    switch (level) {
        case MessageLevel::Error: return "--icon-name=dialog-error";
        case MessageLevel::Warning: return "--icon-name=dialog-warning";
        case MessageLevel::Info: break;
    }
    return "--icon-name=dialog-information";
}

class DesktopDialogs final : public Dialogs {
public:
    FilesAnswer pick_files(const std::string& title, const std::vector<FileFilter>& filters,
                           bool multiple) override {
        std::vector<std::string> argv = {"zenity", "--file-selection", "--title=" + title};
        // A newline separator lets split_lines cut the output into one path per line.
        if (multiple) argv.insert(argv.end(), {"--multiple", "--separator=\n"});
        add_filters(argv, filters);
        auto result = run_process(argv);
        if (auto why = unavailable_reason(result)) return FilesAnswer::unavailable_because(*why);
        std::vector<std::filesystem::path> paths;
        // Status 1 is a cancel: an empty list, distinct from an unavailable dialog.
        if (result.status != 0) return paths;
        for (auto& line : split_lines(result.out)) paths.emplace_back(line);
        return paths;
    }

    FolderAnswer pick_folder(const std::string& title) override {
        auto result = run_process({"zenity", "--file-selection", "--directory", "--title=" + title});
        if (auto why = unavailable_reason(result)) return FolderAnswer::unavailable_because(*why);
        std::string path = without_final_newline(result.out);
        // A cancel, or an answer that is only line ends, gives no folder.
        if (result.status != 0 || path.empty()) return std::nullopt;
        return std::filesystem::path(path);
    }

    SaveAnswer save_file(const std::string& title, const std::string& file_name,
                         const std::vector<FileFilter>& filters) override {
        std::vector<std::string> argv = {"zenity", "--file-selection", "--save", "--confirm-overwrite",
                                         "--title=" + title, "--filename=" + file_name};
        add_filters(argv, filters);
        auto result = run_process(argv);
        if (auto why = unavailable_reason(result)) return SaveAnswer::unavailable_because(*why);
        std::string path = without_final_newline(result.out);
        if (result.status != 0 || path.empty()) return std::nullopt;
        return std::optional<std::filesystem::path>(path);
    }

    bool message(const std::string& title, const std::string& text, MessageLevel level) override {
        const char* kind = level == MessageLevel::Error     ? "--error"
                           : level == MessageLevel::Warning ? "--warning"
                                                            : "--info";
        // True when zenity ran and ended with 0 or 1, whether the box was acknowledged or closed.
        return !unavailable_reason(run_process({"zenity", kind, "--no-markup", "--title=" + title, "--text=" + text}));
    }

    ButtonAnswer ask(const std::string& title, const std::string& text, MessageLevel level,
                     const std::vector<std::string>& buttons) override {
        // --switch drops the stock buttons; the chosen extra button prints its label.
        std::vector<std::string> argv = {"zenity", "--question", "--switch", "--no-markup",
                                         level_icon(level), "--title=" + title, "--text=" + text};
        for (const auto& b : buttons) argv.push_back("--extra-button=" + b);
        auto result = run_process(argv);
        if (auto why = unavailable_reason(result)) return ButtonAnswer::unavailable_because(*why);
        std::string chosen = without_final_newline(result.out);
        // Maps the printed label back to its index; with duplicate labels the first wins, and
        // output matching no label (a closed box) gives none.
        for (std::size_t i = 0; i < buttons.size(); ++i) {
            if (buttons[i] == chosen) return std::optional<std::size_t>(i);
        }
        return std::nullopt;
    }

    // True only means xdg-open started; what it then did is not checked.
    bool open_url(const std::string& url) override { return start_process({"xdg-open", url}); }

    bool show_in_file_manager(const std::filesystem::path& file) override {
        // The file manager's D-Bus service selects the file; without one, open its folder.
        auto result = run_process({"gdbus", "call", "--session", "--timeout=5",
                                   "--dest", "org.freedesktop.FileManager1",
                                   "--object-path", "/org/freedesktop/FileManager1",
                                   "--method", "org.freedesktop.FileManager1.ShowItems",
                                   "['" + file_uri(file) + "']", ""});
        // The empty last argument fills ShowItems' second parameter. Any non-zero status,
        // including the five-second timeout, falls back to opening the parent folder.
        if (result.status == 0) return true;
        // absolute resolves a relative path against the current directory before the parent is
        // taken.
        auto folder = std::filesystem::absolute(file).parent_path();
        return start_process({"xdg-open", folder.string()});
    }
};

}  // namespace

ProcessOutput run_process(const std::vector<std::string>& argv) {
    ProcessOutput output;
    int fds[2];
    // O_CLOEXEC keeps both ends from leaking into children spawned by other threads.
    if (pipe2(fds, O_CLOEXEC) != 0) {
        output.error = errno;
        return output;
    }
    pid_t pid = spawn(argv, fds[1], &output.error);
    // The parent's copy of the write end must close now, or read would never see end of file after
    // the child exits.
    close(fds[1]);
    if (pid < 0) {
        close(fds[0]);
        return output;
    }
    output.started = true;
    char buffer[4096];
    for (;;) {
        // Reads until end of file; EINTR retries, any other error stops with what was read so far.
        ssize_t n = read(fds[0], buffer, sizeof buffer);
        if (n > 0) {
            output.out.append(buffer, static_cast<std::size_t>(n));
        } else if (n == 0 || errno != EINTR) {
            break;
        }
    }
    close(fds[0]);
    // Waiting comes after draining the pipe, so a child with much output cannot block on a full
    // pipe while the parent waits.
    output.status = wait_for(pid);
    return output;
}

bool start_process(const std::vector<std::string>& argv) {
    // -1 leaves the child's stdout on this program's own stdout.
    pid_t pid = spawn(argv, -1);
    if (pid < 0) return false;
    // Reap it whenever it ends, so that no zombie is left behind.
    std::thread([pid] { wait_for(pid); }).detach();
    return true;
}

std::optional<std::filesystem::path> documents_folder() {
    // Accepts only absolute paths to existing directories; the error_code keeps is_directory from
    // throwing.
    const auto folder_or_none = [](const std::filesystem::path& p) -> std::optional<std::filesystem::path> {
        std::error_code ec;
        if (p.is_absolute() && std::filesystem::is_directory(p, ec)) return p;
        return std::nullopt;
    };
    // "/home/a/" normalises to a path with an empty filename, so its parent "/home/a" is used; "/"
    // has no relative path and is kept.
    const auto normal = [](const std::filesystem::path& p) {
        std::filesystem::path n = p.lexically_normal();
        return n.has_filename() || !n.has_relative_path() ? n : n.parent_path();
    };
    const char* home_env = std::getenv("HOME");
    const std::filesystem::path home = home_env && *home_env ? normal(home_env) : std::filesystem::path();
    const ProcessOutput asked = run_process({"xdg-user-dir", "DOCUMENTS"});
    if (asked.status == 0) {
        const std::filesystem::path named(without_final_newline(asked.out));
        // An answer that normalises to the home folder itself is refused, leaving the fallback to
        // home/Documents.
        if (!named.empty() && normal(named) != home) {
            if (auto folder = folder_or_none(named)) return folder;
        }
    }
    // Without a non-empty HOME there is no fallback.
    if (home.empty()) return std::nullopt;
    return folder_or_none(home / "Documents");
}

std::string file_uri(const std::filesystem::path& path) {
    static constexpr char k_hex[] = "0123456789ABCDEF";
    std::string uri = "file://";
    // Every byte outside letters, digits, "-._~" and "/" is percent-encoded: byte 0xC3 gives c >>
    // 4 = 12 ('C') and c & 15 = 3, so "%C3"; a space becomes "%20".
    for (unsigned char c : std::filesystem::absolute(path).string()) {
        bool plain = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') ||
                     c == '-' || c == '.' || c == '_' || c == '~' || c == '/';
        if (plain) {
            uri += static_cast<char>(c);
        } else {
            uri += '%';
            uri += k_hex[c >> 4];
            uri += k_hex[c & 15];
        }
    }
    return uri;
}

std::unique_ptr<Dialogs> make_desktop_dialogs() { return std::make_unique<DesktopDialogs>(); }

}  // namespace control
