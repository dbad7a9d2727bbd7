// Inking throughput: every brush glyph of the preset fixture, cold and cached, at display and
// export quality, one layer of many strokes, and export of one stroke of many nodes (a
// zigzag within the stroke bounds, and one beyond them that must be refused at once). Goals: a cached glyph under 0.1 ms, a cold one
// under 20 ms (display quality). Wall-clock time: the optimizing fit of export quality runs on
// worker threads the caller waits for.
#include <benchmark/benchmark.h>

#include <cmath>
#include <string>
#include <vector>

#include "brush/ink.h"
#include "brush/ink_cache.h"
#include "brush/offset_ink.h"
#include "model/project_reader.h"
#include "bench_locations.h"

using namespace core;

namespace {

const std::vector<Layer>& fixture_layers() {
    static const std::vector<Layer> layers = [] {
        std::vector<Layer> out;
        Result<Font> font = load_project_file(bench::fixtures_folder() + "/brush/presets.vellumar");
        if (!font) return out;
        for (const Glyph& g : font->glyphs)
            for (const auto& [id, layer] : g.layers)
                if (layer.ink) out.push_back(layer);
        return out;
    }();
    return layers;
}

std::size_t strokes_of(const std::vector<Layer>& layers) {
    std::size_t n = 0;
    for (const Layer& l : layers)
        for (const Contour& c : l.contours) n += !c.closed;
    return n;
}

// A layer of `count` wavy strokes with varying pressure, with the default brush.
Layer many_strokes(int count) {
    Layer l;
    l.ink = default_brush();
    for (int k = 0; k < count; ++k) {
        Contour c;
        const double y = 40.0 * k;
        for (int i = 0; i <= 6; ++i) {
            Node n;
            n.x = 100.0 * i;
            n.y = y + 30 * std::sin(i + k);
            n.kind = i == 0 ? NodeKind::Move : i % 3 == 0 ? NodeKind::Curve : NodeKind::Off;
            if (n.kind != NodeKind::Off) n.w = 0.3 + 0.7 * std::abs(std::cos(i * 0.7 + k));
            c.nodes.push_back(n);
        }
        l.contours.push_back(c);
    }
    return l;
}

// A round brush 40 wide along a zigzag of `count` segments, each a corner, 2.8 units long.
Layer zigzag(int count) {
    Layer l;
    l.ink = Brush{"rond", Nib::Round, 40, 40, 1, 0, 0, 0, 0, 0};
    Contour c;
    for (int i = 0; i <= count; ++i) {
        Node n;
        n.x = (i % 2) * 2.0;
        n.y = i * 2.0;
        n.kind = i == 0 ? NodeKind::Move : NodeKind::Line;
        c.nodes.push_back(n);
    }
    l.contours.push_back(c);
    return l;
}

void report(benchmark::State& state, std::size_t layers, std::size_t strokes) {
    const auto iterations = static_cast<double>(state.iterations());
    state.counters["glyphs/s"] = benchmark::Counter(iterations * static_cast<double>(layers), benchmark::Counter::kIsRate);
    state.counters["strokes/s"] = benchmark::Counter(iterations * static_cast<double>(strokes), benchmark::Counter::kIsRate);
    state.counters["s/glyph"] = benchmark::Counter(iterations * static_cast<double>(layers),
                                                  benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}

void BM_InkFixture(benchmark::State& state, bool quality, bool cached) {
    const std::vector<Layer>& layers = fixture_layers();
    if (layers.empty()) {
        state.SkipWithError("brush fixture missing");
        return;
    }
    thread_ink_cache().clear();
    if (cached)
        for (const Layer& l : layers) ink_layer(l, quality);
    for (auto _ : state) {
        for (const Layer& l : layers) {
            if (!cached) thread_ink_cache().clear();
            benchmark::DoNotOptimize(ink_layer(l, quality));
        }
    }
    report(state, layers.size(), strokes_of(layers));
}

void BM_InkForExport(benchmark::State& state) {
    const std::vector<Layer>& layers = fixture_layers();
    for (auto _ : state)
        for (const Layer& l : layers) {
            thread_ink_cache().clear();
            benchmark::DoNotOptimize(ink_layer_for_export(l));
        }
    report(state, layers.size(), strokes_of(layers));
}

void BM_InkManyStrokes(benchmark::State& state, bool quality) {
    const Layer layer = many_strokes(static_cast<int>(state.range(0)));
    for (auto _ : state) {
        thread_ink_cache().clear();
        benchmark::DoNotOptimize(ink_layer(layer, quality));
    }
    report(state, 1, static_cast<std::size_t>(state.range(0)));
}

void BM_ExportOneLongStroke(benchmark::State& state) {
    const Layer layer = zigzag(static_cast<int>(state.range(0)));
    for (auto _ : state) benchmark::DoNotOptimize(ink_layer_for_export(layer));
    report(state, 1, 1);
}

}  // namespace

BENCHMARK_CAPTURE(BM_InkFixture, display_cold, false, false)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK_CAPTURE(BM_InkFixture, display_cached, false, true)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK_CAPTURE(BM_InkFixture, export_cold, true, false)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_InkForExport)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK_CAPTURE(BM_InkManyStrokes, display, false)->Arg(40)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK_CAPTURE(BM_InkManyStrokes, export, true)->Arg(40)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_ExportOneLongStroke)->Arg(1000)->Arg(4000)->Arg(60000)->Unit(benchmark::kMillisecond)->UseRealTime();
