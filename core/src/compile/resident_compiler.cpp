// The resident compiler's process, its requests and answers, and the one per open source.
#include "compile/resident_compiler.h"

#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <map>
#include <poll.h>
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

/// Every resident process alive, for the program's end.
struct Residents {
    std::mutex mutex;
    std::vector<pid_t> processes;
    std::map<std::string, std::weak_ptr<ResidentCompiler>> by_source;
    bool closing = false;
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

/// Writes all of `text`, as long as the reader is there.
bool write_whole(int fd, std::string_view text) {
    while (!text.empty()) {
        const ssize_t n = ::write(fd, text.data(), text.size());
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return false;
        text.remove_prefix(static_cast<std::size_t>(n));
    }
    return true;
}

thread_local std::shared_ptr<ResidentCompiler> t_current;

}  // namespace

/// The child process, the thread that started it (the process dies with that thread, which
/// lives as long as the process), and the two pipes.
struct ResidentCompiler::Process {
    pid_t pid = -1;
    int requests = -1;  ///< its standard input
    int answers = -1;   ///< its descriptor 3
    std::string pending;  ///< read past the last answer
    std::thread keeper;
    std::mutex mutex;
    std::condition_variable changed;
    bool started = false;
    bool ended = false;

    ~Process() {
        // Not reaped before this: the id cannot be another process's.
        if (pid > 0) {
            ::kill(-pid, SIGKILL);
            ::kill(pid, SIGKILL);
        }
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

    /// One answer line; none when the process ended, `cancelled` said so before it, or the
    /// deadline passed.
    std::optional<std::string> read_line(const std::function<bool()>& cancelled, bool& interrupted,
                                         std::chrono::steady_clock::time_point deadline) {
        for (;;) {
            if (const std::size_t end = pending.find('\n'); end != std::string::npos) {
                std::string line = pending.substr(0, end);
                pending.erase(0, end + 1);
                return line;
            }
            if (!interrupted && cancelled && cancelled()) {
                ::kill(pid, SIGINT);
                interrupted = true;
                deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
            }
            if (std::chrono::steady_clock::now() > deadline) return std::nullopt;
            pollfd p{answers, POLLIN, 0};
            const int ready = ::poll(&p, 1, 100);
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
    bool has_code = false;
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

std::optional<CompilerExit> ResidentCompiler::run(const std::vector<std::string>& command, const fs::path& folder,
                                                  const FolderDigests& files, const std::function<bool()>& cancelled,
                                                  const std::vector<std::string>& plugins) {
    std::lock_guard lock(m_mutex);
    if (!m_refusal.empty() || command.empty()) return std::nullopt;
    if (m_process && m_process->ended) m_process.reset();
    if (!m_process) {
        if (m_starts >= k_most_starts) {
            m_refusal = "ended too often";
            return std::nullopt;
        }
        ++m_starts;
        std::string interpreter = m_interpreter;
        if (interpreter.empty()) {
            const std::string& identity = compiler_identity(folder);
            if (!is_fontmakes_own_command(identity_line(identity, "compiler"))) {
                m_refusal = "the compiler on PATH is not fontmake's own command";
                return std::nullopt;
            }
            interpreter = identity_line(identity, "interpreter");
        }
        if (interpreter.empty()) {
            m_refusal = "no compiler";
            return std::nullopt;
        }
        int requests[2], answers[2];
        if (::pipe2(requests, O_CLOEXEC) != 0) return std::nullopt;
        if (::pipe2(answers, O_CLOEXEC) != 0) {
            ::close(requests[0]);
            ::close(requests[1]);
            return std::nullopt;
        }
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
                return std::nullopt;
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
            std::lock_guard state(p->mutex);
            p->ended = true;
        });
        {
            std::unique_lock state(p->mutex);
            p->changed.wait(state, [p] { return p->started; });
        }
        if (p->pid <= 0) {
            m_refusal = "could not start " + interpreter;
            return std::nullopt;
        }
        bool interrupted = false;
        const std::optional<std::string> ready =
            p->read_line({}, interrupted, std::chrono::steady_clock::now() + k_start_time);
        const Answer answer = ready ? read_answer(*ready) : Answer{};
        if (!answer.read || !answer.ready) {
            m_refusal = !answer.read ? "did not start" : answer.why.empty() ? "refused" : answer.why;
            return std::nullopt;
        }
        m_process = std::move(process);
    }

    std::string request = "{\"id\":" + std::to_string(++m_request) + ",\"folder\":";
    json::append_quoted(request, folder.string());
    request += ",\"argv\":[";
    for (std::size_t i = 1; i < command.size(); ++i) {
        if (i > 1) request += ',';
        json::append_quoted(request, command[i]);
    }
    request += "],\"files\":{";
    bool first = true;
    for (const auto& [inside, digest] : files) {
        if (!first) request += ',';
        first = false;
        json::append_quoted(request, inside);
        request += ':';
        json::append_quoted(request, digest);
    }
    request += "},\"plugins\":[";
    for (std::size_t i = 0; i < plugins.size(); ++i) {
        if (i > 0) request += ',';
        json::append_quoted(request, plugins[i]);
    }
    request += "]}\n";
    Process& p = *m_process;
    if (!write_whole(p.requests, request)) {
        m_process.reset();
        return std::nullopt;
    }
    bool interrupted = false;
    const std::optional<std::string> line =
        p.read_line(cancelled, interrupted, std::chrono::steady_clock::time_point::max());
    if (!line) {
        // Gone (killed, crashed) or stuck after a cancel: a new process serves the next build.
        m_process.reset();
        if (interrupted) return CompilerExit{true, SIGINT, {}};
        return std::nullopt;
    }
    const Answer answer = read_answer(*line);
    if (!answer.read || !answer.has_code) {
        m_process.reset();
        return std::nullopt;
    }
    if (answer.code == -2 || interrupted) return CompilerExit{true, SIGINT, answer.log};
    if (answer.own) return std::nullopt;
    return CompilerExit{false, answer.code, answer.log};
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
