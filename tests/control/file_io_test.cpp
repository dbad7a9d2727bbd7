/*
 * Checks the whole-file write path. write_file_whole replaces a file through a temporary beside
 * it, stage_file writes only that temporary, and read_file reports failures as error text. The
 * cases are a writer killed between staging and rename, a rename onto a folder, a missing parent
 * folder and a missing file.
 */
#include <gtest/gtest.h>

#include <csignal>

#include "app/file_io.h"
#include "temp_folder.h"

using namespace control;
namespace fs = std::filesystem;

TEST(FileIo, WriterKilledBeforeTheRenameLeavesTheOldFile) {
    testutil::TempFolder tmp;
    const fs::path file = tmp / "settings.json";
    ASSERT_TRUE(write_file_whole(file, "old"));
    // The SIGKILL runs in EXPECT_EXIT's child after staging and before any rename, so the parent
    // still reads "old" and finds the half-written temporary.
    EXPECT_EXIT(
        {
            (void)stage_file(file, "new, only half way");
            std::raise(SIGKILL);
        },
        ::testing::KilledBySignal(SIGKILL), "");
    EXPECT_EQ(*read_file(file), "old");
    EXPECT_EQ(testutil::read_text(temp_path_for(file)), "new, only half way");

    // The next whole write takes the place of both.
    ASSERT_TRUE(write_file_whole(file, "new"));
    EXPECT_EQ(*read_file(file), "new");
    EXPECT_FALSE(fs::exists(temp_path_for(file)));
}

TEST(FileIo, FailuresLeaveTheTargetAlone) {
    testutil::TempFolder tmp;
    // The rename cannot replace a folder: the temporary file stays beside it.
    const fs::path folder = tmp / "taken.json";
    fs::create_directories(folder / "inside");
    // A rename onto a non-empty folder fails: the error carries text, the folder keeps its
    // content, and the staged temporary is not removed.
    const auto renamed = write_file_whole(folder, "x");
    ASSERT_FALSE(renamed);
    EXPECT_FALSE(renamed.error().empty());
    EXPECT_TRUE(fs::is_directory(folder / "inside"));
    EXPECT_TRUE(fs::exists(temp_path_for(folder)));

    // No folder to write into: nothing is created.
    const fs::path nowhere = tmp / "missing" / "x.json";
    EXPECT_FALSE(write_file_whole(nowhere, "x"));
    EXPECT_FALSE(fs::exists(tmp / "missing"));

    const auto missing = read_file(tmp / "none.json");
    ASSERT_FALSE(missing);
    EXPECT_EQ(missing.error(), "No such file or directory");
}

TEST(FileIo, TempFileSitsBesideTheTarget) {
    EXPECT_EQ(temp_path_for("/d/revues/sans-0123.json"), fs::path("/d/revues/sans-0123.json.tmp"));
}
