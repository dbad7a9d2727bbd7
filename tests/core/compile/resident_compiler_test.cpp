#include <gtest/gtest.h>

#include <csignal>
#include <cstdlib>
#include <fstream>
#include <functional>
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
