// The one place that starts the outside compiler: build folders, the child
// process, its outcome, and ending what is left running at exit.
#include "compile/compiler_process.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cerrno>
#include <charconv>
#include <climits>
#include <cstdint>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <fcntl.h>
#include <map>
#include <mutex>
#include <optional>
#include <string_view>
#include <pthread.h>
#include <spawn.h>
#include <system_error>
#include <sys/file.h>
#include <sys/prctl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

#include "compile/build_cache.h"
#include "compile/compile.h"
#include "compile/plugin_files.h"
#include "compile/resident_compiler.h"
#include "ufo/compiler_lib.h"
#include "ufo/designspace.h"
#include "ufo/designspace_writer.h"
#include "ufo/xml_plist.h"
#include "ufo/file_bytes.h"

extern char** environ;

namespace core {

namespace fs = std::filesystem;

namespace {

const char* const internal_error = "le compilateur s'est arrêté sur une erreur interne";

/// A build folder and the lock this program holds on the file of that name in it: other
/// programs' start-up sweeps see by it that the folder is in use, whatever its name says.
struct BuildFolder {
    fs::path path;
    int lock = -1;  ///< -1 when the folder has no lock
};

/// Children that are running (or exited but not yet reaped, so their pid
/// cannot have been reused), with their build folders.
struct RunningCompilers {
    std::mutex mutex;
    std::vector<std::pair<pid_t, fs::path>> children;
    /// Every build folder from its making until its removal: a worker may
    /// still be writing into one, with no child yet, when the program ends.
    std::vector<BuildFolder> folders;
    bool closing = false;  ///< the program is ending: start nothing more
};

void stop_at_exit();

RunningCompilers& running() {
    // Never destroyed: a worker thread may still reach it while the program ends.
    static RunningCompilers* registry = [] {
        auto* r = new RunningCompilers;
        std::atexit(stop_at_exit);
        return r;
    }();
    return *registry;
}

/// Removes a folder moved aside here, when no removal process could be started: what a
/// writer adds while the tree comes down keeps it from going and is taken in the next round.
void remove_build_folder(const fs::path& folder) {
    for (int round = 0; round < 20; ++round) {
        std::error_code ec;
        fs::remove_all(folder, ec);
        if (!fs::exists(folder, ec) && !ec) return;
    }
}

/// How long a compiler asked to end at exit may take before it is killed.
constexpr auto k_stop_grace = std::chrono::milliseconds(300);

/// Whether the child has ended, without reaping it: the thread that waits for it still does.
bool has_ended(pid_t pid) {
    siginfo_t info{};
    return ::waitid(P_PID, static_cast<id_t>(pid), &info, WEXITED | WNOHANG | WNOWAIT) == 0 && info.si_pid == pid;
}

/// Kills the compiler's whole group, without waiting. The compiler leads a process group of
/// its own: whatever it started (the real compiler behind a wrapper script, its workers) ends
/// with it. The group cannot be another's while its leader is not reaped.
void kill_group(pid_t pid) {
    ::kill(-pid, SIGKILL);
    ::kill(pid, SIGKILL);
}

/// Kills the compiler's whole group and waits for its death, without reaping it.
void kill_child(pid_t pid) {
    kill_group(pid);
    siginfo_t info{};
    while (::waitid(P_PID, static_cast<id_t>(pid), &info, WEXITED | WNOWAIT) != 0 && errno == EINTR) {
    }
}

void ask_children_to_end(const RunningCompilers& r) {
    for (const auto& [pid, folder] : r.children) {
        ::kill(-pid, SIGTERM);
        ::kill(pid, SIGTERM);
    }
}

void close_fd(int& fd) {
    if (fd >= 0) ::close(fd);
    fd = -1;
}

/// Moves `folder` to a free name beside it ("…-removing", a number after it when that is
/// taken), never over anything: from then on nothing but its removal uses the new name,
/// and the old one, free, is never touched again. None when it cannot be moved.
std::optional<fs::path> move_aside(const fs::path& folder) {
    for (int attempt = 0; attempt < 10; ++attempt) {
        std::string aside = folder.string() + "-removing";
        if (attempt > 0) (aside += '-') += std::to_string(attempt);
        if (::renameat2(AT_FDCWD, folder.c_str(), AT_FDCWD, aside.c_str(), RENAME_NOREPLACE) == 0)
            return fs::path(aside);
        if (errno == EEXIST) continue;
        if (errno != EINVAL && errno != ENOSYS) return std::nullopt;
        // A file system that cannot refuse to replace: only onto a name that is free.
        struct stat st{};
        if (::lstat(aside.c_str(), &st) == 0) continue;
        if (errno != ENOENT || ::rename(folder.c_str(), aside.c_str()) != 0) return std::nullopt;
        return fs::path(aside);
    }
    return std::nullopt;
}

std::atomic<std::size_t> removals_started{0};

/// Reaps a removal process when it ends, from a small thread of its own that waits for it
/// alone: none is left a zombie until the next, and no one else waits for it.
void reap_when_ended(pid_t pid) {
    try {
        std::thread([pid] {
            while (::waitpid(pid, nullptr, 0) < 0 && errno == EINTR) {
            }
        }).detach();
    } catch (const std::system_error&) {
        // No thread to be had: it stays a zombie until the program ends.
    }
}

}  // namespace

void start_with_default_signals(posix_spawnattr_t& attributes, short flags) {
    sigset_t signals;
    sigemptyset(&signals);
    posix_spawnattr_setsigmask(&attributes, &signals);
    sigfillset(&signals);
    sigdelset(&signals, SIGKILL);
    sigdelset(&signals, SIGSTOP);
    posix_spawnattr_setsigdefault(&attributes, &signals);
    posix_spawnattr_setflags(&attributes, static_cast<short>(POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF | flags));
}

namespace {

/// Hands folders already moved aside to a removal process of their own and returns at once:
/// a build folder may hold tens of thousands of files, and no one waits for them. The
/// process inherits their locks and holds them until it ends. Removed here, one by one, when
/// no such process can be started. Closes the locks.
void start_removal(std::vector<BuildFolder> asides) {
    if (asides.empty()) return;
    std::vector<std::string> args = {"rm", "-rf", "--"};
    for (const BuildFolder& folder : asides) args.push_back(folder.path.string());
    std::vector<char*> argv;
    for (std::string& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawnattr_t attributes;
    posix_spawn_file_actions_init(&actions);
    posix_spawnattr_init(&attributes);
    for (int fd : {0, 1, 2}) posix_spawn_file_actions_addopen(&actions, fd, "/dev/null", fd == 0 ? O_RDONLY : O_WRONLY, 0);
    // The locks become descriptors 3, 4, …: first copied above every one of them and of
    // those numbers, so that no copy into place overwrites a lock not yet copied.
    int above = 3 + static_cast<int>(asides.size());
    for (const BuildFolder& folder : asides) above = std::max(above, folder.lock + 1);
    std::vector<int> copies;
    for (const BuildFolder& folder : asides)
        if (folder.lock >= 0)
            if (const int copy = ::fcntl(folder.lock, F_DUPFD_CLOEXEC, above); copy >= 0) copies.push_back(copy);
    int next = 3;
    for (int copy : copies) posix_spawn_file_actions_adddup2(&actions, copy, next++);
    posix_spawn_file_actions_addclosefrom_np(&actions, next);
    // A session of its own: a stop that reaches the program's terminal group leaves it be.
    start_with_default_signals(attributes, POSIX_SPAWN_SETSID);
    pid_t pid = -1;
    if (::posix_spawn(&pid, "/bin/rm", &actions, &attributes, argv.data(), environ) == 0) {
        removals_started.fetch_add(1);
        reap_when_ended(pid);
    } else {
        pid = -1;
    }
    posix_spawn_file_actions_destroy(&actions);
    posix_spawnattr_destroy(&attributes);
    if (pid < 0)
        for (const BuildFolder& folder : asides) remove_build_folder(folder.path);
    for (int& copy : copies) close_fd(copy);
    for (BuildFolder& folder : asides) close_fd(folder.lock);
}

/// Moves each folder aside (`move_aside`) and hands them to one removal process. A folder
/// that cannot be moved stays where it is, with its lock, for a later sweep to take.
void remove_folders_aside(std::vector<BuildFolder>& folders) {
    std::vector<BuildFolder> asides;
    for (BuildFolder& folder : folders) {
        if (const std::optional<fs::path> aside = move_aside(folder.path)) {
            asides.push_back({*aside, folder.lock});
            folder.lock = -1;
        }
    }
    start_removal(std::move(asides));
}

/// Takes the folder out of the registry and removes it as `remove_folders_aside` does;
/// nothing when it is not registered (its removal was handed on already). One that cannot
/// be moved aside stays registered: the exit tries again. Under `mutex`.
void remove_registered_folder(RunningCompilers& r, const fs::path& folder) {
    const auto it =
        std::find_if(r.folders.begin(), r.folders.end(), [&](const BuildFolder& f) { return f.path == folder; });
    if (it == r.folders.end()) return;
    const std::optional<fs::path> aside = move_aside(it->path);
    if (!aside) return;
    const BuildFolder moved{*aside, it->lock};
    r.folders.erase(it);
    start_removal({moved});
}

void stop_children(bool closing) {
    if (closing) stop_resident_compilers();
    RunningCompilers& r = running();
    std::lock_guard lock(r.mutex);
    if (!closing) {
        for (auto& [pid, folder] : r.children) {
            kill_child(pid);
            remove_registered_folder(r, folder);
        }
        r.children.clear();
        return;
    }
    r.closing = true;
    // Asked first, killed after a short grace: whether or not it listens, the program ends
    // at once.
    ask_children_to_end(r);
    const auto deadline = std::chrono::steady_clock::now() + k_stop_grace;
    while (std::chrono::steady_clock::now() < deadline &&
           !std::all_of(r.children.begin(), r.children.end(), [](const auto& c) { return has_ended(c.first); }))
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    for (auto& [pid, folder] : r.children) kill_child(pid);
    r.children.clear();
    // Every folder left, even one a worker still writes into, goes from its place at once:
    // the ending program does not wait for its removal.
    std::vector<BuildFolder> folders = std::move(r.folders);
    r.folders.clear();
    remove_folders_aside(folders);
}

void stop_at_exit() { stop_children(true); }

void forget_child(pid_t pid) {
    RunningCompilers& r = running();
    std::lock_guard lock(r.mutex);
    std::erase_if(r.children, [pid](const auto& child) { return child.first == pid; });
}

/// The files `execvp` would try for the program, in its order: the name itself when it
/// holds a slash, else the name in each folder of PATH (the system's list without one).
/// A relative folder is taken from the program's own working folder, not the build folder
/// the compiler runs in: the compiler the key names is the one that runs.
std::vector<std::string> program_candidates(const std::string& program) {
    if (program.empty() || program.find('/') != std::string::npos) return {program};
    const char* path = std::getenv("PATH");
    std::string_view folders = path != nullptr ? path : "/bin:/usr/bin";
    std::vector<std::string> candidates;
    for (;;) {
        const std::size_t colon = folders.find(':');
        const std::string_view folder = folders.substr(0, colon);
        std::string named = folder.empty() ? std::string(".") : std::string(folder);
        if (named.front() != '/') {
            std::error_code ec;
            const fs::path whole = fs::absolute(named, ec);
            if (!ec) named = whole.lexically_normal().string();
            if (named.size() > 1 && named.back() == '/') named.pop_back();
        }
        candidates.push_back(named + "/" + program);
        if (colon == std::string_view::npos) break;
        folders.remove_prefix(colon + 1);
    }
    return candidates;
}

/// Everything the child needs, made before it starts: it runs in this thread's memory
/// until its exec, and may only make system calls (another thread may hold the
/// allocator's lock, and nothing the child changes may be seen by this one).
struct ChildSetup {
    std::vector<std::string> candidates;
    std::vector<char*> argv;
    char** envp = nullptr;
    const char* folder = nullptr;
    pid_t parent = 0;
    int output = -1;  ///< becomes the child's standard output and error
    int report = -1;  ///< close-on-exec: the exec's failure is written there as an errno
};

/// Tells the parent why the child could not become the compiler, and ends the child.
[[noreturn]] void fail_in_child(int report, int error) {
    while (::write(report, &error, sizeof error) < 0 && errno == EINTR) {
    }
    ::_exit(127);
}

[[noreturn]] void exec_compiler_child(const ChildSetup& setup) {
    int output = setup.output, report = setup.report;
    // Killed when the thread that started it ends, with the program however it ends (kill -9
    // included): no compiler outlives the window that waits for it. That thread is the
    // one that waits for the child, so it never ends first otherwise. A parent gone before
    // the request was made is caught by the check after it.
    if (::prctl(PR_SET_PDEATHSIG, SIGKILL) != 0) fail_in_child(report, errno);
    if (::getppid() != setup.parent) ::_exit(127);
    // A group of its own, so that `stop_children` reaches everything the compiler starts.
    if (::setpgid(0, 0) != 0) fail_in_child(report, errno);
    struct sigaction by_default{};
    by_default.sa_handler = SIG_DFL;
    for (int signal = 1; signal < NSIG; ++signal) {
        if (signal != SIGKILL && signal != SIGSTOP) ::sigaction(signal, &by_default, nullptr);
    }
    // Out of the way of the standard descriptors replaced below.
    if (report < 3 && (report = ::fcntl(report, F_DUPFD_CLOEXEC, 3)) < 0) ::_exit(127);
    if (output < 3 && (output = ::fcntl(output, F_DUPFD, 3)) < 0) fail_in_child(report, errno);
    const int nothing = ::open("/dev/null", O_RDONLY);
    if (nothing < 0) fail_in_child(report, errno);
    if (nothing != 0 && (::dup2(nothing, 0) < 0 || ::close(nothing) != 0)) fail_in_child(report, errno);
    if (::dup2(output, 1) < 0 || ::dup2(output, 2) < 0) fail_in_child(report, errno);
    ::close_range(3, static_cast<unsigned>(report) - 1, 0);
    ::close_range(static_cast<unsigned>(report) + 1, ~0u, 0);
    if (::chdir(setup.folder) != 0) fail_in_child(report, errno);
    sigset_t none;
    sigemptyset(&none);
    ::sigprocmask(SIG_SETMASK, &none, nullptr);
    // As execvp searches, without its allocations.
    bool denied = false;
    int error = ENOENT;
    for (const std::string& candidate : setup.candidates) {
        ::execve(candidate.c_str(), setup.argv.data(), setup.envp);
        error = errno;
        if (error == EACCES) denied = true;
        else if (error != ENOENT && error != ENOTDIR && error != ESTALE && error != ENODEV && error != ETIMEDOUT) break;
    }
    fail_in_child(report, denied && (error == ENOENT || error == ENOTDIR) ? EACCES : error);
}

struct Spawned {
    pid_t pid = -1;
    int error = 0;  ///< the errno of what failed, the pid then unset (ENOENT: no such program on PATH)
};

/// Starts the compiler as a child of the calling thread: standard input empty, both
/// outputs into `output`, in `folder`, in a process group of its own, every signal at its
/// default and none blocked.
Spawned spawn_compiler(const std::vector<std::string>& argv, const fs::path& folder, int output) {
    ChildSetup setup;
    setup.candidates = program_candidates(argv.front());
    for (const std::string& a : argv) setup.argv.push_back(const_cast<char*>(a.c_str()));
    setup.argv.push_back(nullptr);
    setup.envp = environ;
    setup.folder = folder.c_str();
    setup.parent = ::getpid();
    setup.output = output;
    int report[2];
    if (::pipe2(report, O_CLOEXEC) != 0) return {-1, errno};
    setup.report = report[1];
    // No handler of this program may run in the child before its signals are reset.
    sigset_t all, old;
    sigfillset(&all);
    ::pthread_sigmask(SIG_SETMASK, &all, &old);
    // vfork: the child borrows this memory until its exec, where a fork would first copy
    // the page tables of the whole heap (0.9 s for 2 GB, against 0.05 s) at every start.
    const pid_t pid = ::vfork();
    if (pid == 0) exec_compiler_child(setup);
    const int fork_error = errno;
    ::pthread_sigmask(SIG_SETMASK, &old, nullptr);
    ::close(report[1]);
    int error = 0;
    if (pid < 0) {
        error = fork_error;
    } else {
        ssize_t n;
        while ((n = ::read(report[0], &error, sizeof error)) < 0 && errno == EINTR) {
        }
        if (n == sizeof error) {
            while (::waitpid(pid, nullptr, 0) < 0 && errno == EINTR) {
            }
        } else {
            error = 0;  // the end of the pipe came with the exec
        }
    }
    ::close(report[0]);
    if (error != 0) return {-1, error};
    return {pid, 0};
}

/// Keeps only the end of a very talkative output; the error is on its last lines.
constexpr std::size_t max_log_bytes = 4u << 20;

/// The system temporary folder, absolute (the compiler runs inside the build folder and gets
/// paths into it): the first of TMPDIR, TMP, TEMP and TEMPDIR that is set, as the standard
/// library looks, but one set empty is passed over, as the compiler's own language does;
/// else /tmp.
Result<fs::path> temporary_folder() {
    fs::path base = "/tmp";
    for (const char* name : {"TMPDIR", "TMP", "TEMP", "TEMPDIR"}) {
        if (const char* value = std::getenv(name); value != nullptr && *value != '\0') {
            base = value;
            break;
        }
    }
    std::error_code ec;
    if (!fs::is_directory(base, ec) && !ec) ec = std::make_error_code(std::errc::not_a_directory);
    if (!ec) base = fs::absolute(base, ec);
    if (ec) return fail("dossier temporaire introuvable : " + base.string() + " : " + ec.message());
    return base;
}

}  // namespace

Result<fs::path> make_build_folder() {
    static std::atomic<std::uint32_t> counter{0};
    const std::uint32_t n = counter.fetch_add(1);
    Result<fs::path> base = temporary_folder();
    if (!base) return base.failure();
    std::string pattern = (*base / (std::string(k_build_folder_prefix) + std::to_string(::getpid()) + "-" +
                                    std::to_string(n) + "-XXXXXX"))
                              .string();
    // Made and registered under the lock, so that the exit handler either
    // removes the folder or runs before it exists.
    RunningCompilers& r = running();
    std::lock_guard lock(r.mutex);
    if (r.closing) return fail(internal_error);
    if (::mkdtemp(pattern.data()) == nullptr)
        return fail("impossible de créer le dossier de compilation : " + std::string(std::strerror(errno)));
    const fs::path folder = pattern;
    int held = ::open((folder / k_build_folder_lock).c_str(), O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
    // A lock file no lock is held on would tell the sweeps the folder is abandoned.
    if (held >= 0 && ::flock(held, LOCK_EX | LOCK_NB) != 0) {
        ::unlink((folder / k_build_folder_lock).c_str());
        close_fd(held);
    }
    r.folders.push_back({folder, held});
    return folder;
}

std::size_t removal_processes_started() { return removals_started.load(); }

void remove_build_folder_now(const fs::path& folder) {
    RunningCompilers& r = running();
    std::lock_guard lock(r.mutex);
    remove_registered_folder(r, folder);
}

Result<CompilerExit> run_compiler_process(const std::vector<std::string>& argv, const fs::path& folder,
                                         CompileCancel* cancel) {
    if (argv.empty()) return fail(internal_error);
    if (cancel && cancel->cancelled()) return fail(std::string(k_compile_cancelled));

    int out[2];
    if (::pipe2(out, O_CLOEXEC) != 0)
        return fail("impossible de lancer le compilateur : " + std::string(std::strerror(errno)));
    int read_end = out[0], write_end = out[1];

    pid_t pid = -1;
    {
        // Registered under the same lock as the spawn, so that the exit handler
        // sees every child that exists.
        RunningCompilers& r = running();
        std::lock_guard lock(r.mutex);
        if (r.closing) {
            close_fd(read_end);
            close_fd(write_end);
            return fail(internal_error);
        }
        const Spawned spawned = spawn_compiler(argv, folder, write_end);
        if (const int error = spawned.error; error != 0) {
            close_fd(read_end);
            close_fd(write_end);
            if (error == ENOENT) return fail("le compilateur " + argv[0] + " est introuvable");
            return fail("impossible de lancer le compilateur : " + std::string(std::strerror(error)));
        }
        pid = spawned.pid;
        r.children.emplace_back(pid, folder);
    }
    close_fd(write_end);
    // Ended from another thread: the group is killed there and then, and its output ends. The
    // stop is cleared before the child is reaped, while its pid cannot be another's.
    if (cancel && !cancel->set_stop([pid] { kill_group(pid); })) kill_group(pid);

    CompilerExit result;
    char buffer[65536];
    while (true) {
        const ssize_t n = ::read(read_end, buffer, sizeof buffer);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) break;
        result.log.append(buffer, static_cast<std::size_t>(n));
        if (result.log.size() > max_log_bytes) result.log.erase(0, result.log.size() - max_log_bytes / 2);
    }
    close_fd(read_end);
    if (cancel) cancel->clear_stop();

    // Forget the child before reaping it: once reaped, its pid may belong to
    // some other process, which the exit handler must never kill.
    forget_child(pid);
    int status = 0;
    while (::waitpid(pid, &status, 0) < 0) {
        if (errno != EINTR) {
            result.signaled = true;
            result.code = 0;
            return result;
        }
    }
    // Whatever it said last, a run that was ended is no outcome of its inputs.
    if (cancel && cancel->cancelled()) return fail(std::string(k_compile_cancelled));
    if (WIFSIGNALED(status)) {
        result.signaled = true;
        result.code = WTERMSIG(status);
    } else {
        result.code = WEXITSTATUS(status);
    }
    return result;
}

namespace {

/// The text cut to `longest` bytes, whole characters only.
std::string_view cut_text(std::string_view text, std::size_t longest) {
    if (text.size() <= longest) return text;
    std::size_t cut = longest;
    while (cut > 0 && (static_cast<unsigned char>(text[cut]) & 0xC0) == 0x80) --cut;
    return text.substr(0, cut);
}

constexpr std::size_t k_longest_reason = 300;

/// The compiler's error line; when it names a phase that failed without saying why
/// ("… failed: " and nothing more, as for a merge fault of several lines), the lines
/// written below it up to the next log line, each trimmed and joined by a space, cut to
/// 300 bytes.
std::string with_reason_below(std::string_view line, std::string_view below) {
    std::string text(line);
    while (!text.empty() && (text.back() == ' ' || text.back() == '\t')) text.pop_back();
    if (!text.ends_with("failed:")) return std::string(line);
    std::string reason;
    for (std::size_t at = 0; at < below.size();) {
        std::size_t next = below.find('\n', at);
        if (next == std::string_view::npos) next = below.size();
        std::string_view part = below.substr(at, next - at);
        at = next + 1;
        if (part.starts_with("INFO:") || part.starts_with("WARNING:") || part.starts_with("DEBUG:")) break;
        while (!part.empty() && (part.front() == ' ' || part.front() == '\t')) part.remove_prefix(1);
        while (!part.empty() && (part.back() == ' ' || part.back() == '\t' || part.back() == '\r')) part.remove_suffix(1);
        if (part.empty()) continue;
        if (!reason.empty()) reason += ' ';
        reason += part;
        if (reason.size() > k_longest_reason) break;
    }
    if (reason.empty()) return std::string(line);
    return text + " " + std::string(cut_text(reason, k_longest_reason));
}

}  // namespace

std::string compiler_error_text(const CompilerExit& exit) {
    if (exit.signaled) return internal_error;
    constexpr std::string_view prefix = "fontmake: Error: ";
    // Without its own error line, the compiler died on an exception: the last
    // line that is neither blank, nor indented (a traceback's frames), nor a
    // log line, nor the traceback's heading, names it.
    const auto meaningful = [](std::string_view line) {
        if (line.empty() || line.front() == ' ' || line.front() == '\t') return false;
        for (std::string_view noise : {"INFO:", "DEBUG:", "WARNING:", "Traceback (most recent call last)"})
            if (line.starts_with(noise)) return false;
        return true;
    };
    std::string_view log = exit.log;
    std::string_view last_meaningful;  // never an empty line, so empty until found
    std::size_t end = log.size();
    while (end > 0) {
        std::size_t begin = log.rfind('\n', end - 1);
        begin = begin == std::string_view::npos ? 0 : begin + 1;
        std::string_view line = log.substr(begin, end - begin);
        if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
        if (line.starts_with(prefix)) return with_reason_below(line.substr(prefix.size()), log.substr(end));
        if (last_meaningful.empty() && meaningful(line)) last_meaningful = line;
        if (begin == 0) break;
        end = begin - 1;
    }
    if (last_meaningful.empty()) return internal_error;
    return std::string(internal_error) + " : " + std::string(cut_text(last_meaningful, k_longest_reason));
}

bool is_compilers_own_failure(const CompilerExit& exit) {
    if (exit.signaled || exit.code != 1) return false;
    const std::string_view log = exit.log;
    if (!log.starts_with("fontmake: Error: ") && log.find("\nfontmake: Error: ") == std::string_view::npos) return false;
    for (const std::string_view machine : {"No space left on device", "Errno 28]", "Disk quota exceeded", "Errno 122]",
                                            "MemoryError", "Cannot allocate memory", "Errno 12]", "Too many open files",
                                            "Errno 24]", "Read-only file system", "Errno 30]"})
        if (log.find(machine) != std::string_view::npos) return false;
    return true;
}

namespace {

/// The process id in a build folder's name, "vellumar-build-{pid}-…"; none for any other name.
std::optional<std::uint32_t> build_folder_pid(std::string_view name) {
    if (!name.starts_with(k_build_folder_prefix)) return std::nullopt;
    name.remove_prefix(k_build_folder_prefix.size());
    std::uint64_t pid = 0;
    std::size_t digits = 0;
    for (; digits < name.size() && name[digits] >= '0' && name[digits] <= '9'; ++digits) {
        pid = pid * 10 + static_cast<std::uint64_t>(name[digits] - '0');
        if (pid > UINT32_MAX) return std::nullopt;
    }
    if (digits == 0 || digits == name.size() || name[digits] != '-') return std::nullopt;
    return static_cast<std::uint32_t>(pid);
}

bool made_here(const fs::path& folder) {
    RunningCompilers& r = running();
    std::lock_guard lock(r.mutex);
    return std::any_of(r.folders.begin(), r.folders.end(), [&](const BuildFolder& f) { return f.path == folder; });
}

/// A folder without a lock file made this recently may be one whose program has not yet
/// taken its lock: it is left alone.
constexpr std::time_t k_unlocked_grace_seconds = 60;

/// Whether `folder` (a real folder of this user, as `seen`) is abandoned: its lock file is
/// there and nobody holds it, the lock then taken into `lock`; without a lock file (a program
/// of an earlier version), when its process has ended as `running` says. Any doubt keeps it.
bool abandoned_folder(const fs::path& folder, const struct stat& seen, std::uint32_t pid,
                      const std::function<bool(std::uint32_t)>& running, int& lock) {
    lock = -1;
    const int dir = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (dir < 0) return false;
    struct stat st{};
    if (::fstat(dir, &st) != 0 || st.st_dev != seen.st_dev || st.st_ino != seen.st_ino) {
        ::close(dir);
        return false;
    }
    const int file =
        ::openat(dir, std::string(k_build_folder_lock).c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
    const int open_error = errno;
    ::close(dir);
    if (file >= 0) {
        // Held by the program that runs in the folder, whatever process id it has where.
        if (::fstat(file, &st) != 0 || !S_ISREG(st.st_mode) || st.st_uid != ::geteuid() ||
            ::flock(file, LOCK_EX | LOCK_NB) != 0) {
            ::close(file);
            return false;
        }
        lock = file;
        return true;
    }
    if (open_error != ENOENT) return false;
    if (seen.st_mtime + k_unlocked_grace_seconds > std::time(nullptr)) return false;
    const auto own = static_cast<std::uint32_t>(::getpid());
    // A folder of this process is made and registered at once, under the lock.
    return pid == own ? !made_here(folder) : !running(pid);
}

}  // namespace

std::size_t remove_abandoned_build_folders(const std::function<bool(std::uint32_t)>& process_running) {
    const Result<fs::path> base = temporary_folder();
    if (!base) return 0;
    std::error_code ec;
    std::vector<BuildFolder> abandoned;
    for (fs::directory_iterator it(*base, ec), end; !ec && it != end; it.increment(ec)) {
        const fs::path folder = it->path();
        const std::optional<std::uint32_t> pid = build_folder_pid(folder.filename().string());
        if (!pid) continue;
        // Only real folders of this user: never through a link, never another's.
        struct stat st{};
        if (::lstat(folder.c_str(), &st) != 0 || !S_ISDIR(st.st_mode) || st.st_uid != ::geteuid()) continue;
        int lock = -1;
        if (abandoned_folder(folder, st, *pid, process_running, lock)) abandoned.push_back({folder, lock});
    }
    // A killed compilation of a large font leaves tens of thousands of files: the program
    // starting does not wait for them.
    remove_folders_aside(abandoned);
    std::size_t removed = 0;
    for (BuildFolder& folder : abandoned) {
        struct stat st{};
        if (::lstat(folder.path.c_str(), &st) != 0 && errno == ENOENT) ++removed;
        close_fd(folder.lock);  // one that could not be moved
    }
    return removed;
}

void stop_running_compilers() { stop_children(false); }

void stop_compilers_for_exit() { stop_children(true); }

void begin_compiler_shutdown() {
    stop_resident_compilers();
    RunningCompilers& r = running();
    std::lock_guard lock(r.mutex);
    r.closing = true;
    ask_children_to_end(r);
}

namespace {

/// A text with every place of `folder` replaced by a fixed mark, and back: a failure
/// kept under a key names the folder of the build that meets it again.
constexpr std::string_view k_folder_mark = "{build}";

std::string replace_all(std::string text, std::string_view from, std::string_view to) {
    if (from.empty()) return text;
    for (std::size_t at = 0; (at = text.find(from, at)) != std::string::npos; at += to.size())
        text.replace(at, from.size(), to);
    return text;
}

/// Removes the build folder on every way out of a compilation.
struct FolderGuard {
    fs::path folder;
    ~FolderGuard() { remove_build_folder_now(folder); }
};

Result<FontBytes> read_font_file(const fs::path& path) {
    std::string bytes;
    if (!read_file_bytes(path, bytes) || bytes.empty()) return fail(internal_error);
    return FontBytes(bytes.begin(), bytes.end());
}

/// The interpreter a Python program starts with, from its first line ("#!/usr/bin/python3",
/// "#!/usr/bin/env python3"); Debian's for any other program.
std::string python_of(const fs::path& program) {
    std::string head;
    if (std::FILE* file = std::fopen(program.c_str(), "rb")) {
        char line[512];
        if (std::fgets(line, sizeof line, file) != nullptr) head = line;
        std::fclose(file);
    }
    if (head.starts_with("#!")) {
        std::vector<std::string> words;
        std::size_t at = 2;
        while (words.size() < 2) {
            at = head.find_first_not_of(" \t\r\n", at);
            if (at == std::string::npos) break;
            const std::size_t end = head.find_first_of(" \t\r\n", at);
            words.push_back(head.substr(at, end - at));
            at = end;
        }
        const auto python = [](const std::string& path) { return fs::path(path).filename().string().starts_with("python"); };
        if (!words.empty() && python(words[0])) return words[0];
        if (words.size() == 2 && fs::path(words[0]).filename() == "env" && python(words[1])) return words[1];
    }
    return "/usr/bin/python3";
}

// The versions, then a stamp (paths, sizes and times of change) of every file of the packages
// a build imports: a package mended in place is another compiler. The plugins named after
// "--modules" are stamped by their files' bytes instead: the designer's own code, which an
// edit may leave at its length and, within the clock's grain, at its time. Each of their files
// outside the toolchain and Python's own library is then told on an "input" line, with the
// newer of its modification and status-change times in nanoseconds, found before it was read,
// and its absolute path, for the change check of the source. Nothing is imported: the packages
// are only found.
constexpr const char* k_identity_script =
    "import hashlib, importlib.util, os, site, sys, sysconfig\n"
    "from importlib import metadata\n"
    "TOOLCHAIN = ('fontmake', 'fontTools', 'ufo2ft', 'ufoLib2', 'glyphsLib', 'fontMath', 'attr', 'attrs', 'fs',\n"
    "             'lxml', 'six', 'booleanOperations', 'pathops', 'cffsubr', 'compreffor', 'unicodedata2')\n"
    "def within(path, roots):\n"
    "    return any(r and (path + os.sep).startswith(os.path.realpath(r) + os.sep) for r in roots)\n"
    "def watched(name, path):\n"
    "    if name.split('.')[0] in TOOLCHAIN or '\\n' in path:\n"
    "        return False\n"
    "    path, where = os.path.realpath(path), sysconfig.get_paths()\n"
    "    sites = [where.get('purelib'), where.get('platlib')] + list(site.getsitepackages())\n"
    "    return not within(path, [where.get('stdlib'), where.get('platstdlib')]) or within(path, sites)\n"
    "def stamp(name, read=None):\n"
    "    h = hashlib.blake2b(digest_size=16)\n"
    "    try:\n"
    "        spec = importlib.util.find_spec(name.split('.')[0])\n"
    "    except Exception:\n"
    "        spec = None\n"
    "    if spec is None:\n"
    "        return '-'\n"
    "    places = list(spec.submodule_search_locations or []) or [spec.origin]\n"
    "    for place in places:\n"
    "        files = [place] if not os.path.isdir(place) else sorted(\n"
    "            os.path.join(d, f) for d, _, fs in os.walk(place) for f in fs if not f.endswith('.pyc'))\n"
    "        for f in files:\n"
    "            try:\n"
    "                if read is not None:\n"
    "                    st = os.stat(f)\n"
    "                    with open(f, 'rb') as file:\n"
    "                        data = file.read()\n"
    "                    h.update(('%s %d\\n' % (f, len(data))).encode('utf-8', 'surrogateescape'))\n"
    "                    h.update(data)\n"
    "                    read.append((max(st.st_mtime_ns, st.st_ctime_ns), os.path.abspath(f)))\n"
    "                    continue\n"
    "                st = os.stat(f)\n"
    "            except OSError:\n"
    "                continue\n"
    "            h.update(('%s %d %d\\n' % (f, st.st_size, st.st_mtime_ns)).encode('utf-8', 'surrogateescape'))\n"
    "    return h.hexdigest()\n"
    "if '--modules' in sys.argv:\n"
    "    for name in sys.argv[sys.argv.index('--modules') + 1:]:\n"
    "        read = []\n"
    "        print('module', name, stamp(name, read), flush=True)\n"
    "        for time, f in read:\n"
    "            if watched(name, f):\n"
    "                sys.stdout.buffer.write(b'input %d %s\\n' % (time, os.fsencode(f)))\n"
    "    sys.exit(0)\n"
    "print('python', sys.version.split()[0])\n"
    "for name in ('fontmake', 'fonttools', 'ufo2ft', 'glyphsLib', 'ufoLib2'):\n"
    "    try:\n"
    "        print(name, metadata.version(name))\n"
    "    except Exception:\n"
    "        print(name, '-')\n"
    "for name in TOOLCHAIN:\n"
    "    print('files', name, stamp(name))\n";


}  // namespace

std::vector<std::string> unseen_work_options(bool variable) {
    if (variable) return {"--no-optimize-gvar"};
    return {"--keep-overlaps"};
}

std::vector<std::string> compiler_command(const fs::path& source, const fs::path& output) {
    const bool variable = source.extension() == ".designspace";
    // Production names stay off: they would rename every encoded glyph to
    // uniXXXX, and no shaped glyph could be found again in the source.
    std::vector<std::string> command = {"fontmake",       variable ? "-m" : "-u", source.string(), "-o",
                                        variable ? "variable" : "ttf", "--output-path", output.string(),
                                        "--no-production-names"};
    for (std::string& option : unseen_work_options(variable)) command.push_back(std::move(option));
    return command;
}

namespace {

/// The first executable file named fontmake on PATH as it is now, resolved, with what tells
/// it from another without asking it ("PATH\nsize N\nmodified SECONDS.NANOSECONDS"); none
/// without one.
struct CompilerProgram {
    fs::path resolved;
    std::string stamp;
};

std::optional<CompilerProgram> compiler_on_path() {
    for (const std::string& candidate : program_candidates("fontmake")) {
        struct stat st{};
        if (::stat(candidate.c_str(), &st) != 0 || !S_ISREG(st.st_mode) || ::access(candidate.c_str(), X_OK) != 0)
            continue;
        std::error_code ec;
        CompilerProgram program{fs::canonical(candidate, ec), {}};
        if (ec || ::stat(program.resolved.c_str(), &st) != 0) return std::nullopt;
        program.stamp = program.resolved.string() + "\nsize " + std::to_string(st.st_size) + "\nmodified " +
                        std::to_string(st.st_mtim.tv_sec) + "." + std::to_string(st.st_mtim.tv_nsec);
        return program;
    }
    return std::nullopt;
}

/// The identity of `program`, asked of its own interpreter in `folder`.
std::string identity_of(const CompilerProgram& program, const fs::path& folder) {
    const std::string python = python_of(program.resolved);
    const Result<CompilerExit> asked = run_compiler_process({python, "-c", k_identity_script}, folder);
    if (!asked || asked->signaled || asked->code != 0) return {};
    return std::string(resident_compiler_version()) + "\ncompiler " + program.stamp + "\ninterpreter " + python + "\n" +
           asked->log;
}

}  // namespace

std::string query_compiler_identity(const fs::path& folder) {
    const std::optional<CompilerProgram> program = compiler_on_path();
    return program ? identity_of(*program, folder) : std::string();
}

std::string identity_line(const std::string& identity, std::string_view name) {
    const std::string mark = "\n" + std::string(name) + " ";
    const std::size_t at = identity.find(mark);
    if (at == std::string::npos) return {};
    const std::size_t from = at + mark.size();
    return identity.substr(from, identity.find('\n', from) - from);
}

namespace {

/// The packages one compiler lib names, added to `modules` once each: a feature writer's
/// "module" and a filter's "namespace", as ufo2ft 2.30 reads them; the toolchain's own
/// (each list's default among them) are not plugins.
void add_plugin_packages(const XmlPlist& lib, std::vector<std::string>& modules) {
    if (!lib.is_dict()) return;
    for (const auto& [key, field] : {std::pair{k_feature_writers_key, "module"}, std::pair{k_filters_key, "namespace"}}) {
        const XmlPlist* list = lib.find(key);
        if (list == nullptr || !list->is_array()) continue;
        for (const XmlPlist& entry : list->items) {
            const XmlPlist* named = entry.find(field);
            if (named == nullptr || !named->is_string()) continue;
            std::string name = named->text;
            const std::size_t first = name.find_first_not_of(" \t\r\n");
            if (first == std::string::npos) continue;
            name = name.substr(first, name.find_last_not_of(" \t\r\n") - first + 1);
            const std::string top = name.substr(0, name.find('.'));
            if (top != "ufo2ft" && top != "fontTools" && top != "fontmake" &&
                std::find(modules.begin(), modules.end(), name) == modules.end())
                modules.push_back(name);
        }
    }
}

/// The lib of a lib.plist or of a designspace document; none when it has none or does not read
/// (the compiler then fails on it, or names no plugin either).
std::optional<XmlPlist> compiler_lib_of(const fs::path& path, std::string& text) {
    if (path.extension() != ".designspace") {
        Result<XmlPlist> lib = parse_xml_plist_in_place(text);
        if (!lib) return std::nullopt;
        return std::move(*lib);
    }
    Result<DesignspaceDocument> document = parse_designspace_in_place(text);
    if (!document) return std::nullopt;
    return std::move(document->lib);
}

}  // namespace

std::vector<std::string> plugin_modules(const fs::path& folder) {
    std::vector<std::string> modules;
    std::error_code ec;
    for (fs::recursive_directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec)) {
        const fs::path& path = it->path();
        // A UFO's layers hold its glyph files, thousands of them, and no lib that names a plugin.
        if (path.parent_path().extension() == ".ufo" && path.filename().string().starts_with("glyphs") &&
            it->is_directory(ec)) {
            it.disable_recursion_pending();
            continue;
        }
        if (path.filename() != "lib.plist" && path.extension() != ".designspace") continue;
        std::string text;
        if (!read_file_bytes(path, text)) continue;
        if (text.find(k_feature_writers_key) == std::string::npos && text.find(k_filters_key) == std::string::npos)
            continue;
        if (const std::optional<XmlPlist> lib = compiler_lib_of(path, text)) add_plugin_packages(*lib, modules);
    }
    std::sort(modules.begin(), modules.end());
    return modules;
}

std::string build_identity(const fs::path& folder, const std::vector<std::string>& plugins,
                           std::vector<PluginFile>* files) {
    std::string identity = compiler_identity(folder);
    if (identity.empty() || plugins.empty()) return identity;
    // Asked at every build that names some: the designer may mend a plugin between two saves.
    const std::string interpreter = identity_line(identity, "interpreter");
    if (interpreter.empty()) return {};
    std::vector<std::string> argv = {interpreter, "-c", k_identity_script, "--modules"};
    argv.insert(argv.end(), plugins.begin(), plugins.end());
    const Result<CompilerExit> asked = run_compiler_process(argv, folder);
    if (!asked || asked->signaled || asked->code != 0) return {};
    // The files' times are for the change check alone: a plugin touched, its bytes the same,
    // is the same build.
    std::string_view log = asked->log;
    while (!log.empty()) {
        const std::size_t end = log.find('\n');
        const std::string_view line = log.substr(0, end == std::string_view::npos ? log.size() : end + 1);
        log.remove_prefix(line.size());
        if (!line.starts_with("input ")) {
            identity += line;
            continue;
        }
        const std::string_view rest = line.substr(6);
        const std::size_t space = rest.find(' ');
        std::int64_t nanoseconds = 0;
        const auto [past, error] = std::from_chars(rest.data(), rest.data() + std::min(space, rest.size()), nanoseconds);
        if (files == nullptr || space == std::string_view::npos || error != std::errc() || past != rest.data() + space ||
            !rest.ends_with('\n'))
            continue;
        const std::string_view path = rest.substr(space + 1, rest.size() - space - 2);
        if (!path.empty()) files->push_back({fs::path(path), file_time_of_nanoseconds(nanoseconds)});
    }
    return identity;
}

const std::string& compiler_identity(const fs::path& folder) {
    // One answer for each compiler program PATH leads to: the one found first may change
    // while the program runs (PATH set anew, fontmake reinstalled), and a build must never
    // be kept under, or served by, another compiler's identity. Never destroyed, and the
    // answers never move: a worker may still hold one while the program ends.
    static std::mutex* mutex = new std::mutex;
    static auto* asked = new std::map<std::string, std::string>;
    const std::optional<CompilerProgram> program = compiler_on_path();
    std::lock_guard lock(*mutex);
    const auto [entry, fresh] = asked->try_emplace(program ? program->stamp : std::string());
    // Asked of the program the entry is for, not of whatever PATH leads to by then.
    if (fresh && program) entry->second = identity_of(*program, folder);
    return entry->second;
}

Result<FontBytes> run_compiler(const Font& font, CompileCancel* cancel) {
    const bool any_exported =
        std::any_of(font.glyphs.begin(), font.glyphs.end(), [](const Glyph& g) { return g.exported; });
    if (!any_exported) return fail("la fonte ne contient aucun glyphe à exporter");
    const auto ended = [cancel] { return cancel && cancel->cancelled(); };
    if (ended()) return fail(std::string(k_compile_cancelled));

    Result<fs::path> folder = make_build_folder();
    if (!folder) return folder.failure();
    FolderGuard guard{*folder};

    Result<CompileSources> sources = export_compile_sources(font, *folder / "sources", ended);
    if (!sources) return ended() ? fail(std::string(k_compile_cancelled)) : sources.failure();
    // The writing of a large source takes a while: ended meanwhile, no key is even made.
    if (ended()) return fail(std::string(k_compile_cancelled));
    const fs::path output = *folder / "font.ttf";
    const std::vector<std::string> command = compiler_command(sources->path, output);
    // The same compiler given the same files builds the same font: one kept from an
    // earlier run is used again. Without a key, nothing is kept.
    std::optional<BuildKey> key;
    const std::shared_ptr<ResidentCompiler> resident = current_resident_compiler();
    FolderDigests digests;
    const std::vector<std::string> plugins = plugin_modules(*folder);
    std::vector<PluginFile> plugin_files;
    if (const std::string identity = build_identity(*folder, plugins, &plugin_files); !identity.empty())
        if (Result<BuildKey> made = build_key(*folder, command, identity, resident ? &digests : nullptr)) key = *made;
    // Whoever watches the source is told of them whether or not this build comes from the cache.
    note_plugin_files(plugin_files);
    // Its places in the feature code are the designer's files, not the build folder's copies.
    const auto failure = [&](const std::string& text) { return fail(name_designer_places(text, *sources)); };
    if (key) {
        if (std::optional<FontBytes> kept = find_kept_build(*key)) return std::move(*kept);
        // The compiler refused these very inputs before: it would again.
        if (std::optional<std::string> refused = find_kept_failure(*key))
            return failure(replace_all(std::move(*refused), k_folder_mark, folder->string()));
    }

    // The resident compiler builds what fontmake builds from the same folder; whatever it
    // cannot serve, fontmake builds.
    std::optional<CompilerExit> resident_exit;
    if (resident && key) resident_exit = resident->run(command, *folder, digests, ended, plugins);
    if (resident_exit && ended()) return fail(std::string(k_compile_cancelled));
    Result<CompilerExit> exit = resident_exit ? Result<CompilerExit>(std::move(*resident_exit))
                                              : run_compiler_process(command, *folder, cancel);
    if (!exit) return exit.failure();
    if (exit->signaled || exit->code != 0) {
        const std::string text = compiler_error_text(*exit);
        if (key && is_compilers_own_failure(*exit)) keep_failure(*key, replace_all(text, folder->string(), k_folder_mark));
        return failure(text);
    }
    Result<FontBytes> built = read_font_file(output);
    if (built && key) keep_build(*key, *built);
    return built;
}

}  // namespace core
