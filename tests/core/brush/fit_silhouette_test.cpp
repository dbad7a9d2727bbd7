#include <gtest/gtest.h>

#include "core/ink_test_support.h"

#include <atomic>
#include <chrono>
#include <cmath>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <numbers>
#include <system_error>
#include <thread>

#include "brush/fit_silhouette.h"

namespace fit_silhouette_test {

using namespace core;
using namespace ink_testing;
using namespace std::chrono_literals;

namespace {

const std::vector<Point> kSquare{{0, 0}, {100, 0}, {100, 100}, {0, 100}};

/// Marks a path as the answer of a given mode, so tests can tell them apart.
Path tagged(CurveFitMode mode) {
    Path p = polygon_path(kSquare);
    p.elements[1].p[0].y = mode == CurveFitMode::Optimizing ? 1 : 2;
    return p;
}

/// A fitter whose optimizing mode waits until it is released (or answers at
/// once); it counts its optimizing calls. Shared with the detached worker, so
/// it lives as long as either side needs it.
struct ScriptedFitter {
    std::mutex mutex;
    std::condition_variable released_cv;
    bool hold = false;
    bool released = false;
    bool done = false;
    std::atomic<int> optimizing_calls{0};

    void release() {
        std::lock_guard lock(mutex);
        released = true;
        released_cv.notify_all();
    }
    void wait_done() {
        std::unique_lock lock(mutex);
        released_cv.wait(lock, [&] { return done; });
    }
};

FitHooks hooks_for(const std::shared_ptr<ScriptedFitter>& script, std::chrono::nanoseconds wait) {
    FitHooks h = default_fit_hooks();
    h.wait = wait;
    h.fitter = [script](const Path&, double, double, CurveFitMode mode) -> std::optional<Path> {
        // The answer is built before the test is told the worker is done: the test may end (and
        // the process exit) as soon as it knows.
        if (mode == CurveFitMode::Optimizing) ++script->optimizing_calls;
        Path answer = tagged(mode);
        if (mode == CurveFitMode::Optimizing) {
            std::unique_lock lock(script->mutex);
            if (script->hold) script->released_cv.wait(lock, [&] { return script->released; });
            script->done = true;
            script->released_cv.notify_all();
        }
        return answer;
    };
    return h;
}

}  // namespace

TEST(FitSilhouette, OptimizingFitOnItsWorkerWhenAllowed) {
    // A fresh thread, so that the switch of the test runner's thread stays untouched.
    std::thread([] {
        auto script = std::make_shared<ScriptedFitter>();
        FitHooks h = hooks_for(script, 10s);
        int started = 0;
        h.start_thread = [&started](std::function<void()> work) {
            ++started;
            default_fit_hooks().start_thread(std::move(work));
        };
        EXPECT_EQ(fit_silhouette(polygon_path(kSquare), 1, 1, false, h), tagged(CurveFitMode::Subdividing));
        EXPECT_EQ(started, 0);  // not allowed: no thread
        EXPECT_EQ(fit_silhouette(polygon_path(kSquare), 1, 1, true, h), tagged(CurveFitMode::Optimizing));
        EXPECT_EQ(started, 1);
        EXPECT_TRUE(optimized_fit_enabled());
    }).join();
}

TEST(FitSilhouette, TimeOutFallsBackForTheRestOfTheThread) {
    auto script = std::make_shared<ScriptedFitter>();
    script->hold = true;  // the optimizing fit never answers until released
    std::thread([script] {
        const FitHooks h = hooks_for(script, 20ms);
        ::testing::internal::CaptureStderr();
        EXPECT_EQ(fit_silhouette(polygon_path(kSquare), 1, 1, true, h), tagged(CurveFitMode::Subdividing));
        EXPECT_FALSE(optimized_fit_enabled());
        // From now on this thread never starts a worker again.
        EXPECT_EQ(fit_silhouette(polygon_path(kSquare), 1, 1, true, h), tagged(CurveFitMode::Subdividing));
        const std::string err = ::testing::internal::GetCapturedStderr();
        EXPECT_EQ(err, "ajustement optimisé bloqué sur une silhouette : subdivision pour la suite\n");
        EXPECT_EQ(script->optimizing_calls, 1);
    }).join();
    // Another thread still has its optimizing fit.
    std::thread([] {
        auto fast = std::make_shared<ScriptedFitter>();
        EXPECT_EQ(fit_silhouette(polygon_path(kSquare), 1, 1, true, hooks_for(fast, 10s)), tagged(CurveFitMode::Optimizing));
    }).join();
    // The late answer finds nobody waiting and is dropped quietly.
    script->release();
    script->wait_done();
}

TEST(FitSilhouette, WorkerThatCannotStartOrAbortsFallsBack) {
    std::thread([] {
        FitHooks h = hooks_for(std::make_shared<ScriptedFitter>(), 10s);
        h.fitter = [](const Path&, double, double, CurveFitMode mode) -> std::optional<Path> {
            if (mode == CurveFitMode::Optimizing) throw std::runtime_error("internal check failed");
            return tagged(mode);
        };
        ::testing::internal::CaptureStderr();
        // An aborted fit says nothing and keeps the switch on.
        EXPECT_EQ(fit_silhouette(polygon_path(kSquare), 1, 1, true, h), tagged(CurveFitMode::Subdividing));
        EXPECT_TRUE(optimized_fit_enabled());
        EXPECT_EQ(::testing::internal::GetCapturedStderr(), "");
        // A worker that cannot be started is not fatal.
        h.start_thread = [](std::function<void()>) {
            throw std::system_error(std::make_error_code(std::errc::resource_unavailable_try_again));
        };
        ::testing::internal::CaptureStderr();
        EXPECT_EQ(fit_silhouette(polygon_path(kSquare), 1, 1, true, h), tagged(CurveFitMode::Subdividing));
        EXPECT_FALSE(optimized_fit_enabled());
        EXPECT_NE(::testing::internal::GetCapturedStderr().find("subdivision pour la suite"), std::string::npos);
    }).join();
}

TEST(FitSilhouette, TurnAngleAndDeviation) {
    EXPECT_DOUBLE_EQ(turn_angle(kSquare, 1), std::numbers::pi / 2);
    EXPECT_DOUBLE_EQ(turn_angle(std::vector<Point>{{0, 0}, {0, 0}, {5, 5}}, 1), 0);
    EXPECT_DOUBLE_EQ(turn_angle(std::vector<Point>{{0, 0}, {5, 0}, {10, 0}}, 1), 0);
    EXPECT_DOUBLE_EQ(turn_angle(std::vector<Point>{{0, 0}, {5, 0}, {1, 0}}, 1), std::numbers::pi);

    const Path square = polygon_path(kSquare);
    EXPECT_NEAR(fit_deviation(kSquare, square, square), 0, 1e-9);
    EXPECT_EQ(fit_deviation(kSquare, square, Path{}), 1.3407807929942596e154);
    EXPECT_EQ(fit_deviation({}, Path{}, Path{}), 0);
    // A fit pushed out by 3 units on one side strays 3 from the polygon.
    const Path wider = polygon_path({{0, 0}, {103, 0}, {103, 100}, {0, 100}});
    EXPECT_NEAR(fit_deviation(kSquare, square, wider), 3, 1e-9);
}

}  // namespace fit_silhouette_test
