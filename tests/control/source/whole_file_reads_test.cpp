// What is not a regular file is refused by every whole-file read: a pipe would block the
// open for ever, and a device such as /dev/zero would be read until memory runs out.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <string>

#include "../in_child.h"
#include "../temp_folder.h"
#include "base/file_io.h"
#include "record/settings.h"
#include "source/load_font.h"

namespace control {
namespace {

namespace fs = std::filesystem;

enum class Kind { Pipe, LinkToZero, Folder };

fs::path make(const fs::path& path, Kind kind) {
    switch (kind) {
        case Kind::Pipe: EXPECT_EQ(::mkfifo(path.c_str(), 0644), 0); break;
        case Kind::LinkToZero: fs::create_symlink("/dev/zero", path); break;
        case Kind::Folder: fs::create_directories(path); break;
    }
    return path;
}

/// Runs the read in a child process that the alarm ends if it blocks, so that a read
/// that never returns fails the test instead of hanging it; passes when the read failed
/// with a text containing `expected`.
template <class Read>
void expect_refused(Read read, const std::string& expected) {
    testutil::expect_in_child([&] {
        const std::string error = read();
        return !error.empty() && error.find(expected) != std::string::npos;
    });
}

TEST(WholeFileReads, OnlyRegularFilesAreOpenedAsFonts) {
    testutil::TempFolder tmp;
    struct Case {
        const char* name;
        Kind kind;
        const char* expected;  ///< part of the error text
    };
    const Case cases[] = {
        {"pipe.vellumar", Kind::Pipe, "not a regular file"},
        {"zero.vellumar", Kind::LinkToZero, "not a regular file"},
        {"folder.vellumar", Kind::Folder, "Is a directory"},
        {"pipe.quillvane", Kind::Pipe, "not a regular file"},
        {"pipe.glyphs", Kind::Pipe, "IO failure"},
        {"zero.glyphs", Kind::LinkToZero, "IO failure"},
        {"pipe.ttf", Kind::Pipe, "not a regular file"},
        {"zero.otf", Kind::LinkToZero, "not a regular file"},
        {"zero.woff2", Kind::LinkToZero, "not a regular file"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const fs::path path = make(tmp / c.name, c.kind);
        expect_refused(
            [&] {
                auto loaded = load_font({path}, false);
                return loaded ? std::string() : loaded.error();
            },
            c.expected);
    }
}

TEST(WholeFileReads, TheProgramsOwnFilesAreReadOnlyWhenRegular) {
    testutil::TempFolder tmp;
    for (Kind kind : {Kind::Pipe, Kind::LinkToZero}) {
        const fs::path path = make(tmp / (kind == Kind::Pipe ? "pipe.json" : "zero.json"), kind);
        expect_refused(
            [&] {
                auto bytes = read_file(path);
                return bytes ? std::string() : bytes.error();
            },
            "not a regular file");
    }
    // The settings, read through the same door, fall back to their defaults at once.
    testutil::ScopedDataDir data;
    make(settings_path(), Kind::Pipe);
    testutil::expect_in_child([] { return load_settings() == default_settings(); });
}

}  // namespace
}  // namespace control
