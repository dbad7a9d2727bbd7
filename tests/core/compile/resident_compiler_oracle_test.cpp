#include <gtest/gtest.h>

#include <csignal>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <optional>
#include <set>
#include <fcntl.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

#include "cff/sfnt_reader.h"
#include "compile/build_cache.h"
#include "compile/compile.h"
#include "compile/compiler_process.h"
#include "compile/resident_compiler.h"
#include "core/compile/resident_stand_in.h"
#include "core/build_test_support.h"
#include "glyphs/import.h"
#include "test_files.h"
#include "ufo/designspace_import.h"
#include "ufo/designspace_writer.h"
#include "ufo/ufo_import.h"

extern char** environ;

namespace resident_build_test {

using namespace core;
using namespace core::testing;
namespace fs = std::filesystem;


// -- Builds against fontmake's ------------------------------------------------------------------

/// fontmake's own whole build of the font, past the kept builds.
FontBytes fontmake_build(const Font& font) {
    Result<fs::path> folder = make_build_folder();
    EXPECT_TRUE(folder) << folder.error();
    Result<CompileSources> sources = export_compile_sources(font, *folder / "sources");
    EXPECT_TRUE(sources) << sources.error();
    const fs::path output = *folder / "font.ttf";
    const Result<CompilerExit> exit = run_compiler_process(compiler_command(sources->path, output), *folder);
    EXPECT_TRUE(exit && exit->code == 0) << (exit ? exit->log : exit.error());
    std::ifstream in(output, std::ios::binary);
    FontBytes bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    remove_build_folder_now(*folder);
    return bytes;
}

Layer& first_layer(Font& f, const std::function<bool(const Layer&)>& has) {
    for (Glyph& g : f.glyphs)
        if (g.exported)
            for (auto& [id, layer] : g.layers)
                if (id == f.masters.front().id && has(layer)) return layer;
    ADD_FAILURE() << "no glyph to edit";
    static Layer none;
    return none;
}

struct Edit {
    const char* what;
    std::function<void(Font&)> apply;
};

const Edit k_edits[] = {
    {"a point",
     [](Font& f) {
         // Past the outline's edge, in the glyph a mixed glyph is made of (its contours are
         // copied into it): what is built of it changes with it.
         const Glyph* mixed = nullptr;
         for (const Glyph& g : f.glyphs)
             if (mixed == nullptr && !g.layers.empty() && !g.layers.begin()->second.components.empty() &&
                 !g.layers.begin()->second.contours.empty())
                 mixed = &g;
         ASSERT_NE(mixed, nullptr);
         Layer& l = f.glyphs[f.glyph_index.at(mixed->layers.begin()->second.components[0].base)].layers.at(f.masters.front().id);
         ASSERT_FALSE(l.contours.empty());
         l.contours[0].nodes[0].x -= 150;
     }},
    {"an advance", [](Font& f) { first_layer(f, [](const Layer& l) { return !l.contours.empty(); }).width += 12; }},
    {"an anchor",
     [](Font& f) {
         // One that a mark attaches to, where the font has marks: the edit reaches the layout.
         std::set<std::string> marks;
         for (const Glyph& g : f.glyphs)
             for (const auto& [id, layer] : g.layers)
                 for (const Anchor& a : layer.anchors)
                     if (a.name.starts_with("_")) marks.insert(a.name.substr(1));
         const auto attached = [&](const Layer& l) {
             return std::any_of(l.anchors.begin(), l.anchors.end(), [&](const Anchor& a) { return marks.contains(a.name); });
         };
         Layer& l = first_layer(f, [&](const Layer& l) { return marks.empty() ? !l.anchors.empty() : attached(l); });
         auto it = std::find_if(l.anchors.begin(), l.anchors.end(), [&](const Anchor& a) { return marks.empty() || marks.contains(a.name); });
         if (it != l.anchors.end()) it->x += 11;
     }},
    {"a kerning value",
     [](Font& f) {
         Kerning& k = f.masters.front().kerning;
         if (k.empty()) k[f.glyphs[0].name][f.glyphs[1].name] = -30;
         k.begin()->second.begin()->second -= 7;
     }},
    {"a feature line",
     [](Font& f) {
         const std::string& name = f.glyphs[1].name;
         f.features += "\nfeature ss20 {\n    sub " + name + " by " + name + ";\n} ss20;\n";
     }},
    {"a glyph added",
     [](Font& f) {
         Glyph copy = f.glyphs[1];
         copy.name = "added.edit";
         copy.unicodes.clear();
         f.glyphs.push_back(std::move(copy));
         rebuild_glyph_index(f);
     }},
    {"a component's base",
     [](Font& f) {
         // The first composite whose components name one base in every master takes another
         // glyph drawn with contours in every master.
         for (Glyph& g : f.glyphs) {
             if (g.layers.empty() || g.layers.begin()->second.components.empty()) continue;
             const std::string base = g.layers.begin()->second.components[0].base;
             for (const Glyph& other : f.glyphs) {
                 if (other.name == base || other.name == g.name || other.layers.size() != g.layers.size()) continue;
                 if (!std::all_of(other.layers.begin(), other.layers.end(),
                                  [](const auto& e) { return !e.second.contours.empty() && e.second.components.empty(); }))
                     continue;
                 for (auto& [id, layer] : g.layers)
                     for (Component& c : layer.components)
                         if (c.base == base) c.base = other.name;
                 return;
             }
         }
         ADD_FAILURE() << "no composite to edit";
     }},
};

/// The font as the designer saved it: written out and read back, as a reload reads it.
Font saved(const Font& font, const fs::path& folder) {
    fs::remove_all(folder);
    Result<fs::path> path = export_designspace(font, folder, false);
    EXPECT_TRUE(path) << path.error();
    Result<Font> read = path->extension() == ".designspace" ? load_designspace(*path) : load_ufo(*path);
    EXPECT_TRUE(read) << read.error();
    return std::move(*read);
}

/// While it lives, the resident compilers it starts fail a build they cannot serve instead of
/// leaving it to fontmake unseen.
struct StrictResident {
    StrictResident() { ::setenv("VELLUMAR_RESIDENT_STRICT", "1", 1); }
    ~StrictResident() { ::unsetenv("VELLUMAR_RESIDENT_STRICT"); }
};

FontBytes resident_build(const std::shared_ptr<ResidentCompiler>& resident, const Font& font) {
    const UseResidentCompiler use(resident);
    Result<FontBytes> bytes = compile_font(font);
    EXPECT_TRUE(bytes) << bytes.error();
    return bytes ? *bytes : FontBytes{};
}

class ResidentBuild : public ::testing::TestWithParam<const char*> {};

// Each kind of edit, saved after the others, builds every table as fontmake's whole build of
// the same folder; and the resident compiler that lived through them all builds what a fresh
// one builds of the last.
TEST_P(ResidentBuild, EachEditBuildsWhatFontmakeBuilds) {
    const fs::path path = testfiles::fixture(GetParam());
    Result<Font> read = fs::path(path).extension() == ".glyphs" ? import_glyphs_project(path)
                        : fs::path(path).extension() == ".ufo"  ? load_ufo(path)
                                                                : load_designspace(path);
    ASSERT_TRUE(read) << read.error();
    // One composite drawn with a contour of its own too, in every master alike: it is
    // decomposed, and made of its base's outline.
    for (Glyph& g : read->glyphs) {
        if (g.layers.empty() || g.layers.begin()->second.components.empty()) continue;
        const auto base = read->glyph_index.find(g.layers.begin()->second.components[0].base);
        if (base == read->glyph_index.end() || read->glyphs[base->second].layers.begin()->second.contours.empty()) continue;
        for (auto& [id, layer] : g.layers) layer.contours.push_back(rectangle(0, 0, 20, 20));
        break;
    }
    // And a mark, where the source has none, so that the anchors reach the layout.
    const auto is_mark = [](const Glyph& g) {
        return std::any_of(g.layers.begin(), g.layers.end(), [](const auto& e) {
            return std::any_of(e.second.anchors.begin(), e.second.anchors.end(),
                               [](const Anchor& a) { return a.name.starts_with("_"); });
        });
    };
    if (std::none_of(read->glyphs.begin(), read->glyphs.end(), is_mark))
        for (Glyph& g : read->glyphs)
            if (!g.layers.empty() && g.layers.begin()->second.components.size() >= 2) {
                Glyph& mark = read->glyphs[read->glyph_index.at(g.layers.begin()->second.components[1].base)];
                for (auto& [id, layer] : mark.layers) layer.anchors.push_back({"_top", 0, 0});
                break;
            }
    TempFolder folder;
    const StrictResident strict;
    auto resident = std::make_shared<ResidentCompiler>();
    Font font = saved(*read, folder.path / "copy");
    EXPECT_EQ(table_differences(resident_build(resident, font), fontmake_build(font)), "equal");
    ASSERT_EQ(resident->refusal(), "");
    const pid_t pid = resident->process_id();
    for (const Edit& edit : k_edits) {
        SCOPED_TRACE(edit.what);
        edit.apply(font);
        font = saved(font, folder.path / "copy");
        EXPECT_EQ(table_differences(resident_build(resident, font), fontmake_build(font)), "equal");
    }
    EXPECT_EQ(resident->process_id(), pid) << "one process for every build";
    font.features += "\n# once more\n";  // not a build kept already
    EXPECT_EQ(table_differences(resident_build(resident, font), resident_build(std::make_shared<ResidentCompiler>(), font)),
              "equal");
}

INSTANTIATE_TEST_SUITE_P(Formats, ResidentBuild,
                         ::testing::Values("mutatorsans/MutatorSansLightCondensed.ufo", "mutatorsans/MutatorSans.designspace",
                                           "glyphs/GlyphsUnitTestSans3.glyphs"),
                         [](const auto& info) {
                             std::string name = fs::path(info.param).stem().string();
                             std::erase_if(name, [](char c) { return !std::isalnum(static_cast<unsigned char>(c)); });
                             return name;
                         });

// What the resident compiler cannot serve, fontmake builds: the build is the same.
TEST(ResidentBuild, WhatItCannotServeFontmakeBuilds) {
    TempFolder folder;
    const std::string refusing = resident_stand_in(folder, "py", "answer({'ready': False, 'why': 'fontmake 9.9, checked against 2.4.1'})\n");
    const std::string faulty = resident_stand_in(folder, "py2", std::string(k_stand_in_answers_each) +
                                                           "    answer({'id': r['id'], 'code': 1, 'log': 'x', 'own': True})\n");
    const Font font = saved(two_master_font(), folder.path / "copy");
    for (const std::string& python : {refusing, faulty, std::string("/nowhere/python3")}) {
        SCOPED_TRACE(python);
        auto resident = std::make_shared<ResidentCompiler>(python);
        Font changed = font;
        changed.features += "\n# " + python + "\n";  // a key of its own: nothing kept answers
        EXPECT_EQ(table_differences(resident_build(resident, changed), fontmake_build(changed)), "equal");
    }
}

}  // namespace resident_build_test

namespace resident_build_test {

/// An environment variable set (or, with nullptr, removed) for one scope.
class ScopedVariable {
public:
    ScopedVariable(const char* name, const char* value) : m_name(name) {
        if (const char* old = std::getenv(name)) m_old = old;
        if (value != nullptr) ::setenv(name, value, 1);
        else ::unsetenv(name);
    }
    ~ScopedVariable() {
        if (m_old) ::setenv(m_name, m_old->c_str(), 1);
        else ::unsetenv(m_name);
    }
    ScopedVariable(const ScopedVariable&) = delete;
    ScopedVariable& operator=(const ScopedVariable&) = delete;

private:
    const char* m_name;
    std::optional<std::string> m_old;
};

/// One master of the test font, whose lib holds `entries` (plist text inside its <dict>), with
/// `note` in its features so that its builds are kept apart from others'.
Font one_master_naming(const std::string& entries, const std::string& note) {
    Font font = two_master_font();
    font.axes.clear();
    font.masters.resize(1);
    font.features += "\n# " + note + "\n";
    font.masters.front().compiler_lib =
        "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<plist version=\"1.0\"><dict>" + entries + "</dict></plist>\n";
    return font;
}

// A kept failure goes with the plugin it came of: once the designer mends a feature writer
// that the source's lib names, the next build runs it again, through fontmake and through the
// resident compiler (which imports it afresh) alike.
TEST(ResidentBuild, AMendedPluginIsBuiltAgainNotItsKeptFailure) {
    TempFolder folder;
    const fs::path plugins = folder.path / "plugins";
    fs::create_directories(plugins);
    const auto write_plugin = [&](const char* body) {
        std::ofstream(plugins / "vellumar_test_writer.py")
            << "from ufo2ft.featureWriters import BaseFeatureWriter\n"
               "class Writer(BaseFeatureWriter):\n"
               "    tableTag = 'GPOS'\n"
               "    features = frozenset(['kern'])\n"
               "    def write(self, font, feaFile, compiler=None):\n"
            << body;
    };
    const ScopedVariable on_path("PYTHONPATH", plugins.c_str());
    for (const bool resident : {false, true}) {
        SCOPED_TRACE(resident ? "resident" : "fontmake");
        const Font font = one_master_naming(
            "<key>com.github.googlei18n.ufo2ft.featureWriters</key><array><dict>"
            "<key>class</key><string>Writer</string><key>module</key><string>vellumar_test_writer</string>"
            "</dict></array>",
            resident ? "resident" : "fontmake");
        auto compiler = resident ? std::make_shared<ResidentCompiler>() : nullptr;
        const UseResidentCompiler use(compiler);
        write_plugin("        raise ValueError('a broken writer')\n");
        const Result<FontBytes> broken = compile_font(font);
        ASSERT_FALSE(broken);
        EXPECT_NE(broken.error().find("a broken writer"), std::string::npos) << broken.error();
        write_plugin("        return False  # mended\n");
        const Result<FontBytes> mended = compile_font(font);
        EXPECT_TRUE(mended) << mended.error();
    }
}

}  // namespace resident_build_test

namespace resident_build_test {

/// hhea's advanceWidthMax: the widest advance of the font; 0 when it has no hhea.
int widest_advance(const FontBytes& bytes) {
    const Result<FontTables> tables = read_font_tables(bytes);
    if (!tables) return 0;
    for (const TableRecord& r : tables->records)
        if (tag_text(r.tag) == "hhea" && r.length >= 12)
            return tables->file[r.offset + 10] << 8 | tables->file[r.offset + 11];
    return 0;
}

// A filter that the source's lib names by its package ("namespace"), mended on disk to the same
// length, with its times put back as a copy from elsewhere keeps them: the next build runs the
// mended filter, in a new run (fontmake, past the build kept from the old one) and in the
// session (the resident compiler, which compiles it again from its text, whatever bytecode
// Python cached beside it).
TEST(ResidentBuild, AFilterMendedToTheSameLengthIsTheOneThatRuns) {
    TempFolder folder;
    const fs::path package = folder.path / "plugins" / "vellumar_test_filters";
    fs::create_directories(package);
    std::ofstream(package / "__init__.py") << "";
    const auto write_filter = [&](int width) {
        const fs::path file = package / "widen.py";
        struct stat before{};
        const bool existed = ::stat(file.c_str(), &before) == 0;
        std::ofstream(file) << "from ufo2ft.filters import BaseFilter\n"
                               "class WidenFilter(BaseFilter):\n"
                               "    def filter(self, glyph):\n"
                               "        glyph.width = " << width << "\n"
                               "        return True\n";
        if (existed) {
            const struct timespec times[2] = {before.st_atim, before.st_mtim};
            ASSERT_EQ(::utimensat(AT_FDCWD, file.c_str(), times, 0), 0);
        }
    };
    const fs::path plugins = folder.path / "plugins";
    const ScopedVariable on_path("PYTHONPATH", plugins.c_str());
    for (const bool resident : {false, true}) {
        SCOPED_TRACE(resident ? "resident" : "fontmake");
        // fontmake's own process would take the bytecode Python cached of the old filter (its
        // source's size and time, in seconds, are the same): none is written for it. The
        // resident compiler's process starts with Python's cache on.
        const ScopedVariable cache("PYTHONDONTWRITEBYTECODE", resident ? nullptr : "1");
        fs::remove_all(package / "__pycache__");
        const Font font = one_master_naming(
            "<key>com.github.googlei18n.ufo2ft.filters</key><array><dict>"
            "<key>name</key><string>widen</string><key>namespace</key><string>vellumar_test_filters</string>"
            "<key>pre</key><true/></dict></array>",
            resident ? "resident" : "fontmake");
        auto compiler = resident ? std::make_shared<ResidentCompiler>() : nullptr;
        const UseResidentCompiler use(compiler);
        write_filter(1111);
        const Result<FontBytes> first = compile_font(font);
        ASSERT_TRUE(first) << first.error();
        EXPECT_EQ(widest_advance(*first), 1111);
        write_filter(2222);
        const Result<FontBytes> mended = compile_font(font);
        ASSERT_TRUE(mended) << mended.error();
        EXPECT_EQ(widest_advance(*mended), 2222);
        if (resident) EXPECT_EQ(compiler->refusal(), "");
    }
}

}  // namespace resident_build_test

namespace resident_build_test {

// The layout a family keeps beside its masters reaches the resident compiler taken into each
// master's feature file, whose digest is in the master's kept layout key: an edit of the
// included file alone builds the new layout in the session, as fontmake builds it.
TEST(ResidentBuild, AnEditOfAnIncludedFeatureFileBuildsTheNewLayout) {
    TempFolder folder;
    fs::create_directories(folder.path / "sources");
    fs::create_directories(folder.path / "otl");
    Font font = two_master_font();
    std::ofstream(folder.path / "otl" / "main.fea") << font.features;
    font.features = "include(../otl/main.fea);\n";
    font.features_folder = (folder.path / "sources").string();
    font.features_file = (folder.path / "sources" / "Essai.ufo" / "features.fea").string();
    auto resident = std::make_shared<ResidentCompiler>();
    const FontBytes before = resident_build(resident, font);
    EXPECT_EQ(table_differences(before, fontmake_build(font)), "equal");
    std::ofstream(folder.path / "otl" / "main.fea", std::ios::app) << "\nfeature ss01 { sub f by i; } ss01;\n";
    const FontBytes after = resident_build(resident, font);
    EXPECT_EQ(table_differences(after, fontmake_build(font)), "equal");
    EXPECT_NE(table_differences(after, before).find("GSUB"), std::string::npos);
    EXPECT_EQ(resident->refusal(), "");
}

}  // namespace resident_build_test

namespace resident_build_test {

/// fontmake's failure text for the font, past the kept builds.
std::string fontmake_failure(const Font& font) {
    Result<fs::path> folder = make_build_folder();
    EXPECT_TRUE(folder) << folder.error();
    Result<CompileSources> sources = export_compile_sources(font, *folder / "sources");
    EXPECT_TRUE(sources) << sources.error();
    const Result<CompilerExit> exit = run_compiler_process(compiler_command(sources->path, *folder / "font.ttf"), *folder);
    EXPECT_TRUE(exit && exit->code != 0) << "fontmake built it";
    std::string text = exit ? compiler_error_text(*exit) : exit.error();
    remove_build_folder_now(*folder);
    return text;
}

/// A resident compiler that has built the font, saved into `folder`, as fontmake builds it.
std::shared_ptr<ResidentCompiler> resident_that_built(Font& font, const fs::path& folder) {
    auto resident = std::make_shared<ResidentCompiler>();
    font = saved(font, folder / "copy");
    EXPECT_EQ(table_differences(resident_build(resident, font), fontmake_build(font)), "equal");
    EXPECT_EQ(resident->refusal(), "");
    return resident;
}

/// The resident compiler fails the font's build with fontmake's own error.
void expect_fontmakes_failure(const std::shared_ptr<ResidentCompiler>& resident, const Font& font) {
    const UseResidentCompiler use(resident);
    const Result<FontBytes> failed = compile_font(font);
    ASSERT_FALSE(failed);
    const std::string expected = fontmake_failure(font);
    EXPECT_TRUE(same_compiler_fault(failed.error(), expected)) << failed.error() << "\nfontmake: " << expected;
}

/// A glyph drawn as one rectangle of this width in each of `font`'s masters.
Glyph drawn_glyph(const Font& font, const std::string& name, std::optional<std::uint32_t> code_point, double width) {
    Glyph g = new_glyph(name, code_point);
    for (const Master& m : font.masters) {
        Layer l;
        l.width = 500;
        l.contours = {rectangle(0, 0, width * (m.id == font.masters.front().id ? 1 : 2), 100)};
        g.layers[m.id] = l;
    }
    return g;
}

// A class kerning table too large for 16-bit offsets, in each master and in the variable
// font: fontTools rewrites such a table to fit as it compiles it, and a table read back from
// its bytes compiles to other bytes than fontmake's. The resident compiler's tables are
// fontmake's to the byte on its first build, after an edit its kept layout serves (a point)
// and after one that changes the layout of one master (a kerning value).
TEST(ResidentBuild, ATableRewrittenToFitIsFontmakesToTheByte) {
    TempFolder folder;
    Font font = two_master_font();
    constexpr int count = 185;
    std::vector<Glyph> kerned;
    for (int i = 0; i < count; ++i) {
        const std::string name = "g" + std::to_string(i), left = "public.kern1.L" + std::to_string(i);
        kerned.push_back(drawn_glyph(font, name, 0x4E00 + i, 100));
        font.groups[left] = {name};
        font.groups["public.kern2.R" + std::to_string(i)] = {name};
        for (std::size_t m = 0; m < font.masters.size(); ++m)
            font.masters[m].kerning[left]["public.kern2.R" + std::to_string(i * 7 % count)] = -10.0 * double(m + 1) - i;
    }
    font.glyphs.insert(font.glyphs.begin(), kerned.begin(), kerned.end());
    rebuild_glyph_index(font);
    const StrictResident strict;
    const auto resident = resident_that_built(font, folder.path);
    for (const auto& [what, edit] : std::initializer_list<std::pair<const char*, std::function<void(Font&)>>>{
             {"a point", [](Font& f) { f.glyphs[f.glyph_index.at("g3")].layers.at("m01").contours[0].nodes[0].x -= 9; }},
             {"a kerning value", [](Font& f) { f.masters.front().kerning.begin()->second.begin()->second -= 7; }},
         }) {
        SCOPED_TRACE(what);
        edit(font);
        font = saved(font, folder.path / "copy");
        EXPECT_EQ(table_differences(resident_build(resident, font), fontmake_build(font)), "equal");
    }
}

// The kerning writer sorts pairs by the direction of the letters they can be made of, through
// the substitutions of the feature code: a pair of an unencoded alternate of an Arabic letter
// goes to the right-to-left lookup once a rule makes the alternate of the letter, which only
// the feature text says. What the writer learns of the substitutions is kept by that text.
TEST(ResidentBuild, APairTakesTheDirectionTheNewFeatureCodeGivesIt) {
    TempFolder folder;
    const StrictResident strict;
    Font font = two_master_font();
    font.axes.clear();
    font.masters.resize(1);
    for (const auto& [name, code_point] : std::initializer_list<std::pair<const char*, std::optional<std::uint32_t>>>{
             {"alef", 0x627}, {"beh", 0x628}, {"alef.alt", std::nullopt}})
        font.glyphs.push_back(drawn_glyph(font, name, code_point, 80));
    rebuild_glyph_index(font);
    font.masters.front().kerning["alef.alt"]["alef.alt"] = -50;
    font.masters.front().kerning["f"]["i"] = -20;
    font.features = "languagesystem DFLT dflt;\nlanguagesystem latn dflt;\nlanguagesystem arab dflt;\n" + font.features;
    const auto resident = resident_that_built(font, folder.path);
    font.features += "feature salt {\n    sub alef by alef.alt;\n} salt;\n";
    font = saved(font, folder.path / "copy");
    EXPECT_EQ(table_differences(resident_build(resident, font), fontmake_build(font)), "equal");
}

// A variable build that fails before the layout is merged (two masters at the default) fails
// as fontmake's does, through the resident compiler, after a build that kept every master's
// layout: only a merge of kept layout is left to fontmake.
TEST(ResidentBuild, AFailureBesideTheKeptLayoutIsNotLeftToFontmake) {
    TempFolder folder;
    const StrictResident strict;
    Font font = two_master_font();
    const auto resident = resident_that_built(font, folder.path);
    font.masters[1].location = font.masters[0].location;
    font = saved(font, folder.path / "copy");
    expect_fontmakes_failure(resident, font);
}

// Source Sans 3 (its feature code left out: the corpus lacks the files it includes) merges
// masters whose kerning tables fontTools rewrites to fit. Its tables are fontmake's to the
// byte; and a letter marked a mark in one master's lib fails the merge with fontmake's own
// error, as it does when the build before it kept every master's layout.
TEST(ResidentBuild, SourceSansIsFontmakesToTheByteAndFailsAsFontmakeFails) {
    const fs::path source = testfiles::corpus("source-sans-3-roman/SourceSans3VF-Roman.designspace");
    REQUIRE_CORPUS_FILE(source);
    Result<Font> read = load_designspace(source);
    ASSERT_TRUE(read) << read.error();
    read->features.clear();
    for (Master& m : read->masters) m.own_features.reset();
    TempFolder folder;
    const StrictResident strict;
    Font font = std::move(*read);
    const auto resident = resident_that_built(font, folder.path);
    Master& black = *std::find_if(font.masters.begin(), font.masters.end(),
                                  [](const Master& m) { return m.name.find("Black") != std::string::npos; });
    const std::string marked = "<key>public.openTypeCategories</key><dict><key>A</key><string>mark</string></dict>";
    const std::size_t dict = black.compiler_lib.find("<dict>");
    black.compiler_lib = dict == std::string::npos
                             ? "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<plist version=\"1.0\"><dict>" + marked + "</dict></plist>\n"
                             : black.compiler_lib.insert(dict + 6, marked);
    font = saved(font, folder.path / "copy");
    expect_fontmakes_failure(resident, font);
}

}  // namespace resident_build_test
