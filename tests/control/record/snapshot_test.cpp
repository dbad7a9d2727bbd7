#include <gtest/gtest.h>

#include <cerrno>
#include <chrono>
#include <cstring>
#include <functional>
#include <map>
#include <set>
#include <thread>

#include "base/data_dir.h"
#include "base/file_io.h"
#include "base/file_stamp.h"
#include "control/temp_folder.h"
#include "record/review_file.h"
#include "record/snapshot.h"

using namespace control;
namespace fs = std::filesystem;
using testutil::read_text;
using testutil::write_text;

namespace {

const std::string k_key = "/fonts/Sans.designspace";

void make_ufo(const fs::path& ufo, std::string_view glyph_text) {
    write_text(ufo / "metainfo.plist", "<plist/>");
    write_text(ufo / "glyphs" / "a.glif", glyph_text);
}

std::string designspace_naming(std::initializer_list<std::string_view> files) {
    std::string doc = "<?xml version='1.0'?>\n<designspace format=\"4.1\"><sources>";
    for (auto f : files) doc += "<source filename=\"" + std::string(f) + "\"/>";
    return doc + "</sources></designspace>";
}

/// Every file below the folder by its path relative to it, with its bytes.
std::map<std::string, std::string> tree_bytes(const fs::path& folder) {
    std::map<std::string, std::string> files;
    for (const auto& entry : fs::recursive_directory_iterator(folder))
        if (entry.is_regular_file()) files[entry.path().lexically_relative(folder).string()] = read_text(entry.path());
    return files;
}

/// Replaces the file the way most editors save: a temporary file renamed over it.
void replace_through_temporary(const fs::path& file, std::string_view text) {
    write_text(file.parent_path() / ".saving", text);
    fs::rename(file.parent_path() / ".saving", file);
}

/// Removes the hook set for the scope, however the test ends.
struct CopyHookReset {
    ~CopyHookReset() { set_snapshot_copy_hook({}); }
};

/// Moves the file's time into the future, so that a change is seen at once.
void touch_later(const fs::path& p, int seconds) {
    fs::last_write_time(p, fs::file_time_type::clock::now() + std::chrono::seconds(seconds));
}

}  // namespace

TEST(Snapshot, CopiesEachFileIntoItsOwnFolder) {
    testutil::ScopedDataDir data;
    testutil::TempFolder src;
    write_text(src / "v1" / "Sans.ttf", "one");
    write_text(src / "v2" / "Sans.ttf", "two");
    make_ufo(src / "Sans.ufo", "glyph a");

    const auto made =
        snapshot_version({src / "v1" / "Sans.ttf", src / "v2" / "Sans.ttf", src / "Sans.ufo"}, k_key, 2, Review{}).copies;
    ASSERT_TRUE(made) << made.error();
    const std::vector<std::string>& copies = *made;
    ASSERT_EQ(copies.size(), 3u);
    const fs::path folder = snapshot_folder(k_key, 2);
    EXPECT_EQ(folder, data / "versions" / (key_hash(k_key) + "-passe2"));
    EXPECT_EQ(copies[0], path_text(folder / "1" / "Sans.ttf"));
    EXPECT_EQ(copies[1], path_text(folder / "2" / "Sans.ttf"));
    EXPECT_EQ(copies[2], path_text(folder / "3" / "Sans.ufo"));
    EXPECT_EQ(read_text(copies[0]), "one");  // same names, no overwriting
    EXPECT_EQ(read_text(copies[1]), "two");
    EXPECT_EQ(read_text(fs::path(copies[2]) / "glyphs" / "a.glif"), "glyph a");
}

// The review written next names the copies: each file and folder of them reaches the disk
// before, and so do the new entries leading to them ("versions" and the pass's folder).
TEST(Snapshot, EveryCopyAndTheFoldersLeadingToItAreFlushedBeforeItIsNamed) {
    testutil::ScopedDataDir data;
    testutil::TempFolder src;
    write_text(src / "Sans.ttf", "one");
    make_ufo(src / "Sans.ufo", "glyph a");
    write_text(src / "Sans.ufo" / "data" / "deep" / "state.json", "{}");
    std::set<fs::path> synced;
    set_sync_hook([&](const fs::path& path) {
        synced.insert(fs::absolute(path).lexically_normal());
        return 0;
    });
    struct HookReset {
        ~HookReset() { set_sync_hook({}); }
    } reset;
    const auto made = snapshot_version({src / "Sans.ttf", src / "Sans.ufo"}, k_key, 2, Review{}).copies;
    ASSERT_TRUE(made) << made.error();
    const fs::path folder = fs::absolute(snapshot_folder(k_key, 2)).lexically_normal();
    std::vector<fs::path> expected{folder, folder.parent_path(), folder.parent_path().parent_path()};
    for (const auto& entry : fs::recursive_directory_iterator(folder)) expected.push_back(entry.path().lexically_normal());
    ASSERT_GE(expected.size(), 10u);
    for (const fs::path& path : expected) EXPECT_TRUE(synced.count(path)) << path << " never flushed";
}

// A flush that fails (a disk that cannot write) fails the snapshot as a failed copy does,
// wherever it fails: a pass must never name copies that may not be on the disk.
TEST(Snapshot, AFailedFlushFailsTheSnapshotAndSaysWhy) {
    testutil::ScopedDataDir data;
    testutil::TempFolder src;
    write_text(src / "Sans.ttf", "one");
    make_ufo(src / "Sans.ufo", "glyph a");
    const fs::path folder = fs::absolute(snapshot_folder(k_key, 2)).lexically_normal();
    const fs::path cases[] = {
        folder / "2" / "Sans.ufo" / "glyphs" / "a.glif",  // a file deep in a copied folder
        folder / "2" / "Sans.ufo",                        // a copied folder's entries
        folder,                                           // the pass's folder
        folder.parent_path(),                             // "versions"
        folder.parent_path().parent_path(),               // the data folder
    };
    struct HookReset {
        ~HookReset() { set_sync_hook({}); }
    } reset;
    for (const fs::path& failing : cases) {
        SCOPED_TRACE(failing);
        set_sync_hook([&](const fs::path& path) { return fs::absolute(path).lexically_normal() == failing ? EIO : 0; });
        const auto made = snapshot_version({src / "Sans.ttf", src / "Sans.ufo"}, k_key, 2, Review{}).copies;
        ASSERT_FALSE(made) << "a snapshot whose flush failed was taken as kept";
        EXPECT_EQ(made.error(), path_text(folder) + " : " + std::strerror(EIO));
        EXPECT_FALSE(fs::exists(folder));
    }
}

TEST(Snapshot, DesignspaceTakesItsSourcesInTheirLayout) {
    testutil::ScopedDataDir data;
    testutil::TempFolder src;
    const fs::path doc = src / "project" / "build" / "Sans.designspace";
    write_text(doc, designspace_naming({"../masters/Sans-Light.ufo", "Sans-Bold.ufo", "missing.ufo",
                                        "Sans-Bold.ufo"}));
    make_ufo(src / "project" / "masters" / "Sans-Light.ufo", "light");
    make_ufo(src / "project" / "build" / "Sans-Bold.ufo", "bold");

    const auto copies = snapshot_version({doc}, k_key, 2, Review{}).copies;
    ASSERT_TRUE(copies) << copies.error();
    ASSERT_EQ(copies->size(), 1u);
    const fs::path root = snapshot_folder(k_key, 2) / "1";
    EXPECT_EQ((*copies)[0], path_text(root / "build" / "Sans.designspace"));
    EXPECT_EQ(read_text(root / "masters" / "Sans-Light.ufo" / "glyphs" / "a.glif"), "light");
    EXPECT_EQ(read_text(root / "build" / "Sans-Bold.ufo" / "glyphs" / "a.glif"), "bold");
}

TEST(Snapshot, ReferencedFoldersAreNeverReusedLeftoversAre) {
    testutil::ScopedDataDir data;
    testutil::TempFolder src;
    write_text(src / "Sans.ttf", "v1");

    // A leftover of a deleted pass 2 is emptied and reused.
    write_text(snapshot_folder(k_key, 2) / "stale.txt", "x");
    Review review;
    review.passes.resize(1);
    const std::vector<std::string> first = snapshot_version({src / "Sans.ttf"}, k_key, 2, review).copies.value();
    ASSERT_EQ(first.size(), 1u);
    EXPECT_FALSE(fs::exists(snapshot_folder(k_key, 2) / "stale.txt"));

    // Pass 2 now points at it: a new pass numbered 2 again (after pass 2 was deleted
    // while pass 3 kept it) takes folder 3.
    review.passes.push_back(Pass{});
    review.passes.back().before = first;
    write_text(src / "Sans.ttf", "v2");
    const std::vector<std::string> second = snapshot_version({src / "Sans.ttf"}, k_key, 2, review).copies.value();
    ASSERT_EQ(second.size(), 1u);
    EXPECT_EQ(second[0], path_text(snapshot_folder(k_key, 3) / "1" / "Sans.ttf"));
    EXPECT_EQ(read_text(first[0]), "v1");
    EXPECT_EQ(read_text(second[0]), "v2");
}

// A copy that fails half-way leaves nothing behind: what was copied before it goes with the
// folder, and the error names the folder and says why.
TEST(Snapshot, AFailedCopyLeavesNoFolderAndSaysWhy) {
    testutil::ScopedDataDir data;
    testutil::TempFolder src;
    write_text(src / "a.ttf", "a");
    make_ufo(src / "Sans.ufo", "glyph a");
    const std::string folder = path_text(snapshot_folder(k_key, 2));
    struct Case {
        const char* label;
        std::vector<fs::path> files;
        std::string error;
    };
    const Case cases[] = {
        {"a file gone after two were copied", {src / "a.ttf", src / "Sans.ufo", src / "missing.ttf"},
         folder + " : No such file or directory"},
        {"the root folder", {"/"}, folder + " : pas de nom de fichier dans /"},
        {"a parent folder", {src / "a.ttf", src / ".."}, folder + " : pas de nom de fichier dans " + path_text(src / "..")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        const auto made = snapshot_version(c.files, k_key, 2, Review{}).copies;
        ASSERT_FALSE(made);
        EXPECT_EQ(made.error(), c.error);
        EXPECT_FALSE(fs::exists(snapshot_folder(k_key, 2)));
        EXPECT_TRUE(fs::is_empty(data / "versions"));
    }
    const auto none = snapshot_version({}, k_key, 2, Review{}).copies;
    ASSERT_TRUE(none);
    EXPECT_EQ(*none, std::vector<std::string>{});
}

// Another review file of the same font, written by an earlier version, names its pass's
// snapshot relative to the folder that program started from: the folder is still in use.
// A save landing while the font is copied: a copy holds the files as one save left them, never
// some as they were and some as they became. Each writer acts once the first glyph file has
// been copied, with most of them still to come.
TEST(Snapshot, ACopyDuringWhichTheFilesChangeIsMadeAgain) {
    struct Case {
        const char* label;
        bool designspace;  ///< the UFO is a source of the designspace copied
        std::function<void(const fs::path& ufo)> write;
    };
    const auto each_glyph = [](const fs::path& ufo, const std::function<void(const fs::path&)>& f) {
        std::vector<fs::path> glyphs;
        for (const auto& entry : fs::directory_iterator(ufo / "glyphs"))
            if (entry.path().extension() == ".glif") glyphs.push_back(entry.path());
        for (const fs::path& glyph : glyphs) f(glyph);
    };
    const Case cases[] = {
        {"every glyph replaced through a temporary file", false,
         [&](const fs::path& ufo) { each_glyph(ufo, [](const fs::path& g) { replace_through_temporary(g, "new"); }); }},
        {"every glyph written again in place, at the same size", false,
         [&](const fs::path& ufo) { each_glyph(ufo, [](const fs::path& g) { write_text(g, "new"); }); }},
        {"a glyph added", false, [](const fs::path& ufo) { write_text(ufo / "glyphs" / "z.glif", "new"); }},
        {"a glyph removed", false, [](const fs::path& ufo) { fs::remove(ufo / "glyphs" / "e.glif"); }},
        {"the glyphs of a designspace's source", true,
         [&](const fs::path& ufo) { each_glyph(ufo, [](const fs::path& g) { replace_through_temporary(g, "new"); }); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        testutil::ScopedDataDir data;
        testutil::TempFolder src;
        const fs::path ufo = src / "Sans.ufo";
        write_text(ufo / "metainfo.plist", "<plist/>");
        for (const char* name : {"a", "b", "c", "d", "e"}) write_text(ufo / "glyphs" / (std::string(name) + ".glif"), "old");
        const fs::path doc = src / "Sans.designspace";
        write_text(doc, designspace_naming({"Sans.ufo"}));
        int glyphs_copied = 0, copies = 0;
        CopyHookReset reset;
        set_snapshot_copy_hook([&](const fs::path& copied) {
            if (copied.filename() == "a.glif") ++copies;
            if (copied.extension() == ".glif" && glyphs_copied++ == 0) c.write(ufo);
        });
        const SnapshotCopies made = snapshot_version({c.designspace ? doc : ufo}, k_key, 2, Review{});
        ASSERT_TRUE(made.copies) << made.copies.error();
        EXPECT_FALSE(made.source_kept_changing);
        EXPECT_EQ(copies, 2) << "one copy raced the writer, the next one did not";
        const fs::path copy = c.designspace ? fs::path(made.copies->front()).parent_path() / "Sans.ufo"
                                            : fs::path(made.copies->front());
        EXPECT_EQ(tree_bytes(copy), tree_bytes(ufo));
    }
}

// A source written without a pause gives no copy: a pass compared with a mixed state would
// show changes nobody made. Nothing of the attempts is left on the disk.
TEST(Snapshot, FilesThatKeepChangingGiveNoSnapshot) {
    testutil::ScopedDataDir data;
    testutil::TempFolder src;
    make_ufo(src / "Sans.ufo", "glyph a");
    write_text(src / "Sans.ufo" / "glyphs" / "b.glif", "glyph b");
    int copies_of_a = 0;
    CopyHookReset reset;
    set_snapshot_copy_hook([&](const fs::path& copied) {
        if (copied.filename() != "a.glif") return;
        ++copies_of_a;
        replace_through_temporary(src / "Sans.ufo" / "glyphs" / "b.glif", "glyph b " + std::to_string(copies_of_a));
    });
    const SnapshotCopies made = snapshot_version({src / "Sans.ufo"}, k_key, 2, Review{});
    ASSERT_FALSE(made.copies);
    EXPECT_TRUE(made.source_kept_changing);
    EXPECT_EQ(copies_of_a, k_snapshot_attempts);
    EXPECT_EQ(made.copies.error(), source_kept_changing_text(Lang::Fr, 2));
    EXPECT_EQ(source_kept_changing_text(Lang::Fr, 2),
              "Passe 2 non créée : la fonte a changé pendant chacune de ses 3 copies. Réessayez une fois ses "
              "fichiers enregistrés.");
    EXPECT_EQ(source_kept_changing_text(Lang::En, 2),
              "Pass 2 not made: the font changed during each of its 3 copies. Try again once its files are saved.");
    EXPECT_TRUE(fs::is_empty(data / "versions"));
}

TEST(Snapshot, AFolderNamedRelativelyByAnotherReviewIsNotReused) {
    testutil::ScopedDataDir data;
    testutil::TempFolder src;
    write_text(src / "Sans.ttf", "v2");
    const fs::path kept = snapshot_folder(k_key, 2) / "1" / "Sans.ttf";
    write_text(kept, "v1");
    Review other;
    other.passes.resize(2);
    other.passes[1].before = {"data/versions/" + key_hash(k_key) + "-passe2/1/Sans.ttf"};
    fs::create_directories(data / "revues");
    ASSERT_TRUE(write_review_file(other, data / "revues" / ("Old-" + key_hash(k_key) + ".json")));

    const std::vector<std::string> copies = snapshot_version({src / "Sans.ttf"}, k_key, 2, Review{}).copies.value();
    ASSERT_EQ(copies.size(), 1u);
    EXPECT_EQ(copies[0], path_text(snapshot_folder(k_key, 3) / "1" / "Sans.ttf"));
    EXPECT_EQ(read_text(kept), "v1");
}

TEST(Snapshot, ARelativeSnapshotPathIsTakenFromTheDataFolder) {
    const std::string hash = key_hash(k_key);
    struct Case {
        std::string stored;
        std::string resolved;  // empty: unchanged
    };
    const Case cases[] = {
        {"data/versions/" + hash + "-passe2/1/Sans.ufo", "/d/versions/" + hash + "-passe2/1/Sans.ufo"},
        {"../x/data/versions/" + hash + "-passe10/2/build/Sans.designspace",
         "/d/versions/" + hash + "-passe10/2/build/Sans.designspace"},
        {"versions/" + hash + "-passe3/1/Sans.ttf", "/d/versions/" + hash + "-passe3/1/Sans.ttf"},
        // The first snapshot folder named: the copy's own layout may hold anything.
        {"data/versions/" + hash + "-passe2/1/versions/" + hash + "-passe9/Sans.ufo",
         "/d/versions/" + hash + "-passe2/1/versions/" + hash + "-passe9/Sans.ufo"},
        {"/old/data/versions/" + hash + "-passe2/1/Sans.ufo", ""},  // absolute: it names what it names
        {"fonts/Sans.ufo", ""},
        {"versions/Sans.ufo", ""},
        {"data/versions/" + hash.substr(1) + "-passe2/1/Sans.ufo", ""},
        {"data/versions/" + hash + "-passeX/1/Sans.ufo", ""},
        {"data/versions/" + hash + "-passe/1/Sans.ufo", ""},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(resolved_snapshot_path(c.stored, "/d"), c.resolved.empty() ? c.stored : c.resolved) << c.stored;
        EXPECT_EQ(resolved_snapshot_path(c.stored, "/d/"), c.resolved.empty() ? c.stored : c.resolved) << c.stored;
    }
    // A data folder named relative to this folder, as the review file's path then is.
    EXPECT_EQ(resolved_snapshot_path("data/versions/" + hash + "-passe2/1/a.ttf", "there"),
              path_text(fs::current_path() / "there" / "versions" / (hash + "-passe2") / "1" / "a.ttf"));
}

TEST(CopyDirAll, CopiesTheTreeAndReportsErrors) {
    testutil::TempFolder tmp;
    write_text(tmp / "from" / "a.txt", "a");
    write_text(tmp / "from" / "sub" / "deep" / "b.txt", "b");
    fs::create_symlink(tmp / "from" / "a.txt", tmp / "from" / "link.txt");
    write_text(tmp / "to" / "a.txt", "old");
    ASSERT_TRUE(copy_dir_all(tmp / "from", tmp / "to"));
    EXPECT_EQ(read_text(tmp / "to" / "a.txt"), "a");
    EXPECT_EQ(read_text(tmp / "to" / "sub" / "deep" / "b.txt"), "b");
    EXPECT_EQ(read_text(tmp / "to" / "link.txt"), "a");
    EXPECT_FALSE(fs::is_symlink(tmp / "to" / "link.txt"));

    const auto missing = copy_dir_all(tmp / "nothing", tmp / "to2");
    ASSERT_FALSE(missing);
    EXPECT_FALSE(missing.error().empty());
}

TEST(LatestModified, TheWholeTreeAndDesignspaceSources) {
    testutil::TempFolder tmp;
    const fs::path ufo = tmp / "Sans.ufo";
    make_ufo(ufo, "a");
    write_text(ufo / "data" / "com.example.tool" / "cache" / "state.json", "{}");
    write_text(ufo / "images" / "scans" / "a.png", "png");
    // A link back up the tree is not followed: the walk ends.
    fs::create_symlink("../..", ufo / "data" / "com.example.tool" / "up");
    auto latest = latest_modified(ufo);
    ASSERT_TRUE(latest);

    // However deep the change, it is seen.
    for (const char* file : {"data/com.example.tool/cache/state.json", "images/scans/a.png", "glyphs/a.glif"}) {
        SCOPED_TRACE(file);
        touch_later(ufo / file, 100);
        const auto after = latest_modified(ufo);
        ASSERT_TRUE(after);
        EXPECT_GT(*after, *latest);
        latest = after;
    }
    const auto after_glyph = latest;

    const fs::path doc = tmp / "Sans.designspace";
    write_text(doc, designspace_naming({"Sans.ufo", tmp.path().string() + "/Other.ufo"}));
    fs::last_write_time(doc, fs::file_time_type::clock::now() - std::chrono::hours(1));
    EXPECT_EQ(latest_modified(doc), after_glyph);  // the document's own time is older
    make_ufo(tmp / "Other.ufo", "o");
    touch_later(tmp / "Other.ufo" / "glyphs" / "a.glif", 300);
    EXPECT_GT(*latest_modified(doc), *after_glyph);

    EXPECT_EQ(latest_modified(tmp / "none.ufo"), std::nullopt);
    write_text(tmp / "plain.ttf", "t");
    EXPECT_EQ(latest_modified(tmp / "plain.ttf"), fs::last_write_time(tmp / "plain.ttf"));
}
