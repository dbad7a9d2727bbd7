/*
 * Exports fonts to build folders and checks what lands on disk. There is one UFO per master, plus
 * a designspace document when the font has axes and more than one master. Each test starts from
 * two_master_font() or a loaded fixture, exports into a TempFolder that is removed afterwards, and
 * then compares one of three things: the sorted folder listing, the text of a written file, or the
 * returned Result's error. Together the tests cover file naming, feature text, stopping a write
 * part way, error texts, per-source includes and leaving out unnamed instances. The last test
 * checks the block stripping that composed feature text relies on.
 */
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

#include "collide/feature_composition.h"
#include "core/build_test_support.h"
#include "features/feature_text.h"
#include "test_files.h"
#include "ufo/designspace_import.h"
#include "ufo/designspace_writer.h"

namespace designspace_writer_test {

using namespace core;
using namespace core::testing;
namespace fs = std::filesystem;

namespace {

// Lists the folder's direct entries in byte order, so the directory iterator's unspecified order
// does not matter. The expected lists are written in this order. For example,
// "Mon_Sans-Bold-m02.ufo" sorts before "Mon_Sans-Bold.ufo" because '-' (0x2D) comes before '.'
// (0x2E).
std::vector<std::string> entries(const fs::path& folder) {
    std::vector<std::string> names;
    for (const auto& e : fs::directory_iterator(folder)) names.push_back(e.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
}

// Reads a whole file into a string through its buffer, keeping every byte, including line ends.
std::string read_text(const fs::path& path) {
    std::ifstream in(path);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

}  // namespace

// The UFO name is the family with spaces turned into underscores, then the master name. A name
// already taken gets the master id added, and a name taken again after that gets "-2". Names that
// differ only in case count as taken.
TEST(DesignspaceExport, MasterFileNamesNeverCollide) {
    struct Case {
        const char* family;
        std::vector<std::pair<const char*, const char*>> masters;  // id, name
        std::vector<std::string> files;
    };
    // The third case shows both steps. "Bold" for m01 gives Mon_Sans-Bold.ufo, the next "Bold" for
    // m02 gives Mon_Sans-Bold-m02.ufo, and the repeated m02 "Bold" gives Mon_Sans-Bold-m02-2.ufo.
    // With an empty family the names fall back to "Fonte".
    const Case cases[] = {
        {"Mon Sans", {{"m01", "Bold"}, {"m02", "Bold"}}, {"Mon_Sans-Bold-m02.ufo", "Mon_Sans-Bold.ufo", "Mon_Sans.designspace"}},
        // Only the case differs: on a case-insensitive disk they would be one folder.
        {"Mon Sans", {{"m01", "Bold"}, {"m02", "bold"}}, {"Mon_Sans-Bold.ufo", "Mon_Sans-bold-m02.ufo", "Mon_Sans.designspace"}},
        {"Mon Sans",
         {{"m01", "Bold"}, {"m02", "Bold"}, {"m02", "Bold"}},
         {"Mon_Sans-Bold-m02-2.ufo", "Mon_Sans-Bold-m02.ufo", "Mon_Sans-Bold.ufo", "Mon_Sans.designspace"}},
        {"", {{"m01", "Regular"}, {"m02", "Bold"}}, {"Fonte-Bold.ufo", "Fonte-Regular.ufo", "Fonte.designspace"}},
    };
    for (const Case& c : cases) {
        Font f = two_master_font();
        f.info.family = c.family;
        // Growing the list copies the second master into each new slot, so an added master is
        // complete before its id and name are overwritten. With two masters this resize changes
        // nothing.
        f.masters.resize(c.masters.size(), f.masters[1]);
        for (std::size_t i = 0; i < c.masters.size(); ++i) {
            f.masters[i].id = c.masters[i].first;
            f.masters[i].name = c.masters[i].second;
        }
        TempFolder dir;
        Result<fs::path> out = export_designspace(f, dir.path / "build", true);
        ASSERT_TRUE(out) << out.error();
        EXPECT_EQ(out->extension(), ".designspace");
        // The listing holds the designspace document beside the UFOs, so every case expects
        // exactly one .designspace entry.
        EXPECT_EQ(entries(dir.path / "build"), c.files) << c.family;
    }
}

// Without axes, the export writes each master's UFO and no designspace. The returned path is the
// Regular UFO.
TEST(DesignspaceExport, SingleUfoWithoutAxisOrSecondMaster) {
    Font no_axis = two_master_font();
    no_axis.axes.clear();
    TempFolder a;
    Result<fs::path> out = export_designspace(no_axis, a.path, true);
    ASSERT_TRUE(out) << out.error();
    EXPECT_EQ(out->filename(), "Essai_Compil-Regular.ufo");
    EXPECT_EQ(entries(a.path), (std::vector<std::string>{"Essai_Compil-Bold.ufo", "Essai_Compil-Regular.ufo"}));

    // One master on an axis: its intermediate layers still go into its UFO.
    Font one = two_master_font();
    one.masters.resize(1);
    // Copies glyph 0's m01 layer under an intermediate-layer id. With a single master and no
    // designspace, this layer must still reach the UFO as its own glyphs.{wght=550} folder.
    one.glyphs[0].layers["{wght=550}"] = one.glyphs[0].layers["m01"];
    TempFolder b;
    out = export_designspace(one, b.path, true);
    ASSERT_TRUE(out) << out.error();
    EXPECT_EQ(entries(b.path), std::vector<std::string>{"Essai_Compil-Regular.ufo"});
    EXPECT_TRUE(fs::exists(*out / "glyphs.{wght=550}" / "f.glif"));
}

// The written features.fea holds the composed text only when auto_features is set. Otherwise it
// holds the font's text unchanged, old generated block included.
TEST(DesignspaceExport, FeatureTextComposedOnlyWithAutoFeatures) {
    Font f = two_master_font();
    const std::string old_block =
        std::string(auto_block_start) + "\nfeature smcp { sub a by a.sc; } smcp;\n" + std::string(auto_block_end) + "\n";
    f.features = old_block + "# user\n";
    for (bool automatic : {false, true}) {
        f.auto_features = automatic;
        TempFolder dir;
        ASSERT_TRUE(export_designspace(f, dir.path, true));
        Font composed = f;
        // Composing a copy gives the expected text without hard-coding what composition produces.
        compose_feature_text(composed);
        EXPECT_EQ(read_text(dir.path / "Essai_Compil-Bold.ufo" / "features.fea"),
                  automatic ? composed.features : f.features);
        // The export never changes the font's own feature text, in either mode.
        EXPECT_EQ(f.features, old_block + "# user\n");
    }
}

// A build made useless (its font replaced by a newer save) stops writing at the next glyph it
// comes to, whether it is still making the UFO or already writing its files: a large source
// takes a second to write, holding a second copy of its glyphs all the while.
TEST(DesignspaceExport, AStoppedCompileWriteEndsAtOnce) {
    Font font = two_master_font();
    // Adds 200 copies of the first glyph so that a write takes many glyph steps. The unicodes are
    // cleared so no two glyphs claim the same code point.
    for (int i = 0; i < 200; ++i) {
        Glyph glyph = font.glyphs.front();
        glyph.name = "g" + std::to_string(i);
        glyph.unicodes.clear();
        font.glyphs.push_back(std::move(glyph));
    }
    // The glyphs were appended directly, so the index must be rebuilt before exporting.
    rebuild_glyph_index(font);
    for (const int stop_at : {1, 2, 40}) {
        SCOPED_TRACE(stop_at);
        TempFolder folder;
        int asked = 0;
        // The callback counts how often it is asked and answers true from its stop_at-th call on.
        // With 1 the write stops at the first check; with 40 it stops after 39 checks.
        const WriteStopped stopped = [&] { return ++asked >= stop_at; };
        Result<CompileSources> written = export_compile_sources(font, folder.path / "build", stopped);
        ASSERT_FALSE(written);
        EXPECT_EQ(written.error(), k_write_stopped);
        std::size_t glyph_files = 0;
        for (const auto& entry : fs::recursive_directory_iterator(folder.path / "build"))
            glyph_files += entry.path().extension() == ".glif";
        // Fewer than 40 glyph files across all UFOs shows that the write ended soon after the
        // first true answer, whether it came while the UFO was being built or while files were
        // being written.
        EXPECT_LT(glyph_files, 40u) << "it went on writing after it was told to stop";
    }
    TempFolder folder;
    // A callback that never asks to stop lets the same font export, so each failure above comes
    // from the callback.
    EXPECT_TRUE(export_compile_sources(font, folder.path / "build", [] { return false; }));
}

TEST(DesignspaceExport, FailsWithTheSystemText) {
    TempFolder dir;
    std::ofstream(dir.path / "file") << "x";
    // The target lies below a regular file, so creating the folder fails. The error passes on the
    // system's message text.
    Result<fs::path> out = export_designspace(two_master_font(), dir.path / "file" / "sub", true);
    ASSERT_FALSE(out);
    EXPECT_NE(out.error().find("Not a directory"), std::string::npos) << out.error();
}

// Each source's includes are taken in from its own folder, even where its feature text reads
// as the default source's: the same statement names another file there.
TEST(DesignspaceExport, EachSourcesIncludesComeFromItsOwnFolder) {
    const fs::path fixture = testfiles::fixture("designer/include");
    ASSERT_TRUE(fs::exists(fixture / "Designer-Light.ufo")) << fixture;
    TempFolder folder;
    const struct {
        const char* ufo;
        const char* sub;
        const char* text;
    } sources[] = {{"Designer-Light.ufo", "light", "# the light folder's\n"},
                   {"Designer-Bold.ufo", "bold", "# the bold folder's\n"}};
    for (const auto& s : sources) {
        const fs::path ufo = folder.path / s.sub / s.ufo;
        fs::create_directories(ufo.parent_path());
        // Each fixture UFO goes into its own subfolder. Every features.fea gets the same include
        // statement, but shared.fea differs per folder, so only resolving relative to each
        // source's folder finds the right text.
        fs::copy(fixture / s.ufo, ufo, fs::copy_options::recursive);
        std::ofstream(ufo / "features.fea") << "include(shared.fea);\n";
        std::ofstream(folder.path / s.sub / "shared.fea") << s.text;
    }
    // Light sits at weight 0, the axis default, so it is the default source.
    std::ofstream(folder.path / "Designer.designspace")
        << "<designspace format=\"4.1\"><axes><axis tag=\"wght\" name=\"weight\" minimum=\"0\" maximum=\"1000\" "
           "default=\"0\"/></axes><sources>"
           "<source filename=\"light/Designer-Light.ufo\"><location><dimension name=\"weight\" xvalue=\"0\"/>"
           "</location></source>"
           "<source filename=\"bold/Designer-Bold.ufo\"><location><dimension name=\"weight\" xvalue=\"1000\"/>"
           "</location></source></sources></designspace>";
    Result<Font> font = load_designspace(folder.path / "Designer.designspace");
    ASSERT_TRUE(font) << font.error();
    Result<CompileSources> written = export_compile_sources(*font, folder.path / "build");
    ASSERT_TRUE(written) << written.error();
    ASSERT_EQ(written->features.size(), 2u);
    for (std::size_t i = 0; i < 2; ++i) {
        SCOPED_TRACE(sources[i].ufo);
        // Both the in-memory compiled text and the copy written to disk must hold the source's own
        // folder's text.
        EXPECT_NE(written->features[i].code.text.find(sources[i].text), std::string::npos)
            << written->features[i].code.text;
        EXPECT_NE(read_text(written->features[i].copy).find(sources[i].text), std::string::npos);
    }
}

TEST(FeatureText, StripsGeneratedBlocks) {
    const std::string cs(collisions_block_start), ce(collisions_block_end);
    const std::string os(old_collisions_block_start), oe(old_collisions_block_end);
    const std::string as(auto_block_start), ae(auto_block_end);
    struct Case {
        std::string text, user;
    };
    // When both the older and the newer collision markers are present, only the older pair is
    // removed. When the newer pair appears twice, only the first block goes. A start marker with
    // no end, or an end before any start, leaves the text as it is.
    const Case cases[] = {
        {"A\n" + cs + "\nblock\n" + ce + "\nB", "A\nB"},
        {ce + "\n" + cs + "\nblock\n", ce + "\n" + cs + "\nblock\n"},  // end before start: kept
        {cs + "\nno end\n", cs + "\nno end\n"},
        {os + "\nold\n" + oe + "\n" + cs + "\nnew\n" + ce + "\nU", cs + "\nnew\n" + ce + "\nU"},  // older pair only
        {cs + "\n1\n" + ce + "\n" + cs + "\n2\n" + ce + "\nU", cs + "\n2\n" + ce + "\nU"},
        {as + "\nauto\n" + ae + "\n" + cs + "\nc\n" + ce + "\nU", "U"},
    };
    for (const Case& c : cases) {
        Font f = default_font();
        f.features = c.text;
        EXPECT_EQ(strip_auto_block(f), c.user) << c.text;
        // Composing the default font's features adds nothing, so the composed text equals the user
        // part.
        compose_feature_text(f);
        EXPECT_EQ(f.features, c.user);
    }
}

// An instance without a name (a format 5 document names it from its axes' labels) is
// left out of the designspace written for the compiler, which stops on an empty style
// name and would leave the context one font per master; named ones stay. Read from the
// written text, without the compiler.
TEST(DesignspaceExport, InstancesWithoutANameAreLeftOut) {
    const fs::path unnamed = testfiles::fixture("designer/unnamed_instance/Designer.designspace");
    ASSERT_TRUE(fs::exists(unnamed)) << unnamed;
    Result<Font> document = load_designspace(unnamed);
    ASSERT_TRUE(document) << document.error();
    ASSERT_EQ(document->instances.size(), 1u);
    EXPECT_EQ(document->instances[0].name, "");
    Font mixed = two_master_font();
    // The names are empty, "Medium" and empty, so only the middle instance should be written.
    mixed.instances = {Instance{"", {{"wght", 500}}}, Instance{"Medium", {{"wght", 550}}}, Instance{"", {{"wght", 600}}}};
    struct Case {
        const char* what;
        const Font& font;
        std::size_t instances;  ///< instance elements written
    };
    const Case cases[] = {{"the fixture", *document, 0}, {"named and unnamed", mixed, 1}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TempFolder dir;
        Result<fs::path> out = export_designspace(c.font, dir.path, true);
        ASSERT_TRUE(out) << out.error();
        const std::string text = read_text(*out);
        std::size_t written = 0;
        // Counts "<instance " with its trailing space, so the "<instances>" element is not
        // counted.
        for (std::size_t at = text.find("<instance "); at != std::string::npos; at = text.find("<instance ", at + 1))
            ++written;
        EXPECT_EQ(written, c.instances) << text;
        EXPECT_EQ(text.find("stylename=\"\""), std::string::npos) << text;
        // The instances element is written only when at least one instance is left.
        EXPECT_EQ(text.find("<instances>") != std::string::npos, c.instances > 0) << text;
        if (c.instances > 0) {
            EXPECT_NE(text.find("stylename=\"Medium\""), std::string::npos) << text;
        }
    }
}

}  // namespace designspace_writer_test
