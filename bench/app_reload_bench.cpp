// A source of 50,000 glyph files open, one glyph file changed: the longest frame of the
// application from the change until the font read again is in, and that time (the reload's).
// The frames come at 60 a second, as in a window; the file-change check is made due at once, so
// that its interval is not counted. The compiler is a stand-in that fails at once, so that no
// compilation of the large source runs beside the frames.
#include <benchmark/benchmark.h>

#include <sys/stat.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>

#include "app/app.h"
#include "app_bench_support.h"
#include "bench_locations.h"

namespace {

using namespace control;
namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

/// The large source, made once for the run; empty when it cannot be made.
fs::path large_ufo(const fs::path& folder, int count) {
    const fs::path ufo = folder / ("large-" + std::to_string(count) + ".ufo");
    if (fs::exists(ufo / "glyphs" / "contents.plist")) return ufo;
    const std::string command =
        "/usr/bin/python3 " + bench::scripts_folder() + "/large_ufo.py '" + ufo.string() + "' " + std::to_string(count);
    if (std::system(command.c_str()) != 0) return {};
    return ufo;
}

/// A compiler on PATH that fails at once.
void put_failing_compiler(const fs::path& folder) {
    const fs::path bin = folder / "bin";
    fs::create_directories(bin);
    std::ofstream(bin / "fontmake") << "#!/bin/sh\nexit 1\n";
    fs::permissions(bin / "fontmake", fs::perms::owner_all);
    ::setenv("PATH", (bin.string() + ":/usr/bin:/bin").c_str(), 1);
}

void write_glyph(const fs::path& file, int height) {
    std::ofstream(file) << "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<glyph name=\"g00001\" format=\"2\">\n"
                           "  <advance width=\"600\"/>\n  <unicode hex=\"4E01\"/>\n  <outline>\n    <contour>\n"
                           "      <point x=\"100\" y=\"0\" type=\"line\"/>\n      <point x=\"500\" y=\"0\" type=\"line\"/>\n"
                           "      <point x=\"500\" y=\""
                        << height << "\" type=\"line\"/>\n      <point x=\"100\" y=\"" << height
                        << "\" type=\"line\"/>\n    </contour>\n  </outline>\n</glyph>\n";
}

double seconds_since(Clock::time_point start) { return std::chrono::duration<double>(Clock::now() - start).count(); }

void BM_AppReloadLargeUfo(benchmark::State& state) {
    const int count = static_cast<int>(state.range(0));
    const fs::path folder = bench::bench_folder();
    ::setenv("VELLUMAR_CONTROL_DATA", (folder / "data").c_str(), 1);
    ::setenv("VELLUMAR_CONTROL_NO_RESCUE", "1", 1);
    put_failing_compiler(folder);
    const fs::path ufo = large_ufo(folder, count);
    if (ufo.empty()) {
        state.SkipWithError("the large source could not be made");
        return;
    }
    StartOptions start;
    start.fonts = {ufo};
    CreationContext creation;
    auto app = app_new(creation, start, Lang::En, std::nullopt);
    app->set_host(make_app_host(*app, app->edited));
    if (!app->font || app->font->items.size() != static_cast<std::size_t>(count)) {
        state.SkipWithError("the large source did not open");
        return;
    }
    bench::QuietShell shell;
    FrameContext frame(shell, nullptr);
    frame.window_w = app->settings.window_w;
    frame.window_h = app->settings.window_h;
    const Clock::time_point began = Clock::now();
    // One frame, then the rest of its sixtieth of a second; its own time.
    auto run_frame = [&] {
        const Clock::time_point start = Clock::now();
        frame.time = seconds_since(began);
        app->update(frame);
        const double took = seconds_since(start);
        std::this_thread::sleep_for(std::chrono::duration<double>(std::max(0.0, 1.0 / 60 - took)));
        return took;
    };
    // The font's first check walks its files and sets up the watch, which tells of the change.
    while (seconds_since(began) < 4) run_frame();
    double longest = 0;
    int height = 300;
    for (auto _ : state) {
        const std::uint64_t read = app->font->read_number;
        write_glyph(ufo / "glyphs" / "g00001.glif", height += 7);
        app->last_reload_check = -k_reload_check_interval;
        const Clock::time_point changed = Clock::now();
        while (app->font->read_number == read && seconds_since(changed) < 120) longest = std::max(longest, run_frame());
        state.SetIterationTime(seconds_since(changed));
        if (app->font->read_number == read) {
            state.SkipWithError("the change was not read within two minutes");
            return;
        }
        // Frames go on a while after the swap: what the new font costs them counts too.
        const Clock::time_point swapped = Clock::now();
        while (seconds_since(swapped) < 0.5) longest = std::max(longest, run_frame());
    }
    state.counters["longest_frame_ms"] = 1000 * longest;
    state.counters["glyphs"] = static_cast<double>(app->font->items.size());
}
BENCHMARK(BM_AppReloadLargeUfo)->Arg(50000)->Iterations(5)->UseManualTime()->Unit(benchmark::kMillisecond);

}  // namespace
