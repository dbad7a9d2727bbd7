// The file-change check on its own: told of changes by the system where it can be, walking the
// files where it cannot.
#include "app/file_change_check.h"
#include "app/app_worker.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>

#include <functional>

#include "base/file_stamp.h"
#include "control/temp_folder.h"

namespace control {
namespace {

namespace fs = std::filesystem;
using testutil::write_text;

struct Case {
    const char* name;
    std::function<void(const fs::path& folder)> change;
    bool changed;        ///< the font's files differ afterwards
    bool walked_if_told; ///< with notifications, the change is walked
    /// Done and checked (its stamps then taken in) before `change`; none when empty.
    std::function<void(const fs::path& folder)> before = {};
};

const Case k_cases[] = {
    {"nothing", [](const fs::path&) {}, false, false},
    {"a glyph rewritten",
     [](const fs::path& f) { write_text(f / "Sans.ufo" / "glyphs" / "a.glif", "<glyph name='a' format='2'/>"); },
     true, true},
    {"a glyph rewritten again after a change already taken",
     [](const fs::path& f) { write_text(f / "Sans.ufo" / "glyphs" / "a.glif", "<glyph name='a' format='2'/>"); },
     true, true, [](const fs::path& f) { write_text(f / "Sans.ufo" / "glyphs" / "b.glif", "<glyph name='b'/>"); }},
    {"a glyph removed", [](const fs::path& f) { fs::remove(f / "Sans.ufo" / "glyphs" / "b.glif"); }, true, true},
    {"a file in a folder made since the watch began",
     [](const fs::path& f) { write_text(f / "Sans.ufo" / "data" / "new" / "state.json", "{\"a\": 1}"); }, true, true,
     [](const fs::path& f) { write_text(f / "Sans.ufo" / "data" / "new" / "state.json", "{}"); }},
    {"the whole source replaced by a renamed copy",
     [](const fs::path& f) {
         fs::copy(f / "Sans.ufo", f / "Sans.ufo.new", fs::copy_options::recursive);
         write_text(f / "Sans.ufo.new" / "glyphs" / "a.glif", "<glyph name='a' format='2'/>");
         fs::rename(f / "Sans.ufo", f / "Sans.ufo.old");
         fs::rename(f / "Sans.ufo.new", f / "Sans.ufo");
     },
     true, true},
    {"a master of the designspace edited",
     [](const fs::path& f) { write_text(f / "masters" / "Bold.ufo" / "glyphs" / "a.glif", "<glyph name='a'/>"); }, true,
     true},
    {"another file beside the source", [](const fs::path& f) { write_text(f / "notes.txt", "later"); }, false, false},
    // The layout a family keeps beside its masters is the source's, watched and walked with it.
    {"a file the features include saved", [](const fs::path& f) { write_text(f / "otl" / "main.fea", "@a = [b];\n"); },
     true, true},
    {"a file the features include replaced by a renamed copy",
     [](const fs::path& f) {
         write_text(f / "otl" / "main.fea.new", "@a = [b];\n");
         fs::rename(f / "otl" / "main.fea.new", f / "otl" / "main.fea");
     },
     true, true},
    {"a file the features include removed", [](const fs::path& f) { fs::remove(f / "otl" / "main.fea"); }, true, true},
    {"an included file that was missing made, in a folder that was missing",
     [](const fs::path& f) { write_text(f / "later" / "marks.fea", "\n"); }, true, true},
    {"a file newly included saved",
     [](const fs::path& f) { write_text(f / "otl" / "new.fea", "@b = [a];\n"); }, true, true,
     [](const fs::path& f) {
         write_text(f / "otl" / "new.fea", "@b = [b];\n");
         write_text(f / "Sans.ufo" / "features.fea", "include(otl/main.fea);\ninclude(otl/new.fea);\n");
     }},
};

/// A folder holding a UFO and a designspace document naming a master elsewhere, whose
/// features include a file beside them.
std::vector<fs::path> make_sources(const fs::path& folder) {
    for (const fs::path& ufo : {folder / "Sans.ufo", folder / "masters" / "Bold.ufo"}) {
        write_text(ufo / "metainfo.plist", "<plist/>");
        write_text(ufo / "glyphs" / "a.glif", "<glyph name='a' format='2'><advance width='500'/></glyph>");
        write_text(ufo / "glyphs" / "b.glif", "<glyph name='b' format='2'><advance width='500'/></glyph>");
    }
    // Both include from the folder holding each UFO; one names a file that is not there yet.
    write_text(folder / "Sans.ufo" / "features.fea", "include(otl/main.fea);\n");
    write_text(folder / "masters" / "Bold.ufo" / "features.fea", "include(../otl/main.fea);\ninclude(../later/marks.fea);\n");
    write_text(folder / "otl" / "main.fea", "@a = [a];\n");
    write_text(folder / "Sans.designspace",
               "<?xml version='1.0'?>\n<designspace format=\"4.1\"><sources>"
               "<source filename=\"masters/Bold.ufo\"/></sources></designspace>");
    write_text(folder / "notes.txt", "first");
    return {folder / "Sans.ufo", folder / "Sans.designspace"};
}

FileVerdict check(FileChangeCheck& files, const std::vector<fs::path>& paths, const FileStamps& stamps,
                  std::uint64_t serial) {
    EXPECT_TRUE(files.start(paths, stamps, serial));
    files.wait();
    std::optional<FileVerdict> verdict = files.take();
    EXPECT_TRUE(verdict);
    return verdict ? *verdict : FileVerdict{};
}

void run_cases(std::size_t max_watched_folders, bool told) {
    for (const Case& c : k_cases) {
        SCOPED_TRACE(c.name);
        testutil::TempFolder tmp;
        const std::vector<fs::path> paths = make_sources(tmp.path());
        FileStamps stamps = file_stamps(paths);
        AppWorker worker;
        FileChangeCheck files(worker, max_watched_folders);
        const FileVerdict first = check(files, paths, stamps, 1);  // the font's first check walks
        EXPECT_TRUE(first.walked);
        EXPECT_FALSE(first.changed);
        if (c.before) {
            testutil::wait_for_file_clock_tick(tmp.path());
            c.before(tmp.path());
            const FileVerdict taken = check(files, paths, stamps, 1);
            ASSERT_TRUE(taken.changed);
            stamps = taken.fresh;
        }
        EXPECT_EQ(check(files, paths, stamps, 1).walked, !told);  // an idle check
        testutil::wait_for_file_clock_tick(tmp.path());
        c.change(tmp.path());
        const FileVerdict after = check(files, paths, stamps, 1);
        EXPECT_EQ(after.changed, c.changed);
        EXPECT_EQ(after.walked, told ? c.walked_if_told : true);
        if (after.changed) {
            EXPECT_EQ(after.fresh, file_stamps(paths));
        }
    }
}

TEST(FileChangeCheck, NotificationsTellOfEveryChangeAndNoneIsWalkedWithout) { run_cases(1000, true); }

// More folders than may be watched (as when the system's watch limit is reached): every check
// walks the files, and sees the same changes.
TEST(FileChangeCheck, BeyondTheWatchLimitEveryCheckWalks) { run_cases(2, false); }

// A check for another font than the last sets up its own watch and walks at once.
TEST(FileChangeCheck, AnotherFontIsWalkedAtItsFirstCheck) {
    testutil::TempFolder tmp;
    const std::vector<fs::path> paths = make_sources(tmp / "one");
    const std::vector<fs::path> other = make_sources(tmp / "two");
    AppWorker worker;
    FileChangeCheck files(worker);
    const FileStamps stamps = file_stamps(paths);
    EXPECT_TRUE(check(files, paths, stamps, 1).walked);
    EXPECT_FALSE(check(files, paths, stamps, 1).walked);
    FileStamps other_stamps = file_stamps(other);
    other_stamps[0].reset();  // as if read before the folder was there
    const FileVerdict verdict = check(files, other, other_stamps, 2);
    EXPECT_TRUE(verdict.walked);
    EXPECT_TRUE(verdict.changed);
}

// A source away while its watch is set up (moved aside and back) is walked at every check of
// that read; the next read of it, or another font, tries the watch again.
TEST(FileChangeCheck, AWatchThatFailedIsTriedAgainForTheNextRead) {
    testutil::TempFolder tmp;
    const std::vector<fs::path> paths = make_sources(tmp.path());
    const FileStamps stamps = file_stamps(paths);
    AppWorker worker;
    FileChangeCheck files(worker);
    fs::rename(paths[0], tmp / "away.ufo");
    EXPECT_TRUE(check(files, paths, stamps, 1).walked);
    fs::rename(tmp / "away.ufo", paths[0]);
    EXPECT_TRUE(check(files, paths, stamps, 1).walked);
    EXPECT_TRUE(check(files, paths, stamps, 1).walked);
    EXPECT_TRUE(check(files, paths, stamps, 2).walked);   // read again: watched again
    EXPECT_FALSE(check(files, paths, stamps, 2).walked);
    EXPECT_FALSE(check(files, paths, stamps, 3).walked);  // a read of the same files keeps the watch
}

/// Writes `text` over the file and puts its modification time back, as an edit of the same
/// length within one tick of the clock leaves it; its status-change time still moves.
void write_keeping_time(const fs::path& file, const std::string& text) {
    struct stat st{};
    ASSERT_EQ(::stat(file.c_str(), &st), 0);
    write_text(file, text);
    const struct timespec times[2] = {st.st_atim, st.st_mtim};
    ASSERT_EQ(::utimensat(AT_FDCWD, file.c_str(), times, 0), 0);
}

// The plugins the last build read are watched apart from the source, and compared with the times
// that build found: a mend of one, of any length, is a change of the source, and the source is
// not walked for it where notifications tell. Beyond the watch limit they are compared at every
// check, and see the same.
TEST(FileChangeCheck, AMendOfAPluginTheBuildReadIsAChange) {
    const struct PluginCase {
        const char* name;
        std::function<void(const fs::path& package)> change;
        bool changed;
    } cases[] = {
        {"nothing", [](const fs::path&) {}, false},
        {"a file mended to the same length, its time put back",
         [](const fs::path& p) { write_keeping_time(p / "widen.py", "WIDTH = 2222\n"); }, true},
        {"a file replaced by a renamed copy",
         [](const fs::path& p) {
             write_text(p / "widen.py.new", "WIDTH = 2222\n");
             fs::rename(p / "widen.py.new", p / "widen.py");
         },
         true},
        {"a file removed", [](const fs::path& p) { fs::remove(p / "widen.py"); }, true},
        {"a file beside them that no build read", [](const fs::path& p) { write_text(p / "notes.txt", "later"); },
         false},
    };
    for (const std::size_t max_watched_folders : {std::size_t{1000}, std::size_t{2}}) {
        const bool told = max_watched_folders == 1000;
        for (const PluginCase& c : cases) {
            SCOPED_TRACE(std::string(c.name) + (told ? "" : ", beyond the watch limit"));
            testutil::TempFolder tmp;
            const std::vector<fs::path> paths = make_sources(tmp / "sources");
            const fs::path package = tmp / "plugins" / "my_filters";
            write_text(package / "__init__.py", "");
            write_text(package / "widen.py", "WIDTH = 1111\n");
            const FileStamps stamps = file_stamps(paths);
            std::vector<core::PluginFile> plugins;
            for (const fs::path& file : {package / "__init__.py", package / "widen.py"})
                plugins.push_back({file, *newest_file_time(file)});
            AppWorker worker;
            FileChangeCheck files(worker, max_watched_folders);
            const auto check_with_plugins = [&] {
                EXPECT_TRUE(files.start(paths, stamps, 1, plugins));
                files.wait();
                return files.take().value_or(FileVerdict{});
            };
            EXPECT_FALSE(check_with_plugins().changed);
            EXPECT_FALSE(check_with_plugins().changed);  // an idle check
            testutil::wait_for_file_clock_tick(tmp.path());
            c.change(package);
            const FileVerdict after = check_with_plugins();
            EXPECT_EQ(after.changed, c.changed);
            EXPECT_EQ(after.walked, !told);
            EXPECT_EQ(after.fresh, stamps);
        }
    }
}

// A plugin changed after its build read it, before its files were handed over (while the build
// ran): the first check given them sees it. Handed over no more (the next build pending), they
// are not looked at.
TEST(FileChangeCheck, APluginChangedBeforeItsFilesCameIsAChange) {
    testutil::TempFolder tmp;
    const std::vector<fs::path> paths = make_sources(tmp / "sources");
    const fs::path plugin = tmp / "plugins" / "my_writer.py";
    write_text(plugin, "KERN = 1\n");
    const std::vector<core::PluginFile> read = {{plugin, *newest_file_time(plugin)}};
    testutil::wait_for_file_clock_tick(tmp.path());
    write_keeping_time(plugin, "KERN = 2\n");
    const FileStamps stamps = file_stamps(paths);
    AppWorker worker;
    FileChangeCheck files(worker);
    EXPECT_FALSE(check(files, paths, stamps, 1).changed);
    ASSERT_TRUE(files.start(paths, stamps, 1, read));
    files.wait();
    EXPECT_TRUE(files.take().value_or(FileVerdict{}).changed);
    write_text(plugin, "KERN = 3\n");
    EXPECT_FALSE(check(files, paths, stamps, 1).changed);
}

}  // namespace
}  // namespace control
