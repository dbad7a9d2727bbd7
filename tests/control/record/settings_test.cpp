/*
 * Checks the settings record: deriving the language from locale variables, the exact JSON a save
 * writes, which texts parse, and how loading falls back to defaults. It also covers an interrupted
 * save and the recent-files list. File tests run in the FrenchSession fixture, which fixes the
 * locale and gives a scoped data folder holding settings.json. Every loaded result is compared
 * with defaults() or a change of it. A text that cannot be parsed always loads as the complete
 * defaults.
 */
#include <gtest/gtest.h>

#include <csignal>
#include <functional>
#include <limits>

#include "base/file_io.h"
#include "control/temp_folder.h"
#include "record/settings.h"

using namespace control;
namespace fs = std::filesystem;

namespace {

/// The defaults with the session's language made French.
struct FrenchSession : ::testing::Test {
    // LC_ALL decides the default language, so this French locale is why defaults() sets Lang::Fr
    // and why a load without a file equals it.
    testutil::ScopedEnv lc_all{"LC_ALL", "fr_CA.UTF-8"};
    testutil::ScopedDataDir data;

    static Settings defaults() {
        Settings s;
        s.lang = Lang::Fr;
        return s;
    }
};

using SettingsFile = FrenchSession;

}  // namespace

TEST(SettingsLanguage, FromTheLocaleVariables) {
    struct Case {
        const char *lc_all, *lc_messages, *lang;
        Lang want;
    };
    // The first variable that is set and non-empty decides, in the order LC_ALL, LC_MESSAGES,
    // LANG: "en_GB" in LC_ALL beats "fr_FR" in LANG. Only a lowercase "fr" prefix gives French, so
    // "FR", "C" and no variables at all give English.
    const Case cases[] = {
        {"fr_FR.UTF-8", "en_US", "en_US", Lang::Fr},
        {"", "fr_BE", "en_US", Lang::Fr},  // empty counts as unset
        {nullptr, nullptr, "fr_CH.UTF-8", Lang::Fr},
        {"en_GB", nullptr, "fr_FR", Lang::En},
        {nullptr, nullptr, "C", Lang::En},
        {nullptr, nullptr, nullptr, Lang::En},
        {nullptr, nullptr, "FR", Lang::En},
    };
    for (const Case& c : cases) EXPECT_EQ(lang_from_locale(c.lc_all, c.lc_messages, c.lang), c.want);
}

TEST_F(SettingsFile, DefaultFileIsWrittenByteForByte) {
    Settings s = defaults();
    s.recent = {{"C:\\Fonts\\\"Sans\"\t\x01é.ufo"}};
    ASSERT_TRUE(save_settings(s));
    EXPECT_EQ(testutil::read_text(data / "settings.json"),
              "{\n"
              "  \"lang\": \"Fr\",\n"
              "  \"theme\": \"Dark\",\n"
              "  \"recent\": [\n"
              "    [\n"
              "      \"C:\\\\Fonts\\\\\\\"Sans\\\"\\t\\u0001é.ufo\"\n"
              "    ]\n"
              "  ],\n"
              "  \"window_w\": 1380.0,\n"
              "  \"window_h\": 880.0,\n"
              "  \"points\": false,\n"
              "  \"context\": true,\n"
              "  \"ghost\": true\n"
              "}");
    // Fields are written in declaration order with two-space indents and no final newline. Sizes
    // always show a number form: whole values get ".0", and 1e20 keeps its exponent.
    EXPECT_EQ(settings_json(Settings{Lang::En, Theme::Light, {}, 1280.5f, 1e20f, true, false, false}),
              "{\n  \"lang\": \"En\",\n  \"theme\": \"Light\",\n  \"recent\": [],\n"
              "  \"window_w\": 1280.5,\n  \"window_h\": 1e20,\n  \"points\": true,\n"
              "  \"context\": false,\n  \"ghost\": false\n}");
    // A size with no number form is stored as the default so that the file stays readable.
    Settings odd = defaults();
    // NaN and infinity are written as the default sizes, so the saved text parses back to exactly
    // defaults().
    odd.window_w = std::numeric_limits<float>::quiet_NaN();
    odd.window_h = std::numeric_limits<float>::infinity();
    EXPECT_EQ(*parse_settings(settings_json(odd)), defaults());
}

TEST_F(SettingsFile, ReadingRules) {
    struct Case {
        std::string_view text;
        std::function<void(Settings&)> expect;  // a change of the defaults; none: unreadable
    };
    const auto unreadable = nullptr;
    // Unknown keys of any shape are ignored. Whole numbers are accepted as sizes, and sizes past
    // float range fall back to the default. A bare array fills the fields by position, and more
    // values than fields is refused. Duplicate keys, enum names in another case or spelling,
    // mistyped values, trailing text, a byte-order mark, invalid UTF-8, an empty text and null are
    // all unreadable.
    const Case cases[] = {
        {R"({"theme": "Light"})", [](Settings& s) { s.theme = Theme::Light; }},
        {R"({"lang": "En"})", [](Settings& s) { s.lang = Lang::En; }},
        {R"({"zoom": {"any": [1, "x"]}, "lang": "En"})", [](Settings& s) { s.lang = Lang::En; }},
        {R"({"lang": {"En": null}})", [](Settings& s) { s.lang = Lang::En; }},
        {R"({"window_w": 1200, "window_h": 700.25})", [](Settings& s) { s.window_w = 1200, s.window_h = 700.25f; }},
        // Past the range of a float: the default, as a save would write it.
        {R"({"window_w": 1e40, "window_h": -123.4e38, "points": true})", [](Settings& s) { s.points = true; }},
        {R"(["En", "Light"])", [](Settings& s) { s.lang = Lang::En, s.theme = Theme::Light; }},
        {R"([])", [](Settings&) {}},
        {R"({})", [](Settings&) {}},
        {"{\"points\": true}\n  \r\t", [](Settings& s) { s.points = true; }},
        {R"({"recent": [[], ["a", "b"]]})", [](Settings& s) { s.recent = {{}, {"a", "b"}}; }},
        {R"({"lang": "En", "lang": "En", "theme": "Light"})", unreadable},
        {R"({"lang": "fr"})", unreadable},
        {R"({"lang": "FR"})", unreadable},
        {R"({"lang": "English"})", unreadable},
        {R"({"theme": "light"})", unreadable},
        {R"({"lang": null})", unreadable},
        {R"({"points": 1})", unreadable},
        {R"({"window_w": "1200"})", unreadable},
        {R"({"recent": ["a"]})", unreadable},
        {R"(["En", "Light", [], 1, 2, true, true, true, true])", unreadable},
        {R"({"theme": "Light"} x)", unreadable},
        {"\xEF\xBB\xBF{}", unreadable},
        {"{\"zoom\": \"\xff\"}", unreadable},
        {"", unreadable},
        {"null", unreadable},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        const auto read = parse_settings(c.text);
        // An empty std::function marks an unreadable case. The same text is also written to disk
        // to check that load_settings then keeps nothing from it.
        if (!c.expect) {
            EXPECT_FALSE(read);
            testutil::write_text(data / "settings.json", c.text);
            EXPECT_EQ(load_settings(), defaults());  // the complete defaults, nothing kept
            continue;
        }
        Settings want = defaults();
        c.expect(want);
        ASSERT_TRUE(read) << read.error();
        EXPECT_EQ(*read, want);
    }
}

TEST_F(SettingsFile, MissingFileGivesDefaultsAndRoundTrips) {
    EXPECT_EQ(load_settings(), defaults());
    {
        testutil::ScopedEnv english{"LC_ALL", "en_US.UTF-8"};
        // The language is not stored in the loaded defaults: each load reads the locale again.
        EXPECT_EQ(load_settings().lang, Lang::En);  // asked again at each read
    }
    Settings s{Lang::En, Theme::Light, {}, 1600, 1000.5f, true, false, true};
    for (int i = 0; i < 12; ++i) s.recent.push_back({"/f/" + std::to_string(i) + ".ttf", "/g.otf"});
    ASSERT_TRUE(save_settings(s));
    // Loading keeps all twelve entries; the cap of ten is applied only by push_recent.
    EXPECT_EQ(load_settings(), s);  // twelve entries from a file are read whole
    for (const auto& entry : fs::directory_iterator(settings_path().parent_path()))
        EXPECT_FALSE(entry.path().extension() == ".tmp") << entry.path();  // no temporary file left

    // "window_w": 1200 comes back written as 1200.0.
    testutil::write_text(settings_path(), R"({"window_w": 1200})");
    EXPECT_NE(settings_json(load_settings()).find("\"window_w\": 1200.0,"), std::string::npos);
}

TEST_F(SettingsFile, InterruptedSaveKeepsTheOldSettings) {
    Settings old = defaults();
    old.theme = Theme::Light;
    ASSERT_TRUE(save_settings(old));
    Settings changed = old;
    changed.window_w = 999;
    // The death test runs the staging in a child process and kills it before the save completes.
    // The file on disk must still hold the old settings, and a later save must still succeed.
    EXPECT_EXIT(
        {
            (void)stage_file(settings_path(), settings_json(changed));
            std::raise(SIGKILL);
        },
        ::testing::KilledBySignal(SIGKILL), "");
    EXPECT_EQ(load_settings(), old);
    ASSERT_TRUE(save_settings(changed));
    EXPECT_EQ(load_settings(), changed);
}

TEST(SettingsRecent, PushRecent) {
    using Entries = std::vector<std::vector<std::string>>;
    const auto numbered = [](int from, int to) {
        Entries e;
        for (int i = from; i <= to; ++i) e.push_back({std::to_string(i)});
        return e;
    };
    struct Case {
        const char* what;
        Entries before;
        std::vector<fs::path> opened;
        Entries after;
    };
    // The opened paths go to the head of the list, and every entry equal to them is removed, where
    // the order of paths matters. The list is capped at ten, so in "twelve become ten" "5" moves
    // first and "11" and "12" are dropped. Invalid UTF-8 becomes U+FFFD.
    const Case cases[] = {
        {"to an empty list", {}, {"a.ufo"}, {{"a.ufo"}}},
        {"third moves to the head", {{"x"}, {"y"}, {"a"}, {"z"}}, {"a"}, {{"a"}, {"x"}, {"y"}, {"z"}}},
        {"other order is another entry", {{"a", "b"}}, {"b", "a"}, {{"b", "a"}, {"a", "b"}}},
        {"every equal entry goes", {{"a"}, {"x"}, {"a"}}, {"a"}, {{"a"}, {"x"}}},
        {"ten keep ten", numbered(1, 10), {"new"}, [&] { Entries e{{"new"}}; for (auto& x : numbered(1, 9)) e.push_back(x); return e; }()},
        {"twelve become ten", numbered(1, 12), {"5"}, [&] { Entries e{{"5"}}; for (int i : {1, 2, 3, 4, 6, 7, 8, 9, 10}) e.push_back({std::to_string(i)}); return e; }()},
        {"invalid bytes become U+FFFD", {}, {"/a\xff.ttf"}, {{"/a\xEF\xBF\xBD.ttf"}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Settings s;
        s.recent = c.before;
        push_recent(s, c.opened);
        EXPECT_EQ(s.recent, c.after);
    }
}
