// Curve fitting of traced silhouettes: the optimizing fit on a bounded worker thread, with its measures.
#pragma once

#include <chrono>
#include <functional>
#include <optional>
#include <span>

#include "geometry/curve_fit.h"
#include "geometry/path.h"

namespace core {

/// A curve fitter as `fit_curves` behaves: subdividing mode always answers,
/// optimizing mode may take long, answer none or throw.
using CurveFitter = std::function<std::optional<Path>(const Path& polygon, double accuracy, double corner_threshold,
                                                      CurveFitMode mode)>;

/// What `fit_silhouette` relies on, replaceable so that tests can make the
/// optimizing fit slow or the worker impossible to start.
struct FitHooks {
    CurveFitter fitter = fit_curves;
    /// Starts `work` on a new detached thread; may throw std::system_error.
    std::function<void(std::function<void()> work)> start_thread;
    std::chrono::nanoseconds wait = std::chrono::milliseconds(1500);
};

/// The hooks of the program: `fit_curves`, std::thread, 1.5 s.
const FitHooks& default_fit_hooks();

/// Whether this thread may still start the optimizing fit: true until one of
/// its optimizing fits timed out (or its worker could not start), then false
/// for the rest of the thread's life.
bool optimized_fit_enabled();

/// The polygon path fitted with curves. With `optimized_allowed` and the
/// thread's switch on, the optimizing fit runs on a detached worker thread and
/// is awaited for at most `hooks.wait`; its answer is used when it comes in
/// time. A time-out (or a worker that cannot start) turns the switch off with
/// a line on the standard error stream; an aborted optimizing fit says
/// nothing. In every other case the subdividing fit answers.
Path fit_silhouette(const Path& polygon, double accuracy, double corner_threshold, bool optimized_allowed,
                    const FitHooks& hooks = default_fit_hooks());

/// The turn at vertex i of a closed polygon, in radians: 0 for a straight run
/// or when a neighbour coincides with it, π for a reversal.
double turn_angle(std::span<const Point> points, std::size_t i);

/// How far the fit strays from the polygon: the largest distance of a polygon
/// vertex from the flattened fit and of a flattened fit point from the
/// polygon's segments. Effectively infinite (1.3407807929942596e154) when
/// either side draws nothing and the other does; 0 when neither does.
double fit_deviation(std::span<const Point> vertices, const Path& polygon, const Path& fit);

}  // namespace core
