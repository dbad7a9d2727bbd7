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

fs::path corpus() { return testfiles::corpus_root(); }
const fs::path fixtures = testfiles::fixture("");

void wait_until_no_worker() {
    const auto deadline = std::chrono::steady_clock::now() + 300s;
    while (compile_workers_alive() > 0 && std::chrono::steady_clock::now() < deadline) std::this_thread::sleep_for(20ms);
}

LoadedFont open_compiling(const fs::path& path) {
    auto font = load_font({path}, true);
    EXPECT_TRUE(font) << font.error();
    return font ? std::move(font).value() : LoadedFont{};
}

std::vector<std::string> glyph_names(const std::vector<NamedGlyph>& run) {
    std::vector<std::string> names;
    for (const NamedGlyph& g : run) names.push_back(g.name);
    return names;
}

}  // namespace

TEST(BackgroundCompile, DesignspaceBecomesOneVariableFontShapedWithItsFeatures) {
    LoadedFont f = open_compiling(fixtures / "mutatorsans/MutatorSans.designspace");
    // Until the slot holds a context a source shapes nothing (looked at before the
    // status, so that a pending status proves the shaping saw it pending too).
    const auto early = shape_in_style(f, 0, "TA", {});
    if (poll_compile_status(f).state == CompileState::Pending) {
        EXPECT_EQ(early, std::nullopt);
    }

    const Waited w = wait_for_compilation(f);
    ASSERT_EQ(w.status, (CompileStatus{CompileState::Ready, ""}));
    EXPECT_GT(w.polls, 0) << "the interface kept polling while the worker ran";
    auto context = f.compile->context();
    ASSERT_TRUE(context);
    EXPECT_TRUE(std::holds_alternative<VariableContext>(*context));

    // LightCondensed: T is kerned against A (440 wide, -75), and the designspace
    // rule narrows I in the condensed half; BoldWide keeps I.
    auto run = shape_in_style(f, 0, "TAI", {});
    ASSERT_TRUE(run);
    EXPECT_EQ(glyph_names(*run), (std::vector<std::string>{"T", "A", "I.narrow"}));
    EXPECT_EQ(item_advance(f, "T", 0), 440);
    EXPECT_EQ((*run)[0].advance, 365);
    EXPECT_EQ((*run)[1].pen_x, 365);
    EXPECT_EQ((*run)[2].cluster, 2u);
    auto unkerned = shape_in_style(f, 0, "TA", {{"kern", false}});
    ASSERT_TRUE(unkerned);
    EXPECT_EQ(unkerned->at(0).advance, 440);
    auto wide = shape_in_style(f, 3, "I", {});
    ASSERT_TRUE(wide);
    EXPECT_EQ(glyph_names(*wide), std::vector<std::string>{"I"});

    auto width = shaped_text_width(f, 0, "TA", {});
    ASSERT_TRUE(width);
    EXPECT_EQ(width->advance, 365 + 396);
    EXPECT_EQ(width->glyphs.at(1), (PlacedGlyph{"A", 365, 0}));
    EXPECT_EQ(shape_in_style(f, 4, "TA", {}), std::nullopt) << "no fifth style";
}

TEST(BackgroundCompile, SingleMasterSourceCompilesPerMaster) {
    LoadedFont f = open_compiling(fixtures / "mutatorsans/MutatorSansLightCondensed.ufo");
    ASSERT_EQ(wait_for_compilation(f).status.state, CompileState::Ready);
    auto context = f.compile->context();
    ASSERT_TRUE(context);
    const auto* masters = std::get_if<PerMasterContext>(context.get());
    ASSERT_TRUE(masters);
    ASSERT_EQ(masters->fonts.size(), 1u);
    auto run = shape_in_style(f, 0, "TA", {});
    ASSERT_TRUE(run);
    EXPECT_EQ(run->at(0).advance, 365) << "the UFO's own kerning";
}

TEST(BackgroundCompile, PerMasterContextsSkipTheMastersThatFailed) {
    TempFolder dir;
    // Two masters without axes; the second draws a glyph far outside what a font can hold.
    const std::string masters = R"("masters":[{"id":"m01","name":"Light"},{"id":"m02","name":"Bold"}])";
    LoadedFont f = open_compiling(write_project(
        dir, project_json({glyph_json("n", {0x6E}), glyph_json("o", {0x6F}, {"m01"}, 120),
                           glyph_json("huge", {}, {"m02"}, 100000)},
                          masters)));
    ASSERT_EQ(wait_for_compilation(f).status.state, CompileState::Ready);
    const auto* context = std::get_if<PerMasterContext>(f.compile->context().get());
    ASSERT_TRUE(context);
    ASSERT_EQ(context->fonts.size(), 2u);
    EXPECT_TRUE(context->fonts[0].has_value());
    EXPECT_FALSE(context->fonts[1].has_value());
    auto run = shape_in_style(f, 0, "on", {});
    ASSERT_TRUE(run);
    EXPECT_EQ(glyph_names(*run), (std::vector<std::string>{"o", "n"}));
    EXPECT_EQ(run->at(1).pen_x, 240);
    EXPECT_EQ(shape_in_style(f, 1, "on", {}), std::nullopt);
}

// A discrete width: one variable font per width, and each master's style is shaped
// with the font of its own width, at its own weight.
TEST(BackgroundCompile, DiscreteAxisGivesEachMasterTheFontOfItsOwnValue) {
    LoadedFont f = open_compiling(fixtures / "designer/discrete/Designer.designspace");
    ASSERT_EQ(wait_for_compilation(f).status, (CompileStatus{CompileState::Ready, ""}));
    const auto* parts = std::get_if<DiscreteContext>(f.compile->context().get());
    ASSERT_TRUE(parts);
    ASSERT_EQ(parts->fonts.size(), 2u);
    const std::vector<std::optional<std::size_t>> expected{0, 0, 1, 1};
    EXPECT_EQ(parts->font_of_master, expected);
    for (const core::ShapingFont& part : parts->fonts) {
        ASSERT_EQ(part.axes.size(), 1u);
        EXPECT_EQ(part.axes[0].tag, "wght");
    }
    ASSERT_TRUE(f.model);
    const core::Glyph* a = core::find_glyph(*f.model, "A");
    ASSERT_TRUE(a);
    for (std::size_t style = 0; style < f.model->masters.size(); ++style) {
        auto run = shape_in_style(f, style, "A", {});
        ASSERT_TRUE(run) << style;
        EXPECT_EQ(run->at(0).advance, std::round(a->layers.at(f.model->masters[style].id).width)) << style;
    }
}

TEST(BackgroundCompile, UninterpolableMastersFallBackToOneFontPerMaster) {
    TempFolder dir;
    const std::string axes =
        R"("axes":[{"tag":"wght","name":"Weight","min":300,"default":300,"max":700,"map":[]}],)"
        R"("masters":[{"id":"m01","name":"Light","location":{"wght":300}},{"id":"m02","name":"Bold","location":{"wght":700}}])";
    // o has two contours in Bold, one in Light.
    std::string o = glyph_json("o", {0x6F}, {"m01", "m02"});
    const std::string extra = R"({"nodes":[{"x":10,"y":10,"kind":"Line"},{"x":20,"y":10,"kind":"Line"},{"x":20,"y":20,"kind":"Line"}],"closed":true})";
    const std::size_t bold = o.find("\"m02\"");
    o.insert(o.find("\"closed\":true}", bold) + 14, "," + extra);
    ::testing::internal::CaptureStderr();
    LoadedFont f = open_compiling(write_project(dir, project_json({glyph_json("n", {0x6E}, {"m01", "m02"}), o}, axes)));
    const CompileState state = wait_for_compilation(f).status.state;
    const std::string said = ::testing::internal::GetCapturedStderr();
    ASSERT_EQ(state, CompileState::Ready);
    const auto* context = std::get_if<PerMasterContext>(f.compile->context().get());
    ASSERT_TRUE(context);
    ASSERT_EQ(context->fonts.size(), 2u);
    EXPECT_TRUE(context->fonts[0] && context->fonts[1]);
    EXPECT_TRUE(shape_in_style(f, 1, "no", {}));
    // Said once, with the glyphs that kept the variable build from being made.
    EXPECT_EQ(said, "compilation variable abandonnée, une fonte par master à la place : "
                    "1 glyphe(s) non interpolable(s) : o (Bold : 1 contours contre 2)\n");
}

TEST(BackgroundCompile, FailureCarriesTheCompilersText) {
    TempFolder dir;
    const std::string features = R"("features":"feature liga { sub n o by n_o; } liga;")";
    LoadedFont f = open_compiling(write_project(dir, project_json({glyph_json("n", {0x6E}), glyph_json("o", {0x6F})}, features)));
    const Waited w = wait_for_compilation(f);
    ASSERT_EQ(w.status.state, CompileState::Failed);
    const std::string prefix = std::string(k_context_failed) + " : ";
    ASSERT_EQ(w.status.message.substr(0, prefix.size()), prefix) << w.status.message;
    EXPECT_NE(w.status.message.find("Compiling UFO failed"), std::string::npos) << w.status.message;
    EXPECT_EQ(shape_in_style(f, 0, "no", {}), std::nullopt);

    // A source without any master never compiles, and says so without a reason.
    core::Font empty;
    empty.masters.clear();
    auto outcome = compile_source(empty, 0, [] { return true; });
    ASSERT_TRUE(outcome);
    EXPECT_EQ(std::get<std::string>(*outcome), k_context_failed);
}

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

TEST(BackgroundCompile, ReloadsSupersedeEarlierCompilations) {
    // A source saved again and again: each reload replaces the font under review.
    const fs::path ufo = fixtures / "mutatorsans/MutatorSansLightCondensed.ufo";
    std::vector<std::weak_ptr<CompileSlot>> earlier;
    // The compilations read the fonts themselves, not copies: each lets go of its font once over.
    std::vector<std::weak_ptr<const core::Font>> earlier_models;
    std::optional<LoadedFont> current;
    for (int i = 0; i < 6; ++i) {
        current = open_compiling(ufo);
        ASSERT_TRUE(current->compile);
        earlier.push_back(current->compile);
        earlier_models.push_back(current->model);
        EXPECT_LE(compile_workers_alive(), k_max_compile_workers);
    }
    earlier.pop_back();
    earlier_models.pop_back();
    ASSERT_EQ(wait_for_compilation(*current).status.state, CompileState::Ready);
    wait_until_no_worker();
    for (const auto& slot : earlier) EXPECT_TRUE(slot.expired()) << "nothing is left of a superseded compilation";
    for (const auto& model : earlier_models) EXPECT_TRUE(model.expired()) << "nor of the font it compiled";
    EXPECT_EQ(current->model.use_count(), 1) << "the compilation over, the font is the review's alone";

    // Closing the font while its worker runs: the late result simply dies with the slot.
    std::weak_ptr<CompileSlot> closed;
    std::weak_ptr<const core::Font> closed_model;
    {
        LoadedFont f = open_compiling(ufo);
        closed = f.compile;
        closed_model = f.model;
    }
    wait_until_no_worker();
    EXPECT_TRUE(closed.expired());
    EXPECT_TRUE(closed_model.expired());
}

TEST(BackgroundCompile, SlotTakesOneOutcomeOnly) {
    CompileSlot slot;
    slot.store(std::string("first"));
    slot.store(std::make_shared<const CompiledContext>(PerMasterContext{}));
    EXPECT_EQ(std::get<std::string>(slot.outcome()), "first");
    EXPECT_EQ(slot.context(), nullptr);
}

TEST(BackgroundCompile, SourceSansFailsToCompileButStaysReviewable) {
    // Every build includes feature files this copy lacks.
    REQUIRE_CORPUS_FILE(corpus() / "source-sans-3-roman/SourceSans3VF-Roman.designspace");
    LoadedFont f = open_compiling(corpus() / "source-sans-3-roman/SourceSans3VF-Roman.designspace");
    const Waited w = wait_for_compilation(f);
    ASSERT_EQ(w.status.state, CompileState::Failed);
    EXPECT_EQ(w.status.message.rfind(std::string(k_context_failed) + " : ", 0), 0u) << w.status.message;
    EXPECT_NE(w.status.message.find("featuresVar.fea"), std::string::npos) << w.status.message;
    for (std::size_t style = 0; style < 3; ++style) {
        auto a = item_outline(f, "A", style);
        ASSERT_TRUE(a) << style;
        EXPECT_FALSE(a->empty()) << style;
    }
    EXPECT_EQ(item_outline(f, "AE", 1), core::Path{}) << "a filler layer of the sparse master draws nothing";
    EXPECT_EQ(shape_in_style(f, 0, "A", {}), std::nullopt);
}

TEST(BackgroundCompile, TheFallBackToOneFontPerMasterIsSaidOnceWithTheGlyphsThatCausedIt) {
    // "l" is drawn with a brush in Regular and left a bare skeleton in Bold: the skeletons match,
    // the inked outlines do not.
    core::Font font;
    font.axes = {{"wght", "Weight", 400, 400, 700, {}}};
    font.masters = {core::Master{}, core::Master{}};
    font.masters[0].location = {{"wght", 400}};
    font.masters[1].id = "m02";
    font.masters[1].name = "Bold";
    font.masters[1].location = {{"wght", 700}};
    core::Glyph l;
    l.name = "l";
    l.unicodes = {0x6C};
    l.exported = true;
    core::Contour stroke;
    stroke.nodes = {core::Node{}, core::Node{}};
    stroke.nodes[0].x = 100, stroke.nodes[0].kind = core::NodeKind::Move;
    stroke.nodes[1].x = 100, stroke.nodes[1].y = 600, stroke.nodes[1].kind = core::NodeKind::Line;
    core::Layer regular;
    regular.width = 300;
    regular.contours = {stroke};
    regular.ink = core::Brush{"rond", core::Nib::Round, 60, 60, 1, 0, 0, 0, 0, 0};
    core::Layer bold = regular;
    bold.ink.reset();
    l.layers = {{"m01", regular}, {"m02", bold}};
    font.glyphs = {l};
    core::rebuild_glyph_index(font);
    ::testing::internal::CaptureStderr();
    const auto outcome = compile_source(font, 2, [] { return true; });
    const std::string err = ::testing::internal::GetCapturedStderr();
    ASSERT_TRUE(outcome);
    EXPECT_TRUE(std::holds_alternative<std::shared_ptr<const CompiledContext>>(*outcome));
    const std::string line = core::variable_fallback_line("1 glyphe(s) non interpolable(s) : l (");
    const auto at = err.find(line);
    EXPECT_NE(at, std::string::npos) << err;
    EXPECT_EQ(err.find(core::variable_fallback_line(""), at + 1), std::string::npos) << err;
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
