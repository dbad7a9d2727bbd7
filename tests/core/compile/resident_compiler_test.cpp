#include <gtest/gtest.h>

#include <csignal>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <set>
#include <spawn.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

#include "cff/sfnt_reader.h"
#include "compile/build_cache.h"
#include "compile/compile.h"
#include "compile/compiler_process.h"
#include "compile/resident_compiler.h"
#include "core/build_test_support.h"
#include "glyphs/import.h"
#include "test_files.h"
#include "ufo/designspace_import.h"
#include "ufo/designspace_writer.h"
#include "ufo/ufo_import.h"

extern char** environ;

namespace resident_compiler_test {

using namespace core;
using namespace core::testing;
namespace fs = std::filesystem;

bool process_alive(pid_t pid) {
    if (pid <= 0) return false;
    std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
    std::string text((std::istreambuf_iterator<char>(stat)), std::istreambuf_iterator<char>());
    const std::size_t close = text.rfind(')');
    // A zombie has ended: only its parent's reaping is left.
    return close != std::string::npos && close + 2 < text.size() && text[close + 2] != 'Z';
}

/// Waits up to 20 s for the process to be gone.
bool ends_soon(pid_t pid) {
    for (int i = 0; i < 2000 && process_alive(pid); ++i) std::this_thread::sleep_for(std::chrono::milliseconds(10));
    return !process_alive(pid);
}

// -- The process and its protocol, with a stand-in for Python ---------------------------------

/// A stand-in interpreter: a Python program (not the resident script) that answers as `body`
/// says. It is run as "stand-in -c SCRIPT --parent PID", as the real one is.
std::string stand_in(const TempFolder& folder, const std::string& name, const std::string& body) {
    const fs::path path = folder.path / name;
    std::ofstream(path) << "#!/usr/bin/python3\n"
                           "import json, os, signal, sys, time\n"
                           "out = os.fdopen(3, 'w', buffering=1)\n"
                           "def answer(v):\n"
                           "    out.write(json.dumps(v) + '\\n'); out.flush()\n"
                        << body;
    fs::permissions(path, fs::perms::owner_all);
    return path.string();
}

const char* const k_answers_each =
    "answer({'ready': True, 'version': 'stand-in'})\n"
    "for line in sys.stdin:\n"
    "    r = json.loads(line)\n";

std::vector<std::string> command_for(const fs::path& output) {
    return {"fontmake", "-u", "S.ufo", "-o", "ttf", "--output-path", output.string()};
}

TEST(ResidentCompilerProcess, AnswersRefusalsAndOwnFaults) {
    TempFolder folder;
    struct Case {
        const char* what;
        std::string body;
        std::optional<CompilerExit> expected;
        const char* refusal;
    };
    const Case cases[] = {
        {"a build", std::string(k_answers_each) +
                        "    open(r['argv'][-1], 'wb').write(b'font ' + r['files']['a'].encode())\n"
                        "    answer({'id': r['id'], 'code': 0, 'log': 'built', 'own': False})\n",
         CompilerExit{false, 0, "built"}, ""},
        {"fontmake's own failure", std::string(k_answers_each) +
                                       "    answer({'id': r['id'], 'code': 1, 'log': 'fontmake: Error: no', 'own': False})\n",
         CompilerExit{false, 1, "fontmake: Error: no"}, ""},
        {"a fault of its own", std::string(k_answers_each) + "    answer({'id': r['id'], 'code': 1, 'log': 'x', 'own': True})\n",
         std::nullopt, ""},
        {"a toolchain it was not checked against",
         "answer({'ready': False, 'why': 'ufo2ft 9.0, checked against 2.30.0'})\n", std::nullopt,
         "ufo2ft 9.0, checked against 2.30.0"},
        {"no answer at all", "sys.exit(0)\n", std::nullopt, "did not start"},
        {"an answer that is not one", std::string(k_answers_each) + "    out.write('{nonsense\\n')\n", std::nullopt, ""},
    };
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ResidentCompiler resident(stand_in(folder, "py" + std::to_string(n++), c.body));
        const fs::path output = folder.path / "out.ttf";
        fs::remove(output);
        const std::optional<CompilerExit> exit = resident.run(command_for(output), folder.path, {{"a", "d1"}});
        EXPECT_EQ(exit, c.expected);
        EXPECT_EQ(resident.refusal(), c.refusal);
        if (c.expected && c.expected->code == 0) {
            std::ifstream in(output);
            EXPECT_EQ(std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>()), "font d1");
        }
    }
}

TEST(ResidentCompilerProcess, OneProcessServesEveryBuildAndEndsWithItsOwner) {
    TempFolder folder;
    const std::string python = stand_in(folder, "py", std::string(k_answers_each) +
                                                          "    answer({'id': r['id'], 'code': 0, 'log': str(os.getpid()), 'own': False})\n");
    pid_t pid = 0;
    {
        ResidentCompiler resident(python);
        const std::optional<CompilerExit> first = resident.run(command_for("o"), folder.path, {});
        const std::optional<CompilerExit> second = resident.run(command_for("o"), folder.path, {});
        ASSERT_TRUE(first && second);
        pid = resident.process_id();
        EXPECT_EQ(first->log, std::to_string(pid));
        EXPECT_EQ(second->log, first->log);
    }
    EXPECT_TRUE(ends_soon(pid));
}

TEST(ResidentCompilerProcess, AProcessThatDiesIsStartedAgainForTheNextBuild) {
    TempFolder folder;
    const std::string python =
        stand_in(folder, "py", std::string(k_answers_each) +
                                   "    if r['id'] == 1: os.kill(os.getpid(), signal.SIGKILL)\n"
                                   "    answer({'id': r['id'], 'code': 0, 'log': 'again', 'own': False})\n");
    ResidentCompiler resident(python);
    EXPECT_EQ(resident.run(command_for("o"), folder.path, {}), std::nullopt);
    EXPECT_EQ(resident.run(command_for("o"), folder.path, {}), (CompilerExit{false, 0, "again"}));
}

TEST(ResidentCompilerProcess, ACancelledBuildEndsAndTheProcessServesTheNext) {
    TempFolder folder;
    const std::string python =
        stand_in(folder, "py",
                 "class Stop(BaseException): pass\n"
                 "def stop(*a): raise Stop()\n"
                 "signal.signal(signal.SIGINT, signal.SIG_IGN)\n" +
                     std::string(k_answers_each) +
                     "    signal.signal(signal.SIGINT, stop)\n"
                     "    try:\n"
                     "        if r['id'] == 1: time.sleep(600)\n"
                     "        code = 0\n"
                     "    except Stop:\n"
                     "        code = -2\n"
                     "    signal.signal(signal.SIGINT, signal.SIG_IGN)\n"
                     "    answer({'id': r['id'], 'code': code, 'log': '', 'own': False})\n");
    ResidentCompiler resident(python);
    const auto start = std::chrono::steady_clock::now();
    const std::optional<CompilerExit> cancelled = resident.run(command_for("o"), folder.path, {}, [&] {
        return std::chrono::steady_clock::now() - start > std::chrono::milliseconds(300);
    });
    ASSERT_TRUE(cancelled);
    EXPECT_TRUE(cancelled->signaled);
    const pid_t pid = resident.process_id();
    EXPECT_EQ(resident.run(command_for("o"), folder.path, {}), (CompilerExit{false, 0, ""}));
    EXPECT_EQ(resident.process_id(), pid);
}

TEST(ResidentCompilerProcess, TheSameSourceSharesOneWhileItIsHeld) {
    std::shared_ptr<ResidentCompiler> a = resident_compiler_for("/fonts/A.ufo");
    ASSERT_NE(a, nullptr);
    EXPECT_EQ(resident_compiler_for("/fonts/A.ufo"), a);
    EXPECT_NE(resident_compiler_for("/fonts/B.ufo"), a);
    const std::weak_ptr<ResidentCompiler> held = a;
    a.reset();
    EXPECT_TRUE(held.expired()) << "kept by no one but the fonts of its source";
}

// The program killed outright (no exit handler runs) takes its resident compiler with it.
// This test program plays the program: started again with the variable below, it starts a
// resident compiler, writes its process id and waits to be killed.
TEST(ResidentCompilerProcess, ItDiesWithTheProgramKilled) {
    if (const char* role = std::getenv("VELLUMAR_RESIDENT_PLAYS_PROGRAM")) {
        TempFolder folder;
        // The resident script's own way of dying with the program, then a build that never
        // ends: the end of its input cannot tell it the program is gone.
        ResidentCompiler resident(stand_in(folder, "py",
                                           "script = {'__name__': 'resident'}\n"
                                           "exec(sys.argv[2], script)\n"
                                           "script['die_with_parent']()\n" +
                                               std::string(k_answers_each) +
                                               "    answer({'id': r['id'], 'code': 0, 'log': '', 'own': False})\n"
                                               "    time.sleep(600)\n"));
        resident.run(command_for("o"), folder.path, {});
        std::ofstream(role) << resident.process_id() << "\n";
        for (;;) std::this_thread::sleep_for(std::chrono::seconds(1));
    }
    TempFolder folder;
    const std::string written = (folder.path / "pid").string();
    const std::string variable = "VELLUMAR_RESIDENT_PLAYS_PROGRAM=" + written;
    std::vector<char*> env;
    for (char** e = environ; *e != nullptr; ++e) env.push_back(*e);
    env.push_back(const_cast<char*>(variable.c_str()));
    env.push_back(nullptr);
    std::string filter = "--gtest_filter=ResidentCompilerProcess.ItDiesWithTheProgramKilled";
    std::string self = fs::read_symlink("/proc/self/exe").string();
    char* argv[] = {self.data(), filter.data(), nullptr};
    pid_t program = -1;
    ASSERT_EQ(::posix_spawn(&program, self.c_str(), nullptr, nullptr, argv, env.data()), 0);
    pid_t resident = 0;
    for (int i = 0; i < 3000 && resident == 0; ++i) {
        std::ifstream in(written);
        if (!(in >> resident)) resident = 0;
        if (resident == 0) std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    ASSERT_GT(resident, 0);
    EXPECT_TRUE(process_alive(resident));
    ::kill(program, SIGKILL);
    ::waitpid(program, nullptr, 0);
    EXPECT_TRUE(ends_soon(resident));
}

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

/// The tags of the tables that differ (head's checksum and dates aside), or "equal".
std::string table_differences(const FontBytes& a, const FontBytes& b) {
    const Result<FontTables> ta = read_font_tables(a), tb = read_font_tables(b);
    if (!ta || !tb) return "unreadable";
    const auto data = [](const FontTables& t, const TableRecord& r) {
        std::string d(reinterpret_cast<const char*>(t.file.data()) + r.offset, r.length);
        return tag_text(r.tag) == "head" && d.size() >= 36 ? d.substr(0, 8) + d.substr(12, 8) + d.substr(36) : d;
    };
    std::map<std::string, std::string> tables;
    for (const TableRecord& r : ta->records) tables[tag_text(r.tag)] = data(*ta, r);
    std::string out;
    for (const TableRecord& r : tb->records) {
        const std::string tag = tag_text(r.tag);
        const auto it = tables.find(tag);
        if (it == tables.end() || it->second != data(*tb, r)) out += tag + " ";
        if (it != tables.end()) tables.erase(it);
    }
    for (const auto& [tag, d] : tables) out += tag + " ";
    return out.empty() ? "equal" : out;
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
    const std::string refusing = stand_in(folder, "py", "answer({'ready': False, 'why': 'fontmake 9.9, checked against 2.4.1'})\n");
    const std::string faulty = stand_in(folder, "py2", std::string(k_answers_each) +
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

}  // namespace resident_compiler_test

namespace resident_compiler_test {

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
    const char* const old_path = std::getenv("PYTHONPATH");
    const std::string saved_path = old_path != nullptr ? old_path : "";
    ::setenv("PYTHONPATH", plugins.c_str(), 1);
    for (const bool resident : {false, true}) {
        SCOPED_TRACE(resident ? "resident" : "fontmake");
        Font font = two_master_font();
        font.axes.clear();
        font.masters.resize(1);
        font.features += resident ? "\n# resident\n" : "\n# fontmake\n";
        font.masters.front().compiler_lib =
            "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<plist version=\"1.0\"><dict>"
            "<key>com.github.googlei18n.ufo2ft.featureWriters</key><array><dict>"
            "<key>class</key><string>Writer</string><key>module</key><string>vellumar_test_writer</string>"
            "</dict></array></dict></plist>\n";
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
    if (old_path != nullptr) ::setenv("PYTHONPATH", saved_path.c_str(), 1);
    else ::unsetenv("PYTHONPATH");
}

}  // namespace resident_compiler_test
