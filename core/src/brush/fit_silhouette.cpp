/*
 * Fits traced polygons with curves, first trying the optimizing fit on a detached thread and
 * otherwise using the subdividing fit. The worker answers through a shared mailbox: it owns the
 * sender, and the receiver lives on the caller's stack. An answer that arrives after the caller
 * stopped waiting is therefore dropped without touching freed memory. A per-thread switch turns
 * the optimizing path off for good after a time-out or a failed start. The file also measures turn
 * angles and a fit's two-way deviation from its polygon, using segment grids for the
 * nearest-segment searches.
 */
#include "brush/fit_silhouette.h"

#include <algorithm>
#include <cmath>
#include <condition_variable>
#include <cstdio>
#include <memory>
#include <mutex>
#include <system_error>
#include <thread>

#include "geometry/curve_measure.h"
#include "geometry/path_ops.h"
#include "geometry/segment_grid.h"

namespace core {

namespace {

constexpr double kNoFit = 1.3407807929942596e154;  // sqrt of the largest double

// Kept per thread, so a time-out on one thread does not disable the optimizing fit on other
// threads.
thread_local bool t_optimized_fit_enabled = true;

/// A one-place channel for the worker's single answer. Sending never blocks
/// and fails quietly once the receiver is gone; the receiver learns when the
/// sender went away without sending.
struct FitMailbox {
    std::mutex mutex;
    std::condition_variable arrived;
    // An empty outer optional means nothing has been sent; an empty inner optional means the
    // worker reported an aborted fit.
    std::optional<std::optional<Path>> message;
    bool sender_gone = false;
    bool receiver_gone = false;
};

class FitSender {
public:
    explicit FitSender(std::shared_ptr<FitMailbox> box) : m_box(std::move(box)) {}
    FitSender(FitSender&&) = default;
    FitSender& operator=(FitSender&&) = default;
    // A moved-from sender has no mailbox; otherwise the receiver is woken, so a worker that ends
    // without sending stops the wait early instead of leaving it to run until the time-out.
    ~FitSender() {
        if (!m_box) return;
        std::lock_guard lock(m_box->mutex);
        m_box->sender_gone = true;
        m_box->arrived.notify_all();
    }

    void send(std::optional<Path> fit) {
        std::lock_guard lock(m_box->mutex);
        // Only the first message is kept, and nothing is stored once the receiver is gone, so a
        // late answer is dropped.
        if (m_box->receiver_gone || m_box->message) return;
        m_box->message = std::move(fit);
        m_box->arrived.notify_all();
    }

private:
    std::shared_ptr<FitMailbox> m_box;
};

enum class Received { Fit, Aborted, Nothing };

class FitReceiver {
public:
    explicit FitReceiver(std::shared_ptr<FitMailbox> box) : m_box(std::move(box)) {}
    FitReceiver(const FitReceiver&) = delete;
    FitReceiver& operator=(const FitReceiver&) = delete;
    ~FitReceiver() {
        std::lock_guard lock(m_box->mutex);
        // Once this flag is set under the lock, any later send does nothing, and the shared
        // pointer keeps the mailbox alive for the worker.
        m_box->receiver_gone = true;
    }

    /// Nothing on a time-out or when the sender left without a word.
    Received receive_for(std::chrono::nanoseconds wait, Path& fit) {
        std::unique_lock lock(m_box->mutex);
        // The predicate is re-checked on every wake; after a time-out with no message, the call
        // answers Nothing.
        m_box->arrived.wait_for(lock, wait, [&] { return m_box->message || m_box->sender_gone; });
        if (!m_box->message) return Received::Nothing;
        if (!*m_box->message) return Received::Aborted;
        fit = std::move(**m_box->message);
        return Received::Fit;
    }

private:
    std::shared_ptr<FitMailbox> m_box;
};

void fit_worker(const Path& polygon, double accuracy, double threshold, const CurveFitter& fitter, FitSender& sender) {
    std::optional<Path> fit;
    try {
        fit = fitter(polygon, accuracy, threshold, CurveFitMode::Optimizing);
    } catch (...) {
        // An internal failure of the fitter must not end the program from a
        // thread nobody joins: it is answered as an aborted fit.
        fit.reset();
    }
    sender.send(std::move(fit));
}

Path subdividing_fit(const Path& polygon, double accuracy, double threshold, const FitHooks& hooks) {
    std::optional<Path> fit;
    try {
        fit = hooks.fitter(polygon, accuracy, threshold, CurveFitMode::Subdividing);
    } catch (...) {
        fit.reset();
    }
    // An empty or throwing subdividing fit falls back to the polygon itself, so a path is always
    // returned.
    return fit ? std::move(*fit) : polygon;
}

void start_detached(std::function<void()> work) { std::thread(std::move(work)).detach(); }

struct Segments {
    std::vector<std::pair<Point, Point>> pieces;
    std::vector<Point> points;
};

Segments flattened(const Path& path) {
    Segments out;
    // Each closed line also gets its closing piece, while its points are listed only once.
    for (const Polyline& line : flatten_path(path, 0.2)) {
        const auto& p = line.points;
        out.points.insert(out.points.end(), p.begin(), p.end());
        for (std::size_t i = 0; i + 1 < p.size(); ++i) out.pieces.emplace_back(p[i], p[i + 1]);
        if (line.closed && p.size() > 1) out.pieces.emplace_back(p.back(), p.front());
    }
    return out;
}

}  // namespace

const FitHooks& default_fit_hooks() {
    // Built once, on the first call.
    static const FitHooks hooks{fit_curves, start_detached, std::chrono::milliseconds(1500)};
    return hooks;
}

bool optimized_fit_enabled() { return t_optimized_fit_enabled; }

Path fit_silhouette(const Path& polygon, double accuracy, double threshold, bool optimized_allowed,
                    const FitHooks& hooks) {
    if (optimized_allowed && t_optimized_fit_enabled) {
        auto box = std::make_shared<FitMailbox>();
        FitReceiver receiver(box);
        bool started = true;
        try {
            // The lambda copies the polygon and holds the sender through a shared pointer, so the
            // worker owns everything it touches and can outlive this call.
            auto work = [polygon, accuracy, threshold, fitter = hooks.fitter,
                         sender = std::make_shared<FitSender>(box)] { fit_worker(polygon, accuracy, threshold, fitter, *sender); };
            hooks.start_thread(std::move(work));
        } catch (const std::exception&) {
            started = false;
        }
        if (!started) {
            t_optimized_fit_enabled = false;
            std::fputs("ajustement optimisé impossible à lancer : subdivision pour la suite\n", stderr);
        } else {
            Path fit;
            switch (receiver.receive_for(hooks.wait, fit)) {
            case Received::Fit: return fit;
            // An aborted fit leaves the switch on, so the next silhouette tries the optimizing fit
            // again.
            case Received::Aborted: break;
            case Received::Nothing:
                // The timed-out worker keeps running detached; its answer is discarded because the
                // receiver is destroyed when this scope ends.
                t_optimized_fit_enabled = false;
                std::fputs("ajustement optimisé bloqué sur une silhouette : subdivision pour la suite\n", stderr);
                break;
            }
        }
    }
    return subdividing_fit(polygon, accuracy, threshold, hooks);
}

double turn_angle(std::span<const Point> p, std::size_t i) {
    const std::size_t n = p.size();
    if (n == 0) return 0;
    // Indices wrap modulo n, so vertex 0's predecessor is the last point, and an i past the end
    // wraps as well.
    const Point prev = p[(i + n - 1) % n], cur = p[i % n], next = p[(i + 1) % n];
    const double ax = cur.x - prev.x, ay = cur.y - prev.y, bx = next.x - cur.x, by = next.y - cur.y;
    const double la = std::hypot(ax, ay), lb = std::hypot(bx, by);
    if (la < 1e-9 || lb < 1e-9) return 0;
    // Clamping keeps acos defined when rounding pushes the cosine just outside −1…1; a right-angle
    // turn gives π/2.
    return std::acos(std::clamp((ax * bx + ay * by) / (la * lb), -1.0, 1.0));
}

double fit_deviation(std::span<const Point> vertices, const Path& polygon, const Path& fit) {
    // Nearest segments through grids: a long stroke's polygon and fit both
    // have thousands of segments, too many to measure every vertex against all.
    auto typical = [](double length, std::size_t count) { return count ? length / static_cast<double>(count) : 1.0; };
    const Segments f = flattened(fit);
    double d1 = 0;
    // With no fit pieces, any vertex makes d1 kNoFit, and no vertices leave it at 0.
    if (f.pieces.empty()) {
        if (!vertices.empty()) d1 = kNoFit;
    } else {
        std::vector<Rect> boxes;
        double length = 0;
        for (const auto& [a, b] : f.pieces) {
            Rect r{a.x, a.y, a.x, a.y};
            r.include(b);
            boxes.push_back(r);
            length += std::hypot(b.x - a.x, b.y - a.y);
        }
        const SegmentGrid grid(std::move(boxes), typical(length, f.pieces.size()));
        for (Point v : vertices) {
            const double best = grid.nearest(
                v, [&](std::size_t i) { return point_segment_distance(v, f.pieces[i].first, f.pieces[i].second); },
                kNoFit);
            d1 = std::max(d1, best);
        }
    }
    const std::vector<Segment> poly = path_segments(polygon);
    double d2 = 0;
    // The reverse measure runs only when the fit drew something; an empty polygon against a
    // non-empty fit gives kNoFit.
    if (!f.pieces.empty()) {
        if (poly.empty()) {
            d2 = kNoFit;
        } else {
            std::vector<Rect> boxes;
            double length = 0;
            for (const Segment& s : poly) {
                boxes.push_back(segment_bounds(s));
                length += std::hypot(segment_end(s).x - segment_start(s).x, segment_end(s).y - segment_start(s).y);
            }
            const SegmentGrid grid(std::move(boxes), typical(length, poly.size()));
            for (Point q : f.points) {
                const double best = grid.nearest(
                    q,
                    [&](std::size_t i) {
                        const Segment& s = poly[i];
                        // Line segments use the exact point-to-segment distance; other segments
                        // use segment_nearest_point with 0.1 as its argument.
                        return std::holds_alternative<LineSeg>(s)
                                   ? point_segment_distance(q, segment_start(s), segment_end(s))
                                   : segment_nearest_point(s, q, 0.1).distance;
                    },
                    kNoFit);
                d2 = std::max(d2, best);
            }
        }
    }
    // The worse direction wins: a fit that leaves out a bump raises d1, and a fit that overshoots
    // raises d2.
    return std::max(d1, d2);
}

}  // namespace core
