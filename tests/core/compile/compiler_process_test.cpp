#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <fcntl.h>
#include <fstream>
#include <future>
#include <set>
#include <sstream>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

#include "compile/compile.h"
#include "compile/compiler_process.h"
#include "core/ink_test_support.h"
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

/// The removal processes of this process not yet reaped ("rm" children, running or ended).
std::set<pid_t> removal_processes() {
    std::set<pid_t> found;
    std::error_code ec;
    for (fs::directory_iterator it("/proc", ec), end; !ec && it != end; it.increment(ec)) {
        const std::string name = it->path().filename().string();
        if (name.empty() || !std::all_of(name.begin(), name.end(), [](char c) { return c >= '0' && c <= '9'; }))
            continue;
        std::ifstream stat(it->path() / "stat");
        std::string text((std::istreambuf_iterator<char>(stat)), {});
        const std::size_t open = text.find('('), close = text.rfind(')');
        if (open == std::string::npos || close == std::string::npos || close + 4 > text.size()) continue;
        std::istringstream rest(text.substr(close + 4));  // past ") S "
        pid_t parent = 0;
        rest >> parent;
        if (parent == ::getpid() && text.substr(open + 1, close - open - 1) == "rm") found.insert(std::stoi(text));
    }
    return found;
}

/// A private temporary folder, made the system's one for the life of the object: other
/// programs' build folders are none of a test's.
class PrivateTemp {
public:
    PrivateTemp() : m_path(make()), m_env("TMPDIR", m_path.c_str()) {}
    ~PrivateTemp() {
        std::error_code ec;
        fs::remove_all(m_path, ec);
    }
    PrivateTemp(const PrivateTemp&) = delete;
    PrivateTemp& operator=(const PrivateTemp&) = delete;
    const fs::path& path() const { return m_path; }
    fs::path operator/(const fs::path& p) const { return m_path / p; }
    /// Waits (20 s at most) until nothing in it but the `staying` names is named as a
    /// folder being removed.
    bool removals_end(const std::set<std::string>& staying = {}) const {
        return testprocs::within(std::chrono::seconds(20), [&] {
            for (const fs::directory_entry& e : fs::directory_iterator(m_path)) {
                const std::string name = e.path().filename().string();
                if (name.find("-removing") != std::string::npos && !staying.contains(name)) return false;
            }
            return true;
        });
    }

private:
    static fs::path make() {
        char pattern[] = "/tmp/vellumar-test-temp-XXXXXX";
        return ::mkdtemp(pattern) != nullptr ? fs::path(pattern) : fs::path();
    }
    fs::path m_path;
    ink_testing::ScopedEnv m_env;
};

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
        // A phase that failed without saying why on its line: the lines below say it.
        {false, 1,
         "fontmake: Error: In 'F.designspace': Generating fonts from Designspace failed: \n\nCouldn't merge the "
         "fonts, because some values were different.\nThis happened while performing:\n  GPOS.table.LookupList\n"
         "\nINFO:late log line\n",
         "In 'F.designspace': Generating fonts from Designspace failed: Couldn't merge the fonts, because some "
         "values were different. This happened while performing: GPOS.table.LookupList"},
        {false, 1, "fontmake: Error: In 'F.ufo': x failed: \n" + std::string(400, 'e') + "\n",
         "In 'F.ufo': x failed: " + std::string(300, 'e')},
        {false, 1, "fontmake: Error: In 'F.ufo': x failed: \n\n", "In 'F.ufo': x failed: "},
        {false, 1, "fontmake: Error: nothing failed here\nbelow\n", "nothing failed here"},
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

// Two compilations at once, each with its own cancel: cancelling one kills its compiler and
// what that started, deaf to a request to end as they are, and leaves the other running.
TEST(CompilerProcess, ACancelEndsItsOwnRunAtOnceAndNoOther) {
    PrivateTemp temp;
    Result<fs::path> folder = make_build_folder();
    ASSERT_TRUE(folder);
    const auto deaf = [](const fs::path& pids) {
        const std::string file = pids.string();
        return std::vector<std::string>{"sh", "-c",
                                        "trap '' TERM; sleep 300 >/dev/null 2>&1 & echo \"$$ $!\" > '" + file +
                                            ".part'; mv '" + file + ".part' '" + file + "'; wait"};
    };
    const auto pids_in = [](const fs::path& file) {
        std::ifstream in(file);
        std::pair<pid_t, pid_t> pids{0, 0};
        in >> pids.first >> pids.second;
        return pids;
    };
    CompileCancel first_cancel, second_cancel;
    auto first = std::async(std::launch::async, [&] { return run_compiler_process(deaf(temp / "first"), *folder, &first_cancel); });
    auto second = std::async(std::launch::async, [&] { return run_compiler_process(deaf(temp / "second"), *folder, &second_cancel); });
    ASSERT_TRUE(wait_for_file(temp / "first") && wait_for_file(temp / "second"));
    const auto [first_shell, first_child] = pids_in(temp / "first");
    const auto [second_shell, second_child] = pids_in(temp / "second");

    first_cancel.cancel();
    const bool returned = first.wait_for(std::chrono::seconds(20)) == std::future_status::ready;
    EXPECT_TRUE(returned) << "the cancelled run still waits for its compiler";
    EXPECT_TRUE(testprocs::within(std::chrono::seconds(5),
                                  [&] { return testprocs::ended(first_shell) && testprocs::ended(first_child); }));
    EXPECT_FALSE(testprocs::ended(second_shell) || testprocs::ended(second_child)) << "the other run was ended too";
    second_cancel.cancel();
    // Without its cancel, the test still ends.
    if (!returned) stop_running_compilers();
    for (auto* run : {&first, &second}) {
        const Result<CompilerExit> outcome = run->get();
        ASSERT_FALSE(outcome);
        EXPECT_EQ(outcome.error(), k_compile_cancelled);
    }
    EXPECT_TRUE(testprocs::within(std::chrono::seconds(5),
                                  [&] { return testprocs::ended(second_shell) && testprocs::ended(second_child); }));

    // Raised before the run: its compiler never starts.
    const fs::path started = temp / "started";
    const Result<CompilerExit> late = run_compiler_process({"sh", "-c", "touch '" + started.string() + "'"}, *folder, &first_cancel);
    ASSERT_FALSE(late);
    EXPECT_EQ(late.error(), k_compile_cancelled);
    EXPECT_FALSE(fs::exists(started));
    remove_build_folder_now(*folder);
    EXPECT_TRUE(temp.removals_end());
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

namespace {

/// A process holding the lock on `file` (made if missing) until the object goes, as a
/// program running elsewhere (another pid namespace) holds its build folder's.
class LockHolder {
public:
    explicit LockHolder(const fs::path& file) {
        const std::string path = file.string();
        int ready[2], hold[2];
        if (::pipe(ready) != 0 || ::pipe(hold) != 0) return;
        m_pid = ::fork();
        if (m_pid == 0) {
            // Nothing else of the parent's: another holder's pipe kept open here would keep
            // that one from ever seeing its end.
            for (int fd = 3; fd < 4096; ++fd)
                if (fd != ready[1] && fd != hold[0]) ::close(fd);
            const int fd = ::open(path.c_str(), O_RDWR | O_CREAT, 0600);
            if (fd < 0 || ::flock(fd, LOCK_EX) != 0) ::_exit(1);
            char c = 'x';
            if (::write(ready[1], &c, 1) != 1) ::_exit(1);
            while (::read(hold[0], &c, 1) < 0 && errno == EINTR) {
            }
            ::_exit(0);
        }
        ::close(ready[1]);
        ::close(hold[0]);
        m_release = hold[1];
        char c = 0;
        m_locked = m_pid > 0 && ::read(ready[0], &c, 1) == 1;
        ::close(ready[0]);
    }
    ~LockHolder() {
        if (m_release >= 0) ::close(m_release);
        if (m_pid > 0) ::waitpid(m_pid, nullptr, 0);
    }
    LockHolder(const LockHolder&) = delete;
    LockHolder& operator=(const LockHolder&) = delete;
    bool locked() const { return m_locked; }

private:
    pid_t m_pid = -1;
    int m_release = -1;
    bool m_locked = false;
};

/// Sets a folder's modification time `age` into the past.
void make_old(const fs::path& folder, std::chrono::seconds age = std::chrono::minutes(5)) {
    fs::last_write_time(folder, fs::file_time_type::clock::now() - age);
}

}  // namespace

TEST(CompilerProcess, AbandonedBuildFoldersAreThoseOfEndedPrograms) {
    PrivateTemp temp;
    ASSERT_FALSE(temp.path().empty());
    const std::string own = std::to_string(::getpid());
    Result<fs::path> mine = make_build_folder();
    ASSERT_TRUE(mine);
    EXPECT_TRUE(fs::is_regular_file(*mine / k_build_folder_lock));
    make_old(*mine);
    const std::string lock(k_build_folder_lock);
    enum class Kind : std::uint8_t {
        Unlocked,      ///< a folder without a lock file, over a minute old
        Young,         ///< the same, just made
        File,          ///< a file of that name
        LockHeld,      ///< its lock file held by a process running
        LockFree,      ///< its lock file held by nobody
        LockLink,      ///< its "lock file" a link to a file elsewhere
        OtherUser,     ///< another user's folder (as root only)
    };
    struct Case {
        std::string name;
        Kind kind;
        bool removed;
    };
    const bool root = ::geteuid() == 0;
    std::vector<Case> cases = {
        {"vellumar-build-4000001-0-abcdef", Kind::Unlocked, true},   // ended
        {"vellumar-build-4000002-3-abcdef", Kind::Unlocked, false},  // still running
        {"vellumar-build-" + own + "-99-earlier", Kind::Unlocked, true},  // an earlier program with this id
        {"vellumar-build-4000001-4-young", Kind::Young, false},  // its program may not have locked it yet
        {"vellumar-build-4000001-5-elsewhere", Kind::LockHeld, false},  // its process id means nothing here
        {"vellumar-build-" + own + "-98-elsewhere", Kind::LockHeld, false},
        {"vellumar-build-4000002-6-ended", Kind::LockFree, true},  // that process id is another's now
        {"vellumar-build-4000001-7-link", Kind::LockLink, false},
        {"vellumar-build-4000001-1-file", Kind::File, false},
        {"vellumar-build-x-0-abcdef", Kind::Unlocked, false},
        {"vellumar-build-4000001", Kind::Unlocked, false},
        {"vellumar-build--0-abcdef", Kind::Unlocked, false},
        {"vellumar-test-4000001-0-abcdef", Kind::Unlocked, false},
    };
    if (root) cases.push_back({"vellumar-build-4000001-8-other", Kind::OtherUser, false});
    else std::cout << "not root: no folder of another user to try\n";
    std::vector<std::unique_ptr<LockHolder>> holders;
    const fs::path outside = temp / "outside-lock";
    std::ofstream(outside) << "x";
    for (const Case& c : cases) {
        const fs::path folder = temp / c.name;
        if (c.kind == Kind::File) {
            std::ofstream(folder) << "x";
            continue;
        }
        fs::create_directories(folder / "sources");
        if (c.kind == Kind::LockHeld) {
            holders.push_back(std::make_unique<LockHolder>(folder / lock));
            ASSERT_TRUE(holders.back()->locked()) << c.name;
        }
        if (c.kind == Kind::LockFree) std::ofstream(folder / lock) << "";
        if (c.kind == Kind::LockLink) fs::create_symlink(outside, folder / lock);
        if (c.kind == Kind::OtherUser) {
            ASSERT_EQ(::chown(folder.c_str(), 65534, 65534), 0);
        }
        if (c.kind != Kind::Young) make_old(folder);
    }
    // A link to a folder, named as an ended program's: neither it nor what it names goes.
    fs::create_directories(temp / "elsewhere");
    fs::create_directory_symlink(temp / "elsewhere", temp / "vellumar-build-4000001-2-link");
    std::vector<std::uint32_t> asked;
    const std::size_t before = removal_processes_started();
    const std::size_t removed = remove_abandoned_build_folders([&](std::uint32_t pid) {
        asked.push_back(pid);
        return pid == 4000002;
    });
    // Gone from their places at once, by a process of its own that this one does not wait for.
    std::size_t expected = 0;
    for (const Case& c : cases) {
        EXPECT_EQ(fs::exists(fs::symlink_status(temp / c.name)), !c.removed) << c.name;
        expected += c.removed;
    }
    EXPECT_EQ(removed, expected);
    EXPECT_GT(removal_processes_started(), before) << "no removal process was started";
    EXPECT_TRUE(fs::is_symlink(temp / "vellumar-build-4000001-2-link"));
    EXPECT_TRUE(fs::exists(temp / "elsewhere"));
    EXPECT_TRUE(fs::is_regular_file(outside));
    EXPECT_TRUE(fs::is_directory(*mine)) << "this process's own folder went";
    EXPECT_EQ(std::count(asked.begin(), asked.end(), static_cast<std::uint32_t>(::getpid())), 0);
    // What went from its place is removed: nothing is left of it.
    EXPECT_TRUE(temp.removals_end());
    // A lock no longer held: the folder of a program that has ended since.
    holders.clear();
    EXPECT_EQ(remove_abandoned_build_folders([](std::uint32_t) { return true; }), 2u);
    EXPECT_TRUE(temp.removals_end());
    remove_build_folder_now(*mine);
}

// The removal process is reaped when it ends, not left a zombie until the next compile.
TEST(CompilerProcess, ARemovalIsReapedWhenItEnds) {
    PrivateTemp temp;
    Result<fs::path> folder = make_build_folder();
    ASSERT_TRUE(folder) << folder.error();
    std::ofstream(*folder / "glyph.glif") << "<glyph/>";
    remove_build_folder_now(*folder);
    EXPECT_TRUE(temp.removals_end());
    EXPECT_TRUE(testprocs::within(std::chrono::seconds(20), [] { return removal_processes().empty(); }))
        << "a removal process is left a zombie";
}

TEST(CompilerProcess, ARemovalTouchesNothingButTheNameItMovedTheFolderTo) {
    // Once the folder is moved aside its name is free: whatever another user makes there,
    // at once, is theirs. And what already stands at the name it is moved to is never replaced.
    enum class Entry : std::uint8_t { None, Folder, EmptyFolder, Link, File };
    struct Case {
        Entry stand_in;  ///< made at the freed name as soon as the removal returns
        Entry prior;     ///< already at the "…-removing" name
    };
    const Case cases[] = {
        {Entry::Folder, Entry::None}, {Entry::Link, Entry::None},   {Entry::File, Entry::None},
        {Entry::None, Entry::EmptyFolder}, {Entry::None, Entry::File}, {Entry::Folder, Entry::EmptyFolder},
    };
    const auto make = [](Entry kind, const fs::path& at, const fs::path& target) {
        switch (kind) {
            case Entry::None: break;
            case Entry::Folder:
                fs::create_directory(at);
                std::ofstream(at / "theirs") << "x";
                break;
            case Entry::EmptyFolder: fs::create_directory(at); break;
            case Entry::Link: fs::create_directory_symlink(target, at); break;
            case Entry::File: std::ofstream(at) << "x"; break;
        }
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(int(c.stand_in)) + "/" + std::to_string(int(c.prior)));
        PrivateTemp temp;
        ASSERT_FALSE(temp.path().empty());
        const fs::path target = temp / "target";
        fs::create_directories(target);
        std::ofstream(target / "theirs") << "x";
        Result<fs::path> folder = make_build_folder();
        ASSERT_TRUE(folder);
        // Enough files that its removal is still under way when the stand-in comes.
        fs::create_directories(*folder / "sources");
        for (int i = 0; i < 5000; ++i) std::ofstream(*folder / "sources" / std::to_string(i)) << "";
        fs::path prior = *folder;
        prior += "-removing";
        make(c.prior, prior, target);
        remove_build_folder_now(*folder);
        make(c.stand_in, *folder, target);
        const std::set<std::string> staying = {prior.filename().string()};
        EXPECT_TRUE(temp.removals_end(c.prior == Entry::None ? std::set<std::string>{} : staying));
        // Their entries, whole, and nothing else of the build folder.
        for (const auto& [kind, at] : {std::pair{c.stand_in, *folder}, std::pair{c.prior, prior}}) {
            const fs::file_status st = fs::symlink_status(at);
            EXPECT_EQ(fs::exists(st), kind != Entry::None) << at;
            if (kind == Entry::Folder) {
                EXPECT_TRUE(fs::is_regular_file(at / "theirs")) << at;
            }
            if (kind == Entry::Link) {
                EXPECT_TRUE(fs::is_symlink(st)) << at;
            }
        }
        EXPECT_TRUE(fs::is_regular_file(target / "theirs"));
        std::size_t left = 0;
        for (const fs::directory_entry& e : fs::directory_iterator(temp.path()))
            left += !e.is_symlink() && fs::exists(e.path() / "sources");
        EXPECT_EQ(left, 0u) << "the build folder was not removed";
    }
}

TEST(CompilerProcess, BuildFoldersGoToTheSystemTemporaryFolder) {
    PrivateTemp other;
    ASSERT_FALSE(other.path().empty());
    struct Case {
        const char* tmpdir;  ///< nullptr: unset
        const char* tmp;
        fs::path expected;  ///< empty: fails, naming the folder
    };
    const std::string missing = (other / "missing").string();
    const Case cases[] = {
        {"", nullptr, "/tmp"},  // set but empty: as if unset
        {nullptr, nullptr, "/tmp"},
        {"", other.path().c_str(), other.path()},
        {other.path().c_str(), "/nowhere", other.path()},
        {missing.c_str(), nullptr, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.tmpdir ? c.tmpdir : "(unset)") + " " + (c.tmp ? c.tmp : "(unset)"));
        ink_testing::ScopedEnv tmpdir("TMPDIR", c.tmpdir), tmp("TMP", c.tmp), temp("TEMP", nullptr),
            tempdir("TEMPDIR", nullptr);
        Result<fs::path> folder = make_build_folder();
        if (c.expected.empty()) {
            ASSERT_FALSE(folder);
            EXPECT_EQ(folder.error(), "dossier temporaire introuvable : " + missing + " : No such file or directory");
            continue;
        }
        ASSERT_TRUE(folder) << folder.error();
        EXPECT_EQ(folder->parent_path(), c.expected);
        remove_build_folder_now(*folder);
    }
}

TEST(CompilerProcessDeathTest, TheEndingProgramLeavesItsFoldersToARemovalProcess) {
    // Whether the window closed first or a stop signal ends the program: the folders go from
    // their places before the exit goes on, and the exit does not wait for their removal.
    for (const bool window_closed : {true, false}) {
        SCOPED_TRACE(window_closed ? "window closed" : "stop signal");
        PrivateTemp temp;
        ASSERT_FALSE(temp.path().empty());
        EXPECT_EXIT(
            {
                ::alarm(30);
                Result<fs::path> folder = make_build_folder();
                if (!folder) std::_Exit(2);
                fs::create_directories(*folder / "sources");
                for (int i = 0; i < 100; ++i) std::ofstream(*folder / "sources" / std::to_string(i)) << "";
                const std::size_t before = removal_processes_started();
                if (window_closed) begin_compiler_shutdown();
                stop_compilers_for_exit();
                if (fs::exists(*folder)) std::_Exit(3);
                std::_Exit(removal_processes_started() > before ? 0 : 4);
            },
            ::testing::ExitedWithCode(0), "");
        EXPECT_TRUE(temp.removals_end());
        EXPECT_TRUE(fs::is_empty(temp.path()));
    }
}

TEST(CompilerProcessDeathTest, ClosingTheWindowAsksTheCompilerToEnd) {
    PrivateTemp temp;
    ASSERT_FALSE(temp.path().empty());
    const fs::path pid_file = temp / "pid", asked = temp / "asked";
    EXPECT_EXIT(
        {
            ::alarm(30);
            Result<fs::path> folder = make_build_folder();
            if (!folder) std::_Exit(2);
            std::thread([folder = *folder, pid_file, asked] {
                // Says it was asked, and goes on: the request alone is under test.
                (void)run_compiler_process({"sh", "-c",
                                            "trap 'echo yes > " + asked.string() + "' TERM; echo $$ > " +
                                                pid_file.string() + "; while :; do sleep 0.05; done"},
                                           folder);
            }).detach();
            if (!wait_for_file(pid_file)) std::_Exit(3);
            begin_compiler_shutdown();
            std::_Exit(testprocs::within(std::chrono::seconds(10), [&] { return fs::exists(asked); }) ? 0 : 4);
        },
        ::testing::ExitedWithCode(0), "");
    const pid_t pid = read_pid(pid_file);
    ASSERT_GT(pid, 0);
    EXPECT_TRUE(testprocs::within(std::chrono::seconds(5), [&] { return testprocs::ended(pid); }));
}

TEST(CompilerProcessDeathTest, ACompilerDeafToTheRequestToEndIsKilledAtExit) {
    // The exit kills it after a short grace; the alarm stands for a program that would not
    // end (it is far longer than any grace the program gives, and no speed goal).
    PrivateTemp temp;
    ASSERT_FALSE(temp.path().empty());
    const fs::path pid_file = temp / "pid";
    EXPECT_EXIT(
        {
            ::alarm(10);
            Result<fs::path> folder = make_build_folder();
            if (!folder) std::_Exit(2);
            std::thread([folder = *folder, pid_file] {
                (void)run_compiler_process(
                    {"sh", "-c", "trap '' TERM; echo $$ > " + pid_file.string() + "; while :; do sleep 0.05; done"},
                    folder);
            }).detach();
            if (!wait_for_file(pid_file)) std::_Exit(3);
            begin_compiler_shutdown();
            std::exit(0);
        },
        ::testing::ExitedWithCode(0), "");
    const pid_t pid = read_pid(pid_file);
    ASSERT_GT(pid, 0);
    EXPECT_TRUE(testprocs::within(std::chrono::seconds(5), [&] { return testprocs::ended(pid); }));
    EXPECT_TRUE(temp.removals_end());
}
