#include "base/file_stamp.h"

#include <gtest/gtest.h>

#include <chrono>
#include <functional>

#include "control/temp_folder.h"
#include "test_files.h"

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

// A family keeps its layout beside the masters (`include(../otl/main.fea)` in each UFO): the
// files the features include from outside the source, at every depth and from every master of
// a designspace document, count as the source's own, and so does one that appears where an
// include looked for it. What lies outside every include does not.
TEST(LatestModified, TheFilesTheFeaturesIncludeCountAsTheSources) {
    using namespace std::chrono_literals;
    struct Case {
        const char* name;
        std::function<void(const fs::path& family)> change;
        bool counts;
    };
    const Case cases[] = {
        {"an included file saved", [](const fs::path& f) { write_text(f / "otl" / "main.fea", "include(../otl/gsub.fea);\n#"); },
         true},
        {"a file it includes saved", [](const fs::path& f) { write_text(f / "otl" / "gsub.fea", "@b = [b];\n"); }, true},
        {"a file only the second master includes saved",
         [](const fs::path& f) { write_text(f / "otl" / "bold.fea", "@c = [c];\n"); }, true},
        {"an included file that was missing made", [](const fs::path& f) { write_text(f / "otl" / "later.fea", "\n"); },
         true},
        {"an included file removed", [](const fs::path& f) { fs::remove(f / "otl" / "gsub.fea"); }, true},
        {"a file no include names", [](const fs::path& f) { write_text(f / "otl" / "notes.fea", "\n"); }, false},
    };
    // The document, and one master alone.
    for (const char* opened : {"Family.designspace", "Bold.ufo"})
        for (const Case& c : cases) {
            SCOPED_TRACE(std::string(opened) + ": " + c.name);
            testutil::TempFolder tmp;
            const fs::path family = tmp.path();
            for (const char* master : {"Regular", "Bold"}) {
                const fs::path ufo = family / "sources" / (std::string(master) + ".ufo");
                write_text(ufo / "metainfo.plist", "<plist/>");
                write_text(ufo / "glyphs" / "a.glif", "<glyph name='a' format='2'/>");
                write_text(ufo / "features.fea", std::string("include(../otl/main.fea);\n") +
                                                     (master == std::string("Bold") ? "include(../otl/bold.fea);\n" : ""));
            }
            // Each include resolves from the folder holding the UFO, at every depth, as the compiler's.
            write_text(family / "otl" / "main.fea", "include(../otl/gsub.fea);\ninclude(../otl/later.fea);\n");
            write_text(family / "otl" / "gsub.fea", "@a = [a];\n");
            write_text(family / "otl" / "bold.fea", "@b = [b];\n");
            write_text(family / "otl" / "notes.fea", "# notes\n");
            write_text(family / "sources" / "Family.designspace",
                       "<?xml version='1.0'?>\n<designspace format=\"4.1\"><sources><source filename=\"Regular.ufo\"/>"
                       "<source filename=\"Bold.ufo\"/></sources></designspace>");
            const fs::path path = family / "sources" / opened;
            const auto before = latest_modified(path);
            ASSERT_TRUE(before);
            testutil::wait_for_file_clock_tick(family);
            c.change(family);
            const auto after = latest_modified(path);
            ASSERT_TRUE(after);
            EXPECT_EQ(*after > *before, c.counts);
        }
    // The list the check watches: each file once, none inside the trees walked anyway.
    testutil::TempFolder tmp;
    const fs::path ufo = tmp / "Sans.ufo";
    write_text(ufo / "features.fea", "include(Sans.ufo/kern.fea);\ninclude(shared.fea);\ninclude(shared.fea);\n");
    write_text(ufo / "kern.fea", "\n");
    EXPECT_EQ(included_feature_files(stamped_trees(ufo)), std::vector<fs::path>{tmp / "shared.fea"});
}

// A Glyphs source's feature code includes from the folder holding the file, as its build does:
// those files count as its own too.
TEST(LatestModified, AGlyphsSourceCountsTheFilesItsFeaturesInclude) {
    const fs::path fixture = testfiles::fixture("glyphs/DisabledKern.glyphs");  // a missing fixture fails
    std::string text = testutil::read_text(fixture);
    const std::string snippet = "{code = \"pos a b -5;\n# Automatic Code Start\";\ndisabled = 1;\ntag = kern;\n}";
    const std::size_t at = text.find(snippet);
    ASSERT_NE(at, std::string::npos) << "the fixture's kern feature changed";
    text.replace(at, snippet.size(), "{code = \"include(otl/kern.fea);\";\ntag = kern;\n}");
    testutil::TempFolder tmp;
    const fs::path source = tmp / "Kern.glyphs";
    write_text(source, text);
    write_text(tmp / "otl" / "kern.fea", "pos a b -5;\n");
    EXPECT_EQ(included_feature_files(stamped_trees(source)), std::vector<fs::path>{tmp.path() / "otl/kern.fea"});
    const auto before = latest_modified(source);
    ASSERT_TRUE(before);
    testutil::wait_for_file_clock_tick(tmp.path());
    write_text(tmp / "otl" / "kern.fea", "pos a b -9;\n");
    const auto after = latest_modified(source);
    ASSERT_TRUE(after);
    EXPECT_GT(*after, *before);
}
