// From starting the program to its first frame on screen, and the memory it holds then, beside
// a bare GLFW window with the same OpenGL context: the welcome screen alone (the shell without
// a font) and the review screen of a source, and each beside the bare window in interleaved
// rounds. Needs an X server: run under `xvfb-run -a`.
#include <benchmark/benchmark.h>
#include <spawn.h>
#include <sys/wait.h>
#include <time.h>
#include <signal.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>
#include "bench_locations.h"

extern char** environ;

namespace {

double monotonic_now() {
    timespec now{};
    clock_gettime(CLOCK_MONOTONIC, &now);
    return double(now.tv_sec) + double(now.tv_nsec) * 1e-9;
}

struct FirstFrame {
    bool ok = false;
    double seconds = 0;
    double cpu_seconds = 0;  ///< the processor time of the program's threads until then
    long rss_kb = 0, peak_kb = 0;
};

// Starts the program, reads its first-frame line and waits for it to close.
FirstFrame run_to_first_frame(const std::vector<std::string>& args) {
    int out[2];
    if (pipe(out) != 0) return {};
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, out[1], STDOUT_FILENO);
    posix_spawn_file_actions_addclose(&actions, out[0]);
    std::vector<char*> argv;
    for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    const double started = monotonic_now();
    pid_t pid = 0;
    const int spawned = posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    close(out[1]);
    FirstFrame result;
    if (spawned == 0) {
        FILE* lines = fdopen(out[0], "r");
        char line[256];
        double at = 0;
        while (lines && std::fgets(line, sizeof line, lines)) {
            if (std::sscanf(line, "first-frame %lf rss %ld peak %ld cpu %lf", &at, &result.rss_kb, &result.peak_kb,
                            &result.cpu_seconds) == 4) {
                result.ok = true;
                result.seconds = at - started;
            }
        }
        if (lines) std::fclose(lines);
        int status = 0;
        waitpid(pid, &status, 0);
    } else {
        close(out[0]);
    }
    return result;
}

void measure(benchmark::State& state, const std::vector<std::string>& args) {
    if (!std::getenv("DISPLAY")) {
        state.SkipWithError("no X server: run under xvfb-run -a");
        return;
    }
    double rss = 0, peak = 0;
    for (auto _ : state) {
        const FirstFrame f = run_to_first_frame(args);
        if (!f.ok) {
            state.SkipWithError(("no first frame from " + args[0]).c_str());
            return;
        }
        state.SetIterationTime(f.seconds);
        rss += double(f.rss_kb);
        peak += double(f.peak_kb);
    }
    const double n = double(state.iterations());
    state.counters["rss_MB"] = rss / n / 1024;
    state.counters["peak_MB"] = peak / n / 1024;
}

const std::vector<std::string> k_bare_window = {VELLUMAR_BARE_WINDOW};
const std::vector<std::string> k_welcome_screen = {VELLUMAR_SHELL, "--first-frame", "--size=1440x900"};
const std::vector<std::string> k_review_screen = {VELLUMAR_SHELL, "--first-frame", "--size=1440x900",
                                                  bench::fixtures_folder() + "/mutatorsans/MutatorSans.designspace"};

// The review screen's data folder: a fresh one, so that no earlier review is opened.
void use_fresh_data_folder() {
    static const std::filesystem::path folder = [] {
        std::string pattern = (std::filesystem::temp_directory_path() / "vellumar-first-frame-XXXXXX").string();
        return std::filesystem::path(::mkdtemp(pattern.data()));
    }();
    ::setenv("VELLUMAR_CONTROL_DATA", (folder / "data").c_str(), 1);
    ::setenv("VELLUMAR_CONTROL_NO_RESCUE", "1", 1);
}

void BM_FirstFrameBareWindow(benchmark::State& state) { measure(state, k_bare_window); }

void BM_FirstFrameWelcomeScreen(benchmark::State& state) { measure(state, k_welcome_screen); }

void BM_FirstFrameReviewScreen(benchmark::State& state) {
    use_fresh_data_folder();
    measure(state, k_review_screen);
}

// On a busy machine the times drift with the load: each round runs the bare window, the welcome
// screen and the review screen one after the other, and the counters are each screen's time over
// the bare window's of its own round (the least of the rounds, and the median), the same for the
// processor time the program used until its first frame (which the load stretches far less),
// and the memory beside the bare window's.
void BM_FirstFrameOverBareWindow(benchmark::State& state) {
    if (!std::getenv("DISPLAY")) {
        state.SkipWithError("no X server: run under xvfb-run -a");
        return;
    }
    use_fresh_data_folder();
    std::vector<double> welcome, review, welcome_cpu, review_cpu;
    FirstFrame last[3];
    for (auto _ : state) {
        const std::vector<std::string>* programs[] = {&k_bare_window, &k_welcome_screen, &k_review_screen};
        for (int i = 0; i < 3; ++i) {
            last[i] = run_to_first_frame(*programs[i]);
            if (!last[i].ok) {
                state.SkipWithError(("no first frame from " + (*programs[i])[0]).c_str());
                return;
            }
        }
        state.SetIterationTime(last[1].seconds);
        welcome.push_back(last[1].seconds / last[0].seconds);
        review.push_back(last[2].seconds / last[0].seconds);
        welcome_cpu.push_back(last[1].cpu_seconds / last[0].cpu_seconds);
        review_cpu.push_back(last[2].cpu_seconds / last[0].cpu_seconds);
    }
    auto least = [](std::vector<double> v) { return *std::min_element(v.begin(), v.end()); };
    auto median = [](std::vector<double> v) {
        std::sort(v.begin(), v.end());
        return v[v.size() / 2];
    };
    state.counters["welcome_x_min"] = least(welcome);
    state.counters["welcome_x_median"] = median(welcome);
    state.counters["review_x_min"] = least(review);
    state.counters["review_x_median"] = median(review);
    state.counters["welcome_cpu_x_median"] = median(welcome_cpu);
    state.counters["review_cpu_x_median"] = median(review_cpu);
    state.counters["bare_MB"] = double(last[0].rss_kb) / 1024;
    state.counters["welcome_MB"] = double(last[1].rss_kb) / 1024;
    state.counters["review_MB"] = double(last[2].rss_kb) / 1024;
}

// A virtual X server of its own whose desktop asks for a scale (Xft.dpi / 96), for the rows
// at that scale; its display is the processes' DISPLAY while it lives.
class ScaledDisplay {
public:
    explicit ScaledDisplay(int dpi) {
        int fds[2];
        if (pipe(fds) != 0) return;
        m_pid = fork();
        if (m_pid == 0) {
            close(fds[0]);
            const std::string fd = std::to_string(fds[1]);
            execlp("Xvfb", "Xvfb", "-displayfd", fd.c_str(), "-screen", "0", "3000x2000x24", "-nolisten", "tcp",
                   "-noreset", static_cast<char*>(nullptr));
            _exit(127);
        }
        close(fds[1]);
        std::string number;
        char buffer[32];
        for (ssize_t n; m_pid > 0 && (n = read(fds[0], buffer, sizeof buffer)) > 0;) {
            number.append(buffer, std::size_t(n));
            if (number.find('\n') != std::string::npos) break;
        }
        close(fds[0]);
        while (!number.empty() && (number.back() == '\n' || number.back() == ' ')) number.pop_back();
        if (number.empty()) return;
        const std::string display = ":" + number;
        const std::string merge =
            "echo 'Xft.dpi: " + std::to_string(dpi) + "' | DISPLAY=" + display + " xrdb -nocpp -merge";
        if (std::system(merge.c_str()) != 0) return;
        if (const char* old = std::getenv("DISPLAY")) m_old = old;
        setenv("DISPLAY", display.c_str(), 1);
        m_ok = true;
    }
    ~ScaledDisplay() {
        if (m_ok) {
            if (m_old) setenv("DISPLAY", m_old->c_str(), 1);
            else unsetenv("DISPLAY");
        }
        if (m_pid > 0) {
            kill(m_pid, SIGTERM);
            waitpid(m_pid, nullptr, 0);
        }
    }
    bool ok() const { return m_ok; }

private:
    pid_t m_pid = -1;
    bool m_ok = false;
    std::optional<std::string> m_old;
};

// The same rounds on a desktop of scale 2: the bare window is as large in pixels as the
// shell's, and the interface's fonts are rasterised at twice their sizes.
void BM_FirstFrameOverBareWindowAtScale2(benchmark::State& state) {
    ScaledDisplay display(192);
    if (!display.ok()) {
        state.SkipWithError("no Xvfb or no xrdb for a display of scale 2");
        return;
    }
    BM_FirstFrameOverBareWindow(state);
}

BENCHMARK(BM_FirstFrameBareWindow)->UseManualTime()->Iterations(5)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_FirstFrameWelcomeScreen)->UseManualTime()->Iterations(5)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_FirstFrameReviewScreen)->UseManualTime()->Iterations(5)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_FirstFrameOverBareWindow)->UseManualTime()->Iterations(15)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_FirstFrameOverBareWindowAtScale2)->UseManualTime()->Iterations(15)->Unit(benchmark::kMillisecond);

}  // namespace
