#include "base/file_stamp.h"

#include <gtest/gtest.h>

#include <chrono>
#include <functional>

#include "control/temp_folder.h"

using namespace control;
namespace fs = std::filesystem;
using testutil::write_text;

namespace {

void set_age(const fs::path& path, std::chrono::minutes age) {
    fs::last_write_time(path, fs::file_time_type::clock::now() - age);
}

}  // namespace

// Files put back from a copy keep the copy's older modification times; while some other file
// of the tree is newer, only their status-change times tell that anything happened.
TEST(LatestModified, AFilePutBackWithAnOlderTimeChangesTheStamp) {
    using namespace std::chrono_literals;
    struct Case {
        const char* name;
        std::function<void(const fs::path& ufo)> restore;
    };
    const Case cases[] = {
        {"copied back over itself, time kept (cp -p)",
         [](const fs::path& ufo) {
             write_text(ufo / "glyphs" / "a.glif", "<glyph name='a' format='2'/>");
             set_age(ufo / "glyphs" / "a.glif", 180min);
         }},
        {"written aside and renamed over (rsync -a)",
         [](const fs::path& ufo) {
             write_text(ufo / "glyphs" / ".b.glif.Xy12ab", "<glyph name='b' format='2'/>");
             set_age(ufo / "glyphs" / ".b.glif.Xy12ab", 180min);
             fs::rename(ufo / "glyphs" / ".b.glif.Xy12ab", ufo / "glyphs" / "b.glif");
         }},
        {"a new file deep in the tree (tar x)",
         [](const fs::path& ufo) {
             write_text(ufo / "data" / "com.example" / "notes.txt", "old notes");
             set_age(ufo / "data" / "com.example" / "notes.txt", 180min);
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        testutil::TempFolder tmp;
        const fs::path ufo = tmp / "Sans.ufo";
        write_text(ufo / "metainfo.plist", "<plist/>");
        write_text(ufo / "glyphs" / "a.glif", "<glyph name='a' format='2'><advance width='500'/></glyph>");
        write_text(ufo / "glyphs" / "b.glif", "<glyph name='b' format='2'><advance width='500'/></glyph>");
        write_text(ufo / "data" / "com.example" / "state.json", "{}");
        for (const char* file : {"metainfo.plist", "glyphs/a.glif", "glyphs/b.glif", "data/com.example/state.json"})
            set_age(ufo / file, 120min);
        set_age(ufo / "glyphs" / "b.glif", 60min);  // newer than anything put back
        const auto before = latest_modified(ufo);
        ASSERT_TRUE(before);
        testutil::wait_for_file_clock_tick(tmp.path());
        c.restore(ufo);
        const auto after = latest_modified(ufo);
        ASSERT_TRUE(after);
        EXPECT_GT(*after, *before);
    }
}
