// Two windows on one font, one review file: whatever the order of their saves and exits,
// neither undoes the other's work.
#include "app_fixture.h"

#include <chrono>
#include <thread>

#include "../folder_holder.h"
#include "record/review_file.h"

namespace control::testing {
namespace {

namespace fs = std::filesystem;

class AppTwoWindows : public AppFixture {
protected:
    fs::path six() {
        return write_project(fonts / "six.vellumar", {{"a", {'a'}}, {"b", {'b'}}, {"c", {'c'}}, {"d", {'d'}},
                                                      {"e", {'e'}}, {"f", {'f'}}});
    }

    std::unique_ptr<App> open(const fs::path& font) { return open_font(font); }

    /// The statuses of the first pass as the review file holds them, by item name.
    static std::map<std::string, std::string> statuses_on_disk(const fs::path& review_file) {
        std::map<std::string, std::string> out;
        const ReviewLoad stored = load_review(review_file);
        if (!stored.review) return {{"", "no review"}};
        for (const auto& [name, entry] : stored.review->passes[0].st) out[name] = entry.s;
        return out;
    }
};

TEST_F(AppTwoWindows, NeitherWindowUndoesTheOtherWhateverTheOrderOfSaves) {
    struct Case {
        const char* label;
        bool one_saves_first;
    };
    for (const Case c : {Case{"window two saves first", false}, Case{"window one saves first", true}}) {
        SCOPED_TRACE(c.label);
        const fs::path font = six();
        // Window one opens the font and waits; window two opens it a moment later.
        auto one = open(font);
        auto two = open(font);
        ASSERT_EQ(one->keeper().path(), two->keeper().path());
        const fs::path review_file = one->keeper().path();

        double t = 1.0;
        const auto two_approves_five = [&] {
            for (int i = 0; i < 5; ++i) run(*two, cmd::ApproveNext{});
            frame(*two, t += 1);
            EXPECT_FALSE(two->keeper().dirty());
        };
        const auto one_approves_a_and_flags_b = [&] {
            run(*one, cmd::ApproveNext{});
            run(*one, cmd::ToggleFix{});
            frame(*one, t += 1);
            EXPECT_FALSE(one->keeper().dirty());
        };
        App& later = c.one_saves_first ? *two : *one;
        if (c.one_saves_first) {
            one_approves_a_and_flags_b();
            two_approves_five();
        } else {
            two_approves_five();
            one_approves_a_and_flags_b();
        }
        // b was changed by both: the later change holds; every other status is kept.
        const std::string b = c.one_saves_first ? "ok" : "fix";
        const std::map<std::string, std::string> both = {{"a", "ok"}, {"b", b}, {"c", "ok"}, {"d", "ok"}, {"e", "ok"}};
        EXPECT_EQ(statuses_on_disk(review_file), both);
        ASSERT_TRUE(later.message_line.message);
        EXPECT_EQ(*later.message_line.message, "Review changed elsewhere: those changes were kept");
        // The window that saved later shows the other's work as well.
        EXPECT_EQ(later.item_status(2), "ok");
        EXPECT_EQ(later.item_status(1), b);

        // The earlier window changes one more item: what the later one wrote stays.
        App& earlier = c.one_saves_first ? *one : *two;
        earlier.set_entry(5, k_status_fix, std::string_view("f"));
        frame(earlier, t += 1);
        std::map<std::string, std::string> all = both;
        all["f"] = "fix";
        EXPECT_EQ(statuses_on_disk(review_file), all);

        // Both windows end, each with nothing more to write and nothing lost.
        int status_one = 0, status_two = 0;
        one->exit_status = &status_one;
        two->exit_status = &status_two;
        one->on_exit();
        two->on_exit();
        EXPECT_EQ(statuses_on_disk(review_file), all);
        EXPECT_EQ(status_one, 0);
        EXPECT_EQ(status_two, 0);
        fs::remove(review_file);
    }
}

TEST_F(AppTwoWindows, AWindowThatExitsWithUnsavedWorkKeepsTheOthers) {
    const fs::path font = six();
    auto one = open(font);
    auto two = open(font);
    two->set_entry(2, k_status_ok, std::nullopt);
    frame(*two, 2.0);
    // Window one's change is not saved by the autosave yet: the exit writes it.
    one->set_entry(3, k_status_fix, std::string_view("trop gras"));
    int status = 0;
    one->exit_status = &status;
    one->on_exit();
    EXPECT_EQ(status, 0);
    const ReviewLoad stored = load_review(one->keeper().path());
    ASSERT_TRUE(stored.review);
    EXPECT_EQ(item_status(stored.review->passes[0], "c"), "ok");
    const Entry* d = find_entry(stored.review->passes[0], "d");
    ASSERT_TRUE(d);
    EXPECT_EQ(*d, (Entry{"fix", "trop gras", {}}));
}

TEST_F(AppTwoWindows, AnAutosaveThatFindsTheFolderHeldLeavesTheReviewUnsavedAndTriesAgain) {
    const fs::path font = six();
    auto one = open(font);
    one->set_entry(0, k_status_ok, std::nullopt);
    frame(*one, 1.0);
    ASSERT_FALSE(one->keeper().dirty());
    const std::string before = testutil::read_text(one->keeper().path());
    {
        testutil::FolderHolder other(one->keeper().path().parent_path());
        ASSERT_TRUE(other.holding());
        one->set_entry(1, k_status_fix, std::string_view("trop gras"));
        frame(*one, 2.0);  // the autosave does not wait, and writes nothing
        EXPECT_TRUE(one->keeper().dirty());
        EXPECT_TRUE(one->review_unsaved());
        EXPECT_EQ(testutil::read_text(one->keeper().path()), before);
    }
    frame(*one, 3.0);  // the next autosave takes the turn
    EXPECT_FALSE(one->keeper().dirty());
    EXPECT_FALSE(one->review_unsaved());
    EXPECT_EQ(statuses_on_disk(one->keeper().path()), (std::map<std::string, std::string>{{"a", "ok"}, {"b", "fix"}}));
}

TEST_F(AppTwoWindows, SavesOnTheSavingThreadKeepWhatChangesMeanwhileAndTheOtherWindowsWork) {
    desktop.background_saves = true;
    const fs::path font = six();
    auto one = open(font);
    auto two = open(font);
    two->set_entry(4, k_status_fix, std::string_view("serif"));
    one->set_entry(0, k_status_ok, std::nullopt);
    frame(*one, 1.0);  // starts one's save of a and goes on
    two->save_review();
    // Two's save lands (after one's, when one still holds the turn) before one changes more,
    // so that one's next save finds two's note in the file.
    double t_two = 1.0;
    const auto two_deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while ((two->keeper().dirty() || statuses_on_disk(two->keeper().path())["e"] != "fix") &&
           std::chrono::steady_clock::now() < two_deadline) {
        frame(*two, t_two += 1.0);
        std::this_thread::yield();
    }
    ASSERT_FALSE(two->keeper().dirty());
    one->set_entry(1, k_status_ok, std::nullopt);  // while that save may still be under way
    one->set_entry(4, k_status_fix, std::nullopt);
    std::map<std::string, std::string> all = {{"a", "ok"}, {"b", "ok"}, {"e", "fix"}};
    // Frames go on until the file holds both windows' work and one has taken in two's note
    // from it: the window never waits.
    const Entry merged{"fix", "serif", {}};
    const auto has_merged = [&] { return one->entry_of(4) && *one->entry_of(4) == merged; };
    double t = 2.0;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while ((one->keeper().dirty() || !has_merged() || statuses_on_disk(one->keeper().path()) != all) &&
           std::chrono::steady_clock::now() < deadline) {
        frame(*one, t += 1.0);
        std::this_thread::yield();
    }
    EXPECT_EQ(statuses_on_disk(one->keeper().path()), all);
    const Entry* e = one->entry_of(4);
    ASSERT_TRUE(e);
    EXPECT_EQ(*e, merged);  // two's note, shown in one as well

    // The exit waits for the save under way.
    one->set_entry(2, k_status_ok, std::nullopt);
    frame(*one, t += 1.0);
    int status = 0;
    one->exit_status = &status;
    one->on_exit();
    EXPECT_EQ(status, 0);
    all["c"] = "ok";
    EXPECT_EQ(statuses_on_disk(one->keeper().path()), all);
}

TEST_F(AppTwoWindows, TheReviewOfAnotherFontNeverTakesTheSaversCopyOfThePreviousOne) {
    desktop.background_saves = true;
    auto app = open(six());
    app->set_entry(1, k_status_ok, std::nullopt);
    frame(*app, 1.0);
    app->save_review();  // the saver now holds a copy of this review
    const fs::path other = write_project(fonts / "xy.vellumar", {{"x", {'x'}}, {"y", {'y'}}}, {}, "Autre");
    run(*app, cmd::OpenFonts{{other}});
    ASSERT_NE(app->keeper().path().filename(), fs::path());
    app->set_entry(0, k_status_fix, std::nullopt);
    frame(*app, 3.0);
    app->save_review();
    EXPECT_EQ(statuses_on_disk(app->keeper().path()), (std::map<std::string, std::string>{{"x", "fix"}}));
}

}  // namespace
}  // namespace control::testing
