#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <fstream>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>

#include "compile/compile.h"
#include "compile/compiler_process.h"
#include "test_processes.h"

using namespace core;
namespace fs = std::filesystem;

namespace {

const std::string internal = "le compilateur s'est arrêté sur une erreur interne";

/// Waits (bounded) for a file the child writes once it has started.
bool wait_for_file(const fs::path& path) {
    for (int i = 0; i < 500; ++i) {
        std::ifstream in(path);
        std::string text;
        if (in >> text) return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return false;
}

pid_t read_pid(const fs::path& path) {
    std::ifstream in(path);
    pid_t pid = 0;
    in >> pid;
    return pid;
}

std::string first_line(const fs::path& path) {
    std::ifstream in(path);
    std::string line;
    std::getline(in, line);
    return line;
}

/// In a child process: a build folder, its path written into `folder_file`, and a compiler
/// in it that writes its pid into `pid_file` and sleeps, run from a thread of its own.
/// Returns once the compiler runs; ends the process with status 2 or 3 when it cannot.
void start_sleeping_compiler(const fs::path& pid_file, const fs::path& folder_file) {
    Result<fs::path> folder = make_build_folder();
    if (!folder) std::_Exit(2);
    std::ofstream(folder_file) << folder->string();
    std::thread([folder = *folder, pid_file] {
        (void)run_compiler_process({"sh", "-c", "echo $$ > " + pid_file.string() + "; exec sleep 30"}, folder);
    }).detach();
    if (!wait_for_file(pid_file)) std::_Exit(3);
}

}  // namespace

TEST(CompilerErrorText, LastErrorLineWithoutPrefix) {
    struct Case {
        bool signaled;
        int code;
        std::string log;
        std::string text;
    };
    const Case cases[] = {
        {false, 1, "INFO:a\nfontmake: Error: first\nWARNING:b\nfontmake: Error: In 'F.ufo': x failed: y\n",
         "In 'F.ufo': x failed: y"},
        {false, 1, "fontmake: Error: no line feed at the end", "no line feed at the end"},
        {false, 1, "fontmake: Error: windows\r\n", "windows"},
        {false, 1, "Traceback (most recent call last):\nKeyError: 'x'\n", internal + " : KeyError: 'x'"},
        {false, 1,
         "INFO:ufo2ft:Building OpenType tables\nTraceback (most recent call last):\n  File \"x.py\", line 3\n"
         "    pack('>h', v)\nstruct.error: 'h' format requires -32768 <= number <= 32767\n\nWARNING:a\n",
         internal + " : struct.error: 'h' format requires -32768 <= number <= 32767"},
        {false, 1, "INFO:a\nWARNING:b\n\n", internal},
        {false, 1, std::string(400, 'e') + "\n", internal + " : " + std::string(300, 'e')},
        {false, 1, "  fontmake: Error: indented is no such line\n", internal},
        {false, 1, "", internal},
        {true, SIGSEGV, "fontmake: Error: said something first\n", internal},
    };
    for (const Case& c : cases)
        EXPECT_EQ(compiler_error_text(CompilerExit{c.signaled, c.code, c.log}), c.text) << c.log;
}

TEST(CompilerProcess, BuildFoldersArePrivateAndNumbered) {
    Result<fs::path> a = make_build_folder();
    Result<fs::path> b = make_build_folder();
    ASSERT_TRUE(a && b);
    const std::string prefix = "vellumar-build-" + std::to_string(::getpid()) + "-";
    const std::string na = a->filename().string(), nb = b->filename().string();
    ASSERT_TRUE(na.starts_with(prefix)) << na;
    ASSERT_TRUE(nb.starts_with(prefix)) << nb;
    const unsigned long ca = std::stoul(na.substr(prefix.size())), cb = std::stoul(nb.substr(prefix.size()));
    EXPECT_EQ(cb, ca + 1);
    struct stat st{};
    ASSERT_EQ(::stat(a->c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0700u);
    fs::remove_all(*a);
    fs::remove_all(*b);
}

TEST(CompilerProcess, RunsInFolderWithOutputsCollected) {
    Result<fs::path> folder = make_build_folder();
    ASSERT_TRUE(folder);
    Result<CompilerExit> run = run_compiler_process(
        {"sh", "-c", "pwd; echo 'fontmake: Error: bad' >&2; read x && echo stdin-not-empty; exit 3"}, *folder);
    ASSERT_TRUE(run) << run.error();
    EXPECT_FALSE(run->signaled);
    EXPECT_EQ(run->code, 3);
    EXPECT_NE(run->log.find(fs::canonical(*folder).string()), std::string::npos) << run->log;
    EXPECT_EQ(run->log.find("stdin-not-empty"), std::string::npos);
    EXPECT_EQ(compiler_error_text(*run), "bad");

    Result<CompilerExit> killed = run_compiler_process({"sh", "-c", "kill -9 $$"}, *folder);
    ASSERT_TRUE(killed);
    EXPECT_TRUE(killed->signaled);
    EXPECT_EQ(compiler_error_text(*killed), internal);

    Result<CompilerExit> missing = run_compiler_process({"vellumar-no-such-compiler"}, *folder);
    ASSERT_FALSE(missing);
    EXPECT_EQ(missing.error(), "le compilateur vellumar-no-such-compiler est introuvable");
    fs::remove_all(*folder);
}

TEST(CompilerProcess, StopEndsRunningChildAndRemovesItsFolder) {
    Result<fs::path> folder = make_build_folder();
    ASSERT_TRUE(folder);
    const fs::path pid_file = fs::temp_directory_path() / ("vellumar-test-pid-" + std::to_string(::getpid()));
    fs::remove(pid_file);
    Result<CompilerExit> outcome = fail("not run");
    std::thread worker([&] {
        outcome = run_compiler_process({"sh", "-c", "echo $$ > " + pid_file.string() + "; exec sleep 30"}, *folder);
    });
    ASSERT_TRUE(wait_for_file(pid_file));
    const auto start = std::chrono::steady_clock::now();
    stop_running_compilers();
    worker.join();
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(10));
    ASSERT_TRUE(outcome);
    EXPECT_TRUE(outcome->signaled);
    EXPECT_FALSE(fs::exists(*folder));
    fs::remove(pid_file);
}

TEST(CompilerProcess, StopEndsWhatTheCompilerStartedToo) {
    // Packaging and virtual environments often start the real compiler through a script.
    Result<fs::path> folder = make_build_folder();
    ASSERT_TRUE(folder);
    const fs::path pid_file = fs::temp_directory_path() / ("vellumar-test-grandchild-" + std::to_string(::getpid()));
    fs::remove(pid_file);
    Result<CompilerExit> outcome = fail("not run");
    std::thread worker([&] {
        outcome = run_compiler_process(
            {"sh", "-c", "sleep 30 >/dev/null 2>&1 & echo $! > " + pid_file.string() + "; wait"}, *folder);
    });
    ASSERT_TRUE(wait_for_file(pid_file));
    const pid_t grandchild = read_pid(pid_file);
    ASSERT_GT(grandchild, 0);
    stop_running_compilers();
    const bool ended = testprocs::within(std::chrono::seconds(5), [&] { return testprocs::ended(grandchild); });
    if (!ended) ::kill(grandchild, SIGKILL);
    worker.join();
    EXPECT_TRUE(ended) << "the compiler's own child is still running";
    ASSERT_TRUE(outcome);
    EXPECT_TRUE(outcome->signaled);
    EXPECT_FALSE(fs::exists(*folder));
    fs::remove(pid_file);
}

TEST(CompilerProcessDeathTest, ChildStillRunningAtExitIsEnded) {
    const fs::path pid_file = fs::temp_directory_path() / ("vellumar-test-exit-pid-" + std::to_string(::getpid()));
    const fs::path folder_file = fs::temp_directory_path() / ("vellumar-test-exit-dir-" + std::to_string(::getpid()));
    fs::remove(pid_file);
    fs::remove(folder_file);
    EXPECT_EXIT(
        {
            start_sleeping_compiler(pid_file, folder_file);
            std::exit(0);
        },
        ::testing::ExitedWithCode(0), "");
    ASSERT_TRUE(fs::exists(pid_file));
    const pid_t pid = read_pid(pid_file);
    ASSERT_GT(pid, 0);
    // Reparented once its parent ended; give init a moment to reap it.
    bool gone = false;
    for (int i = 0; i < 500 && !gone; ++i) {
        gone = ::kill(pid, 0) != 0;
        if (!gone) std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    EXPECT_TRUE(gone);
    const std::string folder = first_line(folder_file);
    EXPECT_FALSE(folder.empty());
    EXPECT_FALSE(fs::exists(folder));
    fs::remove(pid_file);
    fs::remove(folder_file);
}

TEST(CompilerProcessDeathTest, ChildEndsWithAProgramKilledOutright) {
    // kill -9 runs no exit handler: the child must end by itself.
    const fs::path pid_file = fs::temp_directory_path() / ("vellumar-test-killed-pid-" + std::to_string(::getpid()));
    const fs::path folder_file = fs::temp_directory_path() / ("vellumar-test-killed-dir-" + std::to_string(::getpid()));
    fs::remove(pid_file);
    EXPECT_EXIT(
        {
            ::alarm(30);
            start_sleeping_compiler(pid_file, folder_file);
            ::raise(SIGKILL);
        },
        ::testing::KilledBySignal(SIGKILL), "");
    const pid_t pid = read_pid(pid_file);
    ASSERT_GT(pid, 0);
    const bool ended = testprocs::within(std::chrono::seconds(5), [&] { return testprocs::ended(pid); });
    if (!ended) ::kill(pid, SIGKILL);
    EXPECT_TRUE(ended) << "the compiler outlived the program";
    std::error_code ec;
    if (const std::string left = first_line(folder_file); !left.empty()) fs::remove_all(left, ec);  // nobody else will
    fs::remove(pid_file);
    fs::remove(folder_file);
}

TEST(CompilerProcessDeathTest, FolderStillBeingWrittenAtExitIsRemoved) {
    // The worker is still writing the sources, no compiler started yet, when the program ends.
    const fs::path folder_file = fs::temp_directory_path() / ("vellumar-test-writing-dir-" + std::to_string(::getpid()));
    fs::remove(folder_file);
    EXPECT_EXIT(
        {
            Result<fs::path> folder = make_build_folder();
            if (!folder) std::_Exit(2);
            std::ofstream(folder_file) << folder->string();
            fs::create_directories(*folder / "sources" / "Half.ufo" / "glyphs");
            std::ofstream(*folder / "sources" / "Half.ufo" / "glyphs" / "a.glif") << "<glyph/>";
            std::exit(0);
        },
        ::testing::ExitedWithCode(0), "");
    const std::string folder = first_line(folder_file);
    ASSERT_FALSE(folder.empty());
    EXPECT_FALSE(fs::exists(folder));
    fs::remove_all(folder);
    fs::remove(folder_file);
}

TEST(CompilerProcess, AbandonedBuildFoldersAreThoseOfEndedPrograms) {
    // A private temporary folder: other programs' build folders are none of this test's.
    const char* old_tmpdir = std::getenv("TMPDIR");
    const std::string restore = old_tmpdir ? old_tmpdir : "";
    char pattern[] = "/tmp/vellumar-test-abandoned-XXXXXX";
    ASSERT_NE(::mkdtemp(pattern), nullptr);
    const fs::path temp = pattern;
    ::setenv("TMPDIR", temp.c_str(), 1);
    const std::string own = std::to_string(::getpid());
    Result<fs::path> mine = make_build_folder();
    ASSERT_TRUE(mine);
    struct Case {
        std::string name;
        bool folder;  ///< false: a file of that name
        bool removed;
    };
    const Case cases[] = {
        {"vellumar-build-4000001-0-abcdef", true, true},   // ended
        {"vellumar-build-4000002-3-abcdef", true, false},  // still running
        {"vellumar-build-" + own + "-99-earlier", true, true},  // an earlier program with this id
        {"vellumar-build-4000001-1-file", false, false},
        {"vellumar-build-x-0-abcdef", true, false},
        {"vellumar-build-4000001", true, false},
        {"vellumar-build--0-abcdef", true, false},
        {"vellumar-test-4000001-0-abcdef", true, false},
    };
    for (const Case& c : cases) {
        if (c.folder) fs::create_directories(temp / c.name / "sources");
        else std::ofstream(temp / c.name) << "x";
    }
    // A link to a folder, named as an ended program's: neither it nor what it names goes.
    fs::create_directories(temp / "elsewhere");
    fs::create_directory_symlink(temp / "elsewhere", temp / "vellumar-build-4000001-2-link");
    std::vector<std::uint32_t> asked;
    const std::size_t removed = remove_abandoned_build_folders([&](std::uint32_t pid) {
        asked.push_back(pid);
        return pid == 4000002;
    });
    EXPECT_EQ(removed, 2u);
    for (const Case& c : cases) EXPECT_EQ(fs::exists(temp / c.name), !c.removed) << c.name;
    EXPECT_TRUE(fs::is_symlink(temp / "vellumar-build-4000001-2-link"));
    EXPECT_TRUE(fs::exists(temp / "elsewhere"));
    EXPECT_TRUE(fs::is_directory(*mine)) << "this process's own folder went";
    EXPECT_EQ(std::count(asked.begin(), asked.end(), static_cast<std::uint32_t>(::getpid())), 0);
    // What went from its place is removed by a process of its own: nothing is left of it.
    const auto left_aside = [&] {
        std::size_t n = 0;
        for (const fs::directory_entry& e : fs::directory_iterator(temp)) n += e.path().string().ends_with("-removing");
        return n;
    };
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (left_aside() > 0 && std::chrono::steady_clock::now() < deadline) {
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    EXPECT_EQ(left_aside(), 0u);
    remove_build_folder_now(*mine);
    if (old_tmpdir) ::setenv("TMPDIR", restore.c_str(), 1);
    else ::unsetenv("TMPDIR");
    fs::remove_all(temp);
}
