#include <gtest/gtest.h>

#include <atomic>
#include <csignal>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <future>
#include <random>
#include <set>
#include <spawn.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

#include "cff/sfnt_reader.h"
#include "compile/build_cache.h"
#include "compile/compile.h"
#include "compile/compiler_process.h"
#include "compile/resident_compiler.h"
#include "core/compile/resident_stand_in.h"
#include "core/build_test_support.h"
#include "glyphs/import.h"
#include "test_files.h"
#include "test_processes.h"
#include "ufo/designspace_import.h"
#include "ufo/designspace_writer.h"
#include "ufo/ufo_import.h"

extern char** environ;

namespace resident_compiler_test {

using namespace core;
using namespace core::testing;
namespace fs = std::filesystem;

bool process_alive(pid_t pid) {
    if (pid <= 0) return false;
    std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
    std::string text((std::istreambuf_iterator<char>(stat)), std::istreambuf_iterator<char>());
    const std::size_t close = text.rfind(')');
    // A zombie has ended: only its parent's reaping is left.
    return close != std::string::npos && close + 2 < text.size() && text[close + 2] != 'Z';
}

/// Waits up to 20 s for the process to be gone.
bool ends_soon(pid_t pid) {
    for (int i = 0; i < 2000 && process_alive(pid); ++i) std::this_thread::sleep_for(std::chrono::milliseconds(10));
    return !process_alive(pid);
}

// -- The process and its protocol, with a stand-in for Python ---------------------------------

std::string stand_in(const TempFolder& folder, const std::string& name, const std::string& body) {
    return resident_stand_in(folder, name, body);
}

const char* const k_answers_each = k_stand_in_answers_each;

std::vector<std::string> command_for(const fs::path& output) {
    return {"fontmake", "-u", "S.ufo", "-o", "ttf", "--output-path", output.string()};
}

TEST(ResidentCompilerProcess, AnswersRefusalsAndOwnFaults) {
    TempFolder folder;
    struct Case {
        const char* what;
        std::string body;
        std::optional<CompilerExit> expected;
        const char* refusal;
    };
    const Case cases[] = {
        {"a build", std::string(k_answers_each) +
                        "    open(r['argv'][-1], 'wb').write(b'font ' + r['files']['a'].encode())\n"
                        "    answer({'id': r['id'], 'code': 0, 'log': 'built', 'own': False})\n",
         CompilerExit{false, 0, "built"}, ""},
        {"fontmake's own failure", std::string(k_answers_each) +
                                       "    answer({'id': r['id'], 'code': 1, 'log': 'fontmake: Error: no', 'own': False})\n",
         CompilerExit{false, 1, "fontmake: Error: no"}, ""},
        {"a fault of its own", std::string(k_answers_each) + "    answer({'id': r['id'], 'code': 1, 'log': 'x', 'own': True})\n",
         std::nullopt, ""},
        {"a toolchain it was not checked against",
         "answer({'ready': False, 'why': 'ufo2ft 9.0, checked against 2.30.0'})\n", std::nullopt,
         "ufo2ft 9.0, checked against 2.30.0"},
        {"no answer at all", "sys.exit(0)\n", std::nullopt, "did not start"},
        {"an answer that is not one", std::string(k_answers_each) + "    out.write('{nonsense\\n')\n", std::nullopt, ""},
    };
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ResidentCompiler resident(stand_in(folder, "py" + std::to_string(n++), c.body));
        const fs::path output = folder.path / "out.ttf";
        fs::remove(output);
        const std::optional<CompilerExit> exit = resident.run(command_for(output), folder.path, {{"a", "d1"}});
        EXPECT_EQ(exit, c.expected);
        EXPECT_EQ(resident.refusal(), c.refusal);
        if (c.expected && c.expected->code == 0) {
            std::ifstream in(output);
            EXPECT_EQ(std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>()), "font d1");
        }
    }
}

TEST(ResidentCompilerProcess, OneProcessServesEveryBuildAndEndsWithItsOwner) {
    TempFolder folder;
    const std::string python = stand_in(folder, "py", std::string(k_answers_each) +
                                                          "    answer({'id': r['id'], 'code': 0, 'log': str(os.getpid()), 'own': False})\n");
    pid_t pid = 0;
    {
        ResidentCompiler resident(python);
        const std::optional<CompilerExit> first = resident.run(command_for("o"), folder.path, {});
        const std::optional<CompilerExit> second = resident.run(command_for("o"), folder.path, {});
        ASSERT_TRUE(first && second);
        pid = resident.process_id();
        EXPECT_EQ(first->log, std::to_string(pid));
        EXPECT_EQ(second->log, first->log);
    }
    EXPECT_TRUE(ends_soon(pid));
}

TEST(ResidentCompilerProcess, AProcessThatDiesIsStartedAgainForTheNextBuild) {
    TempFolder folder;
    const std::string python =
        stand_in(folder, "py", std::string(k_answers_each) +
                                   "    if r['id'] == 1: os.kill(os.getpid(), signal.SIGKILL)\n"
                                   "    answer({'id': r['id'], 'code': 0, 'log': 'again', 'own': False})\n");
    ResidentCompiler resident(python);
    EXPECT_EQ(resident.run(command_for("o"), folder.path, {}), std::nullopt);
    EXPECT_EQ(resident.run(command_for("o"), folder.path, {}), (CompilerExit{false, 0, "again"}));
}

TEST(ResidentCompilerProcess, ACancelledBuildEndsAndTheProcessServesTheNext) {
    TempFolder folder;
    const std::string python =
        stand_in(folder, "py",
                 "class Stop(BaseException): pass\n"
                 "def stop(*a): raise Stop()\n"
                 "signal.signal(signal.SIGINT, signal.SIG_IGN)\n" +
                     std::string(k_answers_each) +
                     "    signal.signal(signal.SIGINT, stop)\n"
                     "    try:\n"
                     "        if r['id'] == 1: time.sleep(600)\n"
                     "        code = 0\n"
                     "    except Stop:\n"
                     "        code = -2\n"
                     "    signal.signal(signal.SIGINT, signal.SIG_IGN)\n"
                     "    answer({'id': r['id'], 'code': code, 'log': '', 'own': False})\n");
    ResidentCompiler resident(python);
    const auto start = std::chrono::steady_clock::now();
    const std::optional<CompilerExit> cancelled = resident.run(command_for("o"), folder.path, {}, [&] {
        return std::chrono::steady_clock::now() - start > std::chrono::milliseconds(300);
    });
    ASSERT_TRUE(cancelled);
    EXPECT_TRUE(cancelled->signaled);
    const pid_t pid = resident.process_id();
    EXPECT_EQ(resident.run(command_for("o"), folder.path, {}), (CompilerExit{false, 0, ""}));
    EXPECT_EQ(resident.process_id(), pid);
}

/// Files enough that a request is many times what a pipe holds (about 600 KB).
FolderDigests many_files() {
    FolderDigests files;
    for (int i = 0; i < 8000; ++i)
        files.emplace("sources/S.ufo/glyphs/glyph" + std::to_string(i) + ".glif", std::string(40, 'a' + i % 26));
    return files;
}

/// Waits until the process's input holds as much as its pipe can: a writer is held there.
bool input_fills(pid_t pid) {
    return testprocs::within(std::chrono::seconds(20), [&] { return testprocs::input_pipe_full(pid); });
}

/// A resident compiler whose process served one build (answering with its process id) and
/// was then stopped, as a paused or swapped-out process is; `build` runs a build beside the
/// test.
class ResidentCompilerStopped : public ::testing::Test {
protected:
    void SetUp() override {
        resident = std::make_unique<ResidentCompiler>(
            stand_in(folder, "py", std::string(k_answers_each) +
                                       "    answer({'id': r['id'], 'code': 0, 'log': str(os.getpid()), 'own': False})\n"));
        ASSERT_TRUE(resident->run(command_for("o"), folder.path, {}));
        stopped = resident->process_id();
        ASSERT_EQ(::kill(stopped, SIGSTOP), 0);
    }
    void TearDown() override {
        if (stopped > 0) ::kill(stopped, SIGCONT);
        if (build.joinable()) build.join();
    }
    /// Kills the stopped process (not to be woken after).
    void kill_it() {
        ::kill(stopped, SIGKILL);
        stopped = 0;
    }

    TempFolder folder;
    std::unique_ptr<ResidentCompiler> resident;
    pid_t stopped = 0;
    std::thread build;
};

// Killed while a request larger than its pipe is written into it: the write ends on the
// closed pipe without ending the program, and the build goes on in a new process.
TEST_F(ResidentCompilerStopped, KilledUnderALargeRequestItEndsNothing) {
    std::optional<CompilerExit> exit;
    build = std::thread([&] { exit = resident->run(command_for("o"), folder.path, many_files()); });
    ASSERT_TRUE(input_fills(stopped));
    const pid_t killed = stopped;
    kill_it();
    build.join();
    ASSERT_TRUE(exit);
    EXPECT_EQ(exit->code, 0);
    EXPECT_NE(exit->log, std::to_string(killed)) << "built by a new process";
    EXPECT_EQ(exit->log, std::to_string(resident->process_id()));
}

// Left stopped, with no one cancelling: after a while without taking any of the request it
// is ended, and the build goes on in a new process.
TEST_F(ResidentCompilerStopped, ItIsReplacedWhenItTakesNothingForAWhile) {
    std::future<std::optional<CompilerExit>> exit =
        std::async(std::launch::async, [&] { return resident->run(command_for("o"), folder.path, many_files()); });
    // Far past the bound; only a write that waits for the stopped process gets here.
    const bool built = exit.wait_for(std::chrono::seconds(60)) == std::future_status::ready;
    ::kill(stopped, SIGCONT);
    ASSERT_TRUE(built) << "the build waited for the stopped process";
    const std::optional<CompilerExit> answer = exit.get();
    ASSERT_TRUE(answer);
    EXPECT_EQ(answer->code, 0);
    EXPECT_NE(answer->log, std::to_string(stopped)) << "built by a new process";
}

// A newer save cancels the build whose request the stopped process does not take: the newer
// build does not wait for the stopped process, and a new one serves it.
TEST_F(ResidentCompilerStopped, ItNeverHoldsANewerBuild) {
    std::atomic<bool> superseded{false};
    std::optional<CompilerExit> older;
    build = std::thread([&] {
        older = resident->run(command_for("o"), folder.path, many_files(), [&] { return superseded.load(); });
    });
    ASSERT_TRUE(input_fills(stopped));
    superseded = true;
    std::future<std::optional<CompilerExit>> newer =
        std::async(std::launch::async, [&] { return resident->run(command_for("o"), folder.path, {}); });
    // Far past what it takes; only a newer build held behind the stopped process gets here.
    const bool built = newer.wait_for(std::chrono::seconds(60)) == std::future_status::ready;
    ::kill(stopped, SIGCONT);
    build.join();
    ASSERT_TRUE(built) << "the newer build waited for the stopped process";
    const std::optional<CompilerExit> exit = newer.get();
    ASSERT_TRUE(exit);
    EXPECT_EQ(exit->code, 0);
    EXPECT_NE(exit->log, std::to_string(stopped));
    ASSERT_TRUE(older);
    EXPECT_TRUE(older->signaled) << "the older build ends as cancelled";
}

// -- The real script's own loop, around a stand-in for fontmake -------------------------------

/// The program's own script run as the program runs it (it imports the toolchain), with the
/// toolchain taken as the one it was checked against and fontmake's command a stand-in:
/// `fontmake.__main__.main(argv)` does what the request's first argument says ("build",
/// "sleep", "raise", "fails", "own"), and nothing of fontmake is patched.
std::string script_around_fake_fontmake(const TempFolder& folder, const std::string& name) {
    return stand_in(folder, name,
                    "script = {'__name__': 'resident'}\n"
                    "exec(sys.argv[2], script)\n"
                    "class FontmakeError(Exception): pass\n"
                    "def fake_main(argv):\n"
                    "    if argv[0] == 'sleep': time.sleep(600)\n"
                    "    if argv[0] == 'raise': raise ValueError('a fault of fontmake itself')\n"
                    "    if argv[0] == 'fails': sys.exit('fontmake: Error: it says no')\n"
                    "    if argv[0] == 'own':\n"
                    "        # As fontmake's build wraps what fails inside it, and ends on that.\n"
                    "        try:\n"
                    "            try:\n"
                    "                raise script['OwnFault']('colour layers')\n"
                    "            except Exception as e:\n"
                    "                raise FontmakeError('Compiling UFO failed') from e\n"
                    "        except FontmakeError as e:\n"
                    "            sys.exit('fontmake: Error: Compiling UFO failed: colour layers')\n"
                    "sys.modules['fontmake.__main__'].main = fake_main\n"
                    "script['versions'] = lambda: dict(script['CHECKED'])\n"
                    "script['install'] = lambda: None\n"
                    "sys.exit(script['main']())\n");
}

std::vector<std::string> asking(const std::string& what) { return {"fontmake", what, "S.ufo"}; }

// One answer per build: fontmake's own failure, however it ends, is the answer (the program
// keeps it as it keeps a plain run's); only a fault of the script's own goes to fontmake,
// also when fontmake's build wrapped it as its own error.
TEST(ResidentScript, FontmakesFailureIsTheAnswerAndOnlyItsOwnFaultFallsBack) {
    TempFolder folder;
    ResidentCompiler resident(script_around_fake_fontmake(folder, "py"));
    struct Case {
        const char* what;
        bool answered;
        const char* log;
    };
    const Case cases[] = {
        {"build", true, ""},
        {"fails", true, "fontmake: Error: it says no"},
        {"raise", true, "ValueError: a fault of fontmake itself"},
        {"own", false, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const std::optional<CompilerExit> exit = resident.run(asking(c.what), folder.path, {});
        ASSERT_EQ(exit.has_value(), c.answered);
        if (!exit) continue;
        EXPECT_FALSE(exit->signaled);
        EXPECT_EQ(exit->code, std::string_view(c.log).empty() ? 0 : 1);
        EXPECT_NE(exit->log.find(c.log), std::string::npos) << exit->log;
    }
    EXPECT_EQ(resident.refusal(), "") << "a fault of its own ends no later build";
}

// A cancel sent at any moment of a request, from its first byte to the build under way, ends
// that build in the same process, which then serves the next as it did before.
TEST(ResidentScript, ACancelAtAnyMomentOfARequestEndsItsBuildAndNothingElse) {
    TempFolder folder;
    ResidentCompiler resident(script_around_fake_fontmake(folder, "py"));
    ASSERT_EQ(resident.run(asking("build"), folder.path, {}), (CompilerExit{false, 0, ""}));
    const pid_t pid = resident.process_id();
    // A request large enough that its writing and reading take a while: most moments below
    // fall into them, the others into the build.
    const FolderDigests files = many_files();
    std::mt19937 random(78);
    std::vector<std::chrono::microseconds> delays = {std::chrono::microseconds(0), std::chrono::microseconds(0)};
    for (int i = 0; i < 14; ++i) delays.emplace_back(std::uniform_int_distribution<int>(0, 40000)(random));
    for (const std::chrono::microseconds delay : delays) {
        SCOPED_TRACE("cancelled after " + std::to_string(delay.count()) + " µs");
        const auto start = std::chrono::steady_clock::now();
        const std::optional<CompilerExit> exit = resident.run(asking("sleep"), folder.path, files, [&] {
            return std::chrono::steady_clock::now() - start >= delay;
        });
        ASSERT_TRUE(exit);
        EXPECT_TRUE(exit->signaled);
        ASSERT_EQ(resident.process_id(), pid) << "the process was ended, and its keys with it";
    }
    EXPECT_EQ(resident.run(asking("build"), folder.path, files), (CompilerExit{false, 0, ""}));
    EXPECT_EQ(resident.process_id(), pid);
}

TEST(ResidentCompilerProcess, TheSameSourceSharesOneWhileItIsHeld) {
    std::shared_ptr<ResidentCompiler> a = resident_compiler_for("/fonts/A.ufo");
    ASSERT_NE(a, nullptr);
    EXPECT_EQ(resident_compiler_for("/fonts/A.ufo"), a);
    EXPECT_NE(resident_compiler_for("/fonts/B.ufo"), a);
    const std::weak_ptr<ResidentCompiler> held = a;
    a.reset();
    EXPECT_TRUE(held.expired()) << "kept by no one but the fonts of its source";
}

// The program killed outright (no exit handler runs) takes its resident compiler with it.
// This test program plays the program: started again with the variable below, it starts a
// resident compiler, writes its process id and waits to be killed.
TEST(ResidentCompilerProcess, ItDiesWithTheProgramKilled) {
    if (const char* role = std::getenv("VELLUMAR_RESIDENT_PLAYS_PROGRAM")) {
        TempFolder folder;
        // The resident script's own way of dying with the program, then a build that never
        // ends: the end of its input cannot tell it the program is gone.
        ResidentCompiler resident(stand_in(folder, "py",
                                           "script = {'__name__': 'resident'}\n"
                                           "exec(sys.argv[2], script)\n"
                                           "script['die_with_parent']()\n" +
                                               std::string(k_answers_each) +
                                               "    answer({'id': r['id'], 'code': 0, 'log': '', 'own': False})\n"
                                               "    time.sleep(600)\n"));
        resident.run(command_for("o"), folder.path, {});
        std::ofstream(role) << resident.process_id() << "\n";
        for (;;) std::this_thread::sleep_for(std::chrono::seconds(1));
    }
    TempFolder folder;
    const std::string written = (folder.path / "pid").string();
    const std::string variable = "VELLUMAR_RESIDENT_PLAYS_PROGRAM=" + written;
    std::vector<char*> env;
    for (char** e = environ; *e != nullptr; ++e) env.push_back(*e);
    env.push_back(const_cast<char*>(variable.c_str()));
    env.push_back(nullptr);
    std::string filter = "--gtest_filter=ResidentCompilerProcess.ItDiesWithTheProgramKilled";
    std::string self = fs::read_symlink("/proc/self/exe").string();
    char* argv[] = {self.data(), filter.data(), nullptr};
    pid_t program = -1;
    ASSERT_EQ(::posix_spawn(&program, self.c_str(), nullptr, nullptr, argv, env.data()), 0);
    pid_t resident = 0;
    for (int i = 0; i < 3000 && resident == 0; ++i) {
        std::ifstream in(written);
        if (!(in >> resident)) resident = 0;
        if (resident == 0) std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    ASSERT_GT(resident, 0);
    EXPECT_TRUE(process_alive(resident));
    ::kill(program, SIGKILL);
    ::waitpid(program, nullptr, 0);
    EXPECT_TRUE(ends_soon(resident));
}

}  // namespace resident_compiler_test
