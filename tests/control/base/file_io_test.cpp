#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <csignal>
#include <set>

#include "base/file_io.h"
#include "control/temp_folder.h"

namespace file_io_test {

using namespace control;
namespace fs = std::filesystem;

namespace {

/// The names in a folder, to tell that nothing stray was left there.
std::set<std::string> names_in(const fs::path& folder) {
    std::set<std::string> names;
    for (const auto& entry : fs::directory_iterator(folder)) names.insert(entry.path().filename().string());
    return names;
}

}  // namespace

TEST(FileIo, WriterKilledBeforeTheRenameLeavesTheOldFile) {
    testutil::TempFolder tmp;
    const fs::path file = tmp / "settings.json";
    ASSERT_TRUE(write_file_whole(file, "old"));
    EXPECT_EXIT(
        {
            (void)stage_file(file, "new, only half way");
            std::raise(SIGKILL);
        },
        ::testing::KilledBySignal(SIGKILL), "");
    EXPECT_EQ(*read_file(file), "old");
    // The staged bytes sit in a file of their own beside the target, never in it.
    std::set<std::string> names = names_in(tmp.path());
    ASSERT_EQ(names.size(), 2u);
    names.erase("settings.json");
    const std::string staged = *names.begin();
    EXPECT_TRUE(staged.starts_with("settings.json.") && staged.ends_with(".tmp")) << staged;
    EXPECT_EQ(testutil::read_text(tmp / staged), "new, only half way");

    // The next whole write replaces the target; the leftover is nobody's file.
    ASSERT_TRUE(write_file_whole(file, "new"));
    EXPECT_EQ(*read_file(file), "new");
}

TEST(FileIo, FailuresLeaveTheTargetAloneAndNothingBehind) {
    testutil::TempFolder tmp;
    // A folder is never replaced, and nothing is written beside it.
    const fs::path folder = tmp / "taken.json";
    fs::create_directories(folder / "inside");
    const auto refused = write_file_whole(folder, "x");
    ASSERT_FALSE(refused);
    EXPECT_EQ(refused.error(), "Is a directory");
    EXPECT_TRUE(fs::is_directory(folder / "inside"));
    EXPECT_EQ(names_in(tmp.path()), std::set<std::string>{"taken.json"});

    // No folder to write into: nothing is created.
    const fs::path nowhere = tmp / "missing" / "x.json";
    EXPECT_FALSE(write_file_whole(nowhere, "x"));
    EXPECT_FALSE(fs::exists(tmp / "missing"));

    const auto missing = read_file(tmp / "none.json");
    ASSERT_FALSE(missing);
    EXPECT_EQ(missing.error(), "No such file or directory");
}

TEST(FileIo, EachWriteStagesAFileOfItsOwnBesideTheTarget) {
    testutil::TempFolder tmp;
    const fs::path file = tmp / "sans-0123.json";
    const auto first = stage_file(file, "1");
    const auto second = stage_file(file, "2");
    ASSERT_TRUE(first && second);
    EXPECT_NE(first->temporary, second->temporary);
    for (const StagedFile& staged : {*first, *second}) {
        EXPECT_EQ(staged.target, file);
        EXPECT_EQ(staged.temporary.parent_path(), tmp.path());
        const std::string name = staged.temporary.filename().string();
        EXPECT_EQ(name.size(), std::string("sans-0123.json.XXXXXX.tmp").size()) << name;
        EXPECT_TRUE(name.starts_with("sans-0123.json.") && name.ends_with(".tmp")) << name;
    }
    ASSERT_TRUE(commit_staged(*second));
    EXPECT_EQ(*read_file(file), "2");
    // A rename that fails takes its temporary file away with it.
    fs::create_directories(tmp / "now-a-folder.json" / "inside");
    EXPECT_FALSE(commit_staged({first->temporary, tmp / "now-a-folder.json"}));
    EXPECT_FALSE(fs::exists(first->temporary));
}

TEST(FileIo, AReplacedFileKeepsItsPermissions) {
    testutil::TempFolder tmp;
    const fs::path file = tmp / "private.json";
    ASSERT_TRUE(write_file_whole(file, "old"));
    fs::permissions(file, fs::perms::owner_read | fs::perms::owner_write);
    ASSERT_TRUE(write_file_whole(file, "new"));
    EXPECT_EQ(fs::status(file).permissions() & fs::perms::all, fs::perms::owner_read | fs::perms::owner_write);
}

// A target kept elsewhere through a symbolic link stays a link; its real file is written.
TEST(FileIo, ALinkedTargetIsWrittenThroughItsLink) {
    testutil::TempFolder tmp;
    fs::create_directories(tmp / "dotfiles");
    fs::create_directories(tmp / "data");
    struct Case {
        const char* label;
        fs::path link_target;  ///< what the link says
        fs::path real;         ///< the file that must receive the bytes
        bool exists_before;
    };
    const Case cases[] = {
        {"relative link to a file", "../dotfiles/settings.json", tmp / "dotfiles" / "settings.json", true},
        {"absolute link to a file", tmp / "dotfiles" / "abs.json", tmp / "dotfiles" / "abs.json", true},
        {"link to a file not made yet", "../dotfiles/later.json", tmp / "dotfiles" / "later.json", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        const fs::path link = tmp / "data" / c.real.filename();
        if (c.exists_before) testutil::write_text(c.real, "old");
        fs::create_symlink(c.link_target, link);
        ASSERT_TRUE(write_file_whole(link, "new"));
        EXPECT_TRUE(fs::is_symlink(link));
        EXPECT_EQ(fs::read_symlink(link), c.link_target);
        EXPECT_EQ(testutil::read_text(c.real), "new");
    }
    // Nothing stray in either folder.
    EXPECT_EQ(names_in(tmp / "dotfiles"), (std::set<std::string>{"abs.json", "later.json", "settings.json"}));
    EXPECT_EQ(names_in(tmp / "data"), (std::set<std::string>{"abs.json", "later.json", "settings.json"}));

    // A relative link in a linked folder counts from where the folder really is.
    fs::create_directories(tmp / "real" / "config");
    fs::create_directories(tmp / "real" / "dot");
    fs::create_symlink("real/config", tmp / "config");
    fs::create_symlink("../dot/s.json", tmp / "real" / "config" / "s.json");
    ASSERT_TRUE(write_file_whole(tmp / "config" / "s.json", "through"));
    EXPECT_EQ(testutil::read_text(tmp / "real" / "dot" / "s.json"), "through");
    EXPECT_FALSE(fs::exists(tmp / "dot"));

    // A loop of links is a failure, not a hang.
    fs::create_symlink("loop-b", tmp / "loop-a");
    fs::create_symlink("loop-a", tmp / "loop-b");
    EXPECT_FALSE(write_file_whole(tmp / "loop-a", "x"));
    EXPECT_TRUE(fs::is_symlink(tmp / "loop-a"));
}

// A pipe the user names (like /dev/stdout in a shell pipeline) is written into, never replaced.
TEST(FileIo, APipeIsWrittenDirectly) {
    testutil::TempFolder tmp;
    const fs::path fifo = tmp / "report.tsv";
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0644), 0);
    // A reader is there before the write, so that opening the pipe does not wait.
    const int reader = ::open(fifo.c_str(), O_RDONLY | O_NONBLOCK);
    ASSERT_GE(reader, 0);
    const auto written = write_user_file(fifo, "paire\tgroupe\n");
    char buffer[64] = {};
    const ssize_t n = ::read(reader, buffer, sizeof buffer);
    ::close(reader);
    EXPECT_TRUE(written) << written.error();
    EXPECT_EQ(std::string(buffer, n > 0 ? std::size_t(n) : 0), "paire\tgroupe\n");
    EXPECT_TRUE(fs::is_fifo(fifo));
    EXPECT_EQ(names_in(tmp.path()), std::set<std::string>{"report.tsv"});
}

// /dev/stdout and the like, named by the user, are the process's own open files: the
// bytes go through the descriptor, after what the stream already holds, and the file is
// never replaced.
TEST(FileIo, AnOpenDescriptorIsWrittenWhereItStands) {
    int fds[2];
    ASSERT_EQ(::pipe(fds), 0);
    const auto into_pipe = write_user_file("/dev/fd/" + std::to_string(fds[1]), "through the pipe\n");
    ::close(fds[1]);
    char buffer[64] = {};
    const ssize_t n = ::read(fds[0], buffer, sizeof buffer);
    ::close(fds[0]);
    EXPECT_TRUE(into_pipe) << into_pipe.error();
    EXPECT_EQ(std::string(buffer, n > 0 ? std::size_t(n) : 0), "through the pipe\n");

    testutil::TempFolder tmp;
    const fs::path log = tmp / "log.txt";
    testutil::write_text(log, "before\n");
    const int fd = ::open(log.c_str(), O_WRONLY | O_APPEND);
    ASSERT_GE(fd, 0);
    const auto appended = write_user_file("/proc/self/fd/" + std::to_string(fd), "report\n");
    ::close(fd);
    EXPECT_TRUE(appended) << appended.error();
    EXPECT_EQ(testutil::read_text(log), "before\nreport\n");
    EXPECT_EQ(names_in(tmp.path()), std::set<std::string>{"log.txt"});
}

TEST(FileIo, AFreeNameCountsFromTwoBeforeTheExtension) {
    testutil::TempFolder tmp;
    EXPECT_EQ(unused_file_name(tmp.path(), "a.json"), tmp / "a.json");
    testutil::write_text(tmp / "a.json", "");
    testutil::write_text(tmp / "a 2.json", "");
    EXPECT_EQ(unused_file_name(tmp.path(), "a.json"), tmp / "a 3.json");
    testutil::write_text(tmp / "notes", "");
    EXPECT_EQ(unused_file_name(tmp.path(), "notes"), tmp / "notes 2");
    testutil::write_text(tmp / "x.tar.gz", "");
    EXPECT_EQ(unused_file_name(tmp.path(), "x.tar.gz"), tmp / "x.tar 2.gz");
}

}  // namespace file_io_test
