#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <cmath>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <fstream>
#include <unistd.h>
#include <thread>

#include "test_files.h"
#include "test_processes.h"
#include "base/file_stamp.h"
#include "base/window_wake.h"
#include "compile/compile.h"
#include "source/background_compile.h"
#include "source/item_queries.h"
#include "source/load_font.h"
#include "source_fixtures.h"

using namespace control;
using namespace control::testutil;
namespace fs = std::filesystem;
using namespace std::chrono_literals;

namespace {

const fs::path fixtures = testfiles::fixture("");

}  // namespace

TEST(BackgroundCompile, WithoutCompilationASourceHasFailedWithNoText) {
    auto f = load_font({fixtures / "mutatorsans/MutatorSansLightCondensed.ufo"}, false);
    ASSERT_TRUE(f);
    EXPECT_EQ(poll_compile_status(*f), (CompileStatus{CompileState::Failed, ""}));
    EXPECT_EQ(compile_workers_alive(), 0u);
    auto compiled = load_font({fixtures / "fonts/TestTTF.ttf"}, true);
    ASSERT_TRUE(compiled);
    EXPECT_EQ(poll_compile_status(*compiled).state, CompileState::Ready) << "compiled fonts are ready at once";
    EXPECT_EQ(compile_workers_alive(), 0u);
}

TEST(BackgroundCompile, SlotTakesOneOutcomeOnly) {
    CompileSlot slot;
    slot.store(std::string("first"));
    slot.store(std::make_shared<const CompiledContext>(PerMasterContext{}));
    EXPECT_EQ(std::get<std::string>(slot.outcome()), "first");
    EXPECT_EQ(slot.context(), nullptr);
}

namespace {

/// A stand-in compiler in `bin` that ignores SIGTERM (as does one caught in a long step): it
/// adds a line to `runs` at each start, then writes its and its own child's process ids into
/// `pids` and waits for that child, which ignores the signal too.
void write_deaf_compiler(const fs::path& bin, const fs::path& runs, const fs::path& pids) {
    fs::create_directories(bin);
    write_text(bin / "fontmake", "#!/bin/sh\ntrap '' TERM\necho run >> '" + runs.string() +
                                     "'\nsleep 300 >/dev/null 2>&1 &\necho \"$$ $!\" > '" + pids.string() +
                                     ".part'\nmv '" + pids.string() + ".part' '" + pids.string() + "'\nwait\n");
    fs::permissions(bin / "fontmake", fs::perms::owner_all);
}

std::size_t line_count(const fs::path& file) {
    std::ifstream in(file);
    std::size_t n = 0;
    for (std::string line; std::getline(in, line);) ++n;
    return n;
}

}  // namespace

// Quitting while the variable build of a designspace runs: the build is stopped, not failed,
// so it is neither reported nor followed by one build per master, and the compiler that
// does not listen to the request to end is killed at exit all the same.
TEST(BackgroundCompile, QuittingStopsTheBuildWithoutAFallBackEvenForADeafCompiler) {
    TempFolder tmp;
    const fs::path bin = tmp / "bin", temp = tmp / "temp", runs = tmp / "runs", pids = tmp / "pids";
    fs::create_directories(temp);
    write_deaf_compiler(bin, runs, pids);
    const fs::path source = fixtures / "mutatorsans/MutatorSans.designspace";
    ASSERT_TRUE(fs::exists(source)) << source;
    // In a child: the program's quitting cannot be undone.
    EXPECT_EXIT(
        {
            ::alarm(60);
            const char* path_env = std::getenv("PATH");
            ::setenv("PATH", (bin.string() + ":" + (path_env ? path_env : "/usr/bin:/bin")).c_str(), 1);
            ::setenv("TMPDIR", temp.c_str(), 1);
            // A build an earlier test of this program kept must not stand in for the compiler.
            ::setenv("XDG_CACHE_HOME", (tmp / "cache").c_str(), 1);
            auto font = load_font({source}, true);
            if (!font) std::_Exit(10);
            if (!testprocs::within(30s, [&] { return fs::exists(pids); })) std::_Exit(11);
            pid_t wrapper = 0;
            pid_t compiler = 0;
            std::ifstream(pids) >> wrapper >> compiler;
            const int err_file = ::open((tmp / "err").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
            ::dup2(err_file, 2);
            stop_compiling_for_quit();
            core::stop_compilers_for_exit();  // what the exit does
            if (!testprocs::within(30s, [] { return compile_workers_alive() == 0; })) std::_Exit(12);
            if (line_count(tmp / "err") != 0) std::_Exit(13);  // said nothing
            if (poll_compile_status(*font).state != CompileState::Pending) std::_Exit(14);
            if (line_count(runs) != 1) std::_Exit(15);
            if (!testprocs::within(5s, [&] { return testprocs::ended(wrapper) && testprocs::ended(compiler); }))
                std::_Exit(16);
            if (!testprocs::within(10s, [&] { return fs::is_empty(temp); })) std::_Exit(17);
            // Nothing starts any more.
            auto again = load_font({source}, true);
            if (!again || !testprocs::within(30s, [] { return compile_workers_alive() == 0; })) std::_Exit(18);
            std::_Exit(line_count(runs) == 1 && poll_compile_status(*again).state == CompileState::Pending ? 0 : 19);
        },
        ::testing::ExitedWithCode(0), "");
}

namespace {

/// PATH with `bin` first while it lives, as it was afterwards.
struct PathFirst {
    std::string before;
    bool had = false;
    explicit PathFirst(const fs::path& bin) {
        const char* path = std::getenv("PATH");
        had = path != nullptr;
        before = had ? path : "";
        ::setenv("PATH", (bin.string() + ":" + (had ? before : std::string("/usr/bin:/bin"))).c_str(), 1);
    }
    ~PathFirst() {
        if (had) ::setenv("PATH", before.c_str(), 1);
        else ::unsetenv("PATH");
    }
    PathFirst(const PathFirst&) = delete;
    PathFirst& operator=(const PathFirst&) = delete;
};

/// Three masters on a weight axis that interpolate, one glyph.
core::Font three_masters() {
    core::Font font;
    font.axes = {{"wght", "Weight", 100, 100, 900, {}}};
    font.masters = {core::Master{}, core::Master{}, core::Master{}};
    const char* names[] = {"Light", "Regular", "Bold"};
    for (std::size_t i = 0; i < 3; ++i) {
        font.masters[i].id = "m0" + std::to_string(i + 1);
        font.masters[i].name = names[i];
        font.masters[i].location = {{"wght", 100.0 + 400.0 * static_cast<double>(i)}};
    }
    core::Glyph l;
    l.name = "l";
    l.unicodes = {0x6C};
    l.exported = true;
    core::Contour bar;
    for (const auto& [x, y] : {std::pair{100, 0}, {200, 0}, {200, 600}, {100, 600}}) {
        core::Node n;
        n.x = x, n.y = y, n.kind = core::NodeKind::Line;
        bar.nodes.push_back(n);
    }
    bar.closed = true;
    for (const core::Master& m : font.masters) {
        core::Layer layer;
        layer.width = 300;
        layer.contours = {bar};
        l.layers.emplace(m.id, layer);
    }
    font.glyphs = {l};
    core::rebuild_glyph_index(font);
    return font;
}

}  // namespace

// The variable build fails in the feature code, which every master holds: the first
// master's build fails on the same fault (named by another phase, in another build
// folder), and the build ends there with it, not after one more run per master. Masters
// that build, or a first master failing otherwise, keep the fall-back to every master.
TEST(BackgroundCompile, AFaultEveryMasterSharesEndsTheBuildAtItsFirstMaster) {
    const std::string fault = "features.fea:779:5: Invalid substitution statement";
    const std::string variable = "  -m) echo \"fontmake: Error: In '$2': Generating fonts from Designspace failed: "
                                 "$(dirname \"$2\")/Essai-Light.ufo/" + fault + "\"; exit 1;;\n";
    const fs::path built = fixtures / "fonts/TestTTF.ttf";
    ASSERT_TRUE(fs::exists(built)) << built;
    struct Case {
        const char* what;
        std::string per_master;  ///< what the stand-in does with one master's UFO ($2), into $6
        std::size_t runs;        ///< the compiler runs it takes
        bool ready;
        std::string said;        ///< how the failure ends, when it fails
    };
    const Case cases[] = {
        {"the same fault", "echo \"fontmake: Error: In '$2': Compiling UFO failed: $2/" + fault + "\"; exit 1", 2, false,
         "/" + fault},
        {"masters that build", "cp '" + built.string() + "' \"$6\"", 4, true, ""},
        {"another fault", "echo \"fontmake: Error: In '$2': Compiling UFO failed: $2/features.fea:3:1: Unknown glyph\"; exit 1",
         4, false, "features.fea:3:1: Unknown glyph"},
        // Only the first master's build tells whether they all share it: the first builds,
        // so each of the others is tried, though they fail as the variable build did.
        {"the same fault after a master that builds",
         "case \"$2\" in *Light*) cp '" + built.string() + "' \"$6\";; *) echo \"fontmake: Error: In '$2': "
         "Compiling UFO failed: $2/" + fault + "\"; exit 1;; esac",
         4, true, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TempFolder tmp;
        const fs::path bin = tmp / "bin", runs = tmp / "runs";
        fs::create_directories(bin);
        write_text(bin / "fontmake", "#!/bin/sh\necho \"$1\" >> '" + runs.string() + "'\ncase \"$1\" in\n" + variable +
                                         "esac\n" + c.per_master + "\n");
        fs::permissions(bin / "fontmake", fs::perms::owner_all);
        const PathFirst path(bin);
        // Each case's stand-in builds the same inputs: none may find another case's build kept.
        const std::string cache_home = (tmp / "cache").string();
        const testutil::ScopedEnv cache("XDG_CACHE_HOME", cache_home.c_str());
        ::testing::internal::CaptureStderr();
        const std::optional<CompileOutcome> outcome = compile_source(three_masters(), 3, [] { return true; });
        ::testing::internal::GetCapturedStderr();
        ASSERT_TRUE(outcome);
        EXPECT_EQ(line_count(runs), c.runs);
        if (c.ready) {
            const auto* context = std::get_if<std::shared_ptr<const CompiledContext>>(&*outcome);
            ASSERT_TRUE(context);
            const auto* masters = std::get_if<PerMasterContext>(context->get());
            ASSERT_TRUE(masters);
            EXPECT_EQ(masters->fonts.size(), 3u);
            EXPECT_TRUE(masters->fonts.at(0));
            continue;
        }
        const auto* text = std::get_if<std::string>(&*outcome);
        ASSERT_TRUE(text);
        EXPECT_TRUE(text->starts_with(std::string(k_context_failed) + " : In '")) << *text;
        EXPECT_TRUE(text->ends_with(c.said)) << *text;
        EXPECT_NE(text->find("Compiling UFO failed"), std::string::npos) << *text;
    }
}

// A large source copied for its compilation would take its memory twice over: the
// compilation reads the font under review itself, and lets go of it once over.
TEST(BackgroundCompile, TheCompilationReadsTheFontUnderReviewNotACopy) {
    TempFolder tmp;
    const fs::path bin = tmp / "bin", started = tmp / "started", go_on = tmp / "go-on";
    fs::create_directories(bin);
    write_text(bin / "fontmake", "#!/bin/sh\ntouch '" + started.string() + "'\nwhile [ ! -e '" + go_on.string() +
                                     "' ]; do sleep 0.02; done\nexit 1\n");
    fs::permissions(bin / "fontmake", fs::perms::owner_all);
    // A source no earlier build of this program kept, so that the compiler does run.
    const fs::path ufo = tmp / "Shared.ufo";
    fs::copy(fixtures / "mutatorsans/MutatorSansLightCondensed.ufo", ufo, fs::copy_options::recursive);
    std::ofstream(ufo / "features.fea", std::ios::app) << "\n# " << ::getpid() << ' ' << ufo.string() << '\n';
    const PathFirst path(bin);
    LoadedFont f = open_compiling(ufo);
    ASSERT_TRUE(f.model);
    const bool ran = testprocs::within(60s, [&] { return fs::exists(started); });
    EXPECT_TRUE(ran) << "the compiler never started";
    if (ran) EXPECT_EQ(f.model.use_count(), 2) << "the review's font and its compilation's share";
    write_text(go_on, "");
    wait_until_no_worker();
    EXPECT_EQ(f.model.use_count(), 1);
}

// The font replaced by a newer save (or closed) ends its build there and then: the compiler
// of its variable build, deaf to a request to end, is killed with what it started, no build
// per master follows, nothing is said, and the cache keeps nothing of it.
TEST(BackgroundCompile, AFontLetGoEndsItsRunningBuildAtOnce) {
    TempFolder tmp;
    const fs::path bin = tmp / "bin", runs = tmp / "runs", pids = tmp / "pids", cache = tmp / "cache";
    write_deaf_compiler(bin, runs, pids);
    const PathFirst path(bin);
    const std::string cache_home = cache.string();
    const testutil::ScopedEnv cache_env("XDG_CACHE_HOME", cache_home.c_str());
    const fs::path source = fixtures / "mutatorsans/MutatorSans.designspace";
    ASSERT_TRUE(fs::exists(source)) << source;
    ::testing::internal::CaptureStderr();
    std::optional<LoadedFont> font = open_compiling(source);
    const bool started = testprocs::within(60s, [&] { return fs::exists(pids); });
    pid_t wrapper = 0, compiler = 0;
    std::ifstream(pids) >> wrapper >> compiler;
    const std::weak_ptr<CompileSlot> slot = font->compile;
    font.reset();
    const bool ended = started && testprocs::within(10s, [&] { return testprocs::ended(wrapper) && testprocs::ended(compiler); });
    // Without the mend the test still ends: what the program's exit would do.
    if (!ended) core::stop_running_compilers();
    const bool workers_done = testprocs::within(30s, [] { return compile_workers_alive() == 0; });
    const std::string said = ::testing::internal::GetCapturedStderr();
    ASSERT_TRUE(started) << "the compiler never started";
    EXPECT_TRUE(ended) << "the build of a font let go still runs";
    EXPECT_TRUE(workers_done);
    EXPECT_TRUE(slot.expired());
    EXPECT_EQ(line_count(runs), 1u) << "a build per master followed the ended one";
    EXPECT_EQ(said, "");
    std::error_code ec;
    EXPECT_TRUE(fs::is_empty(cache / "vellumar-control", ec) || ec) << "something of the ended build was kept";
}

// A finished build wakes the window, once its outcome is in the slot: the frame that shows it
// comes then, not at the window's next idle repaint.
TEST(BackgroundCompile, AFinishedBuildWakesTheWindowWithItsOutcomeIn) {
    TempFolder tmp;
    const fs::path bin = tmp / "bin";
    const fs::path built = fixtures / "fonts/TestTTF.ttf";
    ASSERT_TRUE(fs::exists(built)) << built;
    fs::create_directories(bin);
    write_text(bin / "fontmake", "#!/bin/sh\nwhile [ $# -gt 0 ]; do\n  if [ \"$1\" = --output-path ]; then cp '" +
                                     built.string() + "' \"$2\"; fi\n  shift\ndone\n");
    fs::permissions(bin / "fontmake", fs::perms::owner_all);
    const PathFirst path(bin);
    const std::string cache_home = (tmp / "cache").string();
    const testutil::ScopedEnv cache_env("XDG_CACHE_HOME", cache_home.c_str());
    std::mutex mutex;
    std::condition_variable woken;
    std::vector<CompileState> seen_at_wake;
    std::optional<LoadedFont> font;
    {
        std::lock_guard lock(mutex);  // the hook waits until `font` is set
        set_window_wake([&] {
            std::lock_guard held(mutex);
            seen_at_wake.push_back(font ? poll_compile_status(*font).state : CompileState::Pending);
            woken.notify_all();
        });
        font = open_compiling(fixtures / "mutatorsans/MutatorSansLightCondensed.ufo");
    }
    std::unique_lock lock(mutex);
    const bool woke = woken.wait_for(lock, 60s, [&] { return !seen_at_wake.empty(); });
    lock.unlock();
    set_window_wake({});
    wait_until_no_worker();
    ASSERT_TRUE(woke) << "the build ended without waking the window";
    EXPECT_EQ(seen_at_wake, std::vector<CompileState>{CompileState::Ready});
}

namespace {

/// One master, one glyph drawn, of this family (the stand-in compiler below tells the fonts
/// apart by it).
core::Font one_glyph_font(const std::string& family) {
    core::Font font = three_masters();
    font.info.family = family;
    font.axes.clear();
    font.masters.resize(1);
    font.masters[0].location.clear();
    for (core::Glyph& g : font.glyphs) std::erase_if(g.layers, [](const auto& l) { return l.first != "m01"; });
    core::rebuild_glyph_index(font);
    return font;
}

}  // namespace

// Both workers busy, a third compile waits; it is superseded, and the freeing of its font, as
// the worker that ends first finds the queue empty and lets go of the lock, queues another. The
// worker takes that one before it ends, instead of leaving it to wait for the other worker.
TEST(BackgroundCompile, ACompileQueuedAsTheLastWorkerLetsGoIsTaken) {
    static_assert(k_max_compile_workers == 2, "the case fills two workers");
    TempFolder tmp;
    const fs::path bin = tmp / "bin";
    fs::create_directories(bin);
    // "Held…" fonts wait for their go file once started; every build fails at once otherwise.
    write_text(bin / "fontmake", "#!/bin/sh\nfor name in HeldA HeldB; do\n  if grep -q $name \"$2/fontinfo.plist\"; then\n"
                                 "    touch '" + tmp.path().string() + "'/$name.started\n    while [ ! -e '" +
                                     tmp.path().string() + "'/$name.go ]; do sleep 0.02; done\n  fi\ndone\nexit 1\n");
    fs::permissions(bin / "fontmake", fs::perms::owner_all);
    const PathFirst path(bin);
    const std::string cache_home = (tmp / "cache").string();
    const testutil::ScopedEnv cache_env("XDG_CACHE_HOME", cache_home.c_str());
    struct Release {
        fs::path folder;
        ~Release() {
            for (const char* name : {"HeldA.go", "HeldB.go"}) write_text(folder / name, "");
            wait_until_no_worker();
        }
    } release{tmp.path()};

    auto held_b = std::make_shared<CompileSlot>();
    start_compile_worker(std::make_shared<const core::Font>(one_glyph_font("HeldB")), held_b);
    ASSERT_TRUE(testprocs::within(60s, [&] { return fs::exists(tmp / "HeldB.started"); }));
    auto held_a = std::make_shared<CompileSlot>();
    start_compile_worker(std::make_shared<const core::Font>(one_glyph_font("HeldA")), held_a);
    ASSERT_TRUE(testprocs::within(60s, [&] { return fs::exists(tmp / "HeldA.started"); }));
    ASSERT_EQ(compile_workers_alive(), 2u);

    auto late = std::make_shared<CompileSlot>();
    const auto late_font = std::make_shared<const core::Font>(one_glyph_font("Late"));
    auto superseded = std::make_shared<CompileSlot>();
    start_compile_worker(std::shared_ptr<const core::Font>(new core::Font(one_glyph_font("Superseded")),
                                                           [late, late_font](const core::Font* font) {
                                                               delete font;
                                                               start_compile_worker(late_font, late);
                                                           }),
                         superseded);
    superseded.reset();  // saved again before it started

    write_text(tmp / "HeldA.go", "");
    const bool taken = testprocs::within(30s, [&] { return !std::holds_alternative<std::monostate>(late->outcome()); });
    EXPECT_TRUE(taken) << "the compile queued as the worker let go waits for the other worker";
    EXPECT_FALSE(fs::exists(tmp / "HeldB.go"));
}

// The compile hands its slot the files of the plugins its builds read, with the times they were
// read at, for the change check to watch: a filter's package and a feature writer's lone module,
// from a build that fails as from one that is kept and taken again; none for a source that names
// only the toolchain's own or Python's, or no plugin at all.
TEST(BackgroundCompile, TheSlotHoldsThePluginFilesItsBuildsRead) {
    TempFolder tmp;
    const fs::path bin = tmp / "bin", runs = tmp / "runs", plugins = tmp / "plugins";
    const fs::path built = fixtures / "fonts/TestTTF.ttf";
    ASSERT_TRUE(fs::exists(built)) << built;
    write_text(plugins / "vellumar_slot_filters" / "__init__.py", "");
    write_text(plugins / "vellumar_slot_filters" / "widen.py", "WIDTH = 1111\n");
    write_text(plugins / "vellumar_slot_writer.py", "KERN = 1\n");
    const PathFirst path(bin);
    const std::string cache_home = (tmp / "cache").string(), python_path = plugins.string();
    const testutil::ScopedEnv cache_env("XDG_CACHE_HOME", cache_home.c_str());
    const testutil::ScopedEnv python_env("PYTHONPATH", python_path.c_str());
    const std::string filters = "<key>com.github.googlei18n.ufo2ft.filters</key><array><dict><key>name</key>"
                                "<string>widen</string><key>namespace</key><string>";
    const std::string writers = "<key>com.github.googlei18n.ufo2ft.featureWriters</key><array><dict><key>class</key>"
                                "<string>Kern</string><key>module</key><string>";
    const struct Case {
        const char* what;
        std::string lib;  ///< the master's compiler lib entries
        bool fails;       ///< the compiler refuses the source
        std::vector<fs::path> files;
    } cases[] = {
        {"a filter's package", filters + "vellumar_slot_filters</string></dict></array>", false,
         {plugins / "vellumar_slot_filters" / "__init__.py", plugins / "vellumar_slot_filters" / "widen.py"}},
        {"a feature writer's lone module, whose build fails", writers + "vellumar_slot_writer</string></dict></array>",
         true, {plugins / "vellumar_slot_writer.py"}},
        {"the standard library's and the toolchain's",
         filters + "json</string></dict></array>" + writers + "glyphsLib.featureWriters</string></dict></array>", false,
         {}},
        {"no plugin", "", false, {}},
    };
    // Each file as its path and time, for the failures to tell.
    const auto listed = [](const std::vector<core::PluginFile>& files) {
        std::vector<std::string> lines;
        for (const core::PluginFile& f : files)
            lines.push_back(f.path.string() + " " + std::to_string(f.stamp.time_since_epoch().count()));
        return lines;
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        fs::remove(runs);
        write_text(bin / "fontmake", "#!/bin/sh\necho run >> '" + runs.string() + "'\n" +
                                         (c.fails ? "echo \"fontmake: Error: In '$2': a broken plugin\"; exit 1\n"
                                                  : "while [ $# -gt 0 ]; do\n  if [ \"$1\" = --output-path ]; then cp '" +
                                                        built.string() + "' \"$2\"; fi\n  shift\ndone\n"));
        fs::permissions(bin / "fontmake", fs::perms::owner_all);
        core::Font font = one_glyph_font("Plugins");
        font.masters[0].compiler_lib =
            "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<plist version=\"1.0\"><dict>" + c.lib + "</dict></plist>\n";
        const auto shared = std::make_shared<const core::Font>(std::move(font));
        std::vector<core::PluginFile> expected;
        for (const fs::path& file : c.files) expected.push_back({file, *newest_file_time(file)});
        // Built, then taken from what the first build kept.
        for (const char* build : {"built", "kept"}) {
            SCOPED_TRACE(build);
            auto slot = std::make_shared<CompileSlot>();
            start_compile_worker(shared, slot);
            ASSERT_TRUE(testprocs::within(60s, [&] { return !std::holds_alternative<std::monostate>(slot->outcome()); }));
            EXPECT_EQ(std::holds_alternative<std::string>(slot->outcome()), c.fails);
            EXPECT_EQ(listed(slot->plugin_files()), listed(expected));
        }
        EXPECT_EQ(line_count(runs), 1u) << "the second build was not the one kept";
        wait_until_no_worker();
    }
}
