// A source saved again and again while the program reads and builds it: every read that ends
// is shown, the build of a font replaced ends at once, and what a worker finishes wakes the
// window.
#include "app_fixture.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/types.h>

#include <chrono>
#include <condition_variable>
#include <fstream>
#include <functional>
#include <mutex>
#include <optional>
#include <thread>

#include "base/window_wake.h"
#include "record/review.h"
#include "source/background_compile.h"
#include "source/load_font.h"
#include "test_files.h"
#include "test_processes.h"

namespace control::testing {
namespace app_reload_test {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

void set_mtime(const fs::path& path, int seconds_ahead) {
    fs::last_write_time(path, fs::file_time_type::clock::now() + std::chrono::seconds(seconds_ahead));
}

/// The first `count` glyphs of a, b, c, d…
std::vector<GlyphSpec> glyphs(std::size_t count) {
    std::vector<GlyphSpec> specs;
    for (std::size_t i = 0; i < count; ++i) {
        const char letter = static_cast<char>('a' + i);
        specs.push_back({std::string(1, letter), {static_cast<std::uint32_t>(letter)}});
    }
    return specs;
}

/// A stand-in compiler's body: each run adds a line to `runs`; the first writes its own process
/// id and its child's to `pids` and waits, deaf to a request to end; the later ones give `built`
/// as the font at once.
std::string first_run_hangs(const fs::path& runs, const fs::path& first_run, const fs::path& pids, const fs::path& built) {
    return "echo run >> '" + runs.string() + "'\nif [ ! -e '" + first_run.string() + "' ]; then\n  touch '" +
           first_run.string() + "'\n  trap '' TERM\n  sleep 300 >/dev/null 2>&1 &\n  echo \"$$ $!\" > '" +
           pids.string() + ".part'\n  mv '" + pids.string() + ".part' '" + pids.string() +
           "'\n  wait\n  exit 1\nfi\nwhile [ $# -gt 0 ]; do\n  if [ \"$1\" = --output-path ]; then cp '" +
           built.string() + "' \"$2\"; fi\n  shift\ndone\n";
}

std::size_t line_count(const fs::path& file) {
    std::ifstream in(file);
    std::size_t count = 0;
    for (std::string line; std::getline(in, line);) ++count;
    return count;
}

/// PATH with a stand-in compiler folder first, and a cache folder of the test's own, while it
/// lives.
class StandInCompiler {
public:
    /// `script` is the stand-in's body (after "#!/bin/sh").
    StandInCompiler(const fs::path& folder, const std::string& script)
        : m_path_value((folder / "bin").string() + ":" + path_now()),
          m_cache_value((folder / "cache").string()),
          m_path("PATH", m_path_value.c_str()),
          m_cache("XDG_CACHE_HOME", m_cache_value.c_str()) {
        fs::create_directories(folder / "bin");
        testutil::write_text(folder / "bin" / "fontmake", "#!/bin/sh\n" + script);
        fs::permissions(folder / "bin" / "fontmake", fs::perms::owner_all);
    }

private:
    static std::string path_now() {
        const char* path = std::getenv("PATH");
        return path ? path : "/usr/bin:/bin";
    }
    std::string m_path_value, m_cache_value;
    testutil::ScopedEnv m_path;
    testutil::ScopedEnv m_cache;
};

/// Counts the wakes of the window, from any thread, while it lives.
class WakeCounter {
public:
    WakeCounter() {
        set_window_wake([this] {
            std::lock_guard lock(m_mutex);
            ++m_wakes;
            m_woken.notify_all();
        });
    }
    ~WakeCounter() { set_window_wake({}); }
    WakeCounter(const WakeCounter&) = delete;
    WakeCounter& operator=(const WakeCounter&) = delete;

    int wakes() {
        std::lock_guard lock(m_mutex);
        return m_wakes;
    }
    /// Waits until the window was woken `count` times in all; false after half a minute.
    bool wait_for(int count) {
        std::unique_lock lock(m_mutex);
        return m_woken.wait_for(lock, 30s, [&] { return m_wakes >= count; });
    }

private:
    std::mutex m_mutex;
    std::condition_variable m_woken;
    int m_wakes = 0;
};

/// The designer saves during every read: each read, once it has read the files, saves them
/// again (by default with one more glyph; `save` is told the read's number, from 1) and waits
/// there until the test lets it go. What the reads share with the test outlives it: the last
/// read may still be leaving the hook.
class SavedDuringEachRead {
public:
    using Save = std::function<void(const fs::path& file, int read)>;
    explicit SavedDuringEachRead(fs::path file, Save save = one_more_glyph) : m_state(std::make_shared<State>()) {
        m_state->file = std::move(file);
        set_after_source_read_hook([state = m_state, save = std::move(save)] {
            std::unique_lock lock(state->mutex);
            const int call = ++state->calls;
            save(state->file, call);
            set_mtime(state->file, 10 * call);
            state->changed.notify_all();
            state->changed.wait_for(lock, 1min, [&] { return state->released >= call; });
        });
    }
    ~SavedDuringEachRead() {
        release(1 << 20);
        set_after_source_read_hook({});
    }
    SavedDuringEachRead(const SavedDuringEachRead&) = delete;
    SavedDuringEachRead& operator=(const SavedDuringEachRead&) = delete;

    /// Waits until the read numbered `call` (from 1) is held; false after a minute.
    bool wait_held(int call) {
        std::unique_lock lock(m_state->mutex);
        return m_state->changed.wait_for(lock, 1min, [&] { return m_state->calls >= call; });
    }
    int calls() {
        std::lock_guard lock(m_state->mutex);
        return m_state->calls;
    }
    void release(int call) {
        std::lock_guard lock(m_state->mutex);
        m_state->released = call;
        m_state->changed.notify_all();
    }

    static void one_more_glyph(const fs::path& file, int read) {
        write_project(file, glyphs(4 + static_cast<std::size_t>(read)));
    }

private:
    struct State {
        fs::path file;
        std::mutex mutex;
        std::condition_variable changed;
        int calls = 0;
        int released = 0;
    };
    std::shared_ptr<State> m_state;
};

class AppReload : public AppFixture {
protected:
    /// abc.vellumar (glyphs a, b, c) opened, read again beside the frames, its builds failing
    /// at once.
    std::unique_ptr<App> open_abc() {
        desktop.background_reloads = true;
        abc = write_project(fonts / "abc.vellumar", glyphs(3));
        failing_compiler.emplace(fonts.path() / "compiler", "exit 1\n");
        auto app = open_font(abc);
        EXPECT_TRUE(app->font);
        return app;
    }

    /// A copy of a small UFO whose first build hangs in a stand-in compiler deaf to a request to
    /// end (`first_run_hangs`), the later ones building at once.
    struct HungBuild {
        fs::path runs, ufo;
        pid_t wrapper = 0, sleeper = 0;  ///< the hung run's processes; 0 when it never started
        std::optional<StandInCompiler> compiler;
        /// The hung run's processes ended within ten seconds; else they are killed.
        bool ended() const {
            const bool gone = testprocs::within(10s, [&] { return testprocs::ended(wrapper) && testprocs::ended(sleeper); });
            if (!gone) {
                ::kill(sleeper, SIGKILL);
                ::kill(wrapper, SIGKILL);
            }
            return gone;
        }
    };
    /// The copy opened, once its first build hangs; none when it could not be opened.
    std::unique_ptr<App> open_with_hung_build(HungBuild& hung) {
        const fs::path tmp = fonts.path() / "compiler";
        const fs::path first_run = tmp / "first", pids = tmp / "pids";
        const fs::path built = testfiles::fixture("fonts/TestTTF.ttf");  // a missing fixture fails
        EXPECT_TRUE(fs::exists(built)) << built;
        hung.runs = tmp / "runs";
        hung.compiler.emplace(tmp, first_run_hangs(hung.runs, first_run, pids, built));
        hung.ufo = fonts / "Sans.ufo";
        fs::copy(testfiles::fixture("mutatorsans/MutatorSansLightCondensed.ufo"), hung.ufo, fs::copy_options::recursive);
        auto app = open_font(hung.ufo);
        if (!app->font) {
            ADD_FAILURE() << app->message_line.message.value_or("");
            return nullptr;
        }
        if (!testprocs::within(60s, [&] { return fs::exists(pids); })) {
            ADD_FAILURE() << "the first build never started: " << poll_compile_status(*app->font).message;
            return app;
        }
        std::ifstream(pids) >> hung.wrapper >> hung.sleeper;
        return app;
    }

    /// Frames a few thousandths of a second apart until `seen` says yes; false after a minute.
    bool frames_until(App& app, double& t, const std::function<bool()>& seen) {
        for (const auto deadline = std::chrono::steady_clock::now() + 1min;
             !seen() && std::chrono::steady_clock::now() < deadline;) {
            std::this_thread::sleep_for(2ms);
            frame(app, t += 0.001);
        }
        return seen();
    }

    fs::path abc;
    std::optional<StandInCompiler> failing_compiler;
};

// A save seen while the font shown is still being built: that build is for files that are gone,
// and it would hold its copies of the font beside the read of the new ones. It ends as the read
// begins, even in a compiler that does not listen to a request to end; the read failing (a save
// half written), the font shown is built again.
TEST_F(AppReload, AReadEndsTheBuildItMakesUselessAndAFailedOneBuildsAgain) {
    HungBuild hung;
    auto app = open_with_hung_build(hung);
    ASSERT_TRUE(app && hung.wrapper != 0);
    const fs::path& ufo = hung.ufo;
    const std::uint64_t read = app->font->read_number;

    testutil::write_text(ufo / "fontinfo.plist", "<plist><dict><key>unitsPerEm</key>");
    set_mtime(ufo / "fontinfo.plist", 5);
    double t = 1.6;
    frame(*app, t);  // the check sees the save; the read fails
    ASSERT_TRUE(app->message_line.message.value_or("").starts_with("Could not reload: ")) << *app->message_line.message;
    EXPECT_EQ(app->font->read_number, read);
    const bool ended = hung.ended();
    EXPECT_TRUE(ended) << "the build made useless by the save still runs";
    EXPECT_TRUE(frames_until(*app, t, [&] { return !compile_pending(*app->font); }));
    EXPECT_EQ(poll_compile_status(*app->font).state, CompileState::Ready) << poll_compile_status(*app->font).message;
    EXPECT_TRUE(testprocs::within(30s, [] { return compile_workers_alive() == 0; }));
    EXPECT_EQ(line_count(hung.runs), 2u);
}

}  // namespace app_reload_test

using namespace app_reload_test;

// Each read is overtaken by a save before it ends, the check seeing the save meanwhile: the read
// comes in all the same and the next one starts, so the font shown follows the saves. Those
// fonts are not built (the next read's would replace them); the read that nothing overtakes
// is. The note committed and the one being typed come through every swap.
TEST_F(AppReload, ASourceSavedDuringEveryReadShowsEachReadThatEnds) {
    auto app = open_abc();
    ASSERT_TRUE(app->font);
    const fs::path& file = abc;
    ASSERT_TRUE(app->go_to("b"));
    app->edited.note_draft = "serif";
    run(*app, cmd::CommitNote{});
    double t = 0.01;
    frame(*app, t);
    SavedDuringEachRead saves(file);
    write_project(file, glyphs(4));
    set_mtime(file, 5);
    frame(*app, t = 1.6);  // the check sees the save and starts the first read
    for (int read = 1; read <= 3; ++read) {
        SCOPED_TRACE("read " + std::to_string(read));
        ASSERT_TRUE(saves.wait_held(read));
        // The check sees the save made during the read while the read is held.
        frame(*app, t += 1.6);
        if (read == 2) app->edited.note_draft = "a note being typed";
        saves.release(read);
        ASSERT_TRUE(frames_until(*app, t, [&] { return saves.calls() > read; }));
        EXPECT_EQ(app->font->items.size(), 3u + static_cast<std::size_t>(read)) << "the read that ended is not shown";
        EXPECT_EQ(app->current_item_name(), "b");
        EXPECT_TRUE(app->font->compile_waiting) << "a font the next read replaces is built";
    }
    // The saves stop: the last read is overtaken by none, and its font is built.
    saves.release(4);
    ASSERT_TRUE(frames_until(*app, t, [&] { return app->font->items.size() == 7; }));
    EXPECT_FALSE(app->font->compile_waiting);
    EXPECT_TRUE(frames_until(*app, t, [&] { return !compile_pending(*app->font); }));
    EXPECT_EQ(app->edited.note_draft, "a note being typed");
    const Pass* pass = app->pass();
    ASSERT_TRUE(pass);
    const Entry* entry = find_entry(*pass, "b");
    ASSERT_TRUE(entry);
    EXPECT_EQ(entry->n, "serif");
}

// A save broken while the read before it runs: that read is shown, its build waiting for the
// next read, which fails; the font shown is then built after all.
TEST_F(AppReload, AFontWhoseNextReadFailsIsBuiltAfterAll) {
    auto app = open_abc();
    ASSERT_TRUE(app->font);
    const fs::path& file = abc;
    double t = 0.01;
    frame(*app, t);
    SavedDuringEachRead saves(file, [](const fs::path& saved, int) { testutil::write_text(saved, "{ this is not json"); });
    write_project(file, glyphs(4));
    set_mtime(file, 5);
    frame(*app, t = 1.6);  // the first read starts
    ASSERT_TRUE(saves.wait_held(1));
    frame(*app, t += 1.6);  // the check sees the broken save
    saves.release(1);
    ASSERT_TRUE(frames_until(*app, t, [&] { return app->message_line.message.value_or("").starts_with("Could not reload: "); }));
    EXPECT_EQ(app->font->items.size(), 4u);
    EXPECT_FALSE(app->font->compile_waiting) << "the font shown is never built";
    EXPECT_TRUE(frames_until(*app, t, [&] { return !compile_pending(*app->font); }));
}

// The file-change check's walk and the reload's read each wake the window once done: the frame
// that takes each comes then, the next stage starting in it.
TEST_F(AppReload, AFinishedWalkAndAFinishedReadWakeTheWindow) {
    desktop.background_file_checks = true;
    auto app = open_abc();
    ASSERT_TRUE(app->font);
    const fs::path& file = abc;
    // The build's own wake comes first, out of the way.
    ASSERT_TRUE(testprocs::within(60s, [&] { return !compile_pending(*app->font) && compile_workers_alive() == 0; }));
    double t = 0.01;
    frame(*app, t);
    WakeCounter wakes;
    write_project(file, glyphs(4));
    set_mtime(file, 5);
    frame(*app, t = 1.6);  // starts the walk
    ASSERT_TRUE(wakes.wait_for(1)) << "the walk that found a change did not wake the window";
    frame(*app, t += 0.001);  // takes its verdict and starts the read
    EXPECT_EQ(app->font->items.size(), 3u);
    ASSERT_TRUE(wakes.wait_for(2)) << "the read that ended did not wake the window";
    frame(*app, t += 0.001);  // swaps the font in
    EXPECT_EQ(app->font->items.size(), 4u);
    EXPECT_EQ(app->message_line.message, "Font reloaded");
}

// Two saves a moment apart: the build of the first, under way in a compiler that does not
// listen to a request to end, ends as the second is swapped in; the second's build comes in.
TEST_F(AppReload, ASaveEndsTheBuildOfTheFontItReplaces) {
    // The first run waits; the later ones build at once.
    HungBuild hung;
    auto app = open_with_hung_build(hung);
    ASSERT_TRUE(app && hung.wrapper != 0);
    const fs::path& ufo = hung.ufo;
    const std::weak_ptr<CompileSlot> first_slot = app->font->compile;
    const std::uint64_t read = app->font->read_number;

    std::ofstream(ufo / "features.fea", std::ios::app) << "\n# saved again\n";
    set_mtime(ufo / "features.fea", 5);
    double t = 1.6;
    frame(*app, t);  // the check sees the save, the font is read again and swapped in
    ASSERT_NE(app->font->read_number, read) << app->message_line.message.value_or("not read again");
    const bool ended = hung.ended();
    EXPECT_TRUE(ended) << "the build of the font replaced still runs";
    EXPECT_TRUE(frames_until(*app, t, [&] { return !compile_pending(*app->font); }));
    EXPECT_EQ(poll_compile_status(*app->font).state, CompileState::Ready) << poll_compile_status(*app->font).message;
    EXPECT_TRUE(testprocs::within(30s, [] { return compile_workers_alive() == 0; }));
    EXPECT_TRUE(first_slot.expired());
    EXPECT_EQ(line_count(hung.runs), 2u);
}

}  // namespace control::testing

namespace control::testing {

// A family keeps its layout in files beside the masters: a save of a file the features include
// is a save of the source, read and built again with the code it now holds, as a save inside
// the UFO is.
TEST_F(AppReload, ASaveOfAFileTheFeaturesIncludeIsBuiltAgain) {
    desktop.background_reloads = true;
    const fs::path tmp = fonts.path() / "compiler";
    const fs::path given = tmp / "given";
    // Keeps the feature code each build is given (includes taken in), and builds the fixture.
    const fs::path built = testfiles::fixture("fonts/TestTTF.ttf");  // a missing fixture fails
    ASSERT_TRUE(fs::exists(built)) << built;
    StandInCompiler compiler(tmp, "cat sources/*.ufo/features.fea >> '" + given.string() +
                                      "'\nwhile [ $# -gt 0 ]; do\n  if [ \"$1\" = --output-path ]; then cp '" +
                                      built.string() + "' \"$2\"; fi\n  shift\ndone\n");
    const fs::path ufo = fonts / "sources" / "Sans.ufo";
    fs::create_directories(ufo.parent_path());
    fs::copy(testfiles::fixture("mutatorsans/MutatorSansLightCondensed.ufo"), ufo, fs::copy_options::recursive);
    testutil::write_text(ufo / "features.fea", "include(../otl/main.fea);\n");
    testutil::write_text(fonts / "otl" / "main.fea", "# first layout\n");
    auto app = open_font(ufo);
    ASSERT_TRUE(app->font) << app->message_line.message.value_or("");
    double t = 0.01;
    const auto given_text = [&] { return testutil::read_text(given); };
    ASSERT_TRUE(frames_until(*app, t, [&] { return given_text().find("# first layout") != std::string::npos; }))
        << poll_compile_status(*app->font).message;
    const std::uint64_t read = app->font->read_number;

    testutil::wait_for_file_clock_tick(fonts.path());
    testutil::write_text(fonts / "otl" / "main.fea", "# later layout\n");
    frame(*app, t += 1.6);  // the next check is due
    EXPECT_TRUE(frames_until(*app, t, [&] { return given_text().find("# later layout") != std::string::npos; }))
        << poll_compile_status(*app->font).message;
    EXPECT_NE(app->font->read_number, read);
    EXPECT_TRUE(frames_until(*app, t, [&] { return !compile_pending(*app->font); }));
    EXPECT_EQ(poll_compile_status(*app->font).state, CompileState::Ready) << poll_compile_status(*app->font).message;
}

}  // namespace control::testing

namespace control::testing {

// A filter plugin that the source's lib names, mended on disk to the same length with its time
// put back, is read and built again while the source is open, as a save inside the UFO is: the
// change check watches the files its last build read.
TEST_F(AppReload, AMendOfAFilterPluginIsBuiltAgain) {
    desktop.background_reloads = true;
    const fs::path tmp = fonts.path() / "compiler";
    const fs::path given = tmp / "given";
    const fs::path plugin = fonts / "plugins" / "vellumar_app_filters" / "widen.py";
    testutil::write_text(plugin.parent_path() / "__init__.py", "");
    testutil::write_text(plugin, "WIDTH = 1111\n");
    const std::string python_path = plugin.parent_path().parent_path().string();
    const testutil::ScopedEnv on_path("PYTHONPATH", python_path.c_str());
    // Keeps the plugin's text at each build, and builds the fixture.
    const fs::path built = testfiles::fixture("fonts/TestTTF.ttf");  // a missing fixture fails
    ASSERT_TRUE(fs::exists(built)) << built;
    StandInCompiler compiler(tmp, "cat '" + plugin.string() + "' >> '" + given.string() +
                                      "'\nwhile [ $# -gt 0 ]; do\n  if [ \"$1\" = --output-path ]; then cp '" +
                                      built.string() + "' \"$2\"; fi\n  shift\ndone\n");
    const fs::path ufo = fonts / "Sans.ufo";
    fs::copy(testfiles::fixture("mutatorsans/MutatorSansLightCondensed.ufo"), ufo, fs::copy_options::recursive);
    testutil::write_text(ufo / "lib.plist",
                         "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<plist version=\"1.0\"><dict>"
                         "<key>com.github.googlei18n.ufo2ft.filters</key><array><dict><key>name</key><string>widen"
                         "</string><key>namespace</key><string>vellumar_app_filters</string></dict></array>"
                         "</dict></plist>\n");
    auto app = open_font(ufo);
    ASSERT_TRUE(app->font) << app->message_line.message.value_or("");
    double t = 0.01;
    const auto given_text = [&] { return testutil::read_text(given); };
    ASSERT_TRUE(frames_until(*app, t, [&] { return !compile_pending(*app->font); }));
    ASSERT_NE(given_text().find("WIDTH = 1111"), std::string::npos) << poll_compile_status(*app->font).message;
    const std::uint64_t read = app->font->read_number;

    testutil::wait_for_file_clock_tick(fonts.path());
    struct stat st{};
    ASSERT_EQ(::stat(plugin.c_str(), &st), 0);
    testutil::write_text(plugin, "WIDTH = 2222\n");
    const struct timespec times[2] = {st.st_atim, st.st_mtim};
    ASSERT_EQ(::utimensat(AT_FDCWD, plugin.c_str(), times, 0), 0);
    frame(*app, t += 1.6);  // the next check is due
    EXPECT_TRUE(frames_until(*app, t, [&] { return given_text().find("WIDTH = 2222") != std::string::npos; }))
        << poll_compile_status(*app->font).message;
    EXPECT_NE(app->font->read_number, read);
    EXPECT_TRUE(frames_until(*app, t, [&] { return !compile_pending(*app->font); }));
    EXPECT_EQ(poll_compile_status(*app->font).state, CompileState::Ready) << poll_compile_status(*app->font).message;
}

}  // namespace control::testing
