#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <csignal>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <thread>

#include "main/links_report.h"
#include "main/stop_signals.h"
#include "test_files.h"
#include "test_processes.h"
#include "control/temp_folder.h"
#include "control/virtual_display.h"

namespace main_test {

namespace {

struct ProgramRun {
    int status;
    std::string out;
};

/// Runs the program with the arguments (each single-quoted), no display, and the
/// environment settings of `env` ("NAME=value") added.
ProgramRun run(const std::vector<std::string>& args, const std::vector<std::string>& env = {}) {
    std::string cmd = "env -u DISPLAY -u WAYLAND_DISPLAY";
    for (const auto& e : env) cmd += " '" + e + "'";
    cmd += " " + testfiles::control_program();
    for (const auto& a : args) cmd += " '" + a + "'";
    cmd += " 2>/dev/null";
    FILE* pipe = ::popen(cmd.c_str(), "r");
    std::string out;
    char buf[4096];
    for (std::size_t n; (n = std::fread(buf, 1, sizeof buf, pipe)) > 0;) out.append(buf, n);
    const int status = ::pclose(pipe);
    return {WIFEXITED(status) ? WEXITSTATUS(status) : -1, out};
}

/// The build folders in `temp`.
std::vector<std::filesystem::path> build_folders(const std::filesystem::path& temp) {
    std::vector<std::filesystem::path> found;
    for (const auto& entry : std::filesystem::directory_iterator(temp))
        if (entry.path().filename().string().starts_with("vellumar-build-")) found.push_back(entry.path());
    return found;
}

const std::string k_version = "Vellumar Dizuduz 1.2.0\n";
const std::string k_help =
    k_version +
    "usage : vellumar-control [fonte…] [--lang=fr|en] [--theme=dark|light] [--compare=fichier] "
    "[--import=revue.json]\n"
    "        [--pass=N] [--new-pass] [--glyph=nom] [--mode=todo|fix|ok|changed] [--points] "
    "[--show-old]\n"
    "        [--size=LxH] [--data=dossier] [--screenshot=capture.png]\n";

}  // namespace

TEST(ProgramEntry, VersionAndHelpEndAtOnce) {
    control::testutil::TempFolder tmp;
    const std::string never = (tmp / "never").string();
    struct Case {
        std::vector<std::string> args;
        std::string out;
    };
    const Case cases[] = {
        {{"--version"}, k_version},
        {{"--help"}, k_help},
        {{"-h"}, k_help},
        {{"a.ufo", "--help", "b.ufo"}, k_help},
        {{"--version", "--links-report=" + never, testfiles::fixture("fonts/MutatorSans.ttf")}, k_version},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.args.front());
        const ProgramRun r = run(c.args);
        EXPECT_EQ(r.status, 0);
        EXPECT_EQ(r.out, c.out);
    }
    // Nothing after --version is examined: the same report request alone writes the file.
    EXPECT_FALSE(std::filesystem::exists(never));
    EXPECT_EQ(run({"--links-report=" + never, testfiles::fixture("fonts/MutatorSans.ttf")}).status, 0);
    EXPECT_TRUE(std::filesystem::exists(never));
}

// A pipe the program writes whose reader has gone ends nothing: the write fails, and the
// program goes on to its own end.
TEST(ProgramEntry, AWriteToAPipeWithoutReaderEndsNothing) {
    int out[2];
    ASSERT_EQ(::pipe(out), 0);
    ::close(out[0]);
    const std::string program = testfiles::control_program();
    const pid_t pid = ::fork();
    if (pid == 0) {
        ::dup2(out[1], 1);
        ::execl(program.c_str(), program.c_str(), "--version", static_cast<char*>(nullptr));
        ::_exit(127);
    }
    ::close(out[1]);
    ASSERT_GT(pid, 0);
    int status = 0;
    ASSERT_EQ(::waitpid(pid, &status, 0), pid);
    EXPECT_FALSE(WIFSIGNALED(status)) << "ended by signal " << WTERMSIG(status);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
}

TEST(ProgramEntry, DataOptionRedirectsTheDataFolder) {
    control::testutil::TempFolder tmp;
    const auto data = tmp / "nested" / "data";
    EXPECT_EQ(run({"--data=" + data.string(), "--version"}).status, 0);
    // Without a window the start-up still reads the settings from the data folder.
    run({"--data=" + data.string()});
    EXPECT_TRUE(std::filesystem::is_directory(data));
}

TEST(ProgramEntry, LinksReportRunsWithoutWindow) {
    control::testutil::TempFolder tmp;
    const std::string report = (tmp / "r.tsv").string();
    const ProgramRun ok = run({"--links-report=" + report, testfiles::fixture("fonts/MutatorSans.ttf")});
    EXPECT_EQ(ok.status, 0);
    EXPECT_EQ(ok.out, "0 mesures écrites dans " + report + "\n");
    EXPECT_TRUE(std::filesystem::exists(report));
    EXPECT_EQ(run({"--links-report=" + report}).status, 1);  // no font
}

namespace {

/// A stand-in for the compiler as packaging installs it, in `bin`: a script that starts the
/// real work as its own child, writes both process ids into `pids`, and waits.
/// A deaf one ignores SIGTERM, and so does its child.
void write_stand_in_compiler(const std::filesystem::path& bin, const std::filesystem::path& pids, bool deaf = false) {
    std::filesystem::create_directories(bin);
    control::testutil::write_text(bin / "fontmake", std::string("#!/bin/sh\n") + (deaf ? "trap '' TERM\n" : "") +
                                                        "sleep 300 >/dev/null 2>&1 &\necho \"$$ $!\" > '" +
                                                        pids.string() + ".part'\nmv '" + pids.string() + ".part' '" +
                                                        pids.string() + "'\nwait\n");
    std::filesystem::permissions(bin / "fontmake", std::filesystem::perms::owner_all);
}

/// A stand-in for the compiler that does its work itself, as fontmake does: it writes its
/// process id into `pids` twice (it is its own worker) and sleeps.
void write_single_process_compiler(const std::filesystem::path& bin, const std::filesystem::path& pids) {
    std::filesystem::create_directories(bin);
    control::testutil::write_text(bin / "fontmake", "#!/bin/sh\necho \"$$ $$\" > '" + pids.string() + ".part'\nmv '" +
                                                        pids.string() + ".part' '" + pids.string() +
                                                        "'\nexec sleep 300 >/dev/null 2>&1\n");
    std::filesystem::permissions(bin / "fontmake", std::filesystem::perms::owner_all);
}

enum class StandIn : std::uint8_t { Wrapper, SingleProcess };

/// The program on a source in a child process, with the stand-in compiler: the headless
/// report, or the window on a display. Nothing it started is left running.
class ReportRun {
public:
    /// Starts the program with the stop signals at their default, but those in `ignored`,
    /// and none blocked, as from a terminal (or nohup). With a display, the window instead
    /// of the report.
    explicit ReportRun(std::initializer_list<int> ignored = {}, const std::string& display = {},
                       StandIn stand_in = StandIn::Wrapper, bool deaf_compiler = false) {
        std::filesystem::create_directories(temp());
        if (stand_in == StandIn::Wrapper) write_stand_in_compiler(bin(), pids(), deaf_compiler);
        else write_single_process_compiler(bin(), pids());
        // Everything the child needs is made before the fork: only exec-safe calls after it.
        std::string report_arg = "--links-report=" + (m_tmp / "r.tsv").string();
        std::string source = testfiles::fixture("ufo/Basic3.ufo");
        const char* path_env = std::getenv("PATH");
        std::vector<std::string> env = {"PATH=" + bin().string() + ":" + (path_env ? path_env : "/usr/bin:/bin"),
                                        "TMPDIR=" + temp().string()};
        if (!display.empty()) {
            env.push_back("DISPLAY=" + display);
            env.push_back("VELLUMAR_CONTROL_DATA=" + (m_tmp / "data").string());
            env.push_back("VELLUMAR_CONTROL_NO_RESCUE=1");
            env.push_back("ASAN_OPTIONS=detect_leaks=0");
        }
        std::vector<char*> envp;
        for (auto& e : env) envp.push_back(e.data());
        envp.push_back(nullptr);
        std::vector<char*> argv = {const_cast<char*>(testfiles::control_program().c_str())};
        if (display.empty()) argv.push_back(report_arg.data());
        argv.push_back(source.data());
        argv.push_back(nullptr);
        m_program = ::fork();
        if (m_program == 0) {
            for (int s : {SIGTERM, SIGHUP, SIGINT, SIGQUIT}) std::signal(s, SIG_DFL);
            for (int s : ignored) std::signal(s, SIG_IGN);
            sigset_t none;
            sigemptyset(&none);
            sigprocmask(SIG_SETMASK, &none, nullptr);
            const struct rlimit no_core {0, 0};  // SIGQUIT would leave a core file behind
            ::setrlimit(RLIMIT_CORE, &no_core);
            ::execve(argv[0], argv.data(), envp.data());
            ::_exit(127);
        }
        m_started = m_program > 0 && testprocs::within(std::chrono::seconds(30), [&] {
                        std::ifstream in(pids());
                        return static_cast<bool>(in >> m_wrapper >> m_compiler);
                    });
    }
    ~ReportRun() {
        if (m_program > 0 && !m_status) {
            ::kill(m_program, SIGKILL);
            ::waitpid(m_program, nullptr, 0);
        }
        for (pid_t left : {m_wrapper, m_compiler})
            if (left > 0 && !testprocs::ended(left)) ::kill(left, SIGKILL);
    }
    ReportRun(const ReportRun&) = delete;
    ReportRun& operator=(const ReportRun&) = delete;

    /// Whether the stand-in compiler started (its build folder then exists).
    bool compiler_started() const { return m_started; }
    /// Whether the compiler and what it started have ended, within 5 s.
    bool compiler_ends() const {
        return testprocs::within(std::chrono::seconds(5),
                                 [&] { return testprocs::ended(m_wrapper) && testprocs::ended(m_compiler); });
    }
    /// Sends the signal; the program's wait status once it ended, none when it still runs
    /// after `limit`.
    std::optional<int> signal(int signal, std::chrono::milliseconds limit) {
        ::kill(m_program, signal);
        int status = 0;
        if (testprocs::within(limit, [&] { return ::waitpid(m_program, &status, WNOHANG) == m_program; }))
            m_status = status;
        return m_status;
    }
    std::vector<std::filesystem::path> build_folders() const { return main_test::build_folders(temp()); }
    /// Whether the build folders are all gone within 10 s: the program leaves their removal
    /// to a process of its own as it ends.
    bool build_folders_go() const {
        return testprocs::within(std::chrono::seconds(10), [&] { return build_folders().empty(); });
    }
    /// Whether the program now ignores the signal (its disposition, as the system shows it).
    bool ignores(int signal) const {
        std::ifstream status("/proc/" + std::to_string(m_program) + "/status");
        for (std::string line; std::getline(status, line);)
            if (line.starts_with("SigIgn:")) return (std::stoull(line.substr(7), nullptr, 16) >> (signal - 1)) & 1u;
        return false;
    }
    bool report_written() const { return std::filesystem::exists(m_tmp / "r.tsv"); }
    /// The temporary folder the program was given.
    std::filesystem::path temp() const { return m_tmp / "temp"; }

private:
    std::filesystem::path bin() const { return m_tmp / "bin"; }
    std::filesystem::path pids() const { return m_tmp / "pids"; }

    control::testutil::TempFolder m_tmp;
    pid_t m_program = -1;
    pid_t m_wrapper = 0;
    pid_t m_compiler = 0;
    bool m_started = false;
    std::optional<int> m_status;
};

}  // namespace

TEST(ProgramEntry, AStopSignalEndsTheReportWithTheCompilerAndItsFolder) {
    for (int signal : {SIGTERM, SIGHUP, SIGINT, SIGQUIT}) {
        SCOPED_TRACE(::strsignal(signal));
        ReportRun run;
        ASSERT_TRUE(run.compiler_started());
        EXPECT_EQ(run.build_folders().size(), 1u);
        const std::optional<int> status = run.signal(signal, std::chrono::seconds(20));
        ASSERT_TRUE(status) << "the program did not end";
        EXPECT_TRUE(WIFSIGNALED(*status) && WTERMSIG(*status) == signal) << *status;
        EXPECT_TRUE(run.compiler_ends()) << "the compiler outlived the program";
        EXPECT_TRUE(run.build_folders_go());
        EXPECT_FALSE(run.report_written());
    }
}

// Killed outright, the program runs nothing of its own: its compiler must end with it all
// the same, and the next start removes the build folder it left.
TEST(ProgramEntry, AKilledProgramLeavesNoCompilerAndItsBuildFolderGoesAtTheNextStart) {
    control::testutil::VirtualDisplay x;
    std::vector<std::string> displays = {""};
    if (!x.display().empty()) displays.push_back(x.display());
    for (const std::string& display : displays) {
        SCOPED_TRACE(display.empty() ? "headless report" : "window");
        ReportRun killed({}, display, StandIn::SingleProcess);
        ASSERT_TRUE(killed.compiler_started());
        ASSERT_EQ(killed.build_folders().size(), 1u);
        const std::optional<int> status = killed.signal(SIGKILL, std::chrono::seconds(20));
        ASSERT_TRUE(status) << "the program did not end";
        EXPECT_TRUE(WIFSIGNALED(*status) && WTERMSIG(*status) == SIGKILL) << *status;
        EXPECT_TRUE(killed.compiler_ends()) << "the compiler outlived the program";
        const std::vector<std::filesystem::path> left = killed.build_folders();
        ASSERT_EQ(left.size(), 1u) << "nothing ran to remove it";
        // A build folder of a program still running (this one) is not touched.
        const std::filesystem::path alive =
            killed.temp() / ("vellumar-build-" + std::to_string(::getpid()) + "-0-alive");
        std::filesystem::create_directories(alive);
        control::testutil::TempFolder tmp;
        EXPECT_EQ(main_test::run({"--links-report=" + (tmp / "r.tsv").string(), testfiles::fixture("fonts/MutatorSans.ttf")},
                      {"TMPDIR=" + killed.temp().string()})
                      .status,
                  0);
        // The start renames the folder aside and leaves its removal to a process of its own.
        testprocs::within(std::chrono::seconds(10),
                          [&] { return killed.build_folders() == std::vector<std::filesystem::path>{alive}; });
        EXPECT_EQ(killed.build_folders(), std::vector<std::filesystem::path>{alive});
    }
}

TEST(ProgramEntry, AStopSignalIgnoredAtStartStaysIgnored) {
    ReportRun run({SIGHUP});  // as nohup starts it
    ASSERT_TRUE(run.compiler_started());
    EXPECT_FALSE(run.signal(SIGHUP, std::chrono::milliseconds(500)));
    const std::optional<int> status = run.signal(SIGTERM, std::chrono::seconds(20));
    ASSERT_TRUE(status);
    EXPECT_TRUE(WIFSIGNALED(*status) && WTERMSIG(*status) == SIGTERM) << *status;
    EXPECT_TRUE(run.compiler_ends());
}

TEST(ProgramEntry, AStopSignalClosesTheWindowWithTheCompilerAndItsFolder) {
    control::testutil::VirtualDisplay x;
    if (x.display().empty()) GTEST_SKIP() << "no virtual X server";
    {
        const int signal = SIGQUIT;  // SIGTERM below
        ReportRun run({}, x.display());
        ASSERT_TRUE(run.compiler_started());
        EXPECT_EQ(run.build_folders().size(), 1u);
        const std::optional<int> status = run.signal(signal, std::chrono::seconds(30));
        ASSERT_TRUE(status) << "the window did not close";
        // Closed the ordinary way, the review saved, rather than cut short by the signal.
        EXPECT_TRUE(WIFEXITED(*status)) << *status;
        EXPECT_TRUE(run.compiler_ends()) << "the compiler outlived the program";
        EXPECT_TRUE(run.build_folders_go());
    }
    // As started by nohup: that signal stays ignored, the others still close the window.
    ReportRun run({SIGHUP}, x.display());
    ASSERT_TRUE(run.compiler_started());  // so the window is up, its signals taken
    EXPECT_TRUE(run.ignores(SIGHUP));
    EXPECT_FALSE(run.ignores(SIGTERM));
    const std::optional<int> status = run.signal(SIGTERM, std::chrono::seconds(30));
    ASSERT_TRUE(status);
    EXPECT_TRUE(WIFEXITED(*status)) << *status;
    EXPECT_TRUE(run.compiler_ends());
}

// Quit while a compiler runs that does not listen to the request to end: it is killed after
// a short grace, and the program ends without waiting for it or for its build folder.
TEST(ProgramEntry, QuittingTheWindowEndsACompilerThatIgnoresTheRequestToEnd) {
    control::testutil::VirtualDisplay x;
    if (x.display().empty()) GTEST_SKIP() << "no virtual X server";
    ReportRun run({}, x.display(), StandIn::Wrapper, true);
    ASSERT_TRUE(run.compiler_started());
    EXPECT_EQ(run.build_folders().size(), 1u);
    const std::optional<int> status = run.signal(SIGTERM, std::chrono::seconds(30));
    ASSERT_TRUE(status) << "the program did not end";
    EXPECT_TRUE(WIFEXITED(*status) && WEXITSTATUS(*status) == 0) << *status;
    EXPECT_TRUE(run.compiler_ends()) << "the compiler outlived the program";
    EXPECT_TRUE(run.build_folders_go());
}

// The stop kills the compiler, so the compilation fails under the run: were the run to
// take that failure for the font's, it would give its own outcome before the signal ends
// it: "aucune paire n'a pu être mesurée" and status 1 for a font with pairs, a report of
// the header alone and status 0 for one without. The ending is held back here until a
// report comes (2 s at most).
TEST(ProgramEntry, AReportStoppedWhileItsCompileFailsEndsByTheSignalWithoutAReport) {
    for (const char* font : {"ufo/Basic3.ufo", "ufo/Empty3.ufo"}) {
        SCOPED_TRACE(font);
        control::testutil::TempFolder tmp;
        const std::filesystem::path bin = tmp / "bin", temp = tmp / "temp", pids = tmp / "pids",
                                    report = tmp / "r.tsv";
        std::filesystem::create_directories(temp);
        write_stand_in_compiler(bin, pids);
        const std::string source = testfiles::fixture(font);
        ASSERT_TRUE(std::filesystem::exists(source)) << source;
        EXPECT_EXIT(
            {
                ::alarm(60);
                const char* path_env = std::getenv("PATH");
                ::setenv("PATH", (bin.string() + ":" + (path_env ? path_env : "/usr/bin:/bin")).c_str(), 1);
                ::setenv("TMPDIR", temp.c_str(), 1);
                control::stop_cleanly_on_signals([&](int) {
                    testprocs::within(std::chrono::seconds(2), [&] { return std::filesystem::exists(report); });
                });
                std::thread([&] {
                    if (testprocs::within(std::chrono::seconds(30), [&] { return std::filesystem::exists(pids); }))
                        ::kill(::getpid(), SIGTERM);
                }).detach();
                std::FILE* sink = std::tmpfile();
                std::_Exit(control::run_links_report({source}, report, sink, sink));
            },
            ::testing::KilledBySignal(SIGTERM), "");
        EXPECT_FALSE(std::filesystem::exists(report));
        EXPECT_TRUE(testprocs::within(std::chrono::seconds(10), [&] { return build_folders(temp).empty(); }));
        pid_t wrapper = 0, compiler = 0;
        std::ifstream(pids) >> wrapper >> compiler;
        ASSERT_GT(compiler, 0);
        EXPECT_TRUE(testprocs::within(std::chrono::seconds(5),
                                      [&] { return testprocs::ended(wrapper) && testprocs::ended(compiler); }));
    }
}

// A compiler that fails at once in a full build folder: the stop signal comes while that
// folder is being removed after it, and the program must not end with half of it left.
TEST(ProgramEntry, AStopSignalDuringTheRemovalOfABuildFolderLeavesNoneOfIt) {
    control::testutil::TempFolder tmp;
    const std::filesystem::path bin = tmp / "bin", temp = tmp / "temp";
    std::filesystem::create_directories(bin);
    std::filesystem::create_directories(temp);
    control::testutil::write_text(bin / "fontmake",
                                  "#!/bin/sh\nmkdir many && cd many && seq 1 20000 | xargs touch\n"
                                  "(sleep 0.1; kill -TERM $PPID) >/dev/null 2>&1 &\nexit 1\n");
    std::filesystem::permissions(bin / "fontmake", std::filesystem::perms::owner_all);
    const char* path_env = std::getenv("PATH");
    const std::string command = "PATH='" + bin.string() + ":" + (path_env ? path_env : "/usr/bin:/bin") +
                                "' TMPDIR='" + temp.string() + "' " + testfiles::control_program() + " --links-report='" +
                                (tmp / "r.tsv").string() + "' '" + testfiles::fixture("ufo/Basic3.ufo") +
                                "' >/dev/null 2>&1";
    std::system(command.c_str());  // ended by the signal, or by its own outcome just before it
    EXPECT_TRUE(testprocs::within(std::chrono::seconds(10), [&] { return build_folders(temp).empty(); }));
}

}  // namespace main_test
