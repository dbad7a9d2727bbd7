// Outline building throughput: every glyph of every master of a large generated font.
#include <benchmark/benchmark.h>

#include <cmath>
#include <string>

#include "brush/layer_outline.h"
#include "model/outline.h"

using namespace core;

namespace {

// Each timed round outlines (2,000 + 1,000 + 500) glyphs × 4 masters = 14,000 layers.
constexpr int kMasters = 4;
constexpr int kBaseGlyphs = 2000;
constexpr int kComposites = 1000;  // accented letters: a base and one or two marks
constexpr int kNested = 500;       // composites of composites

// name("m", 3) gives "m3"; the same call builds the master ids and the layer keys, so both always
// match.
std::string name(const char* prefix, int i) { return std::string(prefix).append(std::to_string(i)); }

// A closed outline of `points` on-curve nodes, every other segment a cubic.
Contour ring(double cx, double cy, double r, int points) {
    // Odd i add two off-curve nodes ahead of the on-curve node, so half the segments are cubics;
    // with 24 points the ring holds 24 on-curve and 24 off-curve nodes, 48 in all.
    Contour c;
    c.closed = true;
    for (int i = 0; i < points; ++i) {
        const double a = 2 * M_PI * i / points, b = 2 * M_PI * (i + 0.5) / points;
        if (i % 2 == 1) {
            for (double t : {a - 0.3 / points, b}) {
                Node off;
                off.x = cx + r * 1.1 * std::cos(t);
                off.y = cy + r * 1.1 * std::sin(t);
                off.kind = NodeKind::Off;
                c.nodes.push_back(off);
            }
        }
        Node on;
        on.x = cx + r * std::cos(a);
        on.y = cy + r * std::sin(a);
        // Even points end a line segment and odd points a curve, matching the off-curve nodes
        // added only for odd i.
        on.kind = i % 2 == 1 ? NodeKind::Curve : NodeKind::Line;
        c.nodes.push_back(on);
    }
    return c;
}

Font generated_font() {
    Font f = default_font();
    // The default masters are dropped so the only masters are m0 to m3, the keys every layer below
    // is stored under.
    f.masters.clear();
    for (int m = 0; m < kMasters; ++m) {
        Master master = default_master();
        master.id = name("m", m);
        f.masters.push_back(master);
    }
    for (int i = 0; i < kBaseGlyphs; ++i) {
        Glyph g = new_glyph(name("base", i), std::nullopt);
        for (int m = 0; m < kMasters; ++m) {
            Layer l;
            l.width = 600;
            // Weight is 40, 60, 80, 100 for masters 0 to 3, so the outer ring's radius grows from
            // 290 to 350 and the inner one's shrinks from 160 to 100.
            const double weight = 40 + 20 * m;
            l.contours = {ring(300, 350, 250 + weight, 24), ring(300, 350, 200 - weight, 16), ring(300, 700, 40, 8)};
            g.layers[name("m", m)] = l;
        }
        f.glyphs.push_back(std::move(g));
    }
    for (int i = 0; i < kComposites; ++i) {
        Glyph g = new_glyph(name("comp", i), std::nullopt);
        for (int m = 0; m < kMasters; ++m) {
            Layer l;
            // The second base is picked by (7i + 3) % 2000, so composite 5 uses base5 scaled by
            // 0.3 and placed at (200, 650) over base38.
            l.components = {{name("base", i % kBaseGlyphs), {1, 0, 0, 1, 0, 0}},
                            {name("base", (i * 7 + 3) % kBaseGlyphs), {0.3, 0, 0, 0.3, 200, 650}}};
            // Every third composite adds a third, skewed mark, so component counts vary between 2
            // and 3.
            if (i % 3 == 0) l.components.push_back({name("base", (i * 13) % kBaseGlyphs), {0.3, 0, 0.1, 0.3, 220, -60}});
            g.layers[name("m", m)] = l;
        }
        f.glyphs.push_back(std::move(g));
    }
    for (int i = 0; i < kNested; ++i) {
        Glyph g = new_glyph(name("nest", i), std::nullopt);
        for (int m = 0; m < kMasters; ++m) {
            Layer l;
            l.contours = {ring(100, 100, 50, 8)};
            // Nested glyphs point at composites, so building them goes two levels deep: nest, then
            // comp, then base.
            l.components = {{name("comp", i % kComposites), {1, 0, 0, 1, 0, 0}},
                            {name("comp", (i + 1) % kComposites), {1, 0, 0, 1, 600, 0}}};
            g.layers[name("m", m)] = l;
        }
        f.glyphs.push_back(std::move(g));
    }
    // Called once, after every glyph is appended and before any outline is built.
    rebuild_glyph_index(f);
    return f;
}

void BM_OutlineEveryGlyphEveryMaster(benchmark::State& state) {
    // Built once outside the timed loop, so generation is not measured.
    const Font font = generated_font();
    std::size_t elements = 0;
    for (auto _ : state) {
        for (const auto& master : font.masters)
            for (const auto& glyph : font.glyphs) {
                Path p;
                // at() throws on a missing key; every glyph has a layer under each of the four
                // master ids, so the lookup always finds one.
                append_layer_outline(font, glyph.layers.at(master.id), master.id, Affine{}, 0, p);
                // Summed over all rounds, then divided by rounds × outlines below to give the mean
                // elements per outline.
                elements += p.elements.size();
                benchmark::DoNotOptimize(p);
            }
    }
    const auto outlines = static_cast<std::int64_t>(font.masters.size() * font.glyphs.size());
    state.SetItemsProcessed(state.iterations() * outlines);
    state.counters["glyphs_per_second"] = benchmark::Counter(static_cast<double>(state.iterations() * outlines),
                                                             benchmark::Counter::kIsRate);
    state.counters["elements_per_outline"] =
        static_cast<double>(elements) / static_cast<double>(state.iterations() * outlines);
}
BENCHMARK(BM_OutlineEveryGlyphEveryMaster)->Unit(benchmark::kMillisecond);

void BM_ContourSegments(benchmark::State& state) {
    // 48 points give 24 lines and 24 cubics, 96 nodes, built once outside the loop.
    const Contour c = ring(300, 350, 250, 48);
    for (auto _ : state) benchmark::DoNotOptimize(contour_segments(c));
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_ContourSegments);

}  // namespace
