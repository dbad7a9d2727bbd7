// The application object frame by frame, on a clock the test moves: saving, messages,
// reloading, dropped files, the shortcuts, the start options and the scripted keys.
#include "app_fixture.h"
#include "app_probe.h"
#include "panels/menus.h"

#include <condition_variable>
#include <fstream>
#include <mutex>
#include <thread>
#include <type_traits>

#include "app/file_change_check.h"
#include "app/shortcuts.h"
#include "base/data_dir.h"
#include "compile/resident_compiler.h"
#include "record/review_file.h"
#include "source/load_font.h"
#include "test_files.h"

namespace control::testing {
namespace {

// The window's host only reads the application: it is handed a const view of it, beside the
// one record of what the screens edit in place.
static_assert(std::is_same_v<decltype(&make_app_host), std::unique_ptr<FrameHost> (*)(const App&, EditedFields&)>);

class AppFrame : public AppFixture {
protected:
    std::filesystem::path abc() { return write_project(fonts / "abc.vellumar", {{"a", {'a'}}, {"b", {'b'}}, {"c", {'c'}}}); }

    std::unique_ptr<App> open(const std::filesystem::path& font, Lang lang = Lang::En) {
        StartOptions start;
        start.fonts = {font};
        auto app = make_app(start, lang);
        EXPECT_TRUE(app->font) << app->message_line.message.value_or("");
        return app;
    }

    static void set_mtime(const std::filesystem::path& path, int seconds_ahead) {
        std::filesystem::last_write_time(path, std::filesystem::file_time_type::clock::now() +
                                                   std::chrono::seconds(seconds_ahead));
    }
};

TEST_F(AppFrame, AutosaveWaitsMoreThanEightTenthsOfASecond) {
    auto app = open(abc());
    run(*app, cmd::ApproveNext{});
    frame(*app, 9.5);  // saves the first change
    ASSERT_FALSE(app->keeper().dirty());
    ASSERT_EQ(app->keeper().last_save_time(), 9.5);
    frame(*app, 10.0);
    run(*app, cmd::ApproveNext{});
    frame(*app, 10.25);
    EXPECT_TRUE(app->keeper().dirty());
    frame(*app, 10.3125);
    EXPECT_FALSE(app->keeper().dirty());
    auto stored = load_review(app->keeper().path());
    ASSERT_TRUE(stored.review);
    EXPECT_EQ(item_status(stored.review->passes[0], "b"), "ok");
    EXPECT_EQ(stored.review->passes[0].pos, "c");
}

TEST_F(AppFrame, ASaveClearsTheTemporariesOfWritesThatEndedLongAgo) {
    auto app = open(abc());
    const std::filesystem::path folder = app->keeper().path().parent_path();
    const std::string name = app->keeper().path().filename().string();
    struct Case {
        std::string file;
        int age_seconds;
        bool removed;
    };
    const Case cases[] = {
        {name + ".k1LL3d.tmp", 2 * 3600, true},  // a write killed two hours ago
        {name + ".Zz9aB0.tmp", 3 * 86400, true},
        {name + ".n0wabc.tmp", 600, false},  // young: maybe another window's write going on
        {name + ".tmp", 2 * 3600, false},    // not named as the writer names its files
        {name + ".ab-cd.tmp", 2 * 3600, false},
        {name + ".abcdef.tmp.old", 2 * 3600, false},
        {"autre-0123456789abcdef.json.k1LL3d.tmp", 2 * 3600, false},  // another review's
    };
    for (const Case& c : cases) {
        testutil::write_text(folder / c.file, "{\"passes\": [");
        set_mtime(folder / c.file, -c.age_seconds);
    }
    run(*app, cmd::ApproveNext{});
    frame(*app, 2.0);
    ASSERT_FALSE(app->keeper().dirty());
    for (const Case& c : cases) EXPECT_EQ(std::filesystem::exists(folder / c.file), !c.removed) << c.file;
}

TEST_F(AppFrame, MessagesExpire) {
    auto app = open(abc());
    frame(*app, 5.0);
    AppProbe{*app}.show_message("court");
    frame(*app, 8.0);
    EXPECT_EQ(app->message_line.message, "court");
    frame(*app, 8.01);
    EXPECT_FALSE(app->message_line.message);
    frame(*app, 5.0);
    AppProbe{*app}.show_message_long("long");
    frame(*app, 15.0);
    EXPECT_EQ(app->message_line.message, "long");
    frame(*app, 15.02);
    EXPECT_FALSE(app->message_line.message);
}

// A resident compiler that turns the toolchain away (a version it was not checked against)
// makes every rebuild a whole fontmake run: the message line says so, once in the run.
TEST_F(AppFrame, AToolchainTheResidentCompilerRefusesIsToldOnce) {
    auto app = open(abc());
    frame(*app, 1.0);
    const std::filesystem::path refusing = fonts / "refusing-python";
    testutil::write_text(refusing, "#!/usr/bin/python3\nimport os\nos.write(3, b'{\"ready\": false, \"why\": "
                                   "\"ufo2ft 2.31.0, checked against 2.30.0\", \"toolchain\": true}\\n')\n");
    std::filesystem::permissions(refusing, std::filesystem::perms::owner_all);
    for (int source = 0; source < 2; ++source) {
        core::ResidentCompiler resident(refusing.string());
        EXPECT_FALSE(resident.run({"fontmake", "-u", "S.ufo"}, fonts.path(), {}));
    }
    frame(*app, 2.0);
    ASSERT_TRUE(app->message_line.message);
    EXPECT_EQ(*app->message_line.message, "Rebuilds run plain fontmake, toolchain not checked: ufo2ft 2.31.0, checked against 2.30.0");
    frame(*app, 20.0);
    frame(*app, 21.0);
    EXPECT_FALSE(app->message_line.message) << "said once";
}

TEST_F(AppFrame, AFailedSaveStaysDirtyIsToldOnceAndIsTriedAgainLater) {
    auto app = open(abc());
    const std::filesystem::path good = app->keeper().path();
    testutil::write_text(data / "blocker", "a file where a folder should be");
    app->keeper_rig().move_file(data / "blocker" / "review.json");
    run(*app, cmd::ApproveNext{});
    frame(*app, 1.0);
    EXPECT_TRUE(app->keeper().dirty());
    ASSERT_EQ(desktop.error_lines.size(), 1u);
    EXPECT_TRUE(desktop.error_lines[0].starts_with("revue non enregistrée : ")) << desktop.error_lines[0];
    ASSERT_TRUE(app->message_line.message);
    EXPECT_TRUE(app->message_line.message->starts_with("Review not saved: ")) << *app->message_line.message;
    EXPECT_TRUE(desktop.dialogs.messages.empty());
    for (double t = 1.1; t < 5.95; t += 0.1) frame(*app, t);
    EXPECT_EQ(app->keeper().last_save_time(), 1.0);  // not tried again within the retry delay
    frame(*app, 6.05);
    EXPECT_EQ(app->keeper().last_save_time(), 6.05);
    EXPECT_EQ(desktop.error_lines.size(), 1u);  // the same failure is not told again
    EXPECT_TRUE(app->keeper().dirty());
    app->keeper_rig().move_file(good);
    app->on_exit();  // the exit tries once more, whatever the delay
    EXPECT_FALSE(app->keeper().dirty());
    EXPECT_TRUE(std::filesystem::exists(good));
}

// With the system's notifications and without them (a network share, where every check walks
// the files and finds the broken file still differing from the font's stamps).
TEST_F(AppFrame, AChangedSourceReloadsAndABrokenOneKeepsTheOldFont) {
    for (const bool notifications : {true, false}) {
        SCOPED_TRACE(notifications ? "told of changes" : "walking at every check");
        desktop.file_notifications = notifications;
        const auto file = abc();
        auto app = open(file);
        app->go_to("b");
        frame(*app, 0.5);
        write_project(file, {{"a", {'a'}}, {"b", {'b'}}, {"c", {'c'}}, {"d", {'d'}}});
        set_mtime(file, 5);
        frame(*app, 1.0);  // within 1.5 s of the last check (at 0): nothing yet
        EXPECT_EQ(app->font->items.size(), 3u);
        frame(*app, 1.6);
        EXPECT_EQ(app->font->items.size(), 4u);
        EXPECT_EQ(app->current_item_name(), "b");
        EXPECT_EQ(app->message_line.message, "Font reloaded");

        testutil::write_text(file, "{ this is not json");
        set_mtime(file, 10);
        frame(*app, 3.2);
        ASSERT_TRUE(app->message_line.message);
        EXPECT_TRUE(app->message_line.message->starts_with("Could not reload: ")) << *app->message_line.message;
        EXPECT_EQ(app->font->items.size(), 4u);
        EXPECT_EQ(app->current_item_name(), "b");
        app->message_line.message.reset();
        frame(*app, 4.8);  // the same broken file is not read again
        EXPECT_FALSE(app->message_line.message);
        frame(*app, 6.4);
        EXPECT_FALSE(app->message_line.message);
        write_project(file, {{"a", {'a'}}, {"b", {'b'}}, {"c", {'c'}}, {"d", {'d'}}, {"e", {'e'}}});
        set_mtime(file, 15);
        frame(*app, 8.0);  // mended: read again
        EXPECT_EQ(app->message_line.message, "Font reloaded");
        EXPECT_EQ(app->font->items.size(), 5u);
    }
}

TEST_F(AppFrame, AWriteDuringTheReadOfAReloadBringsAnotherReload) {
    const auto file = abc();
    auto app = open(file);
    write_project(file, {{"a", {'a'}}, {"b", {'b'}}, {"c", {'c'}}, {"d", {'d'}}});
    set_mtime(file, 5);
    // The designer saves again while the reload is reading the save before.
    bool written = false;
    struct HookReset {
        ~HookReset() { set_after_source_read_hook({}); }
    } reset;
    set_after_source_read_hook([&] {
        if (std::exchange(written, true)) return;
        write_project(file, {{"a", {'a'}}, {"b", {'b'}}, {"c", {'c'}}, {"d", {'d'}}, {"e", {'e'}}});
        set_mtime(file, 10);
    });
    frame(*app, 1.6);
    ASSERT_TRUE(written);
    EXPECT_EQ(item_names(*app), (std::vector<std::string>{"a", "b", "c", "d"}));
    frame(*app, 3.2);
    EXPECT_EQ(item_names(*app), (std::vector<std::string>{"a", "b", "c", "d", "e"}));
    EXPECT_EQ(app->message_line.message, "Font reloaded");
}

// The glyph list of the source put back from an older copy, without "b", with its own date (cp -p), while
// the other files of the source are newer: the font is read again all the same.
TEST_F(AppFrame, AFilePutBackWithItsOwnOlderDateReloads) {
    const std::filesystem::path ufo = fonts / "Sans.ufo";
    std::filesystem::copy(testfiles::fixture("ufo/Basic3.ufo"), ufo, std::filesystem::copy_options::recursive);
    const std::filesystem::path list = ufo / "glyphs" / "contents.plist";
    const std::string without_b = R"(<?xml version="1.0" encoding="UTF-8"?>
<plist version="1.0"><dict><key>B</key><string>B_.glif</string><key>a</key><string>a.glif</string>
<key>c</key><string>c.glif</string></dict></plist>
)";
    const std::filesystem::path copy = fonts / "backup" / "contents.plist";
    testutil::write_text(copy, without_b);
    set_mtime(copy, -3600);
    auto app = open(ufo);
    const std::vector<std::string> names = item_names(*app);
    ASSERT_NE(std::ranges::find(names, "b"), names.end()) << ::testing::PrintToString(names);
    frame(*app, 1.6);  // the first check: nothing changed
    EXPECT_EQ(item_names(*app), names);
    app->message_line.message.reset();
    testutil::wait_for_file_clock_tick(fonts.path());
    testutil::write_text(list, without_b);
    std::filesystem::last_write_time(list, std::filesystem::last_write_time(copy));
    frame(*app, 3.2);
    EXPECT_EQ(app->message_line.message, "Font reloaded");
    const std::vector<std::string> reloaded = item_names(*app);
    EXPECT_EQ(std::ranges::find(reloaded, "b"), reloaded.end()) << ::testing::PrintToString(reloaded);
}

/// Holds the first call of a test hook (a walk of the file-change check, a reload's read) until
/// the test lets it go, at most a minute (a frame that waited for it would wait that long and
/// fail); the later calls are only counted.
class HeldCalls {
public:
    explicit HeldCalls(void (*set_hook)(std::function<void()>)) : m_set_hook(set_hook) {
        m_set_hook([this] {
            std::unique_lock lock(m_mutex);
            const bool first = m_calls++ == 0;
            m_changed.notify_all();
            if (first && !m_changed.wait_for(lock, std::chrono::minutes(1), [this] { return m_released; }))
                m_outwaited = true;
        });
    }
    ~HeldCalls() {
        release();
        m_set_hook({});
    }
    HeldCalls(const HeldCalls&) = delete;
    HeldCalls& operator=(const HeldCalls&) = delete;

    void release() {
        std::lock_guard lock(m_mutex);
        m_released = true;
        m_changed.notify_all();
    }
    int calls() {
        std::lock_guard lock(m_mutex);
        return m_calls;
    }
    /// Waits until the first call is being held; false when none came within a minute.
    bool wait_held() {
        std::unique_lock lock(m_mutex);
        return m_changed.wait_for(lock, std::chrono::minutes(1), [this] { return m_calls > 0; });
    }
    /// True when the first call was held until the minute ran out: something waited for it.
    bool outwaited() {
        std::lock_guard lock(m_mutex);
        return m_outwaited;
    }

private:
    void (*m_set_hook)(std::function<void()>);
    std::mutex m_mutex;
    std::condition_variable m_changed;
    int m_calls = 0;
    bool m_released = false;
    bool m_outwaited = false;
};

TEST_F(AppFrame, TheFileChangeCheckWalksBesideTheFramesAndReloadsWhenItIsDone) {
    desktop.background_file_checks = true;
    const auto file = abc();
    auto app = open(file);
    write_project(file, {{"a", {'a'}}, {"b", {'b'}}, {"c", {'c'}}, {"d", {'d'}}});
    set_mtime(file, 5);
    HeldCalls held(set_file_walk_hook);
    double t = 1.6;
    frame(*app, t);  // starts the walk, which is held: the frame does not wait for it
    frame(*app, t += 0.001);
    EXPECT_EQ(app->font->items.size(), 3u);
    held.release();
    EXPECT_FALSE(held.outwaited());
    for (int polls = 0; polls < 4000 && app->font->items.size() != 4; ++polls) {
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
        frame(*app, t += 0.001);
    }
    EXPECT_EQ(app->font->items.size(), 4u);
    EXPECT_EQ(app->message_line.message, "Font reloaded");
}

// A walk started for one font and done after another font took its place says nothing of the
// new font: its verdict is dropped, the new font is not read again for it.
TEST_F(AppFrame, AVerdictOnAReplacedFontIsDropped) {
    desktop.background_file_checks = true;
    const auto file = abc();
    auto app = open(file);
    write_project(file, {{"a", {'a'}}, {"b", {'b'}}, {"c", {'c'}}, {"d", {'d'}}});
    set_mtime(file, 5);  // the walk for it finds it changed
    const auto other = write_project(fonts / "other.vellumar", {{"x", {'x'}}, {"y", {'y'}}});
    HeldCalls held(set_file_walk_hook);
    double t = 1.6;
    frame(*app, t);
    run(*app, cmd::OpenFonts{{other}});
    ASSERT_EQ(item_names(*app), (std::vector<std::string>{"x", "y"}));
    held.release();
    // The next walk starts once the verdict of the first was taken, in the same frame.
    for (int polls = 0; polls < 4000 && held.calls() < 2; ++polls) {
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
        frame(*app, t += 0.5);
    }
    ASSERT_EQ(held.calls(), 2);
    EXPECT_NE(app->message_line.message, "Font reloaded");
}

// A reload reads the font beside the frames, which go on with the old font until the read one
// is swapped in at the start of a frame. The first read is held once it has read the files
// (when it gets that far), the case acts meanwhile, then the read goes on; the frames run
// until the case's end is seen, and no font it must never show is ever shown.
TEST_F(AppFrame, AReloadReadsBesideTheFrames) {
    using Names = std::vector<std::string>;
    const Names abc_names{"a", "b", "c"};
    const Names abcd_names{"a", "b", "c", "d"};
    struct Case {
        const char* name;
        bool valid_change;  ///< the first change reads; else it breaks the source
        /// Done while the read is held (or, for a read that fails, once it failed), in the fonts'
        /// folder; `step` runs a frame that many seconds after the last.
        std::function<void(App& app, const std::filesystem::path& folder, const std::function<void(double)>& step)> during;
        Names seen_last;              ///< the items the frames show in the end
        std::vector<Names> never;     ///< item lists never shown
        std::string current;          ///< the current item in the end
        const char* message;          ///< the message line in the end; not looked at when null
        std::vector<Names> also_shown = {};  ///< item lists shown on the way
    };
    const Case cases[] = {
        // The read under way comes in all the same, and the files are read again at once: a
        // source saved faster than it is read still shows each read that ends.
        {"a change during the read", true,
         [](App&, const std::filesystem::path& folder, const std::function<void(double)>& step) {
             const auto file = folder / "abc.vellumar";
             write_project(file, {{"a", {'a'}}, {"b", {'b'}}, {"c", {'c'}}, {"d", {'d'}}, {"e", {'e'}}});
             set_mtime(file, 10);
             step(1.6);  // the check sees it while the first read is held
         },
         {"a", "b", "c", "d", "e"}, {}, "b", "Font reloaded", {abcd_names}},
        // The current item is the one at the swap, not at the start of the read.
        {"the designer moves on during the read", true,
         [](App& app, const std::filesystem::path&, const std::function<void(double)>& step) {
             app.go_to("c");
             step(0.01);
         },
         abcd_names, {}, "c", "Font reloaded"},
        // The old font stays, with the position, until the source is mended and read again.
        {"a read that fails", false,
         [](App& app, const std::filesystem::path& folder, const std::function<void(double)>& step) {
             EXPECT_EQ(app.font->items.size(), 3u);  // the old font stays
             app.go_to("c");
             step(0.01);
             write_project(folder / "abc.vellumar", {{"a", {'a'}}, {"b", {'b'}}, {"c", {'c'}}, {"d", {'d'}}});
             set_mtime(folder / "abc.vellumar", 10);
             step(1.6);
         },
         abcd_names, {}, "c", "Font reloaded"},
        // The read of a closed font comes into no other font.
        {"the font closed while its read runs", true,
         [](App& app, const std::filesystem::path& folder, const std::function<void(double)>& step) {
             run(app, cmd::CloseFont{});
             run(app, cmd::OpenFonts{{write_project(folder / "other.vellumar", {{"x", {'x'}}, {"y", {'y'}}})}});
             step(0.01);
         },
         {"x", "y"}, {abcd_names}, "x", nullptr},
        // Nor does it keep the font opened after it from being read again when its files change.
        {"the font closed while its read runs, the next one changed", true,
         [](App& app, const std::filesystem::path& folder, const std::function<void(double)>& step) {
             run(app, cmd::CloseFont{});
             const auto other = write_project(folder / "other.vellumar", {{"x", {'x'}}, {"y", {'y'}}});
             run(app, cmd::OpenFonts{{other}});
             step(0.01);
             write_project(other, {{"x", {'x'}}, {"y", {'y'}}, {"z", {'z'}}});
             set_mtime(other, 10);
             step(1.6);
         },
         {"x", "y", "z"}, {abcd_names}, "x", "Font reloaded"},
    };
    desktop.background_reloads = true;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const auto file = abc();
        auto app = open(file);
        app->go_to("b");
        double t = 0.01;
        frame(*app, t);
        HeldCalls held(set_after_source_read_hook);
        if (c.valid_change) write_project(file, {{"a", {'a'}}, {"b", {'b'}}, {"c", {'c'}}, {"d", {'d'}}});
        else testutil::write_text(file, "{ this is not json");
        set_mtime(file, 5);
        frame(*app, t = 1.6);  // the check finds the change and starts the read
        std::vector<Names> shown{item_names(*app)};
        const auto run_until = [&](const std::function<bool()>& seen) {
            for (const auto deadline = std::chrono::steady_clock::now() + std::chrono::minutes(1);
                 !seen() && std::chrono::steady_clock::now() < deadline;) {
                std::this_thread::sleep_for(std::chrono::milliseconds(2));
                frame(*app, t += 0.001);
                if (app->font && item_names(*app) != shown.back()) shown.push_back(item_names(*app));
            }
            return seen();
        };
        if (c.valid_change) {
            ASSERT_TRUE(held.wait_held());
            frame(*app, t += 0.01);
            EXPECT_EQ(item_names(*app), abc_names);  // the frames go on with the old font
        } else {
            ASSERT_TRUE(run_until([&] { return app->message_line.message.value_or("").starts_with("Could not reload: "); }));
        }
        c.during(*app, fonts.path(), [&](double after) { frame(*app, t += after); });
        held.release();
        EXPECT_FALSE(held.outwaited());
        EXPECT_TRUE(run_until([&] { return app->font && item_names(*app) == c.seen_last; }))
            << ::testing::PrintToString(shown);
        EXPECT_TRUE(run_until([&] { return !app->reloading(); }));
        EXPECT_EQ(item_names(*app), c.seen_last);
        for (const Names& never : c.never)
            EXPECT_EQ(std::ranges::find(shown, never), shown.end()) << ::testing::PrintToString(shown);
        for (const Names& seen : c.also_shown)
            EXPECT_NE(std::ranges::find(shown, seen), shown.end()) << ::testing::PrintToString(shown);
        EXPECT_EQ(app->current_item_name(), c.current);
        if (c.message) {
            EXPECT_EQ(app->message_line.message, c.message);
        }
    }
}

// The mode switched while the reload reads the font in the mode it had: the font comes in
// the mode switched to.
TEST_F(AppFrame, AReloadReadBeforeAModeSwitchComesInTheModeSwitchedTo) {
    desktop.background_reloads = true;
    const auto file = abc();
    auto app = open(file);
    frame(*app, 0.01);
    const std::uint64_t read = app->font->read_number;
    HeldCalls held(set_after_source_read_hook);
    write_project(file, {{"a", {'a'}}, {"b", {'b'}}, {"c", {'c'}}, {"d", {'d'}}});
    set_mtime(file, 5);
    double t = 1.6;
    frame(*app, t);  // the check finds the change and starts the read, in the glyph mode
    ASSERT_TRUE(held.wait_held());
    run(*app, cmd::SetReviewMode{ReviewMode::Joins});
    ASSERT_TRUE(app->font->joins_state);
    held.release();
    for (const auto deadline = std::chrono::steady_clock::now() + std::chrono::minutes(1);
         (app->font->read_number == read || app->reloading()) && std::chrono::steady_clock::now() < deadline;) {
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
        frame(*app, t += 0.001);
    }
    ASSERT_NE(app->font->read_number, read);
    EXPECT_EQ(app->mode, ReviewMode::Joins);
    ASSERT_TRUE(app->font->joins_state) << "the font read came in the glyph mode";
    EXPECT_EQ(app->font->joins_state->glyph_items.size(), 4u);
}

TEST_F(AppFrame, ABrokenSourceFailsToOpenWithItsPaths) {
    const auto file = fonts / "broken.vellumar";
    testutil::write_text(file, "{ broken");
    StartOptions start;
    start.fonts = {file};
    auto app = make_app(start, Lang::Fr);
    EXPECT_FALSE(app->font);
    ASSERT_EQ(desktop.dialogs.messages.size(), 1u);
    EXPECT_TRUE(desktop.dialogs.messages[0].starts_with(path_text(file) + " : ")) << desktop.dialogs.messages[0];
    EXPECT_EQ(desktop.dialogs.titles.back(), "Vellumar Dizuduz");
}

TEST_F(AppFrame, DroppedFilesOpenOrImport) {
    const auto review_file = fonts / "Revue.JSON";
    testutil::write_text(review_file, R"({"statuts": {"a": "ok"}})");
    auto app = make_app();
    frame(*app, 1, {}, {review_file});
    EXPECT_FALSE(app->font);
    EXPECT_EQ(app->message_line.message, "Open the font first, then import the review.");
    frame(*app, 2, {}, {abc()});
    ASSERT_TRUE(app->font);
    EXPECT_EQ(app->message_line.message, "Essai: 3 glyphs");
    frame(*app, 3, {}, {review_file});  // imported into the open font's pass, not opened
    EXPECT_TRUE(desktop.dialogs.messages.empty());
    EXPECT_EQ(app->item_status(0), "ok");
    EXPECT_EQ(app->settings.recent.front(), std::vector<std::string>{path_text(fonts / "abc.vellumar")});
}

TEST_F(AppFrame, AFontNamedByARelativePathIsKnownByItsAbsolutePath) {
    const std::filesystem::path file = abc();
    // The same file through a detour of "..": relative to the working folder.
    const std::filesystem::path detour =
        std::filesystem::relative(file.parent_path(), std::filesystem::current_path()) / ".." /
        file.parent_path().filename() / file.filename();
    auto app = make_app();
    run(*app, cmd::OpenFonts{{detour}});
    ASSERT_TRUE(app->font);
    const std::string review_path = path_text(app->keeper().path());
    EXPECT_EQ(app->settings.recent.front(), std::vector<std::string>{path_text(file)});
    run(*app, cmd::OpenFonts{{file}});
    EXPECT_EQ(path_text(app->keeper().path()), review_path);  // one font, one review
    EXPECT_EQ(app->settings.recent.size(), 1u);
}

// A folder font typed with the trailing "/" that shell completion gives is the same font.
TEST_F(AppFrame, AFolderFontWithATrailingSeparatorIsOneFontAndOneReview) {
    const std::filesystem::path ufo = fonts / "Sans.ufo";
    std::filesystem::copy(testfiles::fixture("ufo/Basic3.ufo"), ufo, std::filesystem::copy_options::recursive);
    auto app = make_app();
    run(*app, cmd::OpenFonts{{ufo}});
    ASSERT_TRUE(app->font) << app->message_line.message.value_or("");
    const std::filesystem::path review_path = app->keeper().path();
    run(*app, cmd::OpenFonts{{std::filesystem::path(ufo.string() + "/")}});
    ASSERT_TRUE(app->font) << app->message_line.message.value_or("");
    EXPECT_EQ(app->keeper().path(), review_path);
    EXPECT_EQ(app->settings.recent.size(), 1u);
    EXPECT_EQ(app->settings.recent.front(), std::vector<std::string>{path_text(ufo)});
    const std::filesystem::path out = fonts / "out.json";
    app->export_review_to(out);
    EXPECT_NE(testutil::read_text(out).find("\"fichier\": \"Sans.ufo\""), std::string::npos);
}

// A relative --compare= path is kept as the absolute path it named at start.
TEST_F(AppFrame, ARelativeComparisonPathIsKeptAbsolute) {
    const std::filesystem::path font = abc();
    const std::filesystem::path older = write_project(fonts / "old" / "abc.vellumar", {{"a", {'a'}}});
    const std::filesystem::path started_in = std::filesystem::current_path();
    std::filesystem::current_path(fonts.path());
    StartOptions start;
    start.fonts = {font};
    start.compare = std::filesystem::path("old/../old/abc.vellumar/");
    auto app = make_app(start);
    std::filesystem::current_path(started_in);
    ASSERT_TRUE(app->font);
    ASSERT_EQ(app->pass()->before.size(), 1u);
    EXPECT_EQ(app->pass()->before[0], path_text(older));
}

TEST_F(AppFrame, ScreenshotModeNeverShowsABox) {
    StartOptions start;
    start.fonts = {abc()};
    start.screenshot = fonts / "shot.png";
    auto app = make_app(start);
    run(*app, cmd::ApproveNext{});
    run(*app, cmd::ConfirmClearPass{});  // answered as if cancelled
    EXPECT_EQ(app->item_status(0), "ok");
    app->show_error("en panne");
    EXPECT_TRUE(desktop.dialogs.messages.empty());
    EXPECT_EQ(desktop.error_lines,
              (std::vector<std::string>{"Clear every status and note of this pass?", "en panne"}));
    EXPECT_EQ(app->message_line.message, "en panne");
    desktop.dialogs.ask_answers.push_back(0);
    app->script.screenshot_path.reset();
    run(*app, cmd::ConfirmClearPass{});
    EXPECT_EQ(app->item_status(0), "");
    EXPECT_FALSE(app->nav.at_end);
}

TEST_F(AppFrame, TheEndOfTheListIsForgottenWhenTheListIsRebuilt) {
    auto app = open(abc());
    app->nav.filter = StatusFilter::NotSeen;
    for (int i = 0; i < 3; ++i) run(*app, cmd::ApproveNext{});
    ASSERT_TRUE(app->nav.at_end);
    run(*app, cmd::SetReviewMode{ReviewMode::Joins});
    EXPECT_FALSE(app->nav.at_end);
    EXPECT_EQ(app->message_line.message->substr(0, 7), "Joins: ");
    run(*app, cmd::SetReviewMode{ReviewMode::Glyphs});
    app->nav.filter = StatusFilter::NotSeen;
    app->nav.at_end = true;
    run(*app, cmd::OpenFonts{{fonts / "abc.vellumar"}});
    EXPECT_FALSE(app->nav.at_end);
}

TEST_F(AppFrame, ManyStylesHideAllButThree) {
    struct Case {
        std::vector<std::string> masters;
        std::vector<std::string> hidden;
    };
    const Case cases[] = {
        {{"Thin", "Light", "Regular", "Medium", "Bold", "Black", "Heavy"}, {"Light", "Medium", "Bold", "Black"}},
        {{"S0", "S1", "S2", "S3", "S4", "S5", "S6"}, {"S1", "S2", "S4", "S5"}},
        {{"Thin", "Light", "Bold", "Black"}, {}},
    };
    int n = 0;
    for (const Case& c : cases) {
        const auto file = write_project(fonts / ("styles" + std::to_string(n++) + ".vellumar"), {{"a", {'a'}}}, c.masters);
        auto app = open(file);
        EXPECT_EQ(app->review().hidden, c.hidden);
    }
    const auto file = write_project(fonts / "three.vellumar", {{"a", {'a'}}}, {"Light", "Regular", "Bold"});
    auto app = open(file);
    EXPECT_EQ(app->main_style_index(), 1u);
    run(*app, cmd::ToggleStyleHidden{1});
    run(*app, cmd::ToggleStyleHidden{0});
    run(*app, cmd::ToggleStyleHidden{2});  // the last visible style stays
    EXPECT_EQ(app->visible_styles(), std::vector<std::size_t>{2});
    EXPECT_EQ(app->main_style_index(), 2u);
    run(*app, cmd::ToggleStyleHidden{1});
    EXPECT_EQ(app->visible_styles(), (std::vector<std::size_t>{1, 2}));
}

TEST_F(AppFrame, StartOptions) {
    const auto font = abc();
    struct Case {
        std::optional<std::uint64_t> pass;
        std::optional<std::string> group;
        std::optional<std::uint64_t> group_filter;
    };
    const Case cases[] = {{0, "Latin-1", 1}, {1, "Latin de base", 0}, {std::nullopt, "Basic Latin", 0},
                          {std::nullopt, "nope", std::nullopt}};
    for (const Case& c : cases) {
        StartOptions start;
        start.fonts = {font};
        start.pass = c.pass;
        start.group = c.group;
        start.mode = StatusFilter::ToFix;
        auto app = make_app(start);
        EXPECT_EQ(app->review().current, 0u);
        EXPECT_EQ(app->nav.group_filter, c.group_filter);
        EXPECT_EQ(app->nav.filter, StatusFilter::ToFix);
    }
    StartOptions start;
    start.fonts = {font};
    start.mode = StatusFilter::ToFix;
    start.glyph = "c";  // not to fix: going there clears the filter
    start.fix = true;
    start.note = " à revoir ";
    start.side_tab = SideTab::Groups;
    start.main_tab = MainTab::Font;
    auto app = make_app(start);
    EXPECT_EQ(app->current_item_name(), "c");
    EXPECT_EQ(app->nav.filter, StatusFilter::All);
    EXPECT_EQ(*app->entry_of(2), (Entry{"fix", "à revoir", {}}));
    EXPECT_EQ(app->edited.side_tab, SideTab::Groups);
    EXPECT_EQ(app->edited.main_tab, MainTab::Font);
    EXPECT_TRUE(desktop.error_lines.empty());

    // A name the font does not hold is said on the error stream; the list stays where it was.
    StartOptions unknown;
    unknown.fonts = {font};
    unknown.glyph = "nosuch";
    auto lost = make_app(unknown);
    EXPECT_EQ(lost->nav.pos, 0u);
    EXPECT_EQ(desktop.error_lines, std::vector<std::string>{"--glyph: Not found: nosuch"});

    StartOptions bare;
    bare.side_tab = SideTab::Groups;
    bare.main_tab = MainTab::Font;
    bare.glyph = "c";
    auto without_font = make_app(bare);
    EXPECT_EQ(without_font->edited.side_tab, SideTab::Groups);
    EXPECT_EQ(without_font->edited.main_tab, MainTab::Review);
}

TEST_F(AppFrame, SingleKeyShortcuts) {
    auto app = open(abc());
    frame(*app, 1, {press(Key::L), press(Key::R), press(Key::Space), press(Key::X)});
    EXPECT_FALSE(app->editing.mark_mode);  // toggled by R, then reset by the mode switch
    EXPECT_EQ(app->mode, ReviewMode::Joins);
    EXPECT_EQ(app->nav.pos, 0u);
    frame(*app, 2, {press(Key::L)});
    for (const bool on : {false, true}) {
        app->editing.mark_mode = on;
        frame(*app, 2, {press(Key::Escape)});
        EXPECT_FALSE(app->editing.mark_mode) << "Escape ends the mark mode and never starts it; it was " << on;
    }
    frame(*app, 3, {press(Key::Space), press(Key::Enter), press(Key::Right)});
    EXPECT_EQ(app->nav.pos, 1u);  // once for the three
    frame(*app, 4, {press(Key::Left)});
    EXPECT_EQ(app->nav.pos, 0u);
    frame(*app, 5, {press(Key::X), press(Key::C)});
    EXPECT_EQ(app->item_status(0), "fix");  // toggled once
    frame(*app, 6, {press(Key::Space)}, {}, true);  // a text field has the keyboard
    EXPECT_EQ(app->nav.pos, 0u);
    frame(*app, 7, {press(Key::Space, k_mod_ctrl)});
    EXPECT_EQ(app->nav.pos, 0u);

    struct Zoom {
        float before;
        Key key;
        float after;
    };
    const Zoom zooms[] = {{1, Key::Minus, 1}, {40, Key::Plus, 40}, {1.5f, Key::Minus, 1}, {1.2f, Key::Minus, 1},
                          {2, Key::Equals, 3}, {7, Key::Num0, 1}};
    for (const Zoom& z : zooms) {
        app->view.zoom = z.before;
        app->view.pan = std::pair(3.0, 4.0);
        frame(*app, 8, {press(z.key)});
        EXPECT_FLOAT_EQ(app->view.zoom, z.after);
        EXPECT_EQ(app->view.pan.has_value(), z.after > 1) << z.before;
    }

    frame(*app, 9, {press(Key::N), TextEvent{"n"}, TextEvent{"x"}});
    EXPECT_TRUE(app->edited.focus_note);
    EXPECT_EQ(shell.withdrawn_texts, (std::vector<std::string>{"n", "x"}));  // "x" is the note's
    app->key_feed.drop_held();
    frame(*app, 10, {press(Key::A), press(Key::G)});  // no previous version: nothing
    EXPECT_FALSE(app->view.show_old);
    EXPECT_TRUE(app->settings.ghost);
    frame(*app, 11, {press(Key::P), press(Key::Slash)});
    EXPECT_TRUE(app->settings.points);
    EXPECT_TRUE(app->edited.focus_goto);
}

// Each character as the window system gives it: the key's press, the character, the release.
std::vector<InputEvent> typing(std::string_view text) {
    std::vector<InputEvent> events;
    for (char ch : text) {
        const bool upper = ch >= 'A' && ch <= 'Z';
        const char lower = upper ? char(ch - 'A' + 'a') : ch;
        const Key key = lower == ' ' ? Key::Space : static_cast<Key>(int(Key::A) + (lower - 'a'));
        const unsigned mods = upper ? unsigned(k_mod_shift) : 0u;
        events.emplace_back(std::in_place_type<KeyEvent>, KeyEvent{key, true, false, mods});
        events.emplace_back(std::in_place_type<TextEvent>, TextEvent{std::string(1, ch)});
        events.emplace_back(std::in_place_type<KeyEvent>, KeyEvent{key, false, false, mods});
    }
    return events;
}

std::string texts_of(const std::vector<InputEvent>& events) {
    std::string out;
    for (const InputEvent& e : events) {
        if (const auto* t = std::get_if<TextEvent>(&e)) out += t->text;
    }
    return out;
}

// However fast the letters follow N or slash, they are the opened field's: held while the
// field is on its way to the keyboard, then given to it in order, none run as a shortcut.
TEST_F(AppFrame, WhatIsTypedBeforeTheOpenedFieldHasTheKeyboardReachesItInOrder) {
    struct Case {
        const char* what;
        const char* opener;                 ///< the key typed first, on item b
        std::vector<std::string> per_frame;  ///< typed in the opener's frame, then one a frame
    };
    const Case cases[] = {
        {"N then \"cab note\" at once", "n", {"cab note"}},
        {"N then a letter a frame", "n", {"", "c", "a", "b", " note"}},
        {"slash then \"xC\" at once", "/", {"xC"}},
        {"slash then a letter a frame", "/", {"", "x", "C"}},
    };
    // The field has the keyboard from the third frame on, as the toolkit gives it.
    constexpr std::size_t k_field_frame = 2;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const std::string name = "typed" + std::to_string(&c - cases) + ".vellumar";
        auto app = open(write_project(fonts / name, {{"a", {'a'}}, {"b", {'b'}}, {"c", {'c'}}}));
        app->go_to_position(1, false);
        std::vector<InputEvent> typed = typing(c.opener == std::string("/") ? "" : "n");
        if (c.opener == std::string("/")) {
            typed = {KeyEvent{Key::Slash, true, false, 0}, TextEvent{"/"}, KeyEvent{Key::Slash, false, false, 0}};
        }
        std::string given;
        std::string typed_in_all;
        for (std::size_t i = 0; i < c.per_frame.size() + 4; ++i) {
            const std::string text = i < c.per_frame.size() ? c.per_frame[i] : "";
            typed_in_all += text;
            std::vector<InputEvent> events = typing(text);
            if (i == 0) events.insert(events.begin(), typed.begin(), typed.end());
            const bool field = i >= k_field_frame;
            const std::vector<InputEvent> frame_events = typed_frame(*app, 1 + 0.02 * double(i), events, field);
            // The opener's own frame reaches the frame whole; it takes out what follows the key.
            if (i == 0) continue;
            if (!field) {
                EXPECT_EQ(texts_of(frame_events), "") << "frame " << i << ": typed before the field was up";
            }
            given += texts_of(frame_events);
        }
        EXPECT_EQ(given, typed_in_all);
        EXPECT_EQ(app->current_item_name(), "b");
        EXPECT_TRUE(app->pass()->st.empty()) << review_json(app->review());
        EXPECT_TRUE(c.opener == std::string("/") ? app->edited.focus_goto : app->edited.focus_note);
        EXPECT_FALSE(app->key_feed.awaiting_field());
    }
}

// A Ctrl shortcut typed right after the letters of a field: the toolkit types a frame's texts
// and reads its presses with the one state of Ctrl it holds in that frame (its first change
// there), and drops the texts it sees with Ctrl down. The letters reach the field with Ctrl as
// it was when they were typed, the shortcut runs after them, and a field's own chord (Ctrl+V,
// Ctrl let go while V is still down) is seen with Ctrl.
TEST_F(AppFrame, ACtrlShortcutRightAfterAFieldsLettersWaitsForThem) {
    const KeyEvent ctrl_down{Key::LeftCtrl, true, false, 0}, ctrl_up{Key::LeftCtrl, false, false, k_mod_ctrl};
    const std::vector<InputEvent> quit = {ctrl_down, KeyEvent{Key::Q, true, false, k_mod_ctrl},
                                          KeyEvent{Key::Q, false, false, k_mod_ctrl}, ctrl_up};
    const auto then = [](std::vector<InputEvent> first, const std::vector<InputEvent>& next) {
        first.insert(first.end(), next.begin(), next.end());
        return first;
    };
    const std::vector<InputEvent> paste = {KeyEvent{Key::V, true, false, k_mod_ctrl}, ctrl_up,
                                           KeyEvent{Key::V, false, false, 0}};
    struct Case {
        const char* what;
        std::vector<std::vector<InputEvent>> frames;  ///< as typed, one list a frame
        bool quits;
        const char* given = "cab note";
        std::size_t pastes = 0;  ///< V seen pressed with Ctrl
    };
    const Case cases[] = {
        {"N, \"cab note\" and Ctrl+Q at once", {then(typing("ncab note"), quit)}, true},
        {"N, then \"cab note\" and Ctrl+Q once the field is up", {typing("n"), {}, {}, then(typing("cab note"), quit)}, true},
        {"Ctrl pressed and let go between N and the letters", {then(typing("n"), {ctrl_down, ctrl_up}), typing("cab note")}, false},
        {"N, \"ab\", then Ctrl+V let go of Ctrl first, and \"z\"",
         {typing("nab"), {}, {}, {}, {ctrl_down}, then(paste, typing("z"))}, false, "abz", 1},
        {"the same typed at once", {then(then(then(typing("nab"), {ctrl_down}), paste), typing("z"))}, false, "abz", 1},
    };
    constexpr std::size_t k_field_frame = 2;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const std::string name = "quit" + std::to_string(&c - cases) + ".vellumar";
        auto app = open(write_project(fonts / name, {{"a", {'a'}}, {"b", {'b'}}, {"c", {'c'}}}));
        shell.close = false;
        bool ctrl = false;  // as typed
        std::string given;
        std::size_t pastes = 0;
        for (std::size_t i = 0; i < c.frames.size() + 6 && !shell.close; ++i) {
            const std::vector<InputEvent> events = i < c.frames.size() ? c.frames[i] : std::vector<InputEvent>{};
            const std::vector<InputEvent> frame_events = typed_frame(*app, 1 + 0.02 * double(i), events, i >= k_field_frame);
            std::optional<bool> toolkit_ctrl;
            for (const InputEvent& e : frame_events) {
                const auto* k = std::get_if<KeyEvent>(&e);
                if (k && k->key == Key::LeftCtrl && !toolkit_ctrl) toolkit_ctrl = k->pressed;
            }
            const bool ctrl_before = ctrl;
            for (const InputEvent& e : frame_events) {
                if (const auto* k = std::get_if<KeyEvent>(&e); k && k->key == Key::LeftCtrl) ctrl = k->pressed;
                if (const auto* k = std::get_if<KeyEvent>(&e); k && k->pressed && !is_modifier(k->key) && i > 0) {
                    EXPECT_EQ(toolkit_ctrl.value_or(ctrl_before), ctrl) << "frame " << i << ": a press seen with Ctrl changed";
                    if (k->key == Key::V && toolkit_ctrl.value_or(ctrl_before)) ++pastes;
                }
                const auto* t = std::get_if<TextEvent>(&e);
                if (!t || i == 0) continue;  // N's frame: it takes out what follows the key
                EXPECT_GE(i, k_field_frame) << "frame " << i << ": typed before the field was up";
                EXPECT_EQ(toolkit_ctrl.value_or(ctrl), ctrl) << "frame " << i << ": \"" << t->text << "\" seen with Ctrl";
                given += t->text;
            }
        }
        EXPECT_EQ(given, c.given);
        EXPECT_EQ(pastes, c.pastes);
        EXPECT_EQ(shell.close, c.quits);
        EXPECT_FALSE(app->settings.points);
        EXPECT_TRUE(app->pass()->st.empty()) << review_json(app->review());
    }
}

// A field that never takes the keyboard holds nothing for ever: what was held comes back.
TEST_F(AppFrame, KeysHeldForAFieldThatNeverComesUpComeBack) {
    auto app = open(abc());
    typed_frame(*app, 1, typing("nx"));
    std::string given;
    for (std::uint32_t i = 0; i <= k_field_wait_frames; ++i) given += texts_of(typed_frame(*app, 2, {}));
    EXPECT_EQ(given, "x");
    EXPECT_FALSE(app->key_feed.awaiting_field());
}

// A click on the drawing may drop a mark, whose note field then comes up; the drawing knows
// only once it has seen the release, a frame after the press at the latest. What is typed from
// the press on waits for it: the new mark's note when one was dropped, ordinary input in order
// when none was.
TEST_F(AppFrame, WhatIsTypedRightAfterAClickWaitsForWhatTheClickOpens) {
    const InputEvent down = PointerEvent{450, 400, true, true};
    const InputEvent up = PointerEvent{450, 400, false, true};
    const auto then = [](std::vector<InputEvent> first, const std::vector<InputEvent>& next) {
        first.insert(first.end(), next.begin(), next.end());
        return first;
    };
    struct Case {
        const char* what;
        std::vector<std::vector<InputEvent>> frames;  ///< as the window gives them, one list a frame
        bool dropped;                                 ///< the drawing of the second frame drops a mark
    };
    const Case cases[] = {
        {"a click and \"apex\" in one frame", {{}, then({down, up}, typing("apex"))}, true},
        {"a press, then the release and \"apex\"", {{}, {down}, then({up}, typing("apex"))}, true},
        {"a click, then \"apex\" a frame later", {{}, {down, up}, typing("apex")}, true},
        {"a click that opens nothing, \"apex\" with it", {{}, then({down, up}, typing("apex"))}, false},
    };
    // The first frame runs before the click: one before any frame would wait for it.
    constexpr std::size_t k_drop_frame = 2;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const std::string name = "clicked" + std::to_string(&c - cases) + ".vellumar";
        auto app = open(write_project(fonts / name, {{"a", {'a'}}, {"b", {'b'}}, {"c", {'c'}}}));
        std::string given;
        for (std::size_t i = 0; i < c.frames.size() + 5; ++i) {
            // The note field has the keyboard from the second frame after the mark's.
            const bool field = c.dropped && i >= k_drop_frame + 2;
            const std::vector<InputEvent> events = i < c.frames.size() ? c.frames[i] : std::vector<InputEvent>{};
            // What the frame itself takes out after the press is not the toolkit's either.
            const std::size_t withdrawn = shell.withdrawn_texts.size();
            std::string frame_given = texts_of(typed_frame(*app, 1 + 0.02 * double(i), events, field));
            for (std::size_t w = withdrawn; w < shell.withdrawn_texts.size(); ++w) {
                const std::size_t at = frame_given.find(shell.withdrawn_texts[w]);
                if (at != std::string::npos) frame_given.erase(at, shell.withdrawn_texts[w].size());
            }
            if (c.dropped && !field) {
                EXPECT_EQ(frame_given, "") << "frame " << i << ": typed before the field was up";
            }
            given += frame_given;
            // As the drawing does when the click lands on an empty spot of the item.
            if (c.dropped && i == k_drop_frame && app->add_mark(0, 12.5, -3.5, "")) app->key_feed.await_field();
        }
        EXPECT_EQ(given, "apex");
        EXPECT_FALSE(app->key_feed.awaiting_field());
        EXPECT_TRUE(app->key_feed.held().empty());
        if (c.dropped) {
            // Neither P (points) nor X (to fix, which takes the new mark away) ran.
            EXPECT_FALSE(app->settings.points);
            ASSERT_EQ(app->pass()->st.size(), 1u) << review_json(app->review());
            EXPECT_EQ(app->pass()->st.begin()->second.m.size(), 1u) << review_json(app->review());
        } else {
            // Given back after the click, the letters are shortcuts as ever.
            EXPECT_TRUE(app->settings.points);
        }
    }
}

// Keys of one action pressed together count once, though the second arrives a frame later.
TEST_F(AppFrame, AChordSpreadOverTwoFramesIsOnePress) {
    struct Case {
        Key first, second;
        std::size_t pos;
        std::string_view status;
    };
    for (const Case& c : {Case{Key::Space, Key::Enter, 1, "ok"}, Case{Key::X, Key::C, 0, "fix"}}) {
        // A font of its own each, so that no case finds the review of another.
        const std::string name = "chord" + std::to_string(int(c.first)) + ".vellumar";
        auto app = open(write_project(fonts / name, {{"a", {'a'}}, {"b", {'b'}}, {"c", {'c'}}}));
        typed_frame(*app, 1, {KeyEvent{c.first, true, false, 0}});
        typed_frame(*app, 1.01, {KeyEvent{c.second, true, false, 0}});
        typed_frame(*app, 1.02, {KeyEvent{c.second, false, false, 0}, KeyEvent{c.first, false, false, 0}});
        EXPECT_EQ(app->nav.pos, c.pos);
        EXPECT_EQ(app->item_status(0), c.status);
    }
}

// A go-to request, and what was typed for it, belong to the font it was made on: another font
// opened before the field came up neither gives its field the keyboard nor gets the letters.
TEST_F(AppFrame, AGoToRequestEndsWithTheFontItWasMadeOn) {
    auto app = open(abc());
    typed_frame(*app, 1, {KeyEvent{Key::Slash, true, false, 0}, TextEvent{"/"}, KeyEvent{Key::Slash, false, false, 0},
                          KeyEvent{Key::B, true, false, 0}, TextEvent{"b"}});
    ASSERT_TRUE(app->edited.focus_goto);
    const auto other = write_project(fonts / "xyz.vellumar", {{"x", {'x'}}, {"y", {'y'}}});
    frame(*app, 1.01, {}, {other});
    ASSERT_EQ(item_names(*app), (std::vector<std::string>{"x", "y"}));
    EXPECT_FALSE(app->edited.focus_goto);
    std::string given;
    for (int i = 0; i < 3; ++i) given += texts_of(typed_frame(*app, 1.02, {}, true));
    EXPECT_EQ(given, "");
}

TEST_F(AppFrame, CommandShortcutsWorkWithoutAFont) {
    auto app = make_app();
    frame(*app, 1, {press(Key::Space), press(Key::C, k_mod_ctrl), press(Key::O, k_mod_ctrl | k_mod_shift)});
    EXPECT_EQ(desktop.dialogs.titles, std::vector<std::string>{"Open a font to review"});
    EXPECT_FALSE(app->message_line.message);  // Ctrl+C alone copies nothing
    desktop.dialogs.folder_answers.push_back(fonts / "abc.vellumar");
    abc();
    run(*app, cmd::UfoFolderDialog{});
    EXPECT_TRUE(app->font);
    frame(*app, 2, {press(Key::W, k_mod_ctrl)});
    EXPECT_FALSE(app->font);
    EXPECT_TRUE(app->nav.items.empty());
    frame(*app, 3, {press(Key::Q, k_mod_ctrl)});
    EXPECT_TRUE(shell.close);
}

TEST_F(AppFrame, MenuCommandsAndItemBarCommands) {
    auto app = open(abc(), Lang::Fr);
    FrameContext f(shell, nullptr);
    for (const AppCommand& command : std::vector<AppCommand>{
             cmd::ApproveNext{}, cmd::SetLanguage{Lang::En}, cmd::OpenHelpPage{help_page_url(Lang::Fr)}})
        app->run(command, f);
    EXPECT_EQ(app->nav.pos, 1u);
    EXPECT_EQ(app->lang, Lang::En);
    EXPECT_EQ(load_settings().lang, Lang::En);  // written at once
    EXPECT_EQ(desktop.dialogs.urls, std::vector<std::string>{help_page_url(Lang::Fr)});
    app->run(cmd::ToggleFix{}, f);
    EXPECT_EQ(app->item_status(1), "fix");
    app->run(cmd::StepBack{}, f);
    EXPECT_EQ(app->nav.pos, 0u);
    app->run(cmd::ApproveNext{}, f);
    EXPECT_EQ(app->nav.pos, 1u);
}

TEST_F(AppFrame, ScriptedKeysFromTheTwentiethFrame) {
    StartOptions start;
    start.fonts = {abc()};
    start.keys = {"x", "zoom:2.5@10;-20", "mark:1;2;Bold;a;b", "mark:1;2;Bold", "zoom:abc", "text:hé", "space", "nope"};
    auto app = make_app(start);
    std::vector<std::pair<std::uint32_t, std::vector<InputEvent>>> fed;
    for (std::uint32_t n = 1; n <= 52; ++n) {
        RawInput input;
        app->raw_input_hook(input);
        if (!input.events.empty()) fed.emplace_back(n, input.events);
        if (n == 24) {
            EXPECT_FLOAT_EQ(app->view.zoom, 2.5f);
            EXPECT_EQ(app->view.pan, std::pair(10.0, -20.0));
        }
        if (n == 28) {
            const Entry* entry = app->entry_of(0);
            ASSERT_TRUE(entry);
            EXPECT_EQ(entry->m, (std::vector<Mark>{{1, 2, "Bold", "a;b"}}));
            EXPECT_FALSE(app->edited.selected_mark);
        }
        if (n == 36) {
            EXPECT_EQ(app->view.zoom, 1);
            EXPECT_FALSE(app->view.pan);
        }
    }
    EXPECT_EQ(app->entry_of(0)->m.size(), 1u);  // three parts: no mark
    ASSERT_EQ(fed.size(), 3u);
    EXPECT_EQ(fed[0].first, 20u);
    EXPECT_EQ(fed[0].second, (std::vector<InputEvent>{KeyEvent{Key::X, true, false, 0}, KeyEvent{Key::X, false, false, 0}}));
    EXPECT_EQ(fed[1].first, 40u);
    EXPECT_EQ(fed[1].second, std::vector<InputEvent>{TextEvent{"hé"}});
    EXPECT_EQ(fed[2].first, 44u);
    EXPECT_TRUE(app->script.scripted_keys.empty());
}

TEST_F(AppFrame, ScreenshotWaitsForTheScriptedKeysAndCloses) {
    StartOptions start;
    start.fonts = {abc()};
    start.keys = {"space"};
    start.screenshot = fonts / "shot.png";
    auto app = make_app(start);
    // The picture also waits for the background compilation: frames go on until it is done.
    for (int n = 1; n <= 6000 && !shell.screenshot; ++n) {
        RawInput input;
        app->raw_input_hook(input);
        frame(*app, n * 0.016, std::move(input.events));
        if (n == 39) {
            EXPECT_FALSE(shell.screenshot);
        }
        if (n >= 40) std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    EXPECT_TRUE(shell.screenshot);
    EXPECT_EQ(app->nav.pos, 1u);
    FrameContext f(shell, nullptr);
    auto image = std::make_shared<RgbaImage>();
    image->width = 2;
    image->height = 1;
    image->pixels.assign(8, 255);
    f.screenshot = image;
    AppProbe{*app}.screenshot_mode_tick(f);
    EXPECT_TRUE(shell.close);
    EXPECT_TRUE(std::filesystem::exists(fonts / "shot.png"));
    EXPECT_FALSE(app->keeper().dirty());
}

TEST_F(AppFrame, ClosedBeforeTheCaptureTheScreenshotRunFails) {
    StartOptions start;
    start.fonts = {abc()};
    start.screenshot = fonts / "shot.png";
    auto app = make_app(start);
    int status = 0;
    app->exit_status = &status;
    frame(*app, 0.1);
    app->on_exit();  // as when a signal closes the window
    EXPECT_EQ(status, 1);
    EXPECT_EQ(desktop.error_lines.size(), 1u);
    EXPECT_FALSE(std::filesystem::exists(fonts / "shot.png"));
}

TEST_F(AppFrame, SetZoomClampsAndRecentres) {
    auto app = make_app();
    const std::pair<float, float> cases[] = {{0.5f, 1}, {1.00005f, 1}, {100, 40}, {2, 2}};
    for (const auto& [given, expected] : cases) {
        app->view.pan = std::pair(1.0, 1.0);
        run(*app, cmd::SetZoom{settle_zoom(given)});
        EXPECT_FLOAT_EQ(app->view.zoom, expected);
        EXPECT_EQ(app->view.pan.has_value(), expected > 1);
    }
}

TEST_F(AppFrame, WindowSizeIsTrackedOutsideScreenshotMode) {
    auto app = make_app();
    FrameContext f(shell, nullptr);
    f.window_w = app->settings.window_w + 0.5f;
    f.window_h = app->settings.window_h;
    const float w = app->settings.window_w;
    app->update(f);
    EXPECT_EQ(app->settings.window_w, w);
    f.window_w = 1000;
    app->update(f);
    EXPECT_EQ(app->settings.window_w, 1000);
}

}  // namespace
}  // namespace control::testing

namespace control::testing {
namespace {

class AppModes : public AppFrame {};

TEST_F(AppModes, EachModeKeepsItsOwnReview) {
    auto app = open(abc());
    const std::filesystem::path glyph_review = app->keeper().path();
    const std::string glyph_key = app->keeper().key();
    run(*app, cmd::ApproveNext{});
    run(*app, cmd::SetReviewMode{ReviewMode::Joins});
    EXPECT_TRUE(std::filesystem::exists(glyph_review));  // saved on the way
    EXPECT_EQ(app->keeper().key(), glyph_key + "\nliaisons");
    EXPECT_NE(app->keeper().path(), glyph_review);
    EXPECT_TRUE(app->pass()->st.empty());
    run(*app, cmd::SetReviewMode{ReviewMode::Glyphs});
    EXPECT_EQ(app->keeper().path(), glyph_review);
    EXPECT_EQ(app->item_status(0), "ok");
    EXPECT_EQ(app->current_item_name(), "b");
}

TEST_F(AppModes, EachNewItemStartsCentredAtZoomOne) {
    auto app = open(abc());
    app->reset_view_on_item_change();
    app->view.zoom = 3;
    app->view.pan = std::pair(1.0, 2.0);
    app->edited.selected_mark = 0;
    app->reset_view_on_item_change();  // the same item: the view stays
    EXPECT_EQ(app->view.zoom, 3);
    run(*app, cmd::ApproveNext{});
    app->reset_view_on_item_change();
    EXPECT_EQ(app->view.zoom, 1);
    EXPECT_FALSE(app->view.pan);
    EXPECT_FALSE(app->edited.selected_mark);
    EXPECT_EQ(app->view.last_item_name, "b");
}

}  // namespace
}  // namespace control::testing
