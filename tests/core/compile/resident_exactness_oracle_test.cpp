// The resident compiler against fontmake on a small variable source (tests/fixtures/resident):
// each kind of file a build reads is edited after a build has warmed every key the resident
// keeps, and the resident's font is compared table by table with fontmake's own build of the
// same files. A key that leaves out something the edit changed hands back a stale table.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <optional>
#include <sstream>

#include "compile/build_cache.h"
#include "compile/compile.h"
#include "compile/compiler_process.h"
#include "compile/resident_compiler.h"
#include "core/build_test_support.h"
#include "core/ink_test_support.h"
#include "test_files.h"

namespace resident_exactness_test {

using namespace core;
using namespace core::testing;
namespace fs = std::filesystem;

const char* const k_masters[] = {"Light", "Bold", "Wide"};

std::string read_text(const fs::path& file) {
    std::ifstream in(file, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

void write_text(const fs::path& file, const std::string& text) {
    fs::create_directories(file.parent_path());
    std::ofstream(file, std::ios::binary) << text;
}

fs::path ufo(const fs::path& source, const std::string& master) { return source / ("Resident-" + master + ".ufo"); }

/// The first `from` of the file made `to`; a file without it fails the test (the fixture
/// changed under the edit).
void replace_in(const fs::path& file, std::string_view from, std::string_view to) {
    std::string text = read_text(file);
    const std::size_t at = text.find(from);
    if (at == std::string::npos) {
        ADD_FAILURE() << file << " holds no " << from;
        return;
    }
    text.replace(at, from.size(), to);
    write_text(file, text);
}

/// The same replacement in the same file of every master.
void in_every_master(const fs::path& source, const std::string& file, std::string_view from, std::string_view to) {
    for (const char* master : k_masters) replace_in(ufo(source, master) / file, from, to);
}

/// A key and its value put first in the top dictionary of a property list (a UFO's lib).
void add_key(const fs::path& plist, const std::string& entry) {
    replace_in(plist, "<plist version=\"1.0\">\n  <dict>\n", "<plist version=\"1.0\">\n  <dict>\n    " + entry + "\n");
}

void add_key_in_every_master(const fs::path& source, const std::string& entry) {
    for (const char* master : k_masters) add_key(ufo(source, master) / "lib.plist", entry);
}

/// The designspace's lib, made with this entry.
void add_designspace_lib(const fs::path& source, const std::string& entry) {
    replace_in(source / "Resident.designspace", "</sources>\n", "</sources>\n  <lib>\n    <dict>\n      " + entry +
                                                                   "\n    </dict>\n  </lib>\n");
}

/// The first point of a glyph file moved `dx` units along x.
void move_first_point(const fs::path& glif, int dx) {
    std::string text = read_text(glif);
    constexpr std::string_view mark = "<point x=\"";
    const std::size_t at = text.find(mark);
    ASSERT_NE(at, std::string::npos) << glif;
    const std::size_t from = at + mark.size(), end = text.find('"', from);
    const double x = std::stod(text.substr(from, end - from));
    text.replace(from, end - from, std::to_string(static_cast<int>(x) + dx));
    write_text(glif, text);
}

/// An advance width changed by `dw` units.
void widen(const fs::path& glif, int dw) {
    std::string text = read_text(glif);
    constexpr std::string_view mark = "<advance width=\"";
    const std::size_t at = text.find(mark);
    ASSERT_NE(at, std::string::npos) << glif;
    const std::size_t from = at + mark.size(), end = text.find('"', from);
    text.replace(from, end - from, std::to_string(std::stoi(text.substr(from, end - from)) + dw));
    write_text(glif, text);
}

constexpr const char* k_sets_os2 = "\ntable OS/2 {\n    TypoAscender 760;\n} OS/2;\n";

void features_set_os2(const fs::path& source) {
    std::ofstream(ufo(source, "Light") / "features.fea", std::ios::app) << k_sets_os2;
}

/// A filter plugin found through the lib's `namespace`, as ufo2ft names a filter's package.
constexpr const char* k_filter_plugin_lib =
    "<key>com.github.googlei18n.ufo2ft.filters</key>\n    <array><dict><key>name</key><string>lift</string>"
    "<key>namespace</key><string>vellumar_resident_filters</string>"
    "<key>include</key><array><string>V</string></array></dict></array>";

/// The filter plugin's module, lifting what it includes by `lift` units (two digits: each
/// version the same length).
void write_filter_plugin(const fs::path& plugins, int lift) {
    write_text(plugins / "vellumar_resident_filters" / "__init__.py", "");
    write_text(plugins / "vellumar_resident_filters" / "lift.py",
               "from ufo2ft.filters import BaseFilter\n\nDY = " + std::to_string(lift) +
                   "\n\n\nclass LiftFilter(BaseFilter):\n    def filter(self, glyph):\n"
                   "        for contour in glyph:\n            for point in contour:\n"
                   "                point.y += DY\n        return len(glyph) > 0\n");
}

/// A feature writer plugin, named by the lib's `module`, whose feature moves A by `dx` units
/// (two digits: each version the same length).
void write_writer_plugin(const fs::path& plugins, int dx) {
    write_text(plugins / "vellumar_resident_writer.py",
               "from fontTools.feaLib import ast\nfrom ufo2ft.featureWriters import BaseFeatureWriter\n\nDX = " +
                   std::to_string(dx) +
                   "\n\n\nclass Writer(BaseFeatureWriter):\n    tableTag = 'GPOS'\n    features = frozenset(['cpsp'])\n\n"
                   "    def _write(self):\n        block = ast.FeatureBlock('cpsp')\n"
                   "        block.statements.append(ast.SinglePosStatement([(ast.GlyphName('A'), ast.ValueRecord(xAdvance=DX))],"
                   " [], [], False))\n        self.context.feaFile.statements.append(block)\n        return True\n");
}

constexpr const char* k_writer_plugin_lib =
    "<key>com.github.googlei18n.ufo2ft.featureWriters</key>\n    <array><dict><key>module</key>"
    "<string>vellumar_resident_writer</string><key>class</key><string>Writer</string></dict></array>";

struct Build {
    std::optional<CompilerExit> exit;  ///< none: the resident compiler declined the build
    FontBytes font;
};

/// A build folder with a copy of `source` in it, as the program writes one for each save.
fs::path build_folder_with(const fs::path& source) {
    Result<fs::path> folder = make_build_folder();
    EXPECT_TRUE(folder) << folder.error();
    if (!folder) return {};
    fs::copy(source, *folder / "sources", fs::copy_options::recursive);
    return *folder;
}

std::vector<std::string> command_in(const fs::path& folder) {
    return compiler_command(folder / "sources" / "Resident.designspace", folder / "font.ttf");
}

FontBytes font_in(const fs::path& folder, const std::optional<CompilerExit>& exit) {
    if (!exit || exit->signaled || exit->code != 0) return {};
    std::ifstream in(folder / "font.ttf", std::ios::binary);
    return FontBytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

/// The resident compiler's build of `source`, given the folder's files and plugins as the
/// program gives them.
Build resident_build(ResidentCompiler& resident, const fs::path& source) {
    const fs::path folder = build_folder_with(source);
    const std::vector<std::string> command = command_in(folder);
    FolderDigests digests;
    const Result<BuildKey> key = build_key(folder, command, "identity", &digests);
    EXPECT_TRUE(key) << key.error();
    Build b;
    b.exit = resident.run(command, folder, digests, {}, plugin_modules(folder));
    b.font = font_in(folder, b.exit);
    remove_build_folder_now(folder);
    return b;
}

/// fontmake's own build of `source`, in a process of its own.
Build fontmake_build(const fs::path& source) {
    const fs::path folder = build_folder_with(source);
    Result<CompilerExit> exit = run_compiler_process(command_in(folder), folder);
    EXPECT_TRUE(exit) << exit.error();
    Build b;
    if (exit) b.exit = *exit;
    b.font = font_in(folder, b.exit);
    remove_build_folder_now(folder);
    return b;
}

/// The fixture copied afresh into `to`.
void fresh_copy(const fs::path& to) {
    const fs::path fixture = testfiles::fixture("resident/source");
    ASSERT_TRUE(fs::exists(fs::path(fixture) / "Resident.designspace")) << "repository fixture missing: " << fixture;
    fs::remove_all(to);
    fs::copy(fixture, to, fs::copy_options::recursive);
}

struct Edit {
    const char* what;
    /// Applied ahead of the build that warms the keys (none: the fixture as it is).
    std::function<void(const fs::path& source, const fs::path& plugins)> before;
    std::function<void(const fs::path& source, const fs::path& plugins)> apply;
    /// Why the row is left out for now (none: it runs). Each such row fails today, and is
    /// to run once what it names is built.
    const char* left_out = nullptr;
};

const Edit k_edits[] = {
    // Each master: outlines are preprocessed in every master together, and a master's layout
    // is its own.
    {"a point in Light, the default master", {}, [](const fs::path& s, const fs::path&) { move_first_point(ufo(s, "Light") / "glyphs/O_.glif", 9); }},
    {"a point in Bold", {}, [](const fs::path& s, const fs::path&) { move_first_point(ufo(s, "Bold") / "glyphs/O_.glif", 9); }},
    {"a point in Wide", {}, [](const fs::path& s, const fs::path&) { move_first_point(ufo(s, "Wide") / "glyphs/A_.glif", -7); }},
    {"an advance in Bold", {}, [](const fs::path& s, const fs::path&) { widen(ufo(s, "Bold") / "glyphs/V_.glif", 14); }},
    {"an anchor in Wide", {},
     [](const fs::path& s, const fs::path&) { replace_in(ufo(s, "Wide") / "glyphs/A_.glif", "y=\"700\" name=\"top\"", "y=\"735\" name=\"top\""); }},
    {"a kerning value in Bold", {},
     [](const fs::path& s, const fs::path&) { replace_in(ufo(s, "Bold") / "kerning.plist", "<integer>-80</integer>", "<integer>-95</integer>"); }},
    {"a kerning group", {},
     [](const fs::path& s, const fs::path&) {
         in_every_master(s, "groups.plist", "<string>A</string>\n", "<string>A</string>\n      <string>Aacute</string>\n");
     }},
    // The lib keys that steer a build.
    {"glyph categories (lib)", {},
     [](const fs::path& s, const fs::path&) {
         add_key_in_every_master(s, "<key>public.openTypeCategories</key>\n    <dict><key>A</key><string>base</string>"
                                    "<key>Aacute</key><string>base</string><key>acute</key><string>mark</string></dict>");
     }},
    {"the glyph order (lib)", {},
     [](const fs::path& s, const fs::path&) {
         in_every_master(s, "lib.plist", "<string>O</string>\n      <string>V</string>", "<string>V</string>\n      <string>O</string>");
     }},
    {"the feature writers (lib)", {},
     [](const fs::path& s, const fs::path&) {
         add_key_in_every_master(s, "<key>com.github.googlei18n.ufo2ft.featureWriters</key>\n    <array>"
                                    "<dict><key>class</key><string>KernFeatureWriter</string><key>options</key>"
                                    "<dict><key>ignoreMarks</key><false/></dict></dict>"
                                    "<dict><key>class</key><string>MarkFeatureWriter</string></dict></array>");
     }},
    {"the filters (lib)", {},
     [](const fs::path& s, const fs::path&) {
         add_key_in_every_master(s, "<key>com.github.googlei18n.ufo2ft.filters</key>\n    <array><dict>"
                                    "<key>name</key><string>transformations</string><key>kwargs</key>"
                                    "<dict><key>OffsetY</key><integer>30</integer></dict>"
                                    "<key>include</key><array><string>A</string></array></dict></array>");
     }},
    {"quadratic sources (lib and outlines)", {},
     [](const fs::path& s, const fs::path&) {
         add_key_in_every_master(s, "<key>com.github.googlei18n.cu2qu.curve_type</key>\n    <string>quadratic</string>");
         for (const char* master : k_masters)
             write_text(ufo(s, master) / "glyphs/O_.glif",
                        read_text(testfiles::fixture("resident/quadratic/Resident-" + std::string(master) + ".O_.glif")));
     }},
    {"a code point", {},
     [](const fs::path& s, const fs::path&) {
         // V becomes a Hebrew letter: the kerning of A and V goes, as the writer splits pairs by direction.
         in_every_master(s, "glyphs/V_.glif", "<unicode hex=\"0056\"/>", "<unicode hex=\"05D5\"/>");
     }},
    {"the units per em", {},
     [](const fs::path& s, const fs::path&) {
         // The quadratic curves are within 1/1000 em of the cubic ones: O is drawn with fewer.
         in_every_master(s, "fontinfo.plist", "<key>unitsPerEm</key>\n    <integer>1000</integer>",
                         "<key>unitsPerEm</key>\n    <integer>2000</integer>");
     }},
    {"the glyphs skipped at export (designspace lib)", {},
     [](const fs::path& s, const fs::path&) {
         // Aacute, made of acute, is drawn with acute's outline instead.
         add_designspace_lib(s, "<key>public.skipExportGlyphs</key><array><string>acute</string></array>");
     }},
    // The designspace.
    {"an axis's range", {},
     [](const fs::path& s, const fs::path&) {
         replace_in(s / "Resident.designspace", "name=\"weight\" minimum=\"0\" maximum=\"1000\"", "name=\"weight\" minimum=\"0\" maximum=\"1250\"");
     }},
    {"a source's place", {},
     [](const fs::path& s, const fs::path&) {
         replace_in(s / "Resident.designspace", "<dimension name=\"weight\" xvalue=\"1000\"/>", "<dimension name=\"weight\" xvalue=\"900\"/>");
     }},
    {"a source left out", {},
     [](const fs::path& s, const fs::path&) {
         std::string text = read_text(s / "Resident.designspace");
         const std::size_t from = text.find("    <source filename=\"Resident-Wide.ufo\"");
         ASSERT_NE(from, std::string::npos);
         const std::size_t to = text.find("</source>\n", from) + 10;
         text.erase(from, to - from);
         write_text(s / "Resident.designspace", text);
     }},
    {"a rule's condition", {},
     [](const fs::path& s, const fs::path&) {
         replace_in(s / "Resident.designspace", "name=\"width\" minimum=\"600\"", "name=\"width\" minimum=\"300\"");
     }},
    // Feature code that sets other tables than the layout's.
    {"features that set OS/2", {}, [](const fs::path& s, const fs::path&) { features_set_os2(s); }},
    {"a point, where the features set OS/2", [](const fs::path& s, const fs::path&) { features_set_os2(s); },
     [](const fs::path& s, const fs::path&) { move_first_point(ufo(s, "Light") / "glyphs/O_.glif", 9); }},
    {"a kerning value, where the features set OS/2", [](const fs::path& s, const fs::path&) { features_set_os2(s); },
     [](const fs::path& s, const fs::path&) {
         replace_in(ufo(s, "Light") / "kerning.plist", "<integer>-60</integer>", "<integer>-75</integer>");
     }},
    // A plugin mended on disk: the same length, the same lib.
    {"a feature writer plugin edited to the same length",
     [](const fs::path& s, const fs::path& plugins) {
         write_writer_plugin(plugins, 10);
         add_key_in_every_master(s, k_writer_plugin_lib);
     },
     [](const fs::path&, const fs::path& plugins) { write_writer_plugin(plugins, 40); }},
    {"a filter plugin edited to the same length",
     [](const fs::path& s, const fs::path& plugins) {
         write_filter_plugin(plugins, 10);
         add_key_in_every_master(s, k_filter_plugin_lib);
     },
     [](const fs::path&, const fs::path& plugins) { write_filter_plugin(plugins, 40); }},
};

// Every edit, built by a resident compiler whose keys an earlier build of the source before
// the edit has warmed, gives every table fontmake's own build of the same files gives.
TEST(ResidentExactness, EveryEditAfterAWarmBuildBuildsWhatFontmakeBuilds) {
    TempFolder tmp;
    const fs::path source = tmp.path / "source", plugins = tmp.path / "plugins";
    fs::create_directories(plugins);
    // The plugins' package is found by fontmake and by the resident process alike; no
    // bytecode is kept of it, which Python would take again for a file edited to the same
    // length within the same second.
    const ink_testing::ScopedEnv path("PYTHONPATH", plugins.c_str());
    const ink_testing::ScopedEnv bytecode("PYTHONDONTWRITEBYTECODE", "1");
    ResidentCompiler resident;
    fresh_copy(source);
    const Build first = resident_build(resident, source);
    ASSERT_TRUE(first.exit) << resident.refusal();
    ASSERT_EQ(first.exit->code, 0) << first.exit->log;
    EXPECT_EQ(table_differences(first.font, fontmake_build(source).font), "equal");
    const pid_t pid = resident.process_id();
    for (const Edit& edit : k_edits) {
        SCOPED_TRACE(edit.what);
        if (edit.left_out != nullptr) {
            std::printf("[   NOTE   ] left out, \"%s\": %s\n", edit.what, edit.left_out);
            continue;
        }
        // A row that cannot go on ends there; the next rows run all the same.
        [&] {
            fresh_copy(source);
            if (edit.before) edit.before(source, plugins);
            const Build warm = resident_build(resident, source);
            ASSERT_TRUE(warm.exit) << "the resident compiler declined the build before the edit";
            ASSERT_EQ(warm.exit->code, 0) << warm.exit->log;
            edit.apply(source, plugins);
            const Build plain = fontmake_build(source);
            ASSERT_TRUE(plain.exit && plain.exit->code == 0) << (plain.exit ? plain.exit->log : "");
            ASSERT_NE(table_differences(warm.font, plain.font), "equal") << "the edit changes no table";
            const Build built = resident_build(resident, source);
            ASSERT_TRUE(built.exit) << "the resident compiler declined the build";
            ASSERT_EQ(built.exit->code, 0) << built.exit->log;
            EXPECT_EQ(table_differences(built.font, plain.font), "equal");
        }();
    }
    EXPECT_EQ(resident.process_id(), pid) << "one process for every build";
}

// What the script keeps nothing of (MTI feature files, colour layers) it hands back, for the
// program to run fontmake, which builds it; the process then serves the next build as before.
TEST(ResidentExactness, WhatTheScriptCannotKeepItHandsBackToFontmake) {
    struct Case {
        const char* what;
        std::function<void(const fs::path&)> apply;
    };
    const Case cases[] = {
        {"MTI feature files",
         [](const fs::path& s) {
             for (const char* master : k_masters)
                 write_text(ufo(s, master) / "data/com.github.googlei18n.ufo2ft.mtiFeatures/GSUB.mti",
                            "FontDame GSUB table\n\n\nscript table begin\nDFLT\tdefault\t\t0\nscript table end\n\n\n"
                            "feature table begin\n0\tss02\t0\nfeature table end\n\n\nlookup\t0\tsingle\n"
                            "RightToLeft\tno\nIgnoreBaseGlyphs\tno\nIgnoreLigatures\tno\nIgnoreMarks\tno\n"
                            "I\tI.narrow\nlookup end\n");
         }},
        {"colour layers",
         [](const fs::path& s) {
             add_key(ufo(s, "Light") / "lib.plist", "<key>public.colorPalettes</key>\n    <array><array><array><real>1</real>"
                                                     "<real>0</real><real>0</real><real>1</real></array></array></array>");
         }},
    };
    TempFolder tmp;
    const fs::path source = tmp.path / "source";
    ResidentCompiler resident;
    fresh_copy(source);
    ASSERT_TRUE(resident_build(resident, source).exit) << resident.refusal();
    const pid_t pid = resident.process_id();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        fresh_copy(source);
        c.apply(source);
        const Build declined = resident_build(resident, source);
        EXPECT_FALSE(declined.exit) << "built by the resident compiler: " << declined.exit->log;
        EXPECT_EQ(resident.refusal(), "");
        const Build plain = fontmake_build(source);
        EXPECT_TRUE(plain.exit && plain.exit->code == 0) << (plain.exit ? plain.exit->log : "");
        fresh_copy(source);
        const Build next = resident_build(resident, source);
        ASSERT_TRUE(next.exit) << "the next build was declined too";
        EXPECT_EQ(next.exit->code, 0) << next.exit->log;
    }
    EXPECT_EQ(resident.process_id(), pid);
}

// Under another version of the toolchain than the one the script was checked against (here
// fontmake's metadata says 9.9), the script refuses at its start and names the version; no
// build is served.
TEST(ResidentExactness, AnotherToolchainVersionIsRefusedAtTheStart) {
    TempFolder tmp;
    const fs::path site = tmp.path / "site", source = tmp.path / "source";
    write_text(site / "fontmake-9.9.dist-info" / "METADATA", "Metadata-Version: 2.1\nName: fontmake\nVersion: 9.9\n");
    const ink_testing::ScopedEnv path("PYTHONPATH", site.c_str());
    ResidentCompiler resident;
    fresh_copy(source);
    const Build refused = resident_build(resident, source);
    EXPECT_FALSE(refused.exit);
    EXPECT_NE(resident.refusal().find("fontmake 9.9"), std::string::npos) << resident.refusal();
    EXPECT_EQ(resident.process_id(), 0);
}

}  // namespace resident_exactness_test
