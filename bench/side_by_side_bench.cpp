// The readers next to their peers: one Google Benchmark per row of the side-by-side table,
// and a command form that bench/side_by_side runs interleaved with the peers:
//
//   side_by_side_bench --row NAME --runs N [--ufo-dir DIR]   minimum milliseconds of our reader
//   side_by_side_bench --peer project_read --runs N           the same for simdjson's DOM parse
//   side_by_side_bench --make-ufo DIR GLYPHS                  writes the generated UFO of that size
//
// Goals (times faster than the peer, minimum times): compiled fonts 10x (fontTools, lazy, the
// same tables read), the designspace 20x and a generated UFO 20x at every size (ufoLib2, every
// glyph), the Glyphs file 100x counting the first import of a process (glyphsLib), the project
// file half simdjson's DOM speed; a brush glyph whose strokes are all cached under 0.1 ms.
#include <benchmark/benchmark.h>
#include <simdjson.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <limits>
#include <string>
#include <vector>

#include "brush/ink.h"
#include "brush/ink_cache.h"
#include "glyphs/import.h"
#include "io/huge_page_heap.h"
#include "large_project.h"
#include "model/project_reader.h"
#include "source/load_font.h"
#include "ufo/designspace_import.h"
#include "ufo/ufo_import.h"
#include "bench_locations.h"

namespace {

namespace fs = std::filesystem;

// The corpus that VELLUMAR_CORPUS names when the benchmark runs, else the one it was built with.
fs::path corpus_root() {
    const char* named = std::getenv("VELLUMAR_CORPUS");
    return named != nullptr && *named != '\0' ? fs::path(named) : fs::path(bench::corpus_folder());
}

const fs::path corpus = corpus_root();
const fs::path droid = "/usr/share/fonts/truetype/droid/DroidSansFallbackFull.ttf";

fs::path compiled_path(const std::string& row) {
    if (row == "compiled_harmattan") return corpus / "harmattan/compiled/v4.400/Harmattan-Regular.ttf";
    if (row == "compiled_great_vibes") return corpus / "great-vibes/GreatVibes-Regular.ttf";
    return droid;
}

// --- The generated UFO -----------------------------------------------------------------

/// A UFO of `count` glyphs, each two closed contours of 12 points (curves and lines), a
/// code point and an anchor, as a drawing tool writes them.
void make_ufo(const fs::path& dir, int count) {
    fs::remove_all(dir);
    fs::create_directories(dir / "glyphs");
    const char* head = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n";
    const char* doctype =
        "<!DOCTYPE plist PUBLIC \"-//Apple//DTD PLIST 1.0//EN\" \"http://www.apple.com/DTDs/PropertyList-1.0.dtd\">\n";
    std::ofstream(dir / "metainfo.plist") << head << doctype
                                          << "<plist version=\"1.0\">\n<dict>\n  <key>creator</key>\n"
                                             "  <string>org.example.bench</string>\n  <key>formatVersion</key>\n"
                                             "  <integer>3</integer>\n</dict>\n</plist>\n";
    std::ofstream(dir / "fontinfo.plist") << head << doctype
                                          << "<plist version=\"1.0\">\n<dict>\n  <key>familyName</key>\n"
                                             "  <string>Banc</string>\n  <key>unitsPerEm</key>\n  <integer>1000</integer>\n"
                                             "</dict>\n</plist>\n";
    std::ofstream contents(dir / "glyphs" / "contents.plist");
    contents << head << doctype << "<plist version=\"1.0\">\n<dict>\n";
    for (int g = 0; g < count; ++g) {
        const std::string name = "glyph" + std::to_string(g);
        contents << "  <key>" << name << "</key>\n  <string>" << name << ".glif</string>\n";
        std::ofstream glif(dir / "glyphs" / (name + ".glif"));
        glif << head << "<glyph name=\"" << name << "\" format=\"2\">\n  <advance width=\"" << 500 + g % 300
             << "\"/>\n  <unicode hex=\"" << std::hex << std::uppercase << 0xE000 + g % 6000 << std::dec
             << "\"/>\n  <anchor x=\"250\" y=\"700\" name=\"top\"/>\n  <outline>\n";
        for (int c = 0; c < 2; ++c) {
            glif << "    <contour>\n";
            for (int p = 0; p < 12; ++p) {
                glif << "      <point x=\"" << 10 * p + c * 5 + g % 97 << "\" y=\"" << 700 - 35 * p << "\"";
                if (p % 3 == 0) glif << " type=\"curve\" smooth=\"yes\"";
                glif << "/>\n";
            }
            glif << "    </contour>\n";
        }
        glif << "  </outline>\n</glyph>\n";
    }
    contents << "</dict>\n</plist>\n";
    std::ofstream(dir / "layercontents.plist") << head << doctype
                                               << "<plist version=\"1.0\">\n<array>\n  <array>\n"
                                                  "    <string>public.default</string>\n    <string>glyphs</string>\n"
                                                  "  </array>\n</array>\n</plist>\n";
}

// --- The rows ----------------------------------------------------------------------------

const std::vector<core::Layer>& brush_layers() {
    static const std::vector<core::Layer> layers = [] {
        std::vector<core::Layer> out;
        auto font = core::load_project_file(bench::fixtures_folder() + "/brush/presets.vellumar");
        if (!font) return out;
        for (const core::Glyph& g : font->glyphs)
            for (const auto& [id, layer] : g.layers)
                if (layer.ink) out.push_back(layer);
        return out;
    }();
    return layers;
}

/// One run of a row: false when the reader failed (its text on stderr).
bool run_row(const std::string& row, const fs::path& ufo_dir) {
    auto report = [](const std::string& error) {
        std::fprintf(stderr, "%s\n", error.c_str());
        return false;
    };
    if (row.rfind("compiled_", 0) == 0) {
        auto font = control::load_font({compiled_path(row)}, false);
        if (!font) return report(font.error());
        benchmark::DoNotOptimize(font);
        return true;
    }
    if (row == "designspace_source_sans") {
        auto font = core::load_designspace(corpus / "source-sans-3-roman/SourceSans3VF-Roman.designspace");
        if (!font) return report(font.error());
        benchmark::DoNotOptimize(font);
        return true;
    }
    if (row.rfind("ufo_", 0) == 0) {
        auto font = core::load_ufo(ufo_dir / (row + ".ufo"));
        if (!font) return report(font.error());
        benchmark::DoNotOptimize(font);
        return true;
    }
    if (row.rfind("glyphs_great_vibes", 0) == 0) {
        auto font = core::import_glyphs_project(corpus / "great-vibes/GreatVibes-Pro.glyphs");
        if (!font) return report(font.error());
        benchmark::DoNotOptimize(font);
        return true;
    }
    if (row == "project_read") {
        auto font = core::parse_project(bench::large_project());
        if (!font) return report(font.error());
        benchmark::DoNotOptimize(font);
        return true;
    }
    if (row == "brush_cached") {
        for (const core::Layer& l : brush_layers()) benchmark::DoNotOptimize(core::ink_layer(l, false));
        return !brush_layers().empty() || report("brush fixture missing");
    }
    return report("unknown row " + row);
}

/// What one timed run divides its time by: the brush row is per glyph.
double per_run(const std::string& row) {
    return row == "brush_cached" ? static_cast<double>(std::max<std::size_t>(brush_layers().size(), 1)) : 1.0;
}

double resident_mb() {
    long pages = 0, resident = 0;
    if (FILE* f = std::fopen("/proc/self/statm", "r")) {
        if (std::fscanf(f, "%ld %ld", &pages, &resident) != 2) resident = 0;
        std::fclose(f);
    }
    return static_cast<double>(resident) * 4096.0 / 1e6;
}

/// Minimum milliseconds of `runs` runs of a row (per glyph for the brush row). The
/// "_first" rows time the first run of the process only; "compiled_droid_memory" gives
/// the megabytes the loaded font holds.
int command_row(const std::string& row, int runs, const fs::path& ufo_dir) {
    if (row == "compiled_droid_memory") {
        const double before = resident_mb();
        auto font = control::load_font({droid}, false);
        if (!font) return 1;
        std::printf("%.3f\n", resident_mb() - before);
        return 0;
    }
    if (row == "project_read") bench::large_project();
    if (row == "brush_cached") {
        core::thread_ink_cache().clear();
        if (!run_row(row, ufo_dir)) return 1;  // fills the stroke cache
    }
    if (row.ends_with("_first")) runs = 1;
    else if (row == "glyphs_great_vibes_warm" && !run_row(row, ufo_dir)) return 1;
    double best = std::numeric_limits<double>::infinity();
    for (int r = 0; r < runs; ++r) {
        const auto start = std::chrono::steady_clock::now();
        if (!run_row(row, ufo_dir)) return 1;
        const double ms = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
        best = std::min(best, ms / per_run(row));
    }
    std::printf("%.4f\n", best);
    return 0;
}

bool simdjson_parse(simdjson::dom::parser& parser, const simdjson::padded_string& text) {
    simdjson::dom::element doc;
    if (parser.parse(text).get(doc)) return false;
    benchmark::DoNotOptimize(doc);
    return true;
}

int command_peer_project(int runs) {
    const simdjson::padded_string text(bench::large_project());
    simdjson::dom::parser parser;
    double best = std::numeric_limits<double>::infinity();
    for (int r = 0; r < runs; ++r) {
        const auto start = std::chrono::steady_clock::now();
        if (!simdjson_parse(parser, text)) return 1;
        best = std::min(best, std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count());
    }
    std::printf("%.4f\n", best);
    return 0;
}

// --- The Google Benchmarks ---------------------------------------------------------------

fs::path bench_ufo_dir() {
    static const fs::path dir = [] {
        fs::path d = fs::temp_directory_path() / "vellumar-side-by-side";
        for (int n : {10000, 30000})
            if (!fs::exists(d / ("ufo_" + std::to_string(n) + ".ufo/glyphs/contents.plist")))
                make_ufo(d / ("ufo_" + std::to_string(n) + ".ufo"), n);
        return d;
    }();
    return dir;
}

void BM_Row(benchmark::State& state, const std::string& row) {
    const fs::path ufo_dir = row.rfind("ufo_", 0) == 0 ? bench_ufo_dir() : fs::path();
    if (row == "project_read") bench::large_project();
    if (row == "brush_cached") {
        core::thread_ink_cache().clear();
        run_row(row, ufo_dir);
    }
    for (auto _ : state)
        if (!run_row(row, ufo_dir)) {
            state.SkipWithError("the reader failed");
            return;
        }
    if (row == "project_read")
        state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * bench::large_project().size()));
    if (row == "brush_cached")
        state.counters["s/glyph"] = benchmark::Counter(static_cast<double>(state.iterations()) * per_run(row),
                                                      benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}

void BM_SimdjsonDom(benchmark::State& state) {
    const simdjson::padded_string text(bench::large_project());
    simdjson::dom::parser parser;
    for (auto _ : state)
        if (!simdjson_parse(parser, text)) state.SkipWithError("simdjson failed");
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * text.size()));
}

void register_benchmarks() {
    for (const char* row : {"compiled_harmattan", "compiled_great_vibes", "compiled_droid", "designspace_source_sans",
                            "ufo_10000", "ufo_30000", "glyphs_great_vibes_warm", "project_read", "brush_cached"})
        benchmark::RegisterBenchmark((std::string("BM_") + row).c_str(), BM_Row, std::string(row))
            ->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark("BM_SimdjsonDom", BM_SimdjsonDom)->Unit(benchmark::kMillisecond);
}

}  // namespace

int main(int argc, char** argv) {
    // As the application starts, so that its first reads are measured as they run there.
    core::use_huge_pages_for_heap();
    std::string row, peer;
    int runs = 5;
    fs::path ufo_dir;
    for (int i = 1; i + 1 < argc; ++i) {
        const std::string arg = argv[i];
        if (arg == "--row") row = argv[++i];
        else if (arg == "--peer") peer = argv[++i];
        else if (arg == "--runs") runs = std::max(1, std::atoi(argv[++i]));
        else if (arg == "--ufo-dir") ufo_dir = argv[++i];
        else if (arg == "--make-ufo" && i + 2 < argc) {
            make_ufo(argv[i + 1], std::atoi(argv[i + 2]));
            return 0;
        }
    }
    if (!row.empty()) return command_row(row, runs, ufo_dir);
    if (peer == "project_read") return command_peer_project(runs);
    register_benchmarks();
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
