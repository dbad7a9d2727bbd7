/*
 * Tests the helpers that decide where the program keeps its data and how it names things. Each
 * test runs a table of cases or a few direct checks through one function: choosing the data folder
 * from environment sources, hashing and keying font sets, normalizing paths and their text,
 * trimming white space, formatting UTC times and slugging family names. The data-folder tests set
 * and unset process environment variables, so the data_dir and data_dir_from_environment results
 * depend on what the test has set.
 */
#include <gtest/gtest.h>

#include <chrono>

#include "base/clock_text.h"
#include "base/data_dir.h"
#include "base/text.h"
#include "control/temp_folder.h"

using namespace control;
namespace fs = std::filesystem;

// The sources are tried in order. A present first source is taken unchanged, even when relative. A
// second source that is empty or relative is passed over, so "relative" falls to the third source
// plus ".local/share/". An empty third source falls to the fourth.
TEST(DataDir, ChosenFromTheEnvironment) {
    struct Case {
        DataDirSources sources;
        fs::path want;
    };
    const Case cases[] = {
        {{"/d", "/x", "/h", "/t"}, "/d"},
        {{"rel/d", "/x", "/h", "/t"}, "rel/d"},  // the variable is taken unchanged
        {{std::nullopt, "/x", "/h", "/t"}, "/x/Vellumar Dizuduz"},
        {{std::nullopt, "", "/h", "/t"}, "/h/.local/share/Vellumar Dizuduz"},
        {{std::nullopt, "relative", "/h", "/t"}, "/h/.local/share/Vellumar Dizuduz"},
        {{std::nullopt, std::nullopt, std::nullopt, "/t"}, "/t/Vellumar Dizuduz"},
        {{std::nullopt, std::nullopt, "", "/t"}, "/t/Vellumar Dizuduz"},
    };
    for (const Case& c : cases) EXPECT_EQ(resolve_data_dir(c.sources), c.want) << c.want;
}

// data_dir creates every missing level, here both "a" and "b". A value that is not valid UTF-8 is
// skipped as if unset, falling back to the XDG_DATA_HOME folder.
TEST(DataDir, VariableFolderIsCreatedAndInvalidUtf8Ignored) {
    testutil::ScopedDataDir env;
    const fs::path wanted = env / "a" / "b";
    ::setenv("VELLUMAR_CONTROL_DATA", wanted.c_str(), 1);
    EXPECT_EQ(data_dir(), wanted);
    EXPECT_TRUE(fs::is_directory(wanted));

    ::setenv("XDG_DATA_HOME", (env / "xdg").c_str(), 1);
    ::setenv("VELLUMAR_CONTROL_DATA", "/bad\xff", 1);
    EXPECT_EQ(data_dir(), env / "xdg" / "Vellumar Dizuduz");
    ::unsetenv("XDG_DATA_HOME");
}

// Every hash is 16 characters, the empty string included. Adding a "\nliaisons" suffix to the same
// font path gives a different hash.
TEST(DataDir, KeyHashIsFnv1a) {
    EXPECT_EQ(key_hash(""), "cbf29ce484222325");
    EXPECT_EQ(key_hash("a"), "af63dc4c8601ec8c");
    EXPECT_EQ(key_hash("abc"), "e71fa2190541574b");
    EXPECT_EQ(key_hash("x\nliaisons").size(), 16u);
    EXPECT_NE(key_hash("/f.ufo"), key_hash("/f.ufo\nliaisons"));
}

// Each path is made absolute against the current folder, sorted by bytes and joined with newlines,
// with no trailing newline. An empty list gives an empty key.
TEST(DataDir, FontKeyIsAbsoluteSortedAndOrderFree) {
    EXPECT_EQ(font_key({"/z/c.ttf", "/a/b.ttf", "/m.otf"}), "/a/b.ttf\n/m.otf\n/z/c.ttf");
    EXPECT_EQ(font_key({"/m.otf", "/z/c.ttf", "/a/b.ttf"}), font_key({"/z/c.ttf", "/a/b.ttf", "/m.otf"}));
    EXPECT_EQ(font_key({"rel.ufo"}), path_text(fs::current_path() / "rel.ufo"));
    EXPECT_EQ(font_key({}), "");
    // Bytes order: "é" (0xC3…) sorts after every ASCII letter.
    EXPECT_EQ(font_key({"/\xC3\xA9.ttf", "/z.ttf"}), "/z.ttf\n/\xC3\xA9.ttf");
}

// normal_absolute drops trailing separators and resolves "." and ".." steps, but root stays "/".
TEST(DataDir, NormalAbsolutePathsHaveNoTrailingSeparator) {
    struct Case {
        fs::path given;
        fs::path want;
    };
    const Case cases[] = {
        {"/f/Sans.ufo/", "/f/Sans.ufo"},
        {"/f/Sans.ufo//", "/f/Sans.ufo"},
        {"/f/x/../Sans.ufo/.", "/f/Sans.ufo"},
        {"/f/Sans.ufo", "/f/Sans.ufo"},
        {"/", "/"},
        {"rel/Sans.ufo/", fs::current_path() / "rel" / "Sans.ufo"},
    };
    for (const Case& c : cases) EXPECT_EQ(normal_absolute(c.given), c.want) << c.given;
    // This equality only holds if the suite's environment has not changed the variable since the
    // data folder was resolved.
    EXPECT_TRUE(data_dir_from_environment() == (std::getenv("VELLUMAR_CONTROL_DATA") != nullptr));
    testutil::ScopedEnv bad{"VELLUMAR_CONTROL_DATA", "/bad\xff"};
    EXPECT_FALSE(data_dir_from_environment());
}

// Each invalid sequence becomes U+FFFD. A truncated sequence gives one replacement, while a
// surrogate or over-long form gives one per byte.
TEST(DataDir, PathTextReplacesInvalidSequences) {
    struct Case {
        std::string_view in, out;
    };
    const Case cases[] = {
        {"/plain/é.ufo", "/plain/é.ufo"},
        {"/a\xff" "b", "/a\xEF\xBF\xBD" "b"},
        {"\xE2\x82", "\xEF\xBF\xBD"},             // truncated sequence: one replacement
        {"\xED\xA0\x80", "\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD"},  // a surrogate
        {"\xC0\xAF", "\xEF\xBF\xBD\xEF\xBF\xBD"},  // an over-long form
    };
    for (const Case& c : cases) EXPECT_EQ(path_text(fs::path(std::string(c.in))), c.out);
}

// Unicode white space, including the no-break space, is trimmed from both ends. Other characters
// stay, even an invalid byte.
TEST(Text, TrimsUnicodeWhiteSpaceOnly) {
    EXPECT_EQ(trim_space("  a b \t\n"), "a b");
    EXPECT_EQ(trim_space("\xE3\x80\x80note\xE2\x80\xA8"), "note");  // ideographic space, line separator
    EXPECT_EQ(trim_space("\xC2\xA0"), "");
    EXPECT_EQ(trim_space("\xE2\x80\x8B" "a"), "\xE2\x80\x8B" "a");  // zero width space is not white space
    EXPECT_EQ(trim_space(" \xff "), "\xff");
}

// The 900 ms are dropped rather than rounded up. A time before 1970 comes out as the epoch.
TEST(ClockText, UtcSecondsAndClampedEpoch) {
    using namespace std::chrono;
    const auto at = sys_days{2026y / 12 / 13} + 21h + 30min + 45s + 900ms;
    EXPECT_EQ(date_time_text(at), "2026-12-13T21:30:45Z");
    EXPECT_EQ(date_time_stamp(at), "20261213T213045Z");
    EXPECT_EQ(date_time_text(sys_days{1969y / 12 / 31} + 23h), "1970-01-01T00:00:00Z");
    EXPECT_EQ(date_time_text(sys_days{2000y / 2 / 29}), "2000-02-29T00:00:00Z");
    const std::string now = now_string();
    ASSERT_EQ(now.size(), 20u);
    EXPECT_EQ(now[10], 'T');
    EXPECT_EQ(now.back(), 'Z');
}

// Letters are lowercased and accented Latin letters are folded, so "ß" becomes "ss" and "Œ"
// becomes "oe". Each run of other characters becomes one hyphen, trimmed at the ends. A slug left
// empty becomes "fonte".
TEST(DataDir, FileSlug) {
    struct Case {
        std::string_view family, slug;
    };
    const Case cases[] = {
        {"Sans (Beta)", "sans-beta"},
        {"My Font 2", "my-font-2"},
        {"", "fonte"},
        {"   ", "fonte"},
        {"---", "fonte"},
        {"Garamond Prémier", "garamond-premier"},
        {"Straße", "strasse"},
        {"日本語 Sans", "sans"},
        {"a__b", "a-b"},
        {"Œuvre-Æther", "oeuvre-aether"},
        {"x\xff y", "x-y"},
        {"ABC", "abc"},
    };
    for (const Case& c : cases) EXPECT_EQ(file_slug(c.family), c.slug) << c.family;
}
