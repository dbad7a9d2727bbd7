// What the system's notifications tell of a source's files: files changed in folders already
// watched, or folders that came, went or were replaced, which need the watch set up again.
#include "platform/file_watch.h"

#include <gtest/gtest.h>

#include <functional>

#include "control/temp_folder.h"

namespace control {
namespace file_watch_test {

namespace fs = std::filesystem;
using testutil::write_text;

// One change made to a freshly built source folder, with the news the watch must report after it.
struct Case {
    const char* name;
    std::function<void(const fs::path& ufo)> change;
    WatchNews news;
};

// Writing, replacing or removing a file inside folders that existed when the watch began is Files;
// making or removing a folder, or moving the source itself, is Tree; a write outside the source
// reports None.
const Case k_cases[] = {
    {"nothing", [](const fs::path&) {}, WatchNews::None},
    {"a glyph rewritten in place", [](const fs::path& u) { write_text(u / "glyphs" / "a.glif", "<glyph/>"); },
     WatchNews::Files},
    {"a glyph written aside and renamed over",
     [](const fs::path& u) {
         // Writing to a temporary name and renaming it over the glyph still counts only as Files,
         // since both names sit in a folder already watched.
         write_text(u / "glyphs" / "a.glif.tmp", "<glyph/>");
         fs::rename(u / "glyphs" / "a.glif.tmp", u / "glyphs" / "a.glif");
     },
     WatchNews::Files},
    {"a glyph removed", [](const fs::path& u) { fs::remove(u / "glyphs" / "a.glif"); }, WatchNews::Files},
    {"a layer folder made", [](const fs::path& u) { fs::create_directory(u / "glyphs.background"); },
     WatchNews::Tree},
    {"a data folder removed", [](const fs::path& u) { fs::remove_all(u / "data"); }, WatchNews::Tree},
    {"the source moved away and back",
     [](const fs::path& u) {
         // The path ends up the same, but the folder behind it was replaced, so the watch has to
         // be set up again and the news is Tree.
         fs::rename(u, u.string() + ".away");
         fs::rename(u.string() + ".away", u);
     },
     WatchNews::Tree},
    {"a file beside the source", [](const fs::path& u) { write_text(u.parent_path() / "notes.txt", "x"); },
     WatchNews::None},
};

TEST(FileWatch, TellsWhetherOnlyFilesChangedOrTheFoldersToo) {
    for (const Case& c : k_cases) {
        SCOPED_TRACE(c.name);
        // Each case builds its own source with a metainfo file, one glyph and a data folder, so
        // earlier cases leave nothing behind.
        testutil::TempFolder tmp;
        const fs::path ufo = tmp / "Sans.ufo";
        write_text(ufo / "metainfo.plist", "<plist/>");
        write_text(ufo / "glyphs" / "a.glif", "<glyph name='a'/>");
        write_text(ufo / "data" / "state.json", "{}");
        FileWatch watch({ufo});
        ASSERT_TRUE(watch.watching());
        // The files written before the watch began are not reported as changes.
        EXPECT_EQ(watch.take_changes(), WatchNews::None);
        c.change(ufo);
        EXPECT_EQ(watch.take_changes(), c.news);
        // Taking the changes clears them, so a second call straight after reports None.
        EXPECT_EQ(watch.take_changes(), WatchNews::None);  // taken once
    }
}

TEST(FileWatch, AWatchThatCouldNotBeSetUpAsksForAnother) {
    testutil::TempFolder tmp;
    FileWatch watch({tmp / "missing.ufo"});
    EXPECT_FALSE(watch.watching());
    // A watch on a path that does not exist reports Tree, which tells the caller to try setting it
    // up again.
    EXPECT_EQ(watch.take_changes(), WatchNews::Tree);
}

}  // namespace file_watch_test
}  // namespace control
