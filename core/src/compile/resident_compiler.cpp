// The resident compiler's process, its requests and answers, and the one per open source.
//
// The protocol, one JSON object a line (the script, resident_compiler.py, says the same):
// - the process answers first on its descriptor 3 {"ready": true, "version": V}, or
//   {"ready": false, "why": TEXT, "toolchain": BOOL} (true: a version it was not checked
//   against) and ends;
// - each request on its standard input, {"id": N, "folder": PATH, "argv": [fontmake's
//   arguments], "files": {RELATIVE: DIGEST}, "plugins": [modules]}, gets one answer
//   {"id": N, "code": STATUS, "log": TEXT, "own": BOOL, "why": TEXT}; "own" marks a fault
//   of the script's own keeping (with "why"), whose build goes to fontmake; any other code
//   is fontmake's own outcome;
// - a cancel is {"cancel": N} on the standard input, then SIGINT: the process drops request
//   N when it reads it, or ends its build, and answers {"id": N, "code": -2}. The line comes
//   first, so that an interrupt taken while no build runs is never lost.
// Every decision to run fontmake instead is taken on this side (`fall_back`, `refuse`).
#include "compile/resident_compiler.h"

#include <atomic>
#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <iostream>
#include <map>
#include <poll.h>
#include <pthread.h>
#include <spawn.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

#include "compile/compile.h"
#include "compile/compiler_process.h"
#include "json/reader.h"
#include "json/writer.h"

extern char** environ;

namespace core {

namespace embedded {
extern const unsigned char resident_compiler_py[];
extern const std::size_t resident_compiler_py_size;
}  // namespace embedded

namespace fs = std::filesystem;

namespace {

/// How often a resident compiler that ended is started again before the source's builds
/// go to fontmake alone.
constexpr int k_most_starts = 3;

/// How long the process may take to start and import the toolchain.
constexpr auto k_start_time = std::chrono::seconds(120);

/// How long a request may wait for the process to take any more of it before the process is
/// taken for stuck (stopped, hung) and ended; after a cancel, the wait is shorter: the build
/// it would serve is not wanted any more, and a newer one waits for this one to end.
constexpr auto k_stuck_writing = std::chrono::seconds(10);
constexpr auto k_stuck_after_cancel = std::chrono::seconds(1);

/// How long a cancelled build may take to answer before its process is ended.
constexpr auto k_cancel_grace = std::chrono::seconds(5);

/// Every resident process alive, for the program's end.
struct Residents {
    std::mutex mutex;
    std::vector<pid_t> processes;
    std::map<std::string, std::weak_ptr<ResidentCompiler>> by_source;
    bool closing = false;
    std::string notice;  ///< the toolchain the resident compilers refused, until taken
};

Residents& residents() {
    // Never destroyed: a worker may still reach it while the program ends.
    static Residents* r = new Residents;
    return *r;
}

void close_pipe_end(int& fd) {
    if (fd >= 0) ::close(fd);
    fd = -1;
}

/// While it lives, a write of this thread to a pipe whose reader is gone fails with EPIPE and
/// ends nothing: SIGPIPE is blocked in this thread (the signal a write raises is the writing
/// thread's own), and one raised meanwhile is taken before the mask is given back.
class QuietBrokenPipe {
public:
    QuietBrokenPipe() {
        sigemptyset(&m_pipe);
        sigaddset(&m_pipe, SIGPIPE);
        sigset_t pending;
        sigemptyset(&pending);
        m_was_pending = ::sigpending(&pending) == 0 && sigismember(&pending, SIGPIPE) == 1;
        ::pthread_sigmask(SIG_BLOCK, &m_pipe, &m_old);
    }
    ~QuietBrokenPipe() {
        if (!m_was_pending) {
            const timespec now{0, 0};
            while (::sigtimedwait(&m_pipe, nullptr, &now) < 0 && errno == EINTR) {
            }
        }
        ::pthread_sigmask(SIG_SETMASK, &m_old, nullptr);
    }
    QuietBrokenPipe(const QuietBrokenPipe&) = delete;
    QuietBrokenPipe& operator=(const QuietBrokenPipe&) = delete;

private:
    sigset_t m_pipe{};
    sigset_t m_old{};
    bool m_was_pending = false;
};

thread_local std::shared_ptr<ResidentCompiler> t_current;

}  // namespace

/// How a request went into the process's input.
enum class Delivery {
    whole,
    gone,       ///< the process ended (its input closed)
    stuck,      ///< it took nothing for `k_stuck_writing`: stopped, or hung
    cancelled,  ///< cancelled, and it took nothing for `k_stuck_after_cancel`
};

/// The child process, the thread that started it (the process dies with that thread, which
/// lives as long as the process), and the two pipes.
struct ResidentCompiler::Process {
    pid_t pid = -1;
    int requests = -1;  ///< its standard input, written without blocking
    int answers = -1;   ///< its descriptor 3
    std::string pending;  ///< read past the last answer
    std::thread keeper;
    std::mutex mutex;
    std::condition_variable changed;
    bool started = false;  ///< under `mutex`, with `pid`
    /// Set by the keeper when the process has ended, read by the owner at any time.
    std::atomic<bool> ended{false};

    ~Process() {
        // Not reaped before this: the id cannot be another process's.
        end();
        if (keeper.joinable()) keeper.join();
        if (pid > 0)
            while (::waitpid(pid, nullptr, 0) < 0 && errno == EINTR) {
            }
        close_pipe_end(requests);
        close_pipe_end(answers);
        Residents& r = residents();
        std::lock_guard lock(r.mutex);
        std::erase(r.processes, pid);
    }

    /// Kills it with everything it started, without waiting.
    void end() const {
        if (pid > 0) {
            ::kill(-pid, SIGKILL);
            ::kill(pid, SIGKILL);
        }
    }

    /// Writes all of `text` into its input while it takes it, whatever it does: a write never
    /// blocks, and a pipe it closed raises no signal. A cancel seen meanwhile (`cancel_seen`)
    /// lets the request be written on, so that the process can be told to drop it, as long as
    /// the process takes some of it now and then.
    Delivery deliver(std::string_view text, const std::function<bool()>& cancelled, bool& cancel_seen) {
        const QuietBrokenPipe quiet;
        auto progress = std::chrono::steady_clock::now();
        while (!text.empty()) {
            if (!cancel_seen && cancelled && cancelled()) cancel_seen = true;
            if (ended) return Delivery::gone;
            if (std::chrono::steady_clock::now() - progress > (cancel_seen ? k_stuck_after_cancel : k_stuck_writing))
                return cancel_seen ? Delivery::cancelled : Delivery::stuck;
            pollfd p{requests, POLLOUT, 0};
            const int ready = ::poll(&p, 1, 50);
            if (ready < 0 && errno != EINTR) return Delivery::gone;
            if (ready <= 0) continue;
            const ssize_t n = ::write(requests, text.data(), text.size());
            if (n < 0 && (errno == EAGAIN || errno == EINTR)) continue;
            if (n <= 0) return Delivery::gone;
            text.remove_prefix(static_cast<std::size_t>(n));
            progress = std::chrono::steady_clock::now();
        }
        return Delivery::whole;
    }

    /// One answer line; none when the process ended or the deadline passed. With `request`,
    /// `cancelled` (or `interrupted` given true) asks the process to drop that request: a
    /// cancel line first, then SIGINT, after which it has `k_cancel_grace` to answer.
    std::optional<std::string> read_line(std::chrono::steady_clock::time_point deadline, std::uint64_t request = 0,
                                         const std::function<bool()>& cancelled = {}, bool* interrupted = nullptr) {
        bool asked = false;
        std::string cancel_line;
        for (;;) {
            if (const std::size_t end = pending.find('\n'); end != std::string::npos) {
                std::string line = pending.substr(0, end);
                pending.erase(0, end + 1);
                return line;
            }
            if (!asked && interrupted != nullptr && (*interrupted || (cancelled && cancelled()))) {
                asked = *interrupted = true;
                json::Value cancel = json::Value::object();
                cancel.set("cancel", request);
                cancel_line = json::to_line_string(cancel) + "\n";
                deadline = std::chrono::steady_clock::now() + k_cancel_grace;
            }
            if (!cancel_line.empty()) {
                // Shorter than a pipe's atomic write: in whole or not at all. It is in the
                // process's input before the interrupt, which the process may take before
                // it reads the request: the request is then dropped as it is read.
                const QuietBrokenPipe quiet;
                const ssize_t n = ::write(requests, cancel_line.data(), cancel_line.size());
                if (n == static_cast<ssize_t>(cancel_line.size())) {
                    ::kill(pid, SIGINT);
                    cancel_line.clear();
                } else if (n < 0 && errno != EAGAIN && errno != EINTR) {
                    cancel_line.clear();  // gone: its end comes below
                }
            }
            if (std::chrono::steady_clock::now() > deadline) return std::nullopt;
            pollfd p{answers, POLLIN, 0};
            const int ready = ::poll(&p, 1, cancel_line.empty() ? 100 : 10);
            if (ready < 0 && errno == EINTR) continue;
            if (ready < 0) return std::nullopt;
            if (ready == 0) continue;
            char buffer[1 << 16];
            const ssize_t n = ::read(answers, buffer, sizeof buffer);
            if (n < 0 && (errno == EINTR || errno == EAGAIN)) continue;
            if (n <= 0) return std::nullopt;
            pending.append(buffer, static_cast<std::size_t>(n));
        }
    }
};

std::string_view resident_compiler_script() {
    return {reinterpret_cast<const char*>(embedded::resident_compiler_py), embedded::resident_compiler_py_size};
}

std::string_view resident_compiler_version() {
    // The script's own VERSION line: the key follows what the script says it is.
    static const std::string version = [] {
        const std::string_view script = resident_compiler_script();
        constexpr std::string_view mark = "\nVERSION = \"";
        const std::size_t at = script.find(mark);
        if (at == std::string_view::npos) return std::string("unknown");
        const std::size_t from = at + mark.size();
        return std::string(script.substr(from, script.find('"', from) - from));
    }();
    return version;
}

ResidentCompiler::ResidentCompiler(std::string interpreter) : m_interpreter(std::move(interpreter)) {}

ResidentCompiler::~ResidentCompiler() = default;

pid_t ResidentCompiler::process_id() const {
    std::lock_guard lock(m_mutex);
    return m_process && !m_process->ended ? m_process->pid : 0;
}

std::string ResidentCompiler::refusal() const {
    std::lock_guard lock(m_mutex);
    return m_refusal;
}

namespace {

/// Starts the script under `interpreter` from the calling thread, its standard input reading
/// `requests`, its descriptor 3 writing `answers`, its outputs to nothing, in a group of
/// its own. The process asks to die with this thread (and so with the program).
pid_t spawn_resident(const std::string& interpreter, int request_end, int answer_end) {
    const std::string parent = std::to_string(::getpid());
    std::vector<std::string> args = {interpreter, "-c", std::string(resident_compiler_script()), "--parent", parent};
    std::vector<char*> argv;
    for (std::string& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawnattr_t attributes;
    posix_spawn_file_actions_init(&actions);
    posix_spawnattr_init(&attributes);
    // The request end reaches 0 before the answer end reaches 3: the pipes' ends lie above
    // the standard descriptors, and one that is 3 has been copied before 3 is written.
    posix_spawn_file_actions_adddup2(&actions, request_end, 0);
    posix_spawn_file_actions_adddup2(&actions, answer_end, 3);
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addclosefrom_np(&actions, 4);
    posix_spawnattr_setpgroup(&attributes, 0);
    start_with_default_signals(attributes, POSIX_SPAWN_SETPGROUP);
    pid_t pid = -1;
    const int error = ::posix_spawnp(&pid, interpreter.c_str(), &actions, &attributes, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    posix_spawnattr_destroy(&attributes);
    return error == 0 ? pid : -1;
}

/// One answer of the process, as much of it as this side reads; `read` false for a line that
/// is no JSON object.
struct Answer {
    bool read = false;
    bool ready = false;
    bool toolchain = false;
    bool has_code = false;
    std::uint64_t id = 0;
    int code = 1;
    bool own = false;
    std::string why;
    std::string log;
};

Answer read_answer(std::string_view line) {
    Answer a;
    json::Reader r(line);
    a.read = r.read_map(json::Expected{"an answer"}, [&](json::Reader::Map& map) {
        for (;;) {
            std::string_view key_view;
            bool has = false;
            if (!map.next_key(key_view, has)) return false;
            if (!has) return true;
            const std::string key(key_view);
            if (!map.value_start()) return false;
            bool ok = true;
            if (key == "ready") {
                ok = r.read_bool(a.ready);
            } else if (key == "toolchain") {
                ok = r.read_bool(a.toolchain);
            } else if (key == "id") {
                double id = 0;
                ok = r.read_f64(id);
                a.id = static_cast<std::uint64_t>(id);
            } else if (key == "own") {
                ok = r.read_bool(a.own);
            } else if (key == "why") {
                ok = r.read_string(a.why);
            } else if (key == "log") {
                ok = r.read_string(a.log);
            } else if (key == "code") {
                double code = 1;
                ok = a.has_code = r.read_f64(code);
                a.code = static_cast<int>(code);
            } else {
                ok = r.skip_value();
            }
            if (!ok) return false;
        }
    }) && r.finish();
    return a;
}

/// Whether the compiler on PATH is fontmake's own command, which the resident compiler
/// stands for (and not another program of that name, a wrapper or a stand-in).
bool is_fontmakes_own_command(const fs::path& program) {
    std::string head(4096, '\0');
    if (std::FILE* file = std::fopen(program.c_str(), "rb")) {
        head.resize(std::fread(head.data(), 1, head.size(), file));
        std::fclose(file);
    } else {
        return false;
    }
    if (!head.starts_with("#!") || head.substr(0, head.find('\n')).find("python") == std::string::npos) return false;
    return head.find("'console_scripts', 'fontmake'") != std::string::npos ||
           head.find("from fontmake.__main__ import main") != std::string::npos;
}

}  // namespace

bool ResidentCompiler::refuse(std::string why, Refusal kind) {
    m_refusal = std::move(why);
    if (kind == Refusal::not_fontmake) return false;
    if (kind == Refusal::toolchain) {
        // Said once in the program's run, however many sources it opens: every rebuild is
        // a whole fontmake run from now on, which the designer sees as slow saves.
        static std::once_flag said;
        std::call_once(said, [&] {
            std::cerr << "compilateur résident écarté, chaque compilation par fontmake seul : " << m_refusal << '\n';
            Residents& r = residents();
            std::lock_guard registry(r.mutex);
            r.notice = m_refusal;
        });
    } else {
        std::cerr << "compilateur résident écarté pour cette source, compilation par fontmake seul : " << m_refusal
                  << '\n';
    }
    return false;
}

std::nullopt_t ResidentCompiler::fall_back(std::string_view why) {
    std::cerr << "compilateur résident : cette compilation par fontmake seul (" << why << ")\n";
    return std::nullopt;
}

void ResidentCompiler::end_process() {
    if (m_process) m_process->end();
    m_process.reset();
}

bool ResidentCompiler::start(const fs::path& folder) {
    if (m_process && m_process->ended) m_process.reset();
    if (m_process) return true;
    if (m_starts >= k_most_starts) return refuse("ended too often");
    ++m_starts;
    std::string interpreter = m_interpreter;
    if (interpreter.empty()) {
        const std::string& identity = compiler_identity(folder);
        if (!is_fontmakes_own_command(identity_line(identity, "compiler")))
            return refuse("the compiler on PATH is not fontmake's own command", Refusal::not_fontmake);
        interpreter = identity_line(identity, "interpreter");
    }
    if (interpreter.empty()) return refuse("no compiler", Refusal::not_fontmake);
    int requests[2], answers[2];
    if (::pipe2(requests, O_CLOEXEC) != 0) return false;
    if (::pipe2(answers, O_CLOEXEC) != 0) {
        ::close(requests[0]);
        ::close(requests[1]);
        return false;
    }
    // This side never waits in a write: a process that stops reading cannot hold the build.
    ::fcntl(requests[1], F_SETFL, ::fcntl(requests[1], F_GETFL) | O_NONBLOCK);
    auto process = std::make_unique<Process>();
    process->requests = requests[1];
    process->answers = answers[0];
    Process* p = process.get();
    {
        Residents& r = residents();
        std::lock_guard registry(r.mutex);
        if (r.closing) {
            ::close(requests[0]);
            ::close(answers[1]);
            return false;
        }
    }
    // Started by a thread that lives as long as the process: it asks to die with the
    // thread that started it, and waits for its end here.
    p->keeper = std::thread([p, interpreter, read_end = requests[0], write_end = answers[1]] {
        const pid_t pid = spawn_resident(interpreter, read_end, write_end);
        ::close(read_end);
        ::close(write_end);
        {
            std::lock_guard state(p->mutex);
            p->pid = pid;
            p->started = true;
        }
        if (pid > 0) {
            Residents& r = residents();
            std::lock_guard registry(r.mutex);
            r.processes.push_back(pid);
        }
        p->changed.notify_all();
        if (pid <= 0) return;
        // Waited for without reaping it: its id stays its own until the owner reaps it.
        siginfo_t info{};
        while (::waitid(P_PID, static_cast<id_t>(pid), &info, WEXITED | WNOWAIT) != 0 && errno == EINTR) {
        }
        p->ended = true;
    });
    {
        std::unique_lock state(p->mutex);
        p->changed.wait(state, [p] { return p->started; });
    }
    if (p->pid <= 0) return refuse("could not start " + interpreter);
    const std::optional<std::string> ready = p->read_line(std::chrono::steady_clock::now() + k_start_time);
    const Answer answer = ready ? read_answer(*ready) : Answer{};
    if (!answer.read || !answer.ready)
        return refuse(!answer.read ? "did not start" : answer.why.empty() ? "refused" : answer.why,
                      answer.toolchain ? Refusal::toolchain : Refusal::fault);
    m_process = std::move(process);
    return true;
}

std::optional<CompilerExit> ResidentCompiler::run(const std::vector<std::string>& command, const fs::path& folder,
                                                  const FolderDigests& files, const std::function<bool()>& cancelled,
                                                  const std::vector<std::string>& plugins) {
    std::lock_guard lock(m_mutex);
    if (!m_refusal.empty() || command.empty()) return std::nullopt;
    // A process that ends or stops taking the request is replaced once: the build goes on
    // in a new one, then, if that one fails too, in fontmake.
    for (int attempt = 0;; ++attempt) {
        if (!start(folder)) return std::nullopt;
        const std::uint64_t id = ++m_request;
        bool cancel_seen = false;
        const Delivery sent = m_process->deliver(request_line(id, command, folder, files, plugins), cancelled, cancel_seen);
        if (sent == Delivery::whole) return await_answer(id, cancelled, cancel_seen);
        end_process();
        if (cancel_seen) return CompilerExit{true, SIGINT, {}};
        if (attempt > 0)
            return fall_back(sent == Delivery::stuck ? "the process took no request" : "the process ended");
    }
}

std::string ResidentCompiler::request_line(std::uint64_t id, const std::vector<std::string>& command,
                                           const fs::path& folder, const FolderDigests& files,
                                           const std::vector<std::string>& plugins) {
    json::Value request = json::Value::object();
    request.set("id", id);
    request.set("folder", folder.string());
    json::Value argv = json::Value::array();
    for (std::size_t i = 1; i < command.size(); ++i) argv.push(command[i]);
    request.set("argv", std::move(argv));
    // Made as a whole: the keys are distinct already, and a source has tens of thousands.
    json::Value::Object digests;
    digests.reserve(files.size());
    for (const auto& [inside, digest] : files) digests.emplace_back(inside, digest);
    request.set("files", json::Value(std::move(digests)));
    json::Value modules = json::Value::array();
    for (const std::string& plugin : plugins) modules.push(plugin);
    request.set("plugins", std::move(modules));
    return json::to_line_string(request) + "\n";
}

std::optional<CompilerExit> ResidentCompiler::await_answer(std::uint64_t id, const std::function<bool()>& cancelled,
                                                           bool interrupted) {
    const std::optional<std::string> line =
        m_process->read_line(std::chrono::steady_clock::time_point::max(), id, cancelled, &interrupted);
    if (!line) {
        // Gone (killed, crashed) or stuck after a cancel: a new process serves the next build.
        end_process();
        if (interrupted) return CompilerExit{true, SIGINT, {}};
        return fall_back("the process ended during the build");
    }
    const Answer answer = read_answer(*line);
    if (!answer.read || !answer.has_code || answer.id != id) {
        end_process();
        return fall_back("an answer that is none");
    }
    if (answer.code == -2 || interrupted) return CompilerExit{true, SIGINT, answer.log};
    if (answer.own) return fall_back(answer.why.empty() ? "a fault of its own" : answer.why);
    return CompilerExit{false, answer.code, answer.log};
}

std::string take_resident_compiler_notice() {
    Residents& r = residents();
    std::lock_guard lock(r.mutex);
    return std::exchange(r.notice, {});
}

std::shared_ptr<ResidentCompiler> resident_compiler_for(const std::string& key) {
    if (const char* off = std::getenv("VELLUMAR_RESIDENT_COMPILER"); off != nullptr && std::string_view(off) == "0")
        return nullptr;
    Residents& r = residents();
    std::lock_guard lock(r.mutex);
    if (r.closing) return nullptr;
    std::erase_if(r.by_source, [](const auto& entry) { return entry.second.expired(); });
    if (auto held = r.by_source[key].lock()) return held;
    auto made = std::make_shared<ResidentCompiler>();
    r.by_source[key] = made;
    return made;
}

UseResidentCompiler::UseResidentCompiler(std::shared_ptr<ResidentCompiler> resident)
    : m_previous(std::exchange(t_current, std::move(resident))) {}

UseResidentCompiler::~UseResidentCompiler() { t_current = std::move(m_previous); }

std::shared_ptr<ResidentCompiler> current_resident_compiler() { return t_current; }

void stop_resident_compilers() {
    Residents& r = residents();
    std::lock_guard lock(r.mutex);
    r.closing = true;
    for (const pid_t pid : r.processes) {
        ::kill(-pid, SIGKILL);
        ::kill(pid, SIGKILL);
    }
}

}  // namespace core
