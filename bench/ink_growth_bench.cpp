// How inking one stroke grows with its size: display inking and single-master export of one stroke
// within the stroke bounds (a zigzag of corners, a smooth wave, a smooth spiral) as its node count
// grows from 500 to 32,000, and join fusion as `melt` grows from 0.1 to far past its bound. Goal:
// every stroke the bounds accept inks for display in well under a second and exports in a few
// seconds; a melt costs no more than the largest fuse radius does. Wall-clock time, cache cleared
// every iteration. Compare the slope between sizes, not single figures: the machine is shared.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <numbers>

#include "brush/ink.h"
#include "brush/ink_cache.h"
#include "brush/offset_ink.h"

using namespace core;

namespace {

// The round brush of the long strokes: 20 to 40 units wide, pressure driven, no taper.
Brush round_brush(double taper = 0) { return Brush{"rond", Nib::Round, 20, 40, 1, taper, 0, 0, 0, 0}; }

Node node_at(double x, double y, NodeKind kind, double w) {
    Node n;
    n.x = x;
    n.y = y;
    n.kind = kind;
    if (kind != NodeKind::Off) n.w = w;
    return n;
}

double pressure(int i) { return 0.5 + 0.5 * std::sin(i * 0.1); }

// Corners all the way: `count` line segments, together about min(30 × count, 90,000) units long,
// centred on the origin so that the ink stays within TrueType's coordinates.
Contour zigzag(int count) {
    const double s = std::min(30.0, 90000.0 / count);
    const double h = 0.3 * s, a = 0.95 * s, x0 = -h * count / 2;
    Contour c;
    for (int i = 0; i <= count; ++i)
        c.nodes.push_back(node_at(x0 + h * i, (i % 2) * a, i == 0 ? NodeKind::Move : NodeKind::Line, pressure(i)));
    return c;
}

// A smooth curve of `count` nodes (on-curve, handle, handle, …): cubic segments through points of
// f at equal steps of its parameter over [0, 1], handles along the derivative df.
Contour smooth(int count, const std::function<Point(double)>& f, const std::function<Point(double)>& df) {
    const int segments = std::max(count / 3, 1);
    Contour c;
    for (int k = 0; k <= segments; ++k) {
        const double t = static_cast<double>(k) / segments, dt = 1.0 / segments;
        const Point p = f(t), d = df(t);
        if (k > 0) c.nodes.push_back(node_at(p.x - d.x * dt / 3, p.y - d.y * dt / 3, NodeKind::Off, 1));
        c.nodes.push_back(node_at(p.x, p.y, k == 0 ? NodeKind::Move : NodeKind::Curve, pressure(k)));
        if (k < segments) c.nodes.push_back(node_at(p.x + d.x * dt / 3, p.y + d.y * dt / 3, NodeKind::Off, 1));
    }
    return c;
}

// A sine wave 400 units long and 150 high per period, about min(30 × count, 60,000) units long.
Contour wave(int count) {
    const double periods = std::min(30.0 * count, 60000.0) / 740, span = 400 * periods, k = 2 * std::numbers::pi * periods;
    return smooth(
        count, [&](double t) { return Point{span * (t - 0.5), 150 * std::sin(k * t)}; },
        [&](double t) { return Point{span, 150 * k * std::cos(t * k)}; });
}

// An Archimedean spiral with 80 units between its turns, about min(30 × count, 60,000) units long.
Contour spiral(int count) {
    const double b = 80 / (2 * std::numbers::pi), length = std::min(30.0 * count, 60000.0);
    const double r0 = 40, r1 = std::sqrt(2 * b * length + r0 * r0), th0 = r0 / b, th1 = r1 / b;
    return smooth(
        count,
        [&](double t) {
            const double th = th0 + (th1 - th0) * t;
            return Point{b * th * std::cos(th), b * th * std::sin(th)};
        },
        [&](double t) {
            const double th = th0 + (th1 - th0) * t, dth = th1 - th0;
            return Point{b * dth * (std::cos(th) - th * std::sin(th)), b * dth * (std::sin(th) + th * std::cos(th))};
        });
}

Layer one_stroke(Contour c, Brush brush) {
    Layer l;
    l.ink = brush;
    l.contours.push_back(std::move(c));
    return l;
}

enum class Shape { Zigzag, TaperedZigzag, Wave, Spiral };

Layer shape_layer(Shape shape, int count) {
    switch (shape) {
    case Shape::Zigzag: return one_stroke(zigzag(count), round_brush());
    case Shape::TaperedZigzag: return one_stroke(zigzag(count), round_brush(200));
    case Shape::Wave: return one_stroke(wave(count), round_brush());
    case Shape::Spiral: return one_stroke(spiral(count), round_brush());
    }
    return {};
}

void BM_DisplayOneStroke(benchmark::State& state, Shape shape) {
    const Layer layer = shape_layer(shape, static_cast<int>(state.range(0)));
    for (auto _ : state) {
        thread_ink_cache().clear();
        benchmark::DoNotOptimize(ink_layer_for_display(layer));
    }
}

void BM_ExportOneStroke(benchmark::State& state, Shape shape) {
    const Layer layer = shape_layer(shape, static_cast<int>(state.range(0)));
    for (auto _ : state) {
        thread_ink_cache().clear();
        benchmark::DoNotOptimize(ink_layer_for_export(layer));
    }
}

// Two 500-unit strokes crossing, brush 40 to 60, fused with melt = range / 10.
Layer crossing_strokes(double melt) {
    Layer l;
    l.ink = Brush{"fondu", Nib::Round, 40, 60, 1, 0, 0, 0, 0, melt};
    for (const auto& [a, b] : {std::pair{Point{0, 0}, Point{500, 500}}, std::pair{Point{0, 500}, Point{500, 0}}}) {
        Contour c;
        c.nodes.push_back(node_at(a.x, a.y, NodeKind::Move, 1));
        c.nodes.push_back(node_at(b.x, b.y, NodeKind::Line, 1));
        l.contours.push_back(c);
    }
    return l;
}

void BM_Melt(benchmark::State& state, bool quality) {
    const Layer layer = crossing_strokes(static_cast<double>(state.range(0)) / 10);
    for (auto _ : state) {
        thread_ink_cache().clear();
        benchmark::DoNotOptimize(ink_layer(layer, quality));
    }
}

void sizes(benchmark::internal::Benchmark* b) {
    for (const int n : {500, 2000, 8000, 32000}) b->Arg(n);
    b->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(1);
}

}  // namespace

BENCHMARK_CAPTURE(BM_DisplayOneStroke, zigzag, Shape::Zigzag)->Apply(sizes);
BENCHMARK_CAPTURE(BM_DisplayOneStroke, tapered_zigzag, Shape::TaperedZigzag)->Apply(sizes);
BENCHMARK_CAPTURE(BM_DisplayOneStroke, wave, Shape::Wave)->Apply(sizes);
BENCHMARK_CAPTURE(BM_DisplayOneStroke, spiral, Shape::Spiral)->Apply(sizes);
BENCHMARK_CAPTURE(BM_ExportOneStroke, zigzag, Shape::Zigzag)->Apply(sizes);
BENCHMARK_CAPTURE(BM_ExportOneStroke, wave, Shape::Wave)->Apply(sizes);
BENCHMARK_CAPTURE(BM_ExportOneStroke, spiral, Shape::Spiral)->Apply(sizes);
// melt × 10: 0.4 (an ordinary melt), 100 … 1,000,000.
BENCHMARK_CAPTURE(BM_Melt, display, false)
    ->Arg(4)->Arg(1000)->Arg(10000)->Arg(100000)->Arg(1000000)->Arg(10000000)
    ->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(1);
