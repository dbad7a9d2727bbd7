// Saves of one review from several processes take turns on the review folder: none is lost,
// and none is written while another process holds the folder.
#include <gtest/gtest.h>

#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <string>
#include <thread>

#include "base/file_io.h"
#include "control/folder_holder.h"
#include "control/temp_folder.h"
#include "record/review_file.h"

namespace control {
namespace {

using testutil::FolderHolder;

namespace fs = std::filesystem;
using std::chrono::milliseconds;

Review review_with(const std::string& name, const std::string& status) {
    Review r;
    r.passes.push_back(Pass{});
    r.passes[0].created = "2026-12-15T10:00:00Z";
    if (!name.empty()) r.passes[0].st[name] = Entry{status, "", {}};
    return r;
}

TEST(ReviewFolderTurn, ASaveNeverWritesWhileAnotherProcessHoldsTheFolder) {
    testutil::TempFolder folder;
    const fs::path file = folder / "essai.json";
    Review first = review_with("a", "ok");
    StoredReview known{first, std::nullopt};
    ASSERT_TRUE(save_review_file(first, known, file, milliseconds(0)));
    const std::string before = read_file(file).value();

    for (const milliseconds wait : {milliseconds(0), milliseconds(300)}) {
        SCOPED_TRACE(wait.count());
        FolderHolder holder(folder.path());
        ASSERT_TRUE(holder.holding());
        Review mine = known.review;
        mine.passes[0].st["b"] = Entry{"fix", "trop gras", {}};
        const StoredReview known_before = known;
        const auto started = std::chrono::steady_clock::now();
        core::Result<ReviewSave> saved = save_review_file(mine, known, file, wait);
        ASSERT_TRUE(saved) << saved.error();
        EXPECT_EQ(*saved, ReviewSave::Busy);
        EXPECT_GE(std::chrono::steady_clock::now() - started, wait);
        EXPECT_EQ(read_file(file).value(), before);  // not a byte written
        EXPECT_EQ(known, known_before);
        for (const auto& entry : fs::directory_iterator(folder.path()))
            EXPECT_EQ(entry.path().filename(), "essai.json");  // no temporary either

        // Once the other process lets go, the same save goes through.
        holder.release();
        saved = save_review_file(mine, known, file, wait);
        ASSERT_TRUE(saved) << saved.error();
        EXPECT_EQ(*saved, ReviewSave::Written);
        EXPECT_EQ(item_status(load_review(file).review->passes[0], "b"), "fix");
        known.review.passes[0].st.erase("b");
        mine = known.review;
        ASSERT_TRUE(save_review_file(mine, known, file, milliseconds(0)));
    }
}

TEST(ReviewFolderTurn, AHolderThatLetsGoWithinTheWaitIsWaitedFor) {
    testutil::TempFolder folder;
    const fs::path file = folder / "essai.json";
    Review mine = review_with("a", "ok");
    StoredReview known{review_with("", ""), std::nullopt};
    FolderHolder holder(folder.path());
    ASSERT_TRUE(holder.holding());
    // Let go 200 ms from now, while the save below waits for up to 5 s.
    std::thread releaser([&] {
        std::this_thread::sleep_for(milliseconds(200));
        holder.release();
    });
    core::Result<ReviewSave> saved = save_review_file(mine, known, file, k_review_exit_wait);
    releaser.join();
    ASSERT_TRUE(saved) << saved.error();
    EXPECT_EQ(*saved, ReviewSave::Written);
}

TEST(ReviewFolderTurn, TwoProcessesSavingOneReviewAtOnceLoseNothing) {
    testutil::TempFolder folder;
    const fs::path file = folder / "essai.json";
    constexpr int k_saves = 60;
    // Each process reads the review once, then sets a status of its own and saves, again
    // and again, merging with whatever the other wrote meanwhile.
    const auto saver = [&](const std::string& prefix) {
        ::alarm(60);
        ReviewLoad load = load_review(file);
        Review mine = load.review ? *load.review : review_with("", "");
        StoredReview known{mine, load.stamp};
        for (int i = 0; i < k_saves; ++i) {
            mine.passes[0].st[prefix + std::to_string(i)] = Entry{"ok", "", {}};
            for (;;) {
                core::Result<ReviewSave> saved = save_review_file(mine, known, file, milliseconds(2000));
                if (!saved) std::_Exit(2);
                if (*saved != ReviewSave::Busy) break;
            }
        }
        std::_Exit(0);
    };
    pid_t children[2];
    for (int k = 0; k < 2; ++k) {
        children[k] = ::fork();
        if (children[k] == 0) saver(k == 0 ? "p" : "q");
    }
    for (const pid_t child : children) {
        int status = 0;
        ASSERT_EQ(::waitpid(child, &status, 0), child);
        ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
    }
    const ReviewLoad stored = load_review(file);
    ASSERT_TRUE(stored.review);
    EXPECT_EQ(stored.review->passes.size(), 1u);
    EXPECT_EQ(stored.review->passes[0].st.size(), std::size_t(2 * k_saves));
}

}  // namespace
}  // namespace control
