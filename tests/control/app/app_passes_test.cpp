// The review as a process through the application object: passes with their snapshots, the
// previous version and its change set, export and import, the clipboard, the rescue.
#include <algorithm>
#include <functional>
#include <set>

#include "test_files.h"
#include "app_fixture.h"
#include "app_probe.h"
#include "../in_child.h"
#include "../small_filesystem.h"

#include "app/exports.h"
#include "base/data_dir.h"
#include "base/file_io.h"
#include "main/app_host.h"
#include "record/passes.h"
#include "record/review_export.h"
#include "record/review_file.h"
#include "record/review_helpers.h"
#include "record/snapshot.h"

namespace control::testing {
namespace {

namespace fs = std::filesystem;
using testutil::read_text;

const fs::path k_v4_300 = testfiles::fixture("fonts/Harmattan-Regular.v4.300.subset.ttf");
const fs::path k_v4_400 = testfiles::fixture("fonts/Harmattan-Regular.v4.400.subset.ttf");

class AppPasses : public AppFixture {
protected:
    fs::path abcd() {
        return write_project(fonts / "abcd.vellumar", {{"a", {'a'}}, {"b", {'b'}}, {"c", {'c'}}, {"d", {'d'}}});
    }
    std::unique_ptr<App> open(const std::vector<fs::path>& paths) {
        StartOptions start;
        start.fonts = paths;
        auto app = make_app(start);
        EXPECT_TRUE(app->font) << app->message_line.message.value_or("");
        return app;
    }
    /// What an export cut short leaves behind: the kept copy and the marker of a process
    /// that has ended (no process bears a number past the largest pid). The kept copy.
    fs::path leave_interrupted_export() {
        const fs::path exports = data / "exports";
        const fs::path kept = exports / "essai-review-pass1-2026-01-02.json";
        testutil::write_text(kept, R"({"statuts": {}})");
        testutil::write_text(export_marker_path(exports, 4000000000u), kept.string());
        return kept;
    }
    /// The abcd font open on the real desktop: its dialogs are what PATH finds.
    std::unique_ptr<App> open_on_desktop() {
        StartOptions start;
        start.fonts = {abcd()};
        CreationContext creation;
        std::unique_ptr<App> app = app_new(creation, start, Lang::En, std::nullopt, make_desktop_platform());
        app->set_host(make_app_host(*app, app->edited));
        return app;
    }
    /// Flags the items at these positions of the current list.
    static void flag(App& app, std::initializer_list<std::size_t> positions) {
        for (std::size_t p : positions) {
            app.nav.pos = p;
            run(app, cmd::ToggleFix{});
        }
    }
    /// From pass 1 with b and d flagged, a new pass whose snapshot the data folder does not
    /// take: `why` is the system's text of that. Run in a child process; what went wrong,
    /// one line each, nothing when all is well.
    std::string new_pass_without_its_snapshot(const fs::path& font, const std::string& why) {
        std::string wrong;
        const auto check = [&](bool holds, const std::string& what) {
            if (!holds) wrong += what + "\n";
        };
        auto app = open({font});
        if (!app->font) return "the font did not open";
        const fs::path versions = data / "versions";
        std::set<fs::path> there_before;
        for (const auto& entry : fs::directory_iterator(versions)) there_before.insert(entry.path());
        flag(*app, {1, 3});
        run(*app, cmd::NewPassFromFixes{});
        const std::string folder = path_text(snapshot_folder(app->keeper().key(), 2));
        const std::string said = app->message_line.message.value_or("(nothing)");
        check(said == "Pass 2: 2 glyphs to review. Previous version not kept: " + folder + " : " + why,
              "the message line says \"" + said + "\"");
        check(std::find(desktop.error_lines.begin(), desktop.error_lines.end(),
                        "version précédente non gardée : " + folder + " : " + why) != desktop.error_lines.end(),
              "the error stream was not told");
        check(app->review().passes.size() == 2 && app->review().current == 1, "no second pass");
        check(app->pass() && app->pass()->before.empty() && !app->previous, "the pass has a previous version");
        std::set<fs::path> there_after;
        for (const auto& entry : fs::directory_iterator(versions)) there_after.insert(entry.path());
        check(there_after == there_before, "something of the copy was left in the versions folder");
        const ReviewLoad stored = load_review(app->keeper().path());
        check(stored.review && stored.review->passes.size() == 2 && stored.review->passes[1].before.empty(),
              "the new pass was not saved as it is");
        if (!wrong.empty()) std::fprintf(stderr, "%s", wrong.c_str());
        return wrong;
    }
    /// An unattended run that exports to `path` once the font is open; its exit status.
    int scripted_export(const fs::path& path) {
        StartOptions start;
        start.fonts = {abcd()};
        start.export_ = path;
        start.screenshot = fonts / "shot.png";
        auto app = make_app(start);
        int status = 0;
        app->exit_status = &status;
        for (int n = 1; n <= 200 && app->script.export_path; ++n) {
            RawInput input;
            app->raw_input_hook(input);
            frame(*app, n * 0.016, std::move(input.events));
        }
        if (app->script.export_path) return -1;
        return status;
    }
    /// Runs frames until the change walk is done; the number of frames it took.
    int walk_changes(App& app) {
        int frames = 0;
        for (double t = 1; (app.changes_pending || app.changes_running()) && frames < 10000; t += 0.016) {
            frame(app, t);
            ++frames;
        }
        return frames;
    }
};

TEST_F(AppPasses, NewPassHoldsTheFlaggedItemsBesideASnapshot) {
    auto app = open({abcd()});
    ASSERT_TRUE(app->font);
    run(*app, cmd::NewPassFromFixes{});
    EXPECT_EQ(app->message_line.message, "No glyph to fix in this pass: nothing to review again.");
    EXPECT_EQ(app->review().passes.size(), 1u);

    run(*app, cmd::ApproveNext{});  // a: ok
    flag(*app, {3, 1});   // d and b, flagged out of list order
    app->nav.pos = 2;         // left on c
    run(*app, cmd::NewPassFromFixes{});

    ASSERT_EQ(app->review().passes.size(), 2u);
    EXPECT_EQ(app->review().current, 1u);
    EXPECT_EQ(item_names(*app), (std::vector<std::string>{"b", "d"}));
    EXPECT_EQ(app->nav.pos, 0u);
    EXPECT_EQ(app->message_line.message, "Pass 2: 2 glyphs to review");
    const Pass& second = app->review().passes[1];
    EXPECT_TRUE(second.st.empty());
    ASSERT_EQ(second.before.size(), 1u);
    EXPECT_TRUE(fs::exists(second.before[0]));
    EXPECT_TRUE(second.before[0].starts_with((data / "versions").string())) << second.before[0];
    // The snapshot is the previous version at once, and nothing changed since (these glyphs
    // have no drawing in either version, which is no change either).
    ASSERT_TRUE(app->previous);
    walk_changes(*app);
    EXPECT_EQ(app->changes, (std::set<std::string, std::less<>>{}));
    // Saved at once.
    EXPECT_FALSE(app->keeper().dirty());
    auto stored = load_review(app->keeper().path());
    ASSERT_TRUE(stored.review);
    EXPECT_EQ(stored.review->passes.size(), 2u);

    // Back to pass 1: its position and statuses are where they were left.
    run(*app, cmd::SelectPass{0});
    EXPECT_EQ(app->current_item_name(), "c");
    EXPECT_EQ(app->item_status(0), "ok");
    EXPECT_EQ(app->item_status(1), "fix");
    EXPECT_FALSE(app->previous);
}

TEST_F(AppPasses, TheSnapshotTellsWhatTheDesignerChanged) {
    // The reviewer flags two glyphs of v4.300 and opens a new pass; the designer then ships
    // v4.400 under the same file name, and the font reloads.
    const fs::path file = fonts / "Harmattan-Regular.ttf";
    fs::copy_file(k_v4_300, file);
    auto app = open({file});
    ASSERT_TRUE(app->font);
    for (const char* name : {"W", "A"}) {
        ASSERT_TRUE(AppProbe{*app}.position_of_name(name)) << name;
        app->nav.pos = *AppProbe{*app}.position_of_name(name);
        run(*app, cmd::ToggleFix{});
    }
    run(*app, cmd::NewPassFromFixes{});
    ASSERT_TRUE(app->previous) << app->previous_error;
    walk_changes(*app);
    EXPECT_EQ(app->changes, (std::set<std::string, std::less<>>{}));

    fs::copy_file(k_v4_400, file, fs::copy_options::overwrite_existing);
    run(*app, cmd::ReloadFont{});
    ASSERT_TRUE(app->previous);
    walk_changes(*app);
    EXPECT_EQ(item_names(*app), (std::vector<std::string>{"A", "W"}));
    EXPECT_EQ(app->changes, (std::set<std::string, std::less<>>{"W"}));
    app->nav.filter = StatusFilter::Changed;
    EXPECT_FALSE(app->matches_filter(0));
    EXPECT_TRUE(app->matches_filter(1));
}

TEST_F(AppPasses, AReloadReadsAChangedPreviousVersionAgain) {
    // Compared against v4.300, the font is v4.400; then the previous version's file becomes
    // v4.400 too, and the font reloads: nothing differs any more.
    const fs::path current = fonts / "current.ttf";
    const fs::path before = fonts / "before.ttf";
    fs::copy_file(k_v4_400, current);
    fs::copy_file(k_v4_300, before);
    auto app = open({current});
    desktop.dialogs.file_answers.push_back({before});
    run(*app, cmd::PreviousVersionDialog{});
    ASSERT_TRUE(app->previous) << app->previous_error;
    walk_changes(*app);
    ASSERT_TRUE(app->changes);
    EXPECT_TRUE(app->changes->contains("W"));

    fs::copy_file(k_v4_400, before, fs::copy_options::overwrite_existing);
    fs::last_write_time(before, fs::file_time_type::clock::now() + std::chrono::seconds(5));
    run(*app, cmd::ReloadFont{});
    ASSERT_TRUE(app->previous) << app->previous_error;
    walk_changes(*app);
    EXPECT_EQ(app->changes, (std::set<std::string, std::less<>>{}));

    // Unchanged files are not read again.
    const std::uint64_t read = app->previous->read_number;
    run(*app, cmd::ReloadFont{});
    ASSERT_TRUE(app->previous);
    EXPECT_EQ(app->previous->read_number, read);
}

/// Works in `folder` for the life of the object, as a program started there does.
class InFolder {
public:
    explicit InFolder(const fs::path& folder) : m_was(fs::current_path()) { fs::current_path(folder); }
    ~InFolder() { fs::current_path(m_was); }
    InFolder(const InFolder&) = delete;
    InFolder& operator=(const InFolder&) = delete;

private:
    fs::path m_was;
};

// The data folder named relative to where the program started ("--data=data" in the font's
// folder), then the same data folder named from elsewhere: the pass still compares with
// its snapshot. A review of an earlier version kept that snapshot's path as it was
// named; it is taken from the data folder the review lies in.
TEST_F(AppPasses, APassFindsItsSnapshotWhereverTheDataFolderIsNamedFrom) {
    const fs::path font = abcd();
    const fs::path elsewhere = fonts / "elsewhere";
    fs::create_directories(elsewhere);
    fs::path review_file;
    std::string snapshot;
    {
        InFolder in(fonts.path());
        testutil::ScopedEnv relative("VELLUMAR_CONTROL_DATA", "data");
        auto app = open({"abcd.vellumar"});
        flag(*app, {1});
        run(*app, cmd::NewPassFromFixes{});
        ASSERT_EQ(app->review().passes.size(), 2u);
        ASSERT_TRUE(app->previous) << app->previous_error;
        snapshot = app->review().passes[1].before.at(0);
        app->on_exit();
        review_file = fs::absolute(app->keeper().path());
    }
    EXPECT_TRUE(fs::path(snapshot).is_absolute()) << snapshot;
    ASSERT_TRUE(fs::exists(snapshot)) << snapshot;
    const std::string stored = read_text(review_file);
    const std::string relative = fs::path(snapshot).lexically_relative(fonts.path()).string();
    ASSERT_TRUE(relative.starts_with("data/versions/")) << relative;

    struct Case {
        const char* what;
        std::string before;  // as the review file holds it
        const char* data;    // the data folder as named from `elsewhere`
    };
    const Case cases[] = {
        {"stored now", snapshot, "../data"},
        {"stored by an earlier version", relative, "../data"},
        {"stored by an earlier version, the data folder named whole", relative, nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::string text = stored;
        const std::size_t at = text.find(snapshot);
        ASSERT_NE(at, std::string::npos);
        text.replace(at, snapshot.size(), c.before);
        testutil::write_text(review_file, text);
        InFolder in(elsewhere);
        const std::string data_named = c.data ? c.data : (fonts / "data").string();
        testutil::ScopedEnv same("VELLUMAR_CONTROL_DATA", data_named.c_str());
        auto app = open({font});
        ASSERT_EQ(app->review().passes.size(), 2u);
        EXPECT_EQ(app->review().current, 1u);
        EXPECT_TRUE(app->previous) << app->previous_error;
        EXPECT_EQ(app->previous_error, "");
        // The next save stores the path whole.
        run(*app, cmd::ToggleFix{});
        app->on_exit();
        EXPECT_NE(read_text(review_file).find("\"" + snapshot + "\""), std::string::npos);
    }
}

// A source saved over and over while it is copied gives no pass: the reviewer is told, in the
// window's language and on the error stream, and the flags stay for the next try.
TEST_F(AppPasses, ANewPassOfAFontThatKeepsChangingIsRefused) {
    const fs::path font = abcd();
    auto app = open({font});
    ASSERT_TRUE(app->font);
    flag(*app, {1, 3});
    const std::string project = read_text(font);
    int copies = 0;
    set_snapshot_copy_hook([&](const fs::path&) {
        testutil::write_text(font.parent_path() / ".saving", project + std::string(static_cast<std::size_t>(++copies), ' '));
        fs::rename(font.parent_path() / ".saving", font);
    });
    struct HookReset {
        ~HookReset() { set_snapshot_copy_hook({}); }
    } reset;
    run(*app, cmd::NewPassFromFixes{});
    EXPECT_EQ(copies, k_snapshot_attempts);
    EXPECT_EQ(app->message_line.message, source_kept_changing_text(Lang::En, 2));
    EXPECT_NE(std::find(desktop.error_lines.begin(), desktop.error_lines.end(),
                        "nouvelle passe refusée : " + source_kept_changing_text(Lang::Fr, 2)),
              desktop.error_lines.end());
    EXPECT_EQ(app->review().passes.size(), 1u);
    EXPECT_EQ(app->item_status(1), "fix");
    EXPECT_EQ(app->item_status(3), "fix");
    EXPECT_TRUE(fs::is_empty(data / "versions"));

    // Once the saves stop, the pass is made.
    set_snapshot_copy_hook({});
    run(*app, cmd::NewPassFromFixes{});
    ASSERT_EQ(app->review().passes.size(), 2u);
    EXPECT_EQ(item_names(*app), (std::vector<std::string>{"b", "d"}));
}

// A data folder that takes no snapshot does not stop the new pass: it starts with no previous
// version, and the reviewer is told why the pass panel reads none.
TEST_F(AppPasses, ANewPassInAReadOnlyDataFolderSaysItsPreviousVersionWasNotKept) {
    // The ordinary user below must reach the font and the data folder, but not write in
    // "versions".
    fs::permissions(data.path(), fs::perms::all);
    fs::permissions(fonts.path(), fs::perms::all);
    const fs::path font = abcd();
    fs::create_directories(data / "versions");
    fs::permissions(data / "versions", fs::perms::owner_read | fs::perms::owner_exec | fs::perms::group_read |
                                           fs::perms::group_exec | fs::perms::others_read | fs::perms::others_exec);
    testutil::expect_in_child([&] {
        return testutil::become_ordinary_user() && new_pass_without_its_snapshot(font, "Permission denied").empty();
    });
}

// On a full disk the copy stops half-way: what it had written goes with its folder.
TEST_F(AppPasses, ANewPassOnAFullDiskLeavesNoHalfCopyAndSaysWhy) {
    testutil::TempFolder probe;
    if (const auto refused = testutil::small_filesystem_refusal(probe / "mounted"))
        GTEST_SKIP() << "no small file system can be mounted here to fill: " << *refused;
    const fs::path font = abcd();
    testutil::expect_in_child([&] {
        if (const auto refused = testutil::mount_small_filesystem(data / "versions", 64 * 1024)) {
            std::fprintf(stderr, "%s\n", refused->c_str());
            return false;
        }
        return testutil::fill_filesystem(data / "versions") &&
               new_pass_without_its_snapshot(font, "No space left on device").empty();
    });
}

// The export an unattended run was asked for decides its exit status: a script that runs the
// program can tell that the file is not there.
TEST_F(AppPasses, AScriptedExportThatCannotBeWrittenFailsTheRun) {
    struct Case {
        const char* label;
        fs::path path;
        std::string error;  ///< the error line; empty: the export is written
    };
    const Case cases[] = {
        {"a folder that does not exist", fonts / "nowhere" / "review.json", "No such file or directory"},
        {"a device that is always full", "/dev/full", "No space left on device"},
        {"a folder that takes it", fonts / "review.json", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        desktop.error_lines.clear();
        EXPECT_EQ(scripted_export(c.path), c.error.empty() ? 0 : 1);
        if (c.error.empty()) {
            EXPECT_TRUE(desktop.error_lines.empty());
            EXPECT_NE(read_text(c.path).find("\"statuts\""), std::string::npos);
        } else {
            EXPECT_EQ(desktop.error_lines, std::vector<std::string>{path_text(c.path) + " : " + c.error});
        }
    }
}

TEST_F(AppPasses, AScriptedExportOntoAFullDiskFailsTheRun) {
    testutil::TempFolder probe;
    if (const auto refused = testutil::small_filesystem_refusal(probe / "mounted"))
        GTEST_SKIP() << "no small file system can be mounted here to fill: " << *refused;
    const fs::path out = fonts / "out";
    testutil::expect_in_child([&] {
        if (const auto refused = testutil::mount_small_filesystem(out, 64 * 1024)) {
            std::fprintf(stderr, "%s\n", refused->c_str());
            return false;
        }
        if (!testutil::fill_filesystem(out)) return false;
        const int status = scripted_export(out / "review.json");
        const std::vector<std::string> expected{path_text(out / "review.json") + " : No space left on device"};
        if (status != 1 || desktop.error_lines != expected) {
            std::fprintf(stderr, "status %d, %zu error lines\n", status, desktop.error_lines.size());
            return false;
        }
        // Nothing of the attempt stays on the full disk.
        std::size_t entries = 0;
        for ([[maybe_unused]] const auto& entry : fs::directory_iterator(out)) ++entries;
        return entries == 1;
    });
}

TEST_F(AppPasses, DeletingAndClearingPasses) {
    auto app = open({abcd()});
    ASSERT_TRUE(app->font);
    for (int i = 0; i < 3; ++i) {  // passes 2, 3 and 4, each of the item b
        app->nav.pos = 0;
        if (app->current_item_name() != "b") app->nav.pos = 1;
        run(*app, cmd::ToggleFix{});
        run(*app, cmd::NewPassFromFixes{});
    }
    ASSERT_EQ(app->review().passes.size(), 4u);
    const std::string fourth_created = app->review().passes[3].created;
    run(*app, cmd::SelectPass{2});

    desktop.dialogs.ask_answers.push_back(1);  // No
    run(*app, cmd::ConfirmDeletePass{});
    EXPECT_EQ(app->review().passes.size(), 4u);
    EXPECT_EQ(desktop.dialogs.messages.back(), "Delete pass 3 ?");

    desktop.dialogs.ask_answers.push_back(0);  // Yes
    run(*app, cmd::ConfirmDeletePass{});
    ASSERT_EQ(app->review().passes.size(), 3u);
    EXPECT_EQ(app->review().current, 1u);
    EXPECT_EQ(app->review().passes[2].created, fourth_created);

    // Clearing keeps the list: the items come back not seen.
    run(*app, cmd::ToggleFix{});
    desktop.dialogs.ask_answers.push_back(0);
    run(*app, cmd::ConfirmClearPass{});
    EXPECT_EQ(item_names(*app), std::vector<std::string>{"b"});
    EXPECT_TRUE(app->pass()->st.empty());

    run(*app, cmd::SelectPass{0});
    const std::size_t asked = desktop.dialogs.messages.size();
    run(*app, cmd::ConfirmDeletePass{});  // the first pass stays, without a question
    EXPECT_EQ(app->review().passes.size(), 3u);
    EXPECT_EQ(desktop.dialogs.messages.size(), asked);
}

TEST_F(AppPasses, PreviousVersionFromAChosenFileInSlices) {
    auto app = open({k_v4_400});
    ASSERT_TRUE(app->font);
    desktop.dialogs.file_answers.push_back({});  // cancelled: nothing changes
    run(*app, cmd::PreviousVersionDialog{});
    EXPECT_FALSE(app->previous);
    EXPECT_TRUE(app->pass()->before.empty());

    // Every clock reading 1 ms later: a 12 ms slice compares about a dozen items.
    desktop.monotonic_step = 0.001;
    desktop.dialogs.file_answers.push_back({k_v4_300});
    run(*app, cmd::PreviousVersionDialog{});
    ASSERT_TRUE(app->previous) << app->previous_error;
    EXPECT_EQ(app->pass()->before, std::vector<std::string>{path_text(k_v4_300)});
    ASSERT_TRUE(app->changes_running());
    shell.repaint_requests.clear();
    frame(*app, 1);
    EXPECT_EQ(shell.repaint_requests.front(), 0);  // the next slice comes at once
    const int frames = walk_changes(*app);
    EXPECT_GT(frames, 3);
    ASSERT_TRUE(app->changes);
    for (const char* name : {"W", "uni08D9", "uniFFFC", "mu"}) EXPECT_TRUE(app->changes->contains(name)) << name;
    EXPECT_FALSE(app->changes->contains("A"));
    EXPECT_EQ(app->changes->size(), 3u + (app->font->items.size() - 138));
    EXPECT_EQ(app->list_counts().changed, app->changes->size());

    // The same files again are not loaded again; stop comparing drops them.
    const LoadedFont* loaded = app->previous.get();
    desktop.dialogs.file_answers.push_back({k_v4_300});
    run(*app, cmd::PreviousVersionDialog{});
    EXPECT_EQ(app->previous.get(), loaded);
    run(*app, cmd::StopComparing{});
    EXPECT_FALSE(app->previous);
    EXPECT_FALSE(app->changes);
    EXPECT_FALSE(app->changes_running());
}

TEST_F(AppPasses, ExportImportRestoresTheStatuses) {
    auto app = open({abcd()});
    ASSERT_TRUE(app->font);
    run(*app, cmd::ApproveNext{});
    flag(*app, {2});
    app->edited.note_draft = "trop haut";
    run(*app, cmd::CommitNote{});
    ASSERT_TRUE(app->add_mark(2, 12.5, -3.5, ""));
    const fs::path out = fonts / "out.json";
    app->export_review_to(out);
    EXPECT_EQ(app->message_line.message, "Review exported: out.json");
    auto text = read_file(out);
    ASSERT_TRUE(text);
    EXPECT_NE(text->find("\"fichier\": \"abcd.vellumar\""), std::string::npos);
    EXPECT_NE(text->find("\"car\": \"c\""), std::string::npos);
    EXPECT_NE(text->find("\"groupe\": \"Basic Latin\""), std::string::npos) << *text;

    const Pass before = *app->pass();
    desktop.dialogs.ask_answers.push_back(0);
    run(*app, cmd::ConfirmClearPass{});
    ASSERT_TRUE(app->pass()->st.empty());
    desktop.dialogs.file_answers.push_back({out});
    run(*app, cmd::ImportReviewDialog{});
    EXPECT_EQ(app->message_line.message, "2 status(es) imported into pass 1");
    Pass expected = before;
    expected.st["c"].m[0] = Mark{13, -4, "", ""};  // marks come back rounded
    EXPECT_EQ(app->pass()->st, expected.st);

    // A file of the other mode, or that is no export, changes nothing.
    testutil::write_text(fonts / "joins.json", R"({"liaisons": true, "statuts": {}})");
    app->import_review_json(fonts / "joins.json");
    EXPECT_EQ(app->message_line.message, "This review is about joins: switch to Joins mode (L) to import it.");
    testutil::write_text(fonts / "bad.json", R"({"statuts": []})");
    app->import_review_json(fonts / "bad.json");
    EXPECT_EQ(app->message_line.message, path_text(fonts / "bad.json") + " : pas de « statuts » dans ce fichier");
    EXPECT_EQ(app->pass()->st, expected.st);
}

TEST_F(AppPasses, ExportThroughTheDialogKeepsACopyAndPrunes) {
    auto app = open({abcd()});
    ASSERT_TRUE(app->font);
    const fs::path exports = data / "exports";
    fs::create_directories(exports);
    for (int i = 0; i < 20; ++i) {
        const fs::path old = exports / std::string("old").append(std::to_string(i)).append(".json");
        testutil::write_text(old, "{}");
        fs::last_write_time(old, fs::file_time_type::clock::now() - std::chrono::hours(1 + i));
    }
    desktop.dialogs.save_answers.push_back(fonts / "mine.json");
    run(*app, cmd::ExportReview{});
    EXPECT_EQ(app->message_line.message, "Review exported: mine.json");
    EXPECT_TRUE(fs::exists(fonts / "mine.json"));
    EXPECT_FALSE(fs::exists(exports / "old19.json"));  // the oldest of 21
    EXPECT_EQ(list_json_files(exports).size(), 20u);
    for (const auto& entry : fs::directory_iterator(exports))
        EXPECT_FALSE(entry.path().filename().string().starts_with(".export-en-cours-"));
    EXPECT_NE(std::find(desktop.dialogs.titles.begin(), desktop.dialogs.titles.end(), "Export the review"),
              desktop.dialogs.titles.end());
}

// The desktop as a new user may have it: no dialog program. Ctrl+E still exports, into
// the Documents folder, and says where.
TEST_F(AppPasses, WithoutTheDialogProgramCtrlEExportsIntoDocuments) {
    testutil::TempFolder home, no_programs;
    fs::create_directories(home / "Documents");
    testutil::ScopedEnv path{"PATH", no_programs.path().c_str()};
    testutil::ScopedEnv home_env{"HOME", home.path().c_str()};
    auto app = open_on_desktop();
    ASSERT_TRUE(app->font);
    frame(*app, 1.0, {press(Key::E, k_mod_ctrl)});
    std::vector<fs::path> written;
    for (const auto& entry : fs::directory_iterator(home / "Documents")) written.push_back(entry.path());
    ASSERT_EQ(written.size(), 1u);
    EXPECT_TRUE(is_json_path(written[0]));
    ASSERT_TRUE(app->message_line.message);
    EXPECT_EQ(*app->message_line.message,
              "The save window could not open (zenity is not installed). Review exported to " + path_text(written[0]));
    EXPECT_NE(testutil::read_text(written[0]).find("\"statuts\""), std::string::npos);
}

TEST_F(AppPasses, CopyTheListToFix) {
    auto app = open({abcd()});
    ASSERT_TRUE(app->font);
    FrameContext f(shell, nullptr);
    app->copy_fix_list(f);
    EXPECT_EQ(app->message_line.message, "Nothing to fix yet.");
    EXPECT_EQ(shell.clipboard, "");
    flag(*app, {1, 3});
    app->edited.note_draft = "serif";
    run(*app, cmd::CommitNote{});
    app->copy_fix_list(f);
    EXPECT_EQ(shell.clipboard, "b\tb\tno note\nd\td\tserif");
    EXPECT_EQ(app->message_line.message, "2 glyph(s) copied");
}

TEST_F(AppPasses, AnInterruptedExportIsOfferedAtTheThirdFrame) {
    const fs::path kept = leave_interrupted_export();
    const fs::path exports = data / "exports";
    testutil::ScopedEnv rescue_on("VELLUMAR_CONTROL_NO_RESCUE", nullptr);
    auto app = open({abcd()});
    ASSERT_TRUE(app->font);
    EXPECT_EQ(app->rescue_file, kept);
    EXPECT_FALSE(fs::exists(export_marker_path(exports, 4000000000u)));

    desktop.dialogs.ask_answers.push_back(0);  // Save as…
    desktop.dialogs.save_answers.push_back(fonts / "rescued.json");
    const std::size_t before = desktop.dialogs.messages.size();
    frame(*app, 1);
    frame(*app, 1.1);
    EXPECT_EQ(desktop.dialogs.messages.size(), before);
    frame(*app, 1.2);
    ASSERT_EQ(desktop.dialogs.messages.size(), before + 1);
    EXPECT_TRUE(desktop.dialogs.messages.back().ends_with("\n\nessai-review-pass1-2026-01-02.json"));
    EXPECT_EQ(app->message_line.message, "Review exported: rescued.json");
    EXPECT_EQ(testutil::read_text(fonts / "rescued.json"), R"({"statuts": {}})");
    EXPECT_TRUE(fs::exists(kept));
    frame(*app, 1.3);  // offered once
    EXPECT_EQ(desktop.dialogs.messages.size(), before + 1);
}

// The frame's clock was read before the dialog held the frame: a message set after the
// dialog must still last its whole time from when it appears.
TEST_F(AppPasses, AMessageAfterADialogLastsItsTimeFromWhenItShows) {
    const fs::path kept = leave_interrupted_export();
    testutil::ScopedEnv rescue_on("VELLUMAR_CONTROL_NO_RESCUE", nullptr);
    auto app = open({abcd()});
    ASSERT_TRUE(app->font);
    double open_for = 0;
    desktop.dialogs.while_open = [&] { desktop.monotonic += open_for; };

    // The rescue dialog at the third frame, answered "Later" after 8 s: a long message.
    open_for = 8;
    desktop.dialogs.ask_answers.push_back(2);
    frame(*app, 1);
    frame(*app, 1.1);
    frame(*app, 1.2);
    ASSERT_TRUE(app->message_line.message);
    EXPECT_EQ(*app->message_line.message, "Export kept in " + path_text(kept));
    frame(*app, 1.2 + 8 + 9.9);
    EXPECT_TRUE(app->message_line.message) << "a long message lasts 10 s";
    frame(*app, 1.2 + 8 + 10.1);
    EXPECT_FALSE(app->message_line.message);

    // A save dialog left open 1 s, then the export: a short message.
    open_for = 1;
    desktop.dialogs.save_answers.push_back(fonts / "out.json");
    frame(*app, 30, {press(Key::E, k_mod_ctrl)});
    EXPECT_EQ(app->message_line.message, "Review exported: out.json");
    frame(*app, 30 + 1 + 2.9);
    EXPECT_TRUE(app->message_line.message) << "a message lasts 3 s";
    frame(*app, 30 + 1 + 3.1);
    EXPECT_FALSE(app->message_line.message);

    // An error box left open 6 s: its text stays on the line 3 s once the box is closed.
    open_for = 6;
    frame(*app, 40);
    app->show_error("boom");
    ASSERT_EQ(desktop.dialogs.messages.back(), "boom");
    frame(*app, 40 + 6 + 2.9);
    EXPECT_EQ(app->message_line.message, "boom") << "an error lasts 3 s from when its box closes";
    frame(*app, 40 + 6 + 3.1);
    EXPECT_FALSE(app->message_line.message);
}

// Keys typed at the window while a dialog held the frame reach it only in the next frame: they
// are dropped, not run as shortcuts on items the reviewer never saw, and so is a click; the
// releases stay, the pointer's too (the toolkit takes the button from the events, and would
// keep it down).
TEST_F(AppPasses, KeysTypedWhileADialogHeldTheFrameAreDropped) {
    auto app = open({abcd()});
    ASSERT_TRUE(app->font);
    frame(*app, 1, {press(Key::I, k_mod_ctrl)});  // the import chooser, cancelled
    ASSERT_EQ(desktop.dialogs.titles.size(), 1u);
    const auto typed = [&](double t, bool click) {
        RawInput input;
        for (Key key : {Key::X, Key::Enter, Key::Enter}) {
            input.events.emplace_back(std::in_place_type<KeyEvent>, press(key));
            input.events.emplace_back(std::in_place_type<KeyEvent>, KeyEvent{key, false, false, 0});
        }
        input.events.emplace_back(std::in_place_type<TextEvent>, TextEvent{"x"});
        if (click) {
            input.events.emplace_back(std::in_place_type<PointerEvent>, PointerEvent{5, 5, true, true});
            input.events.emplace_back(std::in_place_type<PointerEvent>, PointerEvent{5, 5, false, true});
        }
        app->raw_input_hook(input);
        const std::vector<InputEvent> kept = input.events;
        frame(*app, t, input.events);
        return kept;
    };
    const std::vector<InputEvent> kept = typed(1.1, true);
    ASSERT_EQ(kept.size(), 4u) << "the releases stay, so that no key or button stays down";
    for (std::size_t i = 0; i < 3; ++i) {
        const auto* key = std::get_if<KeyEvent>(&kept[i]);
        EXPECT_TRUE(key && !key->pressed);
    }
    EXPECT_EQ(kept[3], InputEvent(PointerEvent{5, 5, false, true}));
    EXPECT_EQ(app->current_item_name(), "a");
    EXPECT_TRUE(app->pass()->st.empty()) << "nothing approved or flagged";

    // The frames after it take their keys as ever, each press in a frame of its own.
    frame(*app, 1.15);  // the drawing sees the release
    std::size_t taken = typed(1.2, false).size();
    for (double t = 1.25; t < 1.4; t += 0.05) {
        RawInput input;
        app->raw_input_hook(input);
        taken += input.events.size();
        frame(*app, t, input.events);
    }
    EXPECT_EQ(taken, 7u);
    EXPECT_NE(app->current_item_name(), "a");
    EXPECT_FALSE(app->pass()->st.empty());
}

// The desktop without its dialog program: every dialog says it could not open and how to
// go on, and a box that cannot be shown leaves its text on the error stream.
TEST_F(AppPasses, WithoutTheDialogProgramEveryDialogSaysHowToGoOn) {
    testutil::TempFolder home, no_programs;
    testutil::ScopedEnv path{"PATH", no_programs.path().c_str()};
    testutil::ScopedEnv home_env{"HOME", home.path().c_str()};
    auto app = open_on_desktop();
    ASSERT_TRUE(app->font);
    const std::string unavailable = "The file chooser could not open (zenity is not installed). "
                                    "Give the path on the command line: ";
    struct Case {
        const char* name;
        std::function<void()> run;
        std::string message;
    };
    const Case cases[] = {
        {"Ctrl+O", [&] { frame(*app, 1.0, {press(Key::O, k_mod_ctrl)}); }, unavailable + "vellumar-control font"},
        {"UFO folder", [&] { run(*app, cmd::UfoFolderDialog{}); }, unavailable + "vellumar-control font"},
        {"Ctrl+I", [&] { frame(*app, 1.0, {press(Key::I, k_mod_ctrl)}); },
         unavailable + "vellumar-control font --import=review.json"},
        {"compare", [&] { run(*app, cmd::PreviousVersionDialog{}); }, unavailable + "vellumar-control font --compare=file"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        app->message_line.message.reset();
        c.run();
        EXPECT_EQ(app->message_line.message.value_or("(none)"), c.message);
    }
    // In French, with its own space before the colon.
    run(*app, cmd::SetLanguage{Lang::Fr});
    app->message_line.message.reset();
    run(*app, cmd::UfoFolderDialog{});
    EXPECT_EQ(app->message_line.message.value_or("(none)"),
              "La fenêtre de choix de fichier n'a pas pu s'ouvrir (zenity n'est pas installé). "
              "Indiquez le chemin sur la ligne de commande : vellumar-control fonte");
    run(*app, cmd::SetLanguage{Lang::En});

    ::testing::internal::CaptureStderr();
    app->show_error("boom");
    EXPECT_EQ(::testing::internal::GetCapturedStderr(), "boom\n");
    EXPECT_EQ(app->message_line.message, "boom");

    flag(*app, {1});
    ::testing::internal::CaptureStderr();
    run(*app, cmd::ConfirmClearPass{});
    const std::string asked = "The question could not be shown (zenity is not installed): " +
                              clear_pass_question(Lang::En);
    EXPECT_EQ(::testing::internal::GetCapturedStderr(), asked + "\n");
    EXPECT_EQ(app->message_line.message, asked);
    EXPECT_FALSE(app->pass()->st.empty()) << "nothing is cleared without an answer";
}

}  // namespace
}  // namespace control::testing
