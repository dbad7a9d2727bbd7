// A source of 50,000 glyph files open, one glyph file changed: the longest frame of the
// application from the change until the font read again is in, and that time (the reload's).
// The frames come at 60 a second, as in a window; the file-change check is made due at once, so
// that its interval is not counted. The compiler is a stand-in that fails at once, so that no
// compilation of the large source runs beside the frames.
//
// Both rows report the process's resident size (MB) with the one font open, after each reload
// (once the compilation it started is over) and at its peak from the open on (the open's own
// peak apart), the threads started and the listings of the glyph folder made per change
// (the source's files walked for their times or their watch, and the reader's own listing).
// The second row changes a glyph file every 100 ms for 30 s, the check at its own interval; its
// peak is also given over the size with one font (`rss_peak_over_one_font`), which should stay
// at 2.5 or below: the font shown and the one being read, and little else.
#include <benchmark/benchmark.h>

#include <dirent.h>
#include <dlfcn.h>
#include <pthread.h>
#include <sys/stat.h>

#include <algorithm>
#include <atomic>
#include <cstring>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>

#include "app/app.h"
#include "app_bench_support.h"
#include "bench_locations.h"
#include "source/background_compile.h"

/// Every thread the process starts, counted on its way to the system's own start.
namespace {
std::atomic<std::uint64_t> g_threads_started{0};
std::atomic<std::uint64_t> g_glyph_folder_listings{0};
/// The glyph folder of the source under review: the compilation's own copy is not counted.
std::string g_glyph_folder;
}  // namespace

extern "C" int pthread_create(pthread_t* thread, const pthread_attr_t* attr, void* (*start)(void*), void* arg) {
    using Start = int (*)(pthread_t*, const pthread_attr_t*, void* (*)(void*), void*);
    static const auto real = reinterpret_cast<Start>(dlsym(RTLD_NEXT, "pthread_create"));
    ++g_threads_started;
    return real(thread, attr, start, arg);
}

/// Every listing of the source's glyph folder, counted the same way.
extern "C" DIR* opendir(const char* name) {
    using Open = DIR* (*)(const char*);
    static const auto real = reinterpret_cast<Open>(dlsym(RTLD_NEXT, "opendir"));
    if (!g_glyph_folder.empty() && g_glyph_folder == name) ++g_glyph_folder_listings;
    return real(name);
}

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

/// A line of /proc/self/status ("VmRSS", "VmHWM") in MB; 0 when absent.
double status_mb(std::string_view field) {
    std::ifstream status("/proc/self/status");
    for (std::string line; std::getline(status, line);)
        if (line.starts_with(field) && line.size() > field.size() && line[field.size()] == ':')
            return std::stod(line.substr(field.size() + 1)) / 1024;
    return 0;
}

double seconds_since(Clock::time_point start) { return std::chrono::duration<double>(Clock::now() - start).count(); }

/// The application on the large source, its frames at 60 a second.
struct ReloadRun {
    fs::path ufo;
    std::unique_ptr<App> app;
    bench::QuietShell shell;
    FrameContext frame{shell, nullptr};
    Clock::time_point began = Clock::now();
    double longest = 0;

    /// One frame, then the rest of its sixtieth of a second; its own time.
    double run_frame() {
        const Clock::time_point start = Clock::now();
        frame.time = seconds_since(began);
        app->update(frame);
        const double took = seconds_since(start);
        std::this_thread::sleep_for(std::chrono::duration<double>(std::max(0.0, 1.0 / 60 - took)));
        return took;
    }
};

/// Opens the large source and runs frames until its first check has set up the watch; none,
/// with the benchmark skipped, when it cannot be made or opened.
std::unique_ptr<ReloadRun> open_large(benchmark::State& state, int count) {
    const fs::path folder = bench::bench_folder();
    ::setenv("VELLUMAR_CONTROL_DATA", (folder / "data").c_str(), 1);
    ::setenv("VELLUMAR_CONTROL_NO_RESCUE", "1", 1);
    put_failing_compiler(folder);
    auto run = std::make_unique<ReloadRun>();
    run->ufo = large_ufo(folder, count);
    if (run->ufo.empty()) {
        state.SkipWithError("the large source could not be made");
        return nullptr;
    }
    g_glyph_folder = (run->ufo / "glyphs").string();
    StartOptions start;
    start.fonts = {run->ufo};
    CreationContext creation;
    run->app = app_new(creation, start, Lang::En, std::nullopt);
    run->app->set_host(make_app_host(*run->app, run->app->edited));
    if (!run->app->font || run->app->font->items.size() != static_cast<std::size_t>(count)) {
        state.SkipWithError("the large source did not open");
        return nullptr;
    }
    run->frame.window_w = run->app->settings.window_w;
    run->frame.window_h = run->app->settings.window_h;
    run->began = Clock::now();
    // The font's first check walks its files and sets up the watch, which tells of the change;
    // the first compilation ends (its copy of the font freed).
    while (seconds_since(run->began) < 4 || (compile_workers_alive() > 0 && seconds_since(run->began) < 60))
        run->run_frame();
    // The peak of the open itself, then the peak is taken again from here (the system's reset of it).
    state.counters["rss_peak_open_mb"] = status_mb("VmHWM");
    std::ofstream("/proc/self/clear_refs") << "5";
    state.counters["rss_one_font_mb"] = status_mb("VmRSS");
    return run;
}

/// The reload's compilation is not over yet (its copy of the font not freed).
bool compiling(const App& app) {
    return poll_compile_status(*app.font).state == CompileState::Pending || compile_workers_alive() > 0;
}

/// The counts of a stretch of changes, per change.
struct PerChange {
    std::uint64_t threads = g_threads_started;
    std::uint64_t listings = g_glyph_folder_listings;
    void report(benchmark::State& state, std::uint64_t reloads) const {
        const double n = static_cast<double>(std::max<std::uint64_t>(reloads, 1));
        state.counters["threads_per_change"] = static_cast<double>(g_threads_started - threads) / n;
        state.counters["glyph_listings_per_change"] = static_cast<double>(g_glyph_folder_listings - listings) / n;
    }
};

void BM_AppReloadLargeUfo(benchmark::State& state) {
    std::unique_ptr<ReloadRun> run = open_large(state, static_cast<int>(state.range(0)));
    if (!run) return;
    App& app = *run->app;
    const PerChange counts;
    int height = 300;
    int reloads = 0;
    for (auto _ : state) {
        const std::uint64_t read = app.font->read_number;
        write_glyph(run->ufo / "glyphs" / "g00001.glif", height += 7);
        app.last_reload_check = -k_reload_check_interval;
        const Clock::time_point changed = Clock::now();
        while (app.font->read_number == read && seconds_since(changed) < 120)
            run->longest = std::max(run->longest, run->run_frame());
        state.SetIterationTime(seconds_since(changed));
        if (app.font->read_number == read) {
            state.SkipWithError("the change was not read within two minutes");
            return;
        }
        // Frames go on a while after the swap: what the new font costs them counts too, and the
        // old font is freed meanwhile. The size is taken once the compilation the reload
        // started is over too (its copy of the font freed).
        const Clock::time_point swapped = Clock::now();
        while (seconds_since(swapped) < 0.5 || (compiling(app) && seconds_since(swapped) < 60))
            run->longest = std::max(run->longest, run->run_frame());
        state.counters["rss_after_reload_" + std::to_string(++reloads) + "_mb"] = status_mb("VmRSS");
    }
    counts.report(state, static_cast<std::uint64_t>(reloads));
    state.counters["rss_peak_mb"] = status_mb("VmHWM");
    state.counters["longest_frame_ms"] = 1000 * run->longest;
    state.counters["glyphs"] = static_cast<double>(app.font->items.size());
}
BENCHMARK(BM_AppReloadLargeUfo)->Arg(50000)->Iterations(5)->UseManualTime()->Unit(benchmark::kMillisecond);

// A glyph file written every 100 ms for 30 s, the check at its own interval: the fonts swapped
// in that time (a read during which the files changed again is dropped and read again, so few
// are), and the resident size when it ends and once the last reload is freed and compiled.
void BM_AppReloadChangedEvery100ms(benchmark::State& state) {
    std::unique_ptr<ReloadRun> run = open_large(state, static_cast<int>(state.range(0)));
    if (!run) return;
    App& app = *run->app;
    const PerChange counts;
    std::uint64_t reloads = 0;
    for (auto _ : state) {
        const Clock::time_point began = Clock::now();
        Clock::time_point next_write = began;
        int height = 300;
        std::uint64_t read = app.font->read_number;
        while (seconds_since(began) < 30) {
            if (Clock::now() >= next_write) {
                write_glyph(run->ufo / "glyphs" / "g00001.glif", height += 7);
                next_write += std::chrono::milliseconds(100);
            }
            run->longest = std::max(run->longest, run->run_frame());
            if (app.font->read_number != read) {
                read = app.font->read_number;
                ++reloads;
            }
        }
        state.SetIterationTime(seconds_since(began));
        state.counters["rss_at_30s_mb"] = status_mb("VmRSS");
        // The last change read, its old font freed and its compilation over.
        while ((app.reloading() || compiling(app)) && seconds_since(began) < 150) run->run_frame();
        const Clock::time_point settled = Clock::now();
        while (seconds_since(settled) < 1) run->run_frame();
        state.counters["rss_settled_mb"] = status_mb("VmRSS");
    }
    counts.report(state, reloads);
    state.counters["reloads"] = static_cast<double>(reloads);
    state.counters["rss_peak_mb"] = status_mb("VmHWM");
    state.counters["rss_peak_over_one_font"] = status_mb("VmHWM") / state.counters["rss_one_font_mb"];
    state.counters["longest_frame_ms"] = 1000 * run->longest;
}
BENCHMARK(BM_AppReloadChangedEvery100ms)->Arg(50000)->Iterations(1)->UseManualTime()->Unit(benchmark::kMillisecond);

}  // namespace
