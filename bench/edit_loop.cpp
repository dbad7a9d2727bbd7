// The designer's edit loop: a source built once, then one edit of each kind saved on a copy
// and built again, through the resident compiler as the program builds it, beside the same
// build with a plain fontmake run (as with VELLUMAR_RESIDENT_COMPILER=0, nothing kept). For each: the CPU seconds from the save to the build (this
// process, its finished children and the resident compiler's process), fontmake's, and
// whether every table is equal byte for byte (head's dates and checksum aside), or, where
// both fail, whether they fail with the same error.
//
//     build/release/bench/edit_loop [--no-features] SOURCE…
//
// With --no-features the sources' feature code is left out (Source Sans 3's includes files
// the corpus lacks). Without a source it runs the corpus's six-master family, Noto Sans
// Armenian, and Harmattan, whose variable build fails at the merge.
#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "compile/build_cache.h"
#include "compile/compile.h"
#include "compile/compiler_process.h"
#include "compile/resident_compiler.h"
#include "glyphs/import.h"
#include "model/project_reader.h"
#include "ufo/designspace_import.h"
#include "ufo/designspace_writer.h"
#include "ufo/ufo_import.h"

namespace {

namespace fs = std::filesystem;
using namespace core;

Result<Font> read_source(const fs::path& path) {
    const std::string extension = path.extension().string();
    if (extension == ".designspace") return load_designspace(path);
    if (extension == ".ufo") return load_ufo(path);
    if (extension == ".glyphs" || extension == ".glyphspackage") return import_glyphs_project(path);
    return load_project_file(path);
}

double seconds(const timeval& t) { return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_usec) / 1e6; }

/// CPU seconds of a process that is not yet reaped, from the system's account of it.
double process_cpu(pid_t pid) {
    if (pid <= 0) return 0;
    std::ifstream in("/proc/" + std::to_string(pid) + "/stat");
    std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    const std::size_t close = text.rfind(')');
    if (close == std::string::npos) return 0;
    std::vector<std::string> fields;
    std::size_t at = close + 2;
    while (at < text.size()) {
        const std::size_t end = text.find(' ', at);
        fields.push_back(text.substr(at, end - at));
        if (end == std::string::npos) break;
        at = end + 1;
    }
    if (fields.size() < 13) return 0;
    return (std::stod(fields[11]) + std::stod(fields[12])) / static_cast<double>(::sysconf(_SC_CLK_TCK));
}

/// The CPU seconds of this process, its reaped children and the resident compiler.
double own_cpu();

double tree_cpu(const ResidentCompiler& resident) { return own_cpu() + process_cpu(resident.process_id()); }

/// The tables of a font file by tag; head without its checksum and dates.
std::map<std::string, std::string> font_tables(const FontBytes& bytes) {
    std::map<std::string, std::string> tables;
    const auto u16 = [&](std::size_t at) { return at + 2 <= bytes.size() ? (bytes[at] << 8) | bytes[at + 1] : 0; };
    const auto u32 = [&](std::size_t at) {
        return at + 4 <= bytes.size() ? (std::uint32_t(bytes[at]) << 24) | (bytes[at + 1] << 16) | (bytes[at + 2] << 8) | bytes[at + 3]
                                      : 0u;
    };
    const int count = u16(4);
    for (int i = 0; i < count; ++i) {
        const std::size_t record = 12 + 16 * static_cast<std::size_t>(i);
        const std::string tag(reinterpret_cast<const char*>(&bytes[record]), 4);
        const std::uint32_t offset = u32(record + 8), length = u32(record + 12);
        if (offset + length > bytes.size()) continue;
        std::string data(reinterpret_cast<const char*>(&bytes[offset]), length);
        if (tag == "head" && data.size() >= 36) data = data.substr(0, 8) + data.substr(12, 8) + data.substr(36);
        tables[tag] = std::move(data);
    }
    return tables;
}

std::string differing_tables(const FontBytes& a, const FontBytes& b) {
    const auto ta = font_tables(a), tb = font_tables(b);
    std::string out;
    for (const auto& [tag, data] : ta)
        if (auto it = tb.find(tag); it == tb.end() || it->second != data) out += (out.empty() ? "" : ",") + tag;
    for (const auto& [tag, data] : tb)
        if (!ta.contains(tag)) out += (out.empty() ? "" : ",") + tag;
    return out;
}

/// The CPU seconds of this process and its reaped children.
double own_cpu() {
    rusage self{}, children{};
    ::getrusage(RUSAGE_SELF, &self);
    ::getrusage(RUSAGE_CHILDREN, &children);
    return seconds(self.ru_utime) + seconds(self.ru_stime) + seconds(children.ru_utime) + seconds(children.ru_stime);
}

/// The program's own build of the font with a plain fontmake run, as with
/// VELLUMAR_RESIDENT_COMPILER=0, its kept builds in a cache of their own.
Result<FontBytes> fontmake_build(const Font& font, double& cpu, const fs::path& cache) {
    const char* const old = std::getenv("XDG_CACHE_HOME");
    const std::string resident_cache = old != nullptr ? old : "";
    ::setenv("XDG_CACHE_HOME", cache.c_str(), 1);
    const UseResidentCompiler plain(nullptr);
    const double before = own_cpu();
    Result<FontBytes> bytes = compile_font(font);
    cpu = own_cpu() - before;
    ::setenv("XDG_CACHE_HOME", resident_cache.c_str(), 1);
    return bytes;
}

Layer* first_layer_with(Font& font, const std::function<bool(const Layer&)>& has) {
    for (Glyph& glyph : font.glyphs)
        if (glyph.exported)
            if (auto it = glyph.layers.find(font.masters.front().id); it != glyph.layers.end() && has(it->second))
                return &it->second;
    return nullptr;
}

struct Edit {
    const char* name;
    std::function<bool(Font&)> apply;  ///< false: the font has nothing to edit so
};

const std::vector<Edit>& edits() {
    static const std::vector<Edit> all = {
        {"point",
         [](Font& f) {
             Layer* l = first_layer_with(f, [](const Layer& l) { return !l.contours.empty() && !l.contours[0].nodes.empty(); });
             if (l == nullptr) return false;
             l->contours[0].nodes[0].x += 7;
             return true;
         }},
        {"advance",
         [](Font& f) {
             Layer* l = first_layer_with(f, [](const Layer& l) { return !l.contours.empty(); });
             if (l == nullptr) return false;
             l->width += 10;
             return true;
         }},
        {"anchor",
         [](Font& f) {
             Layer* l = first_layer_with(f, [](const Layer& l) { return !l.anchors.empty(); });
             if (l == nullptr) return false;
             l->anchors[0].y += 5;
             return true;
         }},
        {"kerning",
         [](Font& f) {
             Kerning& k = f.masters.front().kerning;
             if (k.empty() || k.begin()->second.empty()) return false;
             k.begin()->second.begin()->second -= 3;
             return true;
         }},
        {"feature line",
         [](Font& f) {
             f.features += "\n# edited\n";
             return true;
         }},
        {"glyph added",
         [](Font& f) {
             auto it = std::find_if(f.glyphs.begin(), f.glyphs.end(),
                                    [](const Glyph& g) { return g.exported && !g.layers.empty(); });
             if (it == f.glyphs.end()) return false;
             Glyph copy = *it;
             copy.name = "edited.added";
             copy.unicodes.clear();
             f.glyphs.push_back(std::move(copy));
             rebuild_glyph_index(f);
             return true;
         }},
        {"component base",
         [](Font& f) {
             // The first composite whose first component names one base in every master takes
             // another glyph drawn with contours alone in every master.
             for (Glyph& g : f.glyphs) {
                 if (g.layers.empty() || g.layers.begin()->second.components.empty()) continue;
                 const std::string base = g.layers.begin()->second.components[0].base;
                 if (!std::all_of(g.layers.begin(), g.layers.end(), [&](const auto& e) {
                         return !e.second.components.empty() && e.second.components[0].base == base;
                     }))
                     continue;
                 for (const Glyph& other : f.glyphs) {
                     if (!other.exported || other.name == base || other.name == g.name ||
                         other.layers.size() != g.layers.size())
                         continue;
                     if (!std::all_of(other.layers.begin(), other.layers.end(), [](const auto& e) {
                             return !e.second.contours.empty() && e.second.components.empty();
                         }))
                         continue;
                     for (auto& [id, layer] : g.layers) layer.components[0].base = other.name;
                     return true;
                 }
             }
             return false;
         }},
    };
    return all;
}

/// How the resident build compares with fontmake's: the tables that differ, "equal", or
/// where either fails, whether both fail alike.
std::string verdict(const Result<FontBytes>& resident, const Result<FontBytes>& fontmake) {
    if (resident && fontmake) {
        const std::string differing = differing_tables(*resident, *fontmake);
        return differing.empty() ? "equal" : differing;
    }
    // The end of the error, where fontmake's texts name what differs.
    const auto tail = [](const std::string& text) { return text.size() > 60 ? "…" + text.substr(text.size() - 60) : text; };
    if (!resident && !fontmake)
        return resident.error() == fontmake.error()
                   ? "same failure: " + tail(fontmake.error())
                   : "failures differ: resident: " + resident.error() + "\n  fontmake: " + fontmake.error();
    return !resident ? "resident failed: " + resident.error() : "fontmake failed: " + fontmake.error();
}

int run_source(const fs::path& source, bool no_features) {
    Result<Font> read = read_source(source);
    if (!read) {
        std::fprintf(stderr, "%s: %s\n", source.c_str(), read.error().c_str());
        return 1;
    }
    if (no_features) {
        read->features.clear();
        for (Master& m : read->masters)
            m.own_features.reset();
    }
    // The designer's copy: the source as the program writes it, saved anew for each edit.
    const fs::path copy = fs::temp_directory_path() / ("vellumar-edit-loop-" + std::to_string(::getpid()));
    fs::remove_all(copy);
    Font font = std::move(*read);
    auto save = [&](const Font& f) -> Result<fs::path> {
        fs::remove_all(copy);
        return export_designspace(f, copy, false);
    };
    auto resident = std::make_shared<ResidentCompiler>();
    UseResidentCompiler use(resident);
    const fs::path plain_cache = fs::temp_directory_path() / ("vellumar-edit-loop-plain-" + std::to_string(::getpid()));
    auto build = [&](const Font& f, double& cpu) -> Result<FontBytes> {
        Result<fs::path> saved = save(f);
        if (!saved) return saved.failure();
        const double before = tree_cpu(*resident);
        Result<Font> again = saved->extension() == ".designspace" ? load_designspace(*saved) : load_ufo(*saved);
        if (!again) return again.failure();
        Result<FontBytes> bytes = compile_font(*again);
        cpu = tree_cpu(*resident) - before;
        return bytes;
    };
    std::printf("%s\n%-16s %10s %10s  %s\n", source.c_str(), "edit", "resident", "fontmake", "tables");
    double cpu = 0;
    Result<FontBytes> first = build(font, cpu);
    double whole = 0;
    Result<fs::path> first_saved = save(font);
    Result<Font> first_read = first_saved->extension() == ".designspace" ? load_designspace(*first_saved) : load_ufo(*first_saved);
    Result<FontBytes> reference = fontmake_build(*first_read, whole, plain_cache);
    std::printf("%-16s %9.2fs %9.2fs  %s\n", "first build", cpu, whole, verdict(first, reference).c_str());
    if (!resident->refusal().empty()) std::printf("  (resident compiler: %s)\n", resident->refusal().c_str());
    for (const Edit& edit : edits()) {
        Font edited = font;
        if (!edit.apply(edited)) {
            std::printf("%-16s (nothing to edit)\n", edit.name);
            continue;
        }
        Result<FontBytes> built = build(edited, cpu);
        Result<fs::path> saved = save(edited);
        Result<Font> again = saved->extension() == ".designspace" ? load_designspace(*saved) : load_ufo(*saved);
        Result<FontBytes> fresh = fontmake_build(*again, whole, plain_cache);
        std::printf("%-16s %9.2fs %9.2fs  %s\n", edit.name, cpu, whole, verdict(built, fresh).c_str());
        std::fflush(stdout);
        font = std::move(edited);
    }
    fs::remove_all(copy);
    fs::remove_all(plain_cache);
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    bool no_features = false;
    std::vector<fs::path> sources;
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--no-features") == 0) no_features = true;
        else sources.emplace_back(argv[i]);
    }
    if (sources.empty()) {
        const char* corpus = std::getenv("VELLUMAR_CORPUS");
        const fs::path root = corpus != nullptr ? fs::path(corpus) : fs::path("../shared/corpus");
        sources = {root / "noto-sans-armenian/NotoSansArmenian.glyphspackage", root / "harmattan/Harmattan.designspace"};
    }
    // A cache of its own, empty: every build is one, none is handed back.
    const fs::path cache = fs::temp_directory_path() / ("vellumar-edit-loop-cache-" + std::to_string(::getpid()));
    ::setenv("XDG_CACHE_HOME", cache.c_str(), 1);
    // Who compiles is asked once per run of the program, whichever way it builds: not a
    // cost of the first build measured.
    compiler_identity(fs::temp_directory_path());
    int status = 0;
    for (const fs::path& source : sources) status |= run_source(source, no_features);
    fs::remove_all(cache);
    return status;
}
