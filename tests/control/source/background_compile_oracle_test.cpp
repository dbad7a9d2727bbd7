/*
 * Checks the background compilation started by open_compiling. A designspace gives a
 * VariableContext; a single UFO, masters without axes, or masters that cannot interpolate give a
 * PerMasterContext, where a failed master leaves an empty slot. A discrete axis gives a
 * DiscreteContext. Shaping through shape_in_style answers nullopt until a context exists, and also
 * for a failed build, a missing style or a failed master. Failures carry the compiler's text after
 * k_context_failed. Reloading or closing a font releases the earlier slot and the model it
 * compiled once no worker is left.
 */
#include <gtest/gtest.h>

#include <chrono>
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

// Root of the external corpus, whose tests first require their files with REQUIRE_CORPUS_FILE.
fs::path corpus() { return testfiles::corpus_root(); }
const fs::path fixtures = testfiles::fixture("");

// Keeps only glyph names, so substitutions and glyph order can be compared as one vector.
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
    // Checked only when still pending: a fast worker may already be done, and then the early
    // result proves nothing.
    if (poll_compile_status(f).state == CompileState::Pending) {
        EXPECT_EQ(early, std::nullopt);
    }

    // Gives the final status and how many polls it took.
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
    // The kerned advance: T's 440 plus the -75 pair gives 365.
    EXPECT_EQ((*run)[0].advance, 365);
    // A starts where T's kerned advance ends.
    EXPECT_EQ((*run)[1].pen_x, 365);
    // Clusters index the input text, so the third character's glyph is cluster 2, after its
    // substitution.
    EXPECT_EQ((*run)[2].cluster, 2u);
    // Turning kern off restores T's plain 440.
    auto unkerned = shape_in_style(f, 0, "TA", {{"kern", false}});
    ASSERT_TRUE(unkerned);
    EXPECT_EQ(unkerned->at(0).advance, 440);
    auto wide = shape_in_style(f, 3, "I", {});
    ASSERT_TRUE(wide);
    EXPECT_EQ(glyph_names(*wide), std::vector<std::string>{"I"});

    auto width = shaped_text_width(f, 0, "TA", {});
    ASSERT_TRUE(width);
    // T's kerned 365 plus A's advance of 396.
    EXPECT_EQ(width->advance, 365 + 396);
    EXPECT_EQ(width->glyphs.at(1), (PlacedGlyph{"A", 365, 0}));
    // Styles are indexed from 0 and the designspace has four, so index 4 answers nothing.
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
    // The build is Ready even though one master failed; the failure shows only in the per-master
    // slots.
    ASSERT_EQ(wait_for_compilation(f).status.state, CompileState::Ready);
    const auto* context = std::get_if<PerMasterContext>(f.compile->context().get());
    ASSERT_TRUE(context);
    ASSERT_EQ(context->fonts.size(), 2u);
    EXPECT_TRUE(context->fonts[0].has_value());
    // The huge glyph sank the second master, whose slot stays empty instead of dropping out, so
    // indices still match styles.
    EXPECT_FALSE(context->fonts[1].has_value());
    auto run = shape_in_style(f, 0, "on", {});
    ASSERT_TRUE(run);
    EXPECT_EQ(glyph_names(*run), (std::vector<std::string>{"o", "n"}));
    EXPECT_EQ(run->at(1).pen_x, 240);
    // Style 1 maps to the failed master and shapes nothing.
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
    // Masters 0 and 1 use font 0, masters 2 and 3 use font 1.
    const std::vector<std::optional<std::size_t>> expected{0, 0, 1, 1};
    EXPECT_EQ(parts->font_of_master, expected);
    for (const core::ShapingFont& part : parts->fonts) {
        ASSERT_EQ(part.axes.size(), 1u);
        // The discrete width is split into separate fonts, so each part keeps wght as its only
        // axis.
        EXPECT_EQ(part.axes[0].tag, "wght");
    }
    ASSERT_TRUE(f.model);
    const core::Glyph* a = core::find_glyph(*f.model, "A");
    ASSERT_TRUE(a);
    for (std::size_t style = 0; style < f.model->masters.size(); ++style) {
        auto run = shape_in_style(f, style, "A", {});
        ASSERT_TRUE(run) << style;
        // Each style's advance of A equals its own master's layer width, rounded.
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
    // Search from Bold's layer only, so the extra contour goes there and not into Light's.
    const std::size_t bold = o.find("\"m02\"");
    // 14 is the length of "closed":true}, so the insertion lands just after Bold's first contour
    // closes.
    o.insert(o.find("\"closed\":true}", bold) + 14, "," + extra);
    ::testing::internal::CaptureStderr();
    LoadedFont f = open_compiling(write_project(dir, project_json({glyph_json("n", {0x6E}, {"m01", "m02"}), o}, axes)));
    const CompileState state = wait_for_compilation(f).status.state;
    const std::string said = ::testing::internal::GetCapturedStderr();
    ASSERT_EQ(state, CompileState::Ready);
    const auto* context = std::get_if<PerMasterContext>(f.compile->context().get());
    ASSERT_TRUE(context);
    ASSERT_EQ(context->fonts.size(), 2u);
    // With the variable build abandoned, both masters still get a font of their own.
    EXPECT_TRUE(context->fonts[0] && context->fonts[1]);
    EXPECT_TRUE(shape_in_style(f, 1, "no", {}));
    // Said once, with the glyphs that kept the variable build from being made.
    EXPECT_EQ(said, "compilation variable abandonnée, une fonte par master à la place : "
                    "1 glyphe(s) non interpolable(s) : o (Bold : 1 contours contre 2)\n");
}

TEST(BackgroundCompile, FailureCarriesTheCompilersText) {
    TempFolder dir;
    // The liga rule names n_o, a glyph the project does not have, so the feature compiler fails.
    const std::string features = R"("features":"feature liga { sub n o by n_o; } liga;")";
    LoadedFont f = open_compiling(write_project(dir, project_json({glyph_json("n", {0x6E}), glyph_json("o", {0x6F})}, features)));
    const Waited w = wait_for_compilation(f);
    ASSERT_EQ(w.status.state, CompileState::Failed);
    // The message must begin with k_context_failed and " : ", then the compiler's own text.
    const std::string prefix = std::string(k_context_failed) + " : ";
    ASSERT_EQ(w.status.message.substr(0, prefix.size()), prefix) << w.status.message;
    EXPECT_NE(w.status.message.find("Compiling UFO failed"), std::string::npos) << w.status.message;
    EXPECT_EQ(shape_in_style(f, 0, "no", {}), std::nullopt);

    // A source without any master never compiles, and says so without a reason.
    core::Font empty;
    empty.masters.clear();
    // The outcome holds either a context or a failure text; with no master at all it is the bare
    // k_context_failed.
    auto outcome = compile_source(empty, 0, [] { return true; });
    ASSERT_TRUE(outcome);
    EXPECT_EQ(std::get<std::string>(*outcome), k_context_failed);
}

TEST(BackgroundCompile, ReloadsSupersedeEarlierCompilations) {
    // A source saved again and again: each reload replaces the font under review.
    const fs::path ufo = fixtures / "mutatorsans/MutatorSansLightCondensed.ufo";
    // Weak pointers, so holding them never keeps a superseded compilation or font alive.
    std::vector<std::weak_ptr<CompileSlot>> earlier;
    // The compilations read the fonts themselves, not copies: each lets go of its font once over.
    std::vector<std::weak_ptr<const core::Font>> earlier_models;
    std::optional<LoadedFont> current;
    for (int i = 0; i < 6; ++i) {
        current = open_compiling(ufo);
        ASSERT_TRUE(current->compile);
        earlier.push_back(current->compile);
        earlier_models.push_back(current->model);
        // However many reloads, the live workers stay within k_max_compile_workers.
        EXPECT_LE(compile_workers_alive(), k_max_compile_workers);
    }
    // The last entry belongs to current, which must stay alive.
    earlier.pop_back();
    earlier_models.pop_back();
    ASSERT_EQ(wait_for_compilation(*current).status.state, CompileState::Ready);
    // A superseded worker may still hold its slot and font, so expiry is checked only once every
    // worker has ended.
    wait_until_no_worker();
    for (const auto& slot : earlier) EXPECT_TRUE(slot.expired()) << "nothing is left of a superseded compilation";
    for (const auto& model : earlier_models) EXPECT_TRUE(model.expired()) << "nor of the font it compiled";
    // Once the worker is gone, nothing else shares the model.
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

TEST(BackgroundCompile, SourceSansFailsToCompileButStaysReviewable) {
    // Every build includes feature files this copy lacks.
    REQUIRE_CORPUS_FILE(corpus() / "source-sans-3-roman/SourceSans3VF-Roman.designspace");
    LoadedFont f = open_compiling(corpus() / "source-sans-3-roman/SourceSans3VF-Roman.designspace");
    const Waited w = wait_for_compilation(f);
    ASSERT_EQ(w.status.state, CompileState::Failed);
    // rfind from position 0 tests that the message starts with the prefix.
    EXPECT_EQ(w.status.message.rfind(std::string(k_context_failed) + " : ", 0), 0u) << w.status.message;
    EXPECT_NE(w.status.message.find("featuresVar.fea"), std::string::npos) << w.status.message;
    // Even with the build failed, outlines still come from the source for each of the first three
    // styles.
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
    // The comma operator sets two fields per line.
    stroke.nodes[0].x = 100, stroke.nodes[0].kind = core::NodeKind::Move;
    stroke.nodes[1].x = 100, stroke.nodes[1].y = 600, stroke.nodes[1].kind = core::NodeKind::Line;
    core::Layer regular;
    regular.width = 300;
    regular.contours = {stroke};
    regular.ink = core::Brush{"rond", core::Nib::Round, 60, 60, 1, 0, 0, 0, 0, 0};
    core::Layer bold = regular;
    // Bold has the same skeleton but no brush, so its inked outline differs from Regular's.
    bold.ink.reset();
    l.layers = {{"m01", regular}, {"m02", bold}};
    font.glyphs = {l};
    // Rebuilt after the glyph list is replaced, before the font is compiled.
    core::rebuild_glyph_index(font);
    ::testing::internal::CaptureStderr();
    const auto outcome = compile_source(font, 2, [] { return true; });
    const std::string err = ::testing::internal::GetCapturedStderr();
    ASSERT_TRUE(outcome);
    // The build still succeeds, as per-master fonts.
    EXPECT_TRUE(std::holds_alternative<std::shared_ptr<const CompiledContext>>(*outcome));
    // The fallback line naming l, cut before its details so only the glyph name is matched.
    const std::string line = core::variable_fallback_line("1 glyphe(s) non interpolable(s) : l (");
    const auto at = err.find(line);
    EXPECT_NE(at, std::string::npos) << err;
    // Searching past the first hit for any fallback line finds none, so it was said once.
    EXPECT_EQ(err.find(core::variable_fallback_line(""), at + 1), std::string::npos) << err;
}
