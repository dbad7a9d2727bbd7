/*
 * Tests the review export and its rescue, using ScriptedDialogs, which hands out queued answers
 * and saved paths in order and records every dialog it was asked to show. The pure helpers come
 * first: export file names, which paths count as JSON, listing, and pruning the exports folder.
 * Then come the export flows: a copy is kept in the exports folder, and a marker file named after
 * a process id lives while the save dialog is open. Without a save dialog, the export falls back
 * to Documents and then to the exports folder. Last, the rescue scan finds markers left by ended
 * processes and offers the newest kept file, with one answer per button.
 */
#include <gtest/gtest.h>

#include <unistd.h>

#include <chrono>
#include <cstdio>

#include "app/exports.h"
#include "app/rescue.h"
#include "base/stale_temporaries.h"
#include "control/in_child.h"
#include "control/scripted_dialogs.h"
#include "control/temp_folder.h"
#include "record/review_helpers.h"

using namespace control;
namespace fs = std::filesystem;
using testutil::read_text;
using testutil::write_text;

namespace {

// Moves the modification time back by seconds_ago from now, so tests choose which file is newest
// or oldest without sleeping.
void set_age(const fs::path& file, int seconds_ago) {
    fs::last_write_time(file, fs::file_time_type::clock::now() - std::chrono::seconds(seconds_ago));
}

TEST(ExportsFolder, NamesAndJsonPaths) {
    // The title is lowercased and hyphenated, the language picks the words, and only the date part
    // of the timestamp is kept; an empty title still gives a name with a fixed prefix.
    EXPECT_EQ(export_file_name("Harmattan Test", Lang::Fr, 2, "2026-12-13T21:27:05Z"),
              "harmattan-test-controle-passe2-2026-12-13.json");
    EXPECT_EQ(export_file_name("", Lang::En, 1, "2026-01-02T03:04:05Z"), "fonte-review-pass1-2026-01-02.json");

    struct Case {
        const char* path;
        bool json;
    };
    // The suffix match is case-sensitive, a bare ".json" with nothing before it is rejected, and
    // so are names with a further suffix and paths ending in a separator.
    const Case cases[] = {{"b.json", true},  {"/x/a.b.json", true}, {"a.JSON", false}, {".json", false},
                          {"..", false},     {"notes.txt", false},  {"json", false},   {"a.json.tmp", false},
                          {"/x/y/", false}};
    for (const Case& c : cases) EXPECT_EQ(is_json_path(c.path), c.json) << c.path;
}

TEST(ExportsFolder, ListsJsonFilesOnly) {
    testutil::TempFolder dir;
    // Only b.json passes the same rule that is_json_path checks.
    for (const char* name : {"b.json", "a.JSON", ".json", "notes.txt"}) write_text(dir / name, "{}");
    const auto files = list_json_files(dir.path());
    ASSERT_EQ(files.size(), 1u);
    EXPECT_EQ(files[0].path.filename(), "b.json");
    // A folder that does not exist gives an empty list, not an error.
    EXPECT_TRUE(list_json_files(dir / "missing").empty());
}

TEST(ExportsFolder, PruneKeepsTheTwentyNewest) {
    testutil::TempFolder dir;
    // This makes 21 files aged 100 down to 80 seconds, so pruning to 20 must remove exactly one,
    // the oldest, e0.
    for (int i = 0; i < 21; ++i) {
        const fs::path file = dir / std::string("e").append(std::to_string(i)).append(".json");
        write_text(file, "{}");
        set_age(file, 100 - i);  // e0 is the oldest
    }
    // These are older than every JSON file but are not JSON exports, so pruning must leave them.
    write_text(dir / "old.txt", "");
    set_age(dir / "old.txt", 1000);
    write_text(dir / ".export-en-cours-1", "x");
    set_age(dir / ".export-en-cours-1", 1000);
    prune_json_files(dir.path());
    EXPECT_FALSE(fs::exists(dir / "e0.json"));
    EXPECT_TRUE(fs::exists(dir / "e1.json"));
    EXPECT_TRUE(fs::exists(dir / "old.txt"));
    EXPECT_TRUE(fs::exists(dir / ".export-en-cours-1"));
    EXPECT_EQ(list_json_files(dir.path()).size(), 20u);
}

TEST(ExportFlow, MarkerLivesWhileTheSaveDialogIsOpen) {
    testutil::TempFolder dir;
    const fs::path exports = dir / "exports";
    fs::create_directories(exports);
    control::testing::ScriptedDialogs dialogs;
    dialogs.saved.push_back(dir / "out" / "mine.json");
    fs::create_directories(dir / "out");
    std::string marker_text;
    // Runs while the save dialog is open; the marker is read here because it is gone once
    // export_through_dialog returns.
    dialogs.during_save = [&] { marker_text = read_text(export_marker_path(exports, 4242)); };

    // The last field, 4242, is the process id that names the marker.
    const ExportRequest request{exports, "sans-review-pass1-2026-01-02.json", "{\"statuts\": {}}", Lang::En, 4242};
    const Notice notice = export_through_dialog(dialogs, request);

    EXPECT_EQ(notice, Notice::message("Review exported: mine.json"));
    // The marker holds the path of the copy kept in the exports folder, which is what a later
    // rescue scan reads back.
    EXPECT_EQ(marker_text, (exports / request.file_name).string());
    EXPECT_FALSE(fs::exists(export_marker_path(exports, 4242)));
    EXPECT_EQ(read_text(dir / "out" / "mine.json"), request.json);
    EXPECT_EQ(read_text(exports / request.file_name), request.json);
    ASSERT_EQ(dialogs.saves.size(), 1u);
    EXPECT_EQ(dialogs.saves[0].title, "Export the review");
    EXPECT_EQ(dialogs.saves[0].file_name, request.file_name);

    // Cancelled: nothing said, the kept copy stays, the marker goes.
    const Notice cancelled = export_through_dialog(dialogs, request);
    EXPECT_EQ(cancelled.kind, Notice::Kind::None);
    EXPECT_TRUE(fs::exists(exports / request.file_name));
    EXPECT_FALSE(fs::exists(export_marker_path(exports, 4242)));
}

TEST(ExportFlow, WithoutASaveDialogTheExportGoesToTheDocumentsFolder) {
    testutil::TempFolder dir;
    const fs::path exports = dir / "exports";
    const fs::path documents = dir / "Documents";
    fs::create_directories(exports);
    fs::create_directories(documents);
    const std::string name = "sans-review-pass1-2026-01-02.json";
    write_text(documents / name, "earlier");
    write_text(documents / "sans-review-pass1-2026-01-02 2.json", "earlier");
    control::testing::ScriptedDialogs dialogs;
    // With the save dialog reported unavailable, every export below takes the fallback path.
    dialogs.save_unavailable = DialogTrouble{};

    struct Case {
        Lang lang;
        std::optional<fs::path> documents;
        fs::path written;
        const char* said;
    };
    // The plain name and "name 2" already exist in Documents, so the first case gets " 3"; the
    // second case then finds " 3" taken and gets " 4".
    const Case cases[] = {
        {Lang::En, documents, documents / "sans-review-pass1-2026-01-02 3.json",
         "The save window could not open (zenity is not installed). Review exported to "},
        {Lang::Fr, documents, documents / "sans-review-pass1-2026-01-02 4.json",
         "La fenêtre d'enregistrement n'a pas pu s'ouvrir (zenity n'est pas installé). Revue exportée dans "},
        // No Documents folder: the copy kept in the exports folder is the export.
        {Lang::En, std::nullopt, exports / name,
         "The save window could not open (zenity is not installed). Review exported to "},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.written.string());
        ExportRequest request{exports, name, "{\"statuts\": {}}", c.lang, 4242};
        // documents_folder is called to locate Documents, so each case can supply a folder or
        // none.
        request.documents_folder = [&] { return c.documents; };
        const Notice notice = export_through_dialog(dialogs, request);
        EXPECT_EQ(notice, Notice::long_message(c.said + c.written.string()));
        EXPECT_EQ(read_text(c.written), request.json);
        EXPECT_FALSE(fs::exists(export_marker_path(exports, 4242)));
        // One export, one file in the exports folder.
        EXPECT_EQ(list_json_files(exports).size(), 1u);
    }
    // Numbering means the earlier file under the plain name is never overwritten.
    EXPECT_EQ(read_text(documents / name), "earlier");

    // Nowhere that takes it: the long message gives the Documents path and the reason.
    ExportRequest request{dir / "exports" / name, name, "{}", Lang::En, 4242};
    request.documents_folder = [&] { return std::optional(dir / "exports" / name / "sub"); };
    const Notice failed = export_through_dialog(dialogs, request);
    EXPECT_EQ(failed.kind, Notice::Kind::LongMessage);
    // The reason comes from the failed write: the path is joined to it with " : ", and the kind is
    // LongMessage, not Error.
    EXPECT_EQ(failed.text, "The save window could not open (zenity is not installed). " +
                               (exports / name / "sub" / name).string() + " : Not a directory");
}

// A Documents folder that cannot be written is no dead end: the export goes to the
// exports folder, and the message names the file there.
TEST(ExportFlow, WithoutASaveDialogADocumentsFolderThatTakesNothingFallsBackToTheExportsFolder) {
    testutil::TempFolder dir;
    // Lets the child, once it runs as an ordinary user, reach the folders made here.
    fs::permissions(dir.path(), fs::perms::all);  // reachable for the ordinary user below
    const fs::path exports = dir / "exports";
    const std::string name = "sans-review-pass1-2026-01-02.json";
    struct Case {
        const char* label;
        fs::path documents;
        bool read_only;  ///< a folder without write permission, else a file in place of the folder
    };
    const Case cases[] = {
        {"a read-only Documents folder", dir / "Documents", true},
        {"a file where Documents should be", dir / "Documents.txt", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        // A fresh exports folder for each case keeps the one-file count below per case.
        fs::remove_all(exports);
        fs::create_directories(exports);
        fs::permissions(exports, fs::perms::all);
        if (c.read_only) {
            fs::create_directories(c.documents);
            // Leaves read and search permission for everyone but removes every write bit.
            fs::permissions(c.documents, fs::perms::owner_read | fs::perms::owner_exec | fs::perms::group_read |
                                             fs::perms::group_exec | fs::perms::others_read | fs::perms::others_exec);
        } else {
            write_text(c.documents, "not a folder");
        }
        // Runs in a child process because it drops to an ordinary user, for whom permission bits
        // are enforced; only the returned bool comes back.
        testutil::expect_in_child([&] {
            if (!testutil::become_ordinary_user()) return false;
            control::testing::ScriptedDialogs dialogs;
            dialogs.save_unavailable = DialogTrouble{};
            ExportRequest request{exports, name, "{\"statuts\": {}}", Lang::En, 4242};
            request.documents_folder = [&] { return std::optional(c.documents); };
            const Notice notice = export_through_dialog(dialogs, request);
            // The copy kept under the plain name, and no second one beside it.
            const fs::path written = exports / name;
            const Notice expected = Notice::long_message(
                "The save window could not open (zenity is not installed). Review exported to " +
                written.string());
            // Only the bool reaches the parent, so the actual text is printed to make a mismatch
            // readable.
            if (notice != expected) std::fprintf(stderr, "got \"%s\"\n", notice.text.c_str());
            return notice == expected && read_text(written) == request.json && list_json_files(exports).size() == 1;
        });
        if (c.read_only) {
            // Nothing at all may have landed in the read-only folder.
            EXPECT_TRUE(fs::is_empty(c.documents));
        }
    }
}

TEST(ExportFlow, FailedWriteIsAnError) {
    testutil::TempFolder dir;
    // The parent folders do not exist, so the write fails; the error text starts with the path and
    // " : ".
    const Notice n = write_export_file(dir / "no" / "such" / "x.json", "{}", Lang::Fr);
    EXPECT_EQ(n.kind, Notice::Kind::Error);
    EXPECT_TRUE(n.text.starts_with((dir / "no" / "such" / "x.json").string() + " : ")) << n.text;
    // On success only the file name is reported, in the requested language.
    EXPECT_EQ(write_export_file(dir / "x.json", "{}", Lang::Fr), Notice::message("Revue exportée : x.json"));
}

// ---- rescue --------------------------------------------------------------------------

TEST(Rescue, MarkerNames) {
    struct Case {
        const char* name;
        std::optional<std::uint32_t> pid;
    };
    // The suffix must be an unsigned 32-bit number: a leading plus is accepted, 4294967295 fits,
    // one more does not, and an empty suffix, trailing letters, a further suffix or a missing
    // leading dot all give no pid.
    const Case cases[] = {{".export-en-cours-123", 123u}, {".export-en-cours-+7", 7u},
                          {".export-en-cours-4294967295", 4294967295u}, {".export-en-cours-4294967296", std::nullopt},
                          {".export-en-cours-", std::nullopt},          {".export-en-cours-12a", std::nullopt},
                          {".export-en-cours-1.tmp", std::nullopt},     {"export-en-cours-1", std::nullopt}};
    for (const Case& c : cases) EXPECT_EQ(export_marker_pid(c.name), c.pid) << c.name;
    // The test's own process does not count as another running one, its parent does, and 0 is
    // never treated as running.
    EXPECT_FALSE(other_process_running(static_cast<std::uint32_t>(::getpid())));
    EXPECT_TRUE(other_process_running(static_cast<std::uint32_t>(::getppid())));
    EXPECT_FALSE(other_process_running(0));
}

TEST(Rescue, ScanOffersTheNewestAndDeletesEndedMarkers) {
    testutil::TempFolder dir;
    write_text(dir / "old.json", "{}");
    write_text(dir / "new.json", "{}");
    // Each marker holds the path of the export it was guarding.
    write_text(dir / ".export-en-cours-11", (dir / "old.json").string());
    write_text(dir / ".export-en-cours-12", (dir / "new.json").string());
    write_text(dir / ".export-en-cours-13", (dir / "gone.json").string());
    write_text(dir / ".export-en-cours-14", (dir / "live.json").string());
    write_text(dir / ".export-en-cours-", "x");
    write_text(dir / ".export-en-cours-99999999999", "x");
    // Marker 13 is the newest ended one but points to a missing file, so new.json, under marker 12
    // at 10 seconds, beats old.json at 50.
    set_age(dir / ".export-en-cours-11", 50);
    set_age(dir / ".export-en-cours-12", 10);
    set_age(dir / ".export-en-cours-13", 1);

    // The predicate reports only pid 14 as alive, so markers 11 to 13 belong to ended processes
    // and are deleted whether or not they win.
    const auto found = scan_for_rescue(dir.path(), [](std::uint32_t pid) { return pid == 14; });
    EXPECT_EQ(found, dir / "new.json");
    for (const char* gone : {".export-en-cours-11", ".export-en-cours-12", ".export-en-cours-13"})
        EXPECT_FALSE(fs::exists(dir / gone)) << gone;
    // A live export's marker, and names outside the pattern, stay.
    for (const char* kept : {".export-en-cours-14", ".export-en-cours-", ".export-en-cours-99999999999"})
        EXPECT_TRUE(fs::exists(dir / kept)) << kept;
    EXPECT_TRUE(fs::exists(dir / "old.json"));  // the rescued files themselves are never touched

    // A missing folder yields no candidate rather than an error.
    EXPECT_EQ(scan_for_rescue(dir / "missing", [](std::uint32_t) { return false; }), std::nullopt);
}

TEST(Rescue, DialogAnswers) {
    testutil::TempFolder dir;
    const fs::path file = dir / "sans-review-pass1-2026-01-02.json";
    write_text(file, "{\"statuts\": {}}");

    control::testing::ScriptedDialogs dialogs;
    // Save as: the copy is written and the rescued file stays where it is.
    dialogs.answers.push_back(0);
    dialogs.saved.push_back(dir / "saved.json");
    EXPECT_EQ(offer_rescue(dialogs, file, Lang::En), Notice::message("Review exported: saved.json"));
    EXPECT_EQ(read_text(dir / "saved.json"), "{\"statuts\": {}}");
    EXPECT_TRUE(fs::exists(file));
    ASSERT_EQ(dialogs.asked.size(), 1u);
    EXPECT_EQ(dialogs.asked[0].title, "Vellumar Dizuduz");
    EXPECT_EQ(dialogs.asked[0].level, MessageLevel::Warning);
    EXPECT_EQ(dialogs.asked[0].text,
              "Vellumar Dizuduz closed while exporting the review. Nothing is lost: the review is saved, and the "
              "export file was kept.\n\nsans-review-pass1-2026-01-02.json");
    EXPECT_EQ(dialogs.asked[0].buttons, (std::vector<std::string>{"Save as…", "Show the file", "Later"}));
    EXPECT_EQ(dialogs.saves.back().title, "Save the recovered review");
    EXPECT_EQ(dialogs.saves.back().file_name, file.filename().string());

    // Save as, then cancel the save dialog: nothing.
    dialogs.answers.push_back(0);
    // No save path is queued, so the save dialog is cancelled and nothing is reported.
    EXPECT_EQ(offer_rescue(dialogs, file, Lang::En).kind, Notice::Kind::None);

    // Show the file.
    dialogs.answers.push_back(1);
    EXPECT_EQ(offer_rescue(dialogs, file, Lang::Fr).kind, Notice::Kind::None);
    // Showing records the rescued path and reports nothing.
    EXPECT_EQ(dialogs.shown, std::vector<fs::path>{file});

    // Later, or the box closed.
    dialogs.answers.push_back(2);
    EXPECT_EQ(offer_rescue(dialogs, file, Lang::Fr), Notice::long_message("Export gardé dans " + file.string()));
    // No answer is left in the queue, which the comment above treats as the box being closed; it
    // gives the same "kept" message, here in English.
    EXPECT_EQ(offer_rescue(dialogs, file, Lang::En), Notice::long_message("Export kept in " + file.string()));

    // A copy that fails is an error naming the chosen path.
    dialogs.answers.push_back(0);
    // The parent folders do not exist, so the copy to this chosen path fails.
    dialogs.saved.push_back(dir / "no" / "dir" / "x.json");
    const Notice failed = offer_rescue(dialogs, file, Lang::En);
    EXPECT_EQ(failed.kind, Notice::Kind::Error);
    EXPECT_TRUE(failed.text.starts_with((dir / "no" / "dir" / "x.json").string() + " : ")) << failed.text;
}

}  // namespace
