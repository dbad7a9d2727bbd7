// A review that cannot be written is never dropped: not by a mode switch, not by opening
// a font, not at exit, where it goes to a rescue file and the run fails. A review file
// that cannot be looked at is never written over by a review that was not read from it.
#include "app_fixture.h"

#include <unistd.h>

#include <functional>

#include "base/data_dir.h"
#include "record/review_file.h"

namespace control::testing {
namespace {

namespace fs = std::filesystem;

class AppUnsaved : public AppFixture {
protected:
    fs::path abc() { return write_project(fonts / "abc.vellumar", {{"a", {'a'}}, {"b", {'b'}}, {"c", {'c'}}}); }

    std::unique_ptr<App> open(const fs::path& font) { return open_font(font); }

    /// Puts a file where the reviews folder is, so that no review can be written.
    void block_reviews() {
        fs::rename(data / "revues", data / "revues-away");
        testutil::write_text(data / "revues", "a file where the folder should be");
    }
    void unblock_reviews() {
        fs::remove(data / "revues");
        fs::rename(data / "revues-away", data / "revues");
    }

    /// Flags "a" and "c", the way a reviewer does it: X, then Space twice, then X.
    void flag_a_and_c(App& app, double t) {
        frame(app, t, {press(Key::X)});
        run(app, cmd::ApproveNext{});
        run(app, cmd::ApproveNext{});
        frame(app, t + 0.01, {press(Key::X)});
    }

    /// Opens the font, with the reviews folder made unusable by `block` and put back by
    /// `unblock`, after an earlier run left a, b, c and d reviewed; flags e meanwhile.
    /// The earlier statuses and the new flag must all end in the review file.
    void check_review_kept_while_unreachable(const std::function<void()>& block, const std::function<void()>& unblock) {
        const fs::path font = write_project(fonts / "abcde.vellumar",
                                            {{"a", {'a'}}, {"b", {'b'}}, {"c", {'c'}}, {"d", {'d'}}, {"e", {'e'}}});
        fs::path review_file;
        {
            auto earlier = open(font);
            review_file = earlier->keeper().path();
            for (int i = 0; i < 3; ++i) run(*earlier, cmd::ApproveNext{});
            run(*earlier, cmd::ToggleFix{});
            earlier->on_exit();
        }
        ASSERT_EQ(status_on_disk(review_file, "d"), "fix");
        desktop.dialogs.messages.clear();

        block();
        auto app = open(font);
        // Said, not shown as a review with nothing seen.
        const std::vector<std::string>& said = desktop.dialogs.messages;
        EXPECT_EQ(said.size(), 1u);
        EXPECT_TRUE(!said.empty() && said[0].starts_with("Could not read the review \"" +
                                                         review_file.filename().string() + "\", left in place: "))
            << (said.empty() ? std::string("nothing said") : said[0]);
        app->set_entry(4, k_status_fix, std::string_view("e"));
        frame(*app, 1.0);
        EXPECT_TRUE(app->keeper().dirty());
        unblock();
        EXPECT_EQ(status_on_disk(review_file, "d"), "fix");

        frame(*app, 7.0);  // the next try reads the review, then writes it with the new flag
        EXPECT_FALSE(app->keeper().dirty());
        for (const char* item : {"a", "b", "c"}) EXPECT_EQ(status_on_disk(review_file, item), "ok") << item;
        EXPECT_EQ(status_on_disk(review_file, "d"), "fix");
        EXPECT_EQ(status_on_disk(review_file, "e"), "fix");
        EXPECT_EQ(app->item_status(0), "ok");  // the window shows the review read at last
        int status = 0;
        app->exit_status = &status;
        app->on_exit();
        EXPECT_EQ(status, 0);
    }

    static std::string status_on_disk(const fs::path& review_file, std::string_view item) {
        const ReviewLoad stored = load_review(review_file);
        if (!stored.review) return "no review";
        return std::string(item_status(stored.review->passes[0], item));
    }
};

TEST_F(AppUnsaved, AFailedSaveSurvivesModeSwitchesAndOpeningTheFontAgain) {
    struct Case {
        const char* label;
        bool reopen;  ///< false: L twice; true: open the same font again
    };
    for (const Case c : {Case{"L twice", false}, Case{"the same font opened again", true}}) {
        SCOPED_TRACE(c.label);
        const fs::path font = abc();
        auto app = open(font);
        const fs::path review_file = app->keeper().path();
        block_reviews();
        flag_a_and_c(*app, 1.0);
        frame(*app, 2.0);  // the autosave fails
        ASSERT_TRUE(app->keeper().dirty());
        if (c.reopen) {
            run(*app, cmd::OpenFonts{{font}});
        } else {
            frame(*app, 2.1, {press(Key::L)});
            EXPECT_EQ(app->mode, ReviewMode::Joins);
            ASSERT_TRUE(app->message_line.message);
            EXPECT_TRUE(app->message_line.message->starts_with("Review not saved yet: ")) << *app->message_line.message;
            frame(*app, 2.2, {press(Key::L)});
            EXPECT_EQ(app->mode, ReviewMode::Glyphs);
        }
        // The flags are still there, and still to be written.
        EXPECT_EQ(app->item_status(0), "fix");
        EXPECT_EQ(app->item_status(2), "fix");
        EXPECT_TRUE(app->keeper().dirty());

        unblock_reviews();
        frame(*app, 8.0);  // the next try, a few seconds later, writes it
        EXPECT_FALSE(app->keeper().dirty());
        EXPECT_TRUE(app->keeper().unsaved().empty());
        EXPECT_EQ(status_on_disk(review_file, "a"), "fix");
        EXPECT_EQ(status_on_disk(review_file, "c"), "fix");
        fs::remove_all(data / "revues");
        fs::create_directories(data / "revues");
    }
}

TEST_F(AppUnsaved, TheWindowSaysTheReviewIsUnsavedForAsLongAsItIs) {
    auto app = open(abc());
    EXPECT_FALSE(app->review_unsaved());
    block_reviews();
    flag_a_and_c(*app, 1.0);
    frame(*app, 2.0);  // the autosave fails and says so on the message line
    ASSERT_TRUE(app->message_line.message);
    frame(*app, 12.0);  // the message is gone and the next try failed as well
    EXPECT_FALSE(app->message_line.message);
    EXPECT_TRUE(app->review_unsaved());
    run(*app, cmd::OpenFonts{{write_project(fonts / "other.vellumar", {{"x", {'x'}}}, {}, "Autre")}});
    EXPECT_TRUE(app->review_unsaved());  // the first font's review still waits to be written
    unblock_reviews();
    frame(*app, 20.0);
    EXPECT_FALSE(app->review_unsaved());
}

TEST_F(AppUnsaved, AReviewLeftBehindIsTriedAgainWhileAnotherFontIsOpen) {
    auto app = open(abc());
    const fs::path first_review = app->keeper().path();
    block_reviews();
    flag_a_and_c(*app, 1.0);
    frame(*app, 2.0);
    run(*app, cmd::OpenFonts{{write_project(fonts / "other.vellumar", {{"x", {'x'}}}, {}, "Autre")}});
    ASSERT_EQ(app->keeper().unsaved().size(), 1u);
    EXPECT_EQ(app->keeper().unsaved().begin()->first, first_review);
    ASSERT_TRUE(app->message_line.message);
    EXPECT_TRUE(app->message_line.message->starts_with("Review not saved yet: ")) << *app->message_line.message;
    EXPECT_FALSE(app->keeper().dirty());  // the new font's review has nothing to save

    unblock_reviews();
    frame(*app, 6.5);  // within 5 s of the last try: not tried yet
    EXPECT_EQ(app->keeper().unsaved().size(), 1u);
    frame(*app, 7.5);
    EXPECT_TRUE(app->keeper().unsaved().empty());
    EXPECT_EQ(status_on_disk(first_review, "a"), "fix");
}

TEST_F(AppUnsaved, AtExitAReviewThatCannotBeWrittenGoesToARescueFileAndTheRunFails) {
    testutil::TempFolder temp;
    testutil::ScopedEnv tmpdir{"TMPDIR", temp.path().c_str()};
    struct Case {
        const char* label;
        bool data_folder_usable;
    };
    for (const Case c : {Case{"into the data folder", true}, Case{"into the temporary folder", false}}) {
        SCOPED_TRACE(c.label);
        desktop.error_lines.clear();
        auto app = open(abc());
        int status = 0;
        app->exit_status = &status;
        const fs::path review_file = app->keeper().path();
        block_reviews();
        flag_a_and_c(*app, 1.0);
        // Neither the review's folder nor, in the second case, the data folder takes it.
        std::optional<testutil::ScopedEnv> unusable;
        if (!c.data_folder_usable)
            unusable.emplace("VELLUMAR_CONTROL_DATA", (data / "revues" / "data").c_str());
        app->on_exit();
        EXPECT_EQ(status, 1);

        // Nor do the settings, written after the review, and the error stream says so too.
        if (!c.data_folder_usable) {
            ASSERT_EQ(desktop.error_lines.size(), 4u);
            EXPECT_TRUE(desktop.error_lines[1].starts_with("réglages non enregistrés : ")) << desktop.error_lines[1];
            desktop.error_lines.erase(desktop.error_lines.begin() + 1);
        }
        ASSERT_EQ(desktop.error_lines.size(), 3u);
        EXPECT_TRUE(desktop.error_lines[0].starts_with("revue non enregistrée : ")) << desktop.error_lines[0];
        EXPECT_EQ(desktop.error_lines[1], "revue non enregistrée à sa place : " + path_text(review_file));
        const std::string prefix = "copie de secours : ";
        ASSERT_TRUE(desktop.error_lines[2].starts_with(prefix)) << desktop.error_lines[2];
        const fs::path rescue = desktop.error_lines[2].substr(prefix.size());
        EXPECT_TRUE(rescue.is_absolute());
        EXPECT_EQ(rescue.parent_path(), c.data_folder_usable ? data.path() : temp.path());
        EXPECT_EQ(rescue.filename().string(), "revue-non-enregistree-" + review_file.filename().string());
        // The review file's own text: put back in place, it is the review.
        EXPECT_EQ(status_on_disk(rescue, "a"), "fix");
        EXPECT_EQ(status_on_disk(rescue, "c"), "fix");
        unusable.reset();
        unblock_reviews();
        fs::remove(rescue);
    }
}

TEST_F(AppUnsaved, AReviewsFolderThatCannotBeLookedIntoIsReadWhenItCanBeNeverWrittenOver) {
    struct Case {
        const char* label;
        void (*block)(const fs::path& revues);
    };
    const Case cases[] = {
        {"a file in place of the folder (not a directory)",
         [](const fs::path& revues) { testutil::write_text(revues, "a file where the folder should be"); }},
        {"a loop of links in place of the folder",
         [](const fs::path& revues) {
             fs::create_symlink(revues.filename().string() + "-loop", revues);
             fs::create_symlink(revues.filename(), revues.string() + "-loop");
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        const fs::path revues = data / "revues";
        check_review_kept_while_unreachable(
            [&] {
                fs::rename(revues, data / "revues-away");
                c.block(revues);
            },
            [&] {
                fs::remove(revues);
                fs::remove(data / "revues-loop");
                fs::rename(data / "revues-away", revues);
            });
        fs::remove_all(revues);
        fs::create_directories(revues);
    }
}

TEST_F(AppUnsaved, AReviewsFolderThatCannotBeSearchedIsReadWhenItCanBeNeverWrittenOver) {
    if (::geteuid() == 0) GTEST_SKIP() << "runs as root, which searches any folder: none can be made unsearchable";
    const fs::path revues = data / "revues";
    check_review_kept_while_unreachable([&] { fs::permissions(revues, fs::perms::owner_read | fs::perms::owner_write); },
                                        [&] { fs::permissions(revues, fs::perms::owner_all); });
}

TEST_F(AppUnsaved, ARescueFileIsNamedInABoxAtExitAndImportedBack) {
    testutil::TempFolder temp;
    testutil::ScopedEnv tmpdir{"TMPDIR", temp.path().c_str()};
    const fs::path font = abc();
    fs::path rescue;
    {
        auto app = open(font);
        block_reviews();
        flag_a_and_c(*app, 1.0);  // a and c to fix, b approved
        app->edited.note_draft = "trop haut";
        run(*app, cmd::CommitNote{});
        ASSERT_TRUE(app->add_mark(2, 12.5, -3.5, "Regular"));
        app->on_exit();
        unblock_reviews();
        ASSERT_EQ(desktop.error_lines.size(), 3u);
        const std::string prefix = "copie de secours : ";
        ASSERT_TRUE(desktop.error_lines[2].starts_with(prefix)) << desktop.error_lines[2];
        rescue = desktop.error_lines[2].substr(prefix.size());
    }
    // Who started the program from the desktop sees no error stream: a box names the file.
    ASSERT_FALSE(desktop.dialogs.messages.empty());
    EXPECT_NE(desktop.dialogs.messages.back().find(path_text(rescue)), std::string::npos)
        << desktop.dialogs.messages.back();

    StartOptions start;
    start.fonts = {font};
    start.import = rescue;
    auto app = make_app(start);
    ASSERT_TRUE(app->font);
    EXPECT_EQ(app->message_line.message, "3 status(es) imported into pass 1");
    EXPECT_EQ(app->item_status(0), "fix");
    EXPECT_EQ(app->item_status(1), "ok");
    ASSERT_TRUE(app->entry_of(2));
    EXPECT_EQ(*app->entry_of(2), (Entry{"fix", "trop haut", {Mark{12.5, -3.5, "Regular", ""}}}));

    // The same file in the joins mode: the file does not say its mode, its names decide.
    run(*app, cmd::SetReviewMode{ReviewMode::Joins});
    app->import_review_json(rescue);
    EXPECT_EQ(app->message_line.message, "0 status(es) imported into pass 1");
}

TEST_F(AppUnsaved, ARescueCopyImportedAfterNewerSavesKeepsThemAndBringsBackItsPasses) {
    testutil::TempFolder temp;
    auto app = open(abc());
    app->set_entry(0, k_status_fix, std::string_view("base"));
    frame(*app, 2.0);
    ASSERT_FALSE(app->keeper().dirty());
    // The copy of a window that could not save: a mark on a, b flagged, c approved, and
    // a second pass of its own, over what the file held then.
    const Review base = load_review(app->keeper().path()).review.value();
    Review copy = base;
    copy.passes[0].st["a"].m.push_back(Mark{12.5, -3.5, "Regular", ""});
    copy.passes[0].st["b"] = Entry{"fix", "", {}};
    copy.passes[0].st["c"] = Entry{"ok", "", {}};
    Pass second;
    second.list = std::vector<std::string>{"a", "b"};
    second.created = "2026-12-15T12:00:00Z";
    second.st["a"] = Entry{"ok", "", {}};
    copy.passes.push_back(second);
    // Saved since the copy was written: a new note on a, and a status changed on c.
    app->edited.note_draft = "newer";
    run(*app, cmd::CommitNote{});
    app->set_entry(2, k_status_fix, std::nullopt);
    frame(*app, 4.0);
    ASSERT_FALSE(app->keeper().dirty());

    struct Case {
        const char* what;
        bool with_base;
        Entry c;  ///< with its base the copy's later change wins; without, nothing saved is overridden
    };
    for (const Case& k : {Case{"a copy that knows its base", true, Entry{"ok", "", {}}},
                          Case{"an older copy without its base", false, Entry{"fix", "", {}}}}) {
        SCOPED_TRACE(k.what);
        const fs::path file = temp / (std::string(k.with_base ? "with" : "without") + ".json");
        testutil::write_text(file, k.with_base ? rescue_json(copy, base) : review_json(copy));
        const Review saved = app->review();
        app->import_review_json(file);
        EXPECT_EQ(app->review().current, 0u);
        ASSERT_EQ(app->review().passes.size(), 2u);
        EXPECT_EQ(app->review().passes[1], second);
        ASSERT_TRUE(app->entry_of(0));
        EXPECT_EQ(*app->entry_of(0), (Entry{"fix", "newer", {Mark{12.5, -3.5, "Regular", ""}}}));
        EXPECT_EQ(app->item_status(1), "fix");
        ASSERT_TRUE(app->entry_of(2));
        EXPECT_EQ(*app->entry_of(2), k.c);
        // Saved as this window's own work: the file holds the same.
        frame(*app, k.with_base ? 6.0 : 8.0);
        ASSERT_FALSE(app->keeper().dirty());
        EXPECT_EQ(load_review(app->keeper().path()).review.value(), app->review());
        app->keeper_rig().review() = saved;  // as before the import, for the next case
        app->mark_dirty();
        frame(*app, k.with_base ? 7.0 : 9.0);
    }
}

TEST_F(AppUnsaved, ARescueNeverReplacesAnEarlierOne) {
    testutil::TempFolder a, b;
    const Review base = new_review("Sans", {});
    Review review = base;
    review.passes[0].st["a"] = Entry{"fix", "", {}};
    const fs::path file = "/nowhere/revues/sans-0123.json";
    testutil::write_text(a / "revue-non-enregistree-sans-0123.json", "earlier");
    auto rescue = write_review_rescue(review, base, file, {a / "missing" / "folder", a.path(), b.path()});
    ASSERT_TRUE(rescue) << rescue.error();
    EXPECT_EQ(*rescue, a / "revue-non-enregistree-sans-0123 2.json");
    EXPECT_EQ(testutil::read_text(a / "revue-non-enregistree-sans-0123.json"), "earlier");
    EXPECT_EQ(testutil::read_text(*rescue), rescue_json(review, base));
    EXPECT_FALSE(write_review_rescue(review, base, file, {a / "missing"}));
}

TEST_F(AppUnsaved, AScreenshotRunIgnoresADataFolderThatIsNotUnicode) {
    testutil::TempFolder home;
    testutil::ScopedEnv bad_data{"VELLUMAR_CONTROL_DATA", "/tmp/\xff\xfe-vellumar"};
    testutil::ScopedEnv xdg{"XDG_DATA_HOME", home.path().c_str()};
    StartOptions start;
    start.fonts = {abc()};
    start.screenshot = fonts / "shot.png";
    auto app = make_app(start);
    ASSERT_TRUE(app->font);
    // The variable is ignored, so the data folder is the user's own: nothing goes there.
    EXPECT_EQ(app->keeper().path().parent_path(), home / "Vellumar Dizuduz" / "revues");
    run(*app, cmd::ApproveNext{});
    EXPECT_TRUE(app->save_review());
    EXPECT_FALSE(fs::exists(app->keeper().path()));
    app->on_exit();
    EXPECT_FALSE(fs::exists(app->keeper().path()));
}

}  // namespace
}  // namespace control::testing
