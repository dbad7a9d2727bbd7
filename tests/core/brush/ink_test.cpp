/*
 * Tests the inker from hashing through caching to finished outlines. SipHash and `stroke_key`
 * values are pinned, and the per-thread `InkCache` is checked for its limit and for what it keys
 * on. Brushed layers are inked for display (`ink_layer(l, false)`), at export quality (`true`) and
 * by `ink_layer_for_export`, and each result must pass `expect_clean_outlines` and stay close to
 * the brush's stamps. Tests that read or plant cache entries run inside a fresh `std::thread`,
 * because each thread starts with its own empty cache. The other tests cover degenerate strokes,
 * layers of closed contours, merging and fusion (read from the stderr profile), end cuts and the
 * preset fixture.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <limits>
#include <numbers>
#include <optional>
#include <thread>

#include "brush/ink.h"
#include "brush/ink_cache.h"
#include "brush/layer_outline.h"
#include "brush/offset_ink.h"
#include "brush/silhouette.h"
#include "brush/siphash.h"
#include "brush/stamp.h"
#include "core/ink_test_support.h"
#include "edit/orient.h"
#include "geometry/curve_measure.h"
#include "geometry/path_ops.h"
#include "model/outline.h"
#include "model/project_reader.h"
#include "scan/coverage_mask.h"
#include "test_files.h"

namespace ink_test {

using namespace core;
using namespace ink_testing;

namespace {

/// Whether two chords cross properly (touching ends do not count).
bool cross(Point a, Point b, Point c, Point d) {
    // `side` is the cross product (p − o) × (q − o), and its sign tells which side of the line o→p
    // the point q is on. For a = (0,0), b = (2,2), c = (0,2), d = (2,0), d1 = −4 and d2 = 4, so
    // the chords cross. Only strict signs count, so a zero (a touching end or collinear chords) is
    // never a crossing.
    auto side = [](Point o, Point p, Point q) { return (p.x - o.x) * (q.y - o.y) - (p.y - o.y) * (q.x - o.x); };
    const double d1 = side(c, d, a), d2 = side(c, d, b), d3 = side(a, b, c), d4 = side(a, b, d);
    return ((d1 > 0 && d2 < 0) || (d1 < 0 && d2 > 0)) && ((d3 > 0 && d4 < 0) || (d3 < 0 && d4 > 0));
}

// Flattens the contour at a 0.25 tolerance and compares every pair of non-adjacent segments within
// each polyline. The cost is O(n²) in points, and separate polylines are never compared with each
// other.
bool self_intersects(const Contour& c) {
    Path p;
    append_contour_to_path(c, p);
    for (const Polyline& line : flatten_path(p, 0.25)) {
        const auto& q = line.points;
        const std::size_t n = q.size();
        // The `% n` wrap makes segment n−1 run from the last point back to q[0], so the polyline
        // is treated as a closed ring. Starting j at i + 2 skips the segment next to i.
        for (std::size_t i = 0; i < n; ++i)
            for (std::size_t j = i + 2; j < n; ++j) {
                // Segment 0 and the closing segment n−1 share q[0], so they are neighbours on the
                // ring and must not be tested as a crossing.
                if (i == 0 && j == n - 1) continue;
                if (cross(q[i], q[(i + 1) % n], q[j], q[(j + 1) % n])) return true;
            }
    }
    return false;
}

/// Share of the set cells of `want` that differ in `got`, on a half-unit grid.
double coverage_difference(const Path& got, const Path& want) {
    // An empty `want` falls back to a default `Rect`. A 10-unit margin on every side keeps edges
    // that spill just past the bounds inside the mask.
    const Rect b = path_bounds(want).value_or(Rect{});
    const double scale = 0.5;
    // There are (width + 20) × scale columns and one row every 1/scale units. For bounds 100 wide
    // that gives 60 columns.
    const auto cols = static_cast<std::size_t>((b.x1 - b.x0 + 20) * scale);
    std::vector<double> rows;
    for (double y = b.y0 - 10; y < b.y1 + 10; y += 1 / scale) rows.push_back(y);
    const auto m0 = rasterize_path(want, b.x0 - 10, scale, cols, rows);
    const auto m1 = rasterize_path(got, b.x0 - 10, scale, cols, rows);
    std::size_t set = 0, differ = 0;
    // `differ` counts cells that are set in either mask but not the other, while `set` counts only
    // cells of `want`. The ratio can therefore pass 1, and `max(set, 1)` avoids a division by zero
    // when `want` covers nothing.
    for (std::size_t i = 0; i < m0.size(); ++i) set += m0[i], differ += m0[i] != m1[i];
    return static_cast<double>(differ) / static_cast<double>(std::max<std::size_t>(set, 1));
}

/// The union of the stamped pieces of every stroke, as the inker stamps them (without cut ends).
Path stamped(const Layer& layer) {
    // Closed contours go in as drawn. Each open stroke is sampled and resampled at its brush's
    // spacing, then stamped with `stroke_pieces`.
    Path all;
    for (const Contour& c : layer.contours) {
        if (c.closed) {
            append_contour_to_path(c, all);
            continue;
        }
        // A stroke's own brush wins, otherwise the layer's is used. The layer must carry a brush
        // whenever it has an open stroke without one.
        const Brush& b = c.ink ? *c.ink : *layer.ink;
        const auto samples = sample_contour(c, stroke_spacing(b));
        if (samples.empty()) continue;
        const Path pieces = stroke_pieces(b, resample_stroke(samples, stroke_spacing(b)));
        // The pieces are appended, not merged, so their overlap is left to whatever fill the
        // rasterizer applies.
        all.elements.insert(all.elements.end(), pieces.elements.begin(), pieces.elements.end());
    }
    return all;
}

/// Whole units, closed, outer contours anticlockwise and holes clockwise, by decreasing area.
void expect_clean_outlines(const std::vector<Contour>& contours, const std::string& what) {
    // Starting at infinity lets the first contour pass. After that, each |area| must be no larger
    // than the one before it.
    double previous = std::numeric_limits<double>::infinity();
    const Path all = outline_of(contours);
    for (const Contour& c : contours) {
        EXPECT_TRUE(c.closed) << what;
        // A finished outline carries no brush of its own.
        EXPECT_FALSE(c.ink) << what;
        for (const Node& n : c.nodes) {
            EXPECT_TRUE(std::isfinite(n.x) && std::isfinite(n.y)) << what;
            // Every coordinate must already be rounded to a whole unit.
            EXPECT_EQ(n.x, std::round(n.x)) << what;
            EXPECT_EQ(n.y, std::round(n.y)) << what;
        }
        const double area = contour_signed_area(c);
        EXPECT_LE(std::abs(area), previous) << what;
        previous = std::abs(area);
        // The winding test needs an on-curve point. A contour made only of off-curve nodes fails
        // here, which also stops the loop for that contour.
        const auto q = std::find_if(c.nodes.begin(), c.nodes.end(), [](const Node& n) { return n.kind != NodeKind::Off; });
        ASSERT_NE(q, c.nodes.end()) << what;
        Path own;
        append_contour_to_path(c, own);
        // The winding of everything else around the contour's start tells whether it is a hole.
        const int around = path_winding_number(all, {q->x, q->y}) - path_winding_number(own, {q->x, q->y});
        EXPECT_EQ(area > 0, around == 0) << what << ": area " << area;
        EXPECT_FALSE(self_intersects(c)) << what;
    }
}

}  // namespace

// Pins the hasher to two known byte vectors, then pins `stroke_key` for one stroke at display and
// at export quality. Any change to what a stroke feeds the hash shows up here.
TEST(StrokeKey, SipHashOfTheStrokesBytes) {
    // Values from CPython, whose bytes hash is SipHash-1-3 with keys zero under PYTHONHASHSEED=0.
    struct Case {
        const char* bytes;
        std::uint64_t hash;
    };
    const Case cases[] = {{"abc", 0xc03bc3a0042630f2ull}, {"abcdefgh12345", 0xd5e575d748e96ec0ull}};
    for (const Case& c : cases) {
        SipHasher13 h;
        h.write(std::string_view(c.bytes));
        EXPECT_EQ(h.finish(), c.hash) << c.bytes;
    }
    const Contour s = stroke({node(0, 0, NodeKind::Move), node(100, 50, NodeKind::Line, 0.5, 90)});
    const Brush pinceau = default_brush();
    EXPECT_EQ(stroke_key(pinceau, s, false), 0x1f20e0f73bf58ca8ull);
    EXPECT_EQ(stroke_key(pinceau, s, true), 0x1f20e0f73bf58ca9ull);

    // Smoothing and melt do not shape one stroke; every other value does.
    Brush soft = pinceau;
    soft.smoothing = 0.1;
    soft.melt = 3;
    // Only smoothing and melt change, and the key stays the same.
    EXPECT_EQ(stroke_key(soft, s, false), stroke_key(pinceau, s, false));
    Brush other = pinceau;
    other.edge = 1;
    EXPECT_NE(stroke_key(other, s, false), stroke_key(pinceau, s, false));
    Contour moved = s;
    // Removing the end node's cap angle changes the key, so the cap is part of the hashed input.
    moved.nodes[1].cap.reset();
    EXPECT_NE(stroke_key(pinceau, moved, false), stroke_key(pinceau, s, false));
}

TEST(InkCache, EmptiedWholeAboveItsLimit) {
    // Runs in a new thread so that `thread_ink_cache()` starts empty.
    std::thread([] {
        InkCache& cache = thread_ink_cache();
        EXPECT_EQ(cache.size(), 0u);
        // Inserts keys 0 to `kMaxEntries`, which is `kMaxEntries` + 1 entries. The cache holds
        // them all (513).
        for (std::uint64_t k = 0; k <= InkCache::kMaxEntries; ++k) ink_cache_insert(k, {});
        EXPECT_EQ(cache.size(), 513u);
        // This insert finds the cache over its limit, empties it whole and then stores only the
        // new entry. That leaves a size of 1, and key 3 is gone.
        ink_cache_insert(1000, {square(0, 0, 1)});
        EXPECT_EQ(cache.size(), 1u);
        EXPECT_FALSE(ink_cache_lookup(3));
        EXPECT_EQ(ink_cache_lookup(1000), std::vector<Contour>{square(0, 0, 1)});
    }).join();
}

TEST(InkLayer, RoundStrokeOfKnownWidth) {
    // A stroke 300 units long with a round pen 60 wide paints a stadium.
    const double r = 30, length = 300;
    // A 300-long stroke with radius 30 gives a stadium of area 300·60 + π·900 ≈ 20,827.
    const double area = length * 2 * r + std::numbers::pi * r * r;
    const Layer l = brushed(round_pen(2 * r), {stroke({node(0, 0, NodeKind::Move), node(length, 0, NodeKind::Line)})});
    // The traced paths (display and export quality) may stray by the trace tolerance. The offset
    // export is held to 0.5 unit and 0.5 % of the area.
    const TraceTolerances t = trace_tolerances(stroke_spacing(round_pen(2 * r)), 2 * r);
    struct Case {
        const char* what;
        Layer inked;
        double bounds_tolerance;
        double area_tolerance;
    };
    const Case cases[] = {
        {"display", ink_layer(l, false), 2 * t.tol + 1, 0.03},
        {"export quality", ink_layer(l, true), 2 * t.tol + 1, 0.03},
        {"export (offset)", ink_layer_for_export(l), 0.5, 0.005},
    };
    for (const Case& c : cases) {
        ASSERT_EQ(c.inked.contours.size(), 1u) << c.what;
        const Rect b = path_bounds(outline_of(c.inked.contours)).value();
        EXPECT_NEAR(b.x0, -r, c.bounds_tolerance) << c.what;
        EXPECT_NEAR(b.x1, length + r, c.bounds_tolerance) << c.what;
        EXPECT_NEAR(b.y0, -r, c.bounds_tolerance) << c.what;
        EXPECT_NEAR(b.y1, r, c.bounds_tolerance) << c.what;
        EXPECT_NEAR(contour_signed_area(c.inked.contours[0]), area, c.area_tolerance * area) << c.what;
        EXPECT_FALSE(c.inked.ink) << c.what;
        EXPECT_EQ(c.inked.width, 500) << c.what;
    }
}

TEST(InkLayer, EveryPresetGivesCleanOutlinesCloseToItsStamps) {
    for (const Brush& brush : brush_presets()) {
        // The layer holds a straight stroke with rising pressure and a start cap at 0°, and a
        // curved stroke that ends with a 90° cut at pressure 0.2. It also holds a loop that stops
        // one unit short of its start, so it stays open, and a closed square.
        const Layer l = brushed(
            brush,
            {stroke({node(100, 0, NodeKind::Move, 0.4, 0), node(100, 600, NodeKind::Line, 1)}),
             stroke({node(100, 380, NodeKind::Move, 0.6), node(180, 520, NodeKind::Off), node(380, 540, NodeKind::Off),
                     node(420, 380, NodeKind::Curve, 1), node(420, 0, NodeKind::Line, 0.2, 90)}),
             stroke({node(500, 300, NodeKind::Move), node(650, 420, NodeKind::Off), node(800, 300, NodeKind::Curve),
                     node(650, 180, NodeKind::Off), node(501, 299, NodeKind::Curve)}),
             square(700, 600, 80)});
        for (bool quality : {false, true}) {
            const std::string what = brush.name + (quality ? " (export)" : " (display)");
            const Layer inked = ink_layer(l, quality);
            ASSERT_FALSE(inked.contours.empty()) << what;
            expect_clean_outlines(inked.contours, what);
            // The cut ends take a little off; the fit stays close to the stamps.
            EXPECT_LT(coverage_difference(outline_of(inked.contours), stamped(l)), 0.06) << what;
        }
        // `ink_layer_for_export` is checked only for clean outlines here, not against the stamps.
        const Layer exported = ink_layer_for_export(l);
        expect_clean_outlines(exported.contours, brush.name + " (export inker)");
    }
}

TEST(InkLayer, DegenerateStrokesGiveSaneResults) {
    const double nan = std::numeric_limits<double>::quiet_NaN(), inf = std::numeric_limits<double>::infinity();
    struct Case {
        const char* what;
        Contour stroke;
        std::size_t contours;  ///< expected number of outlines
    };
    // A single node or a zero-length stroke gives a dot, and NaN pressure or a NaN cut angle still
    // inks. No on-curve node, no nodes at all, non-finite coordinates or an absurd length give
    // nothing.
    const Case cases[] = {
        {"one node", stroke({node(50, 50, NodeKind::Move)}), 1},
        {"zero length", stroke({node(50, 50, NodeKind::Move), node(50, 50, NodeKind::Line)}), 1},
        {"NaN pressure", stroke({node(0, 0, NodeKind::Move, nan), node(100, 0, NodeKind::Line, nan)}), 1},
        {"NaN end-cut angle", stroke({node(0, 0, NodeKind::Move), node(100, 0, NodeKind::Line, {}, nan)}), 1},
        {"off-curve nodes only", stroke({node(0, 0, NodeKind::Off), node(10, 0, NodeKind::Off)}), 0},
        {"no nodes", stroke({}), 0},
        {"NaN coordinate", stroke({node(0, nan, NodeKind::Move), node(100, 0, NodeKind::Line)}), 0},
        {"infinite coordinate", stroke({node(0, 0, NodeKind::Move), node(inf, 0, NodeKind::Line)}), 0},
        {"absurd length", stroke({node(0, 0, NodeKind::Move), node(1e12, 0, NodeKind::Line)}), 0},
    };
    for (const Case& c : cases) {
        ::testing::internal::CaptureStderr();
        const Layer inked = ink_layer(brushed(round_pen(40), {c.stroke}), false);
        ::testing::internal::GetCapturedStderr();
        EXPECT_EQ(inked.contours.size(), c.contours) << c.what;
        expect_clean_outlines(inked.contours, c.what);
    }
    // A NaN pressure inks as a full press.
    const Contour full = stroke({node(0, 0, NodeKind::Move), node(100, 0, NodeKind::Line)});
    EXPECT_EQ(ink_layer(brushed(default_brush(), {cases[2].stroke}), false).contours,
              ink_layer(brushed(default_brush(), {full}), false).contours);
    // A single dot is a disc of the stroke's width.
    const Layer dot = ink_layer(brushed(round_pen(40), {cases[0].stroke}), false);
    // A round pen 40 wide gives a dot of radius 20 with area π·400 ≈ 1,257, allowed within 8 %.
    EXPECT_NEAR(contour_signed_area(dot.contours[0]), std::numbers::pi * 400, 0.08 * std::numbers::pi * 400);
}

TEST(InkLayer, ClosedContoursAndWhatIsMergedOrFused) {
    // Only closed contours: kept as drawn (overlapping, unmerged), brushes cleared.
    Contour inked_square = square(0, 0, 100);
    inked_square.ink = default_brush();
    const Layer closed_only = brushed(default_brush(), {inked_square, square(50, 50, 100)});
    Layer want = closed_only;
    want.ink.reset();
    want.contours[0].ink.reset();
    // The result is the same contours, still overlapping, with the layer brush and the contour
    // brush both reset.
    EXPECT_EQ(ink_layer(closed_only, false), want);
    // Strokes that trace to nothing change nothing either, melt or not.
    Brush melting = default_brush();
    melting.melt = 0.5;
    // The stroke with only an off-curve node traces to nothing, so neither the melt nor any merge
    // touches the two squares.
    Layer nothing = brushed(melting, {square(0, 0, 100), square(50, 50, 100), stroke({node(0, 0, NodeKind::Off)})});
    EXPECT_EQ(ink_layer(nothing, false).contours, (std::vector<Contour>{square(0, 0, 100), square(50, 50, 100)}));
    // Without a layer brush nothing is inked, whatever the contours carry.
    Layer plain;
    plain.contours = {stroke({node(0, 0, NodeKind::Move), node(100, 0, NodeKind::Line)}, default_brush())};
    // Without `layer.ink` the layer comes back unchanged, even though its stroke carries a brush.
    EXPECT_EQ(ink_layer(plain, false), plain);

    const Contour a = stroke({node(0, 0, NodeKind::Move), node(0, 300, NodeKind::Line)});
    const Contour b = stroke({node(-100, 150, NodeKind::Move), node(100, 150, NodeKind::Line)});
    // Turns on the profile output whose stderr lines the cases below look for.
    ScopedEnv profile("VELLUMAR_PROFILE", "1");
    struct Case {
        const char* what;
        Layer layer;
        bool merged;
        const char* fusion;  ///< the fusion line, or nullptr
    };
    Brush thin_melting = round_pen(20);
    thin_melting.melt = 0.5;
    Contour own = b;
    own.ink = round_pen(100);  // stamps wider, but fusion follows the layer's brush
    // A merge happens once there are two silhouettes (two strokes, or a stroke and a closed
    // contour). The fusion line appears only with melt. Its radius is melt × width / 2 = 0.5 × 20
    // / 2 = 5, even when the second stroke stamps 100 wide.
    const Case cases[] = {
        {"one stroke", brushed(round_pen(20), {a}), false, nullptr},
        {"one stroke with melt", brushed(thin_melting, {a}), false, "fusion des jonctions (rayon 5)"},
        {"two strokes", brushed(round_pen(20), {a, b}), true, nullptr},
        {"a stroke and a closed contour", brushed(round_pen(20), {a, square(200, 0, 50)}), true, nullptr},
        {"a stroke with its own brush", brushed(thin_melting, {a, own}), true, "fusion des jonctions (rayon 5)"},
    };
    for (const Case& c : cases) {
        ::testing::internal::CaptureStderr();
        const Layer inked = ink_layer(c.layer, false);
        const std::string err = ::testing::internal::GetCapturedStderr();
        EXPECT_EQ(err.find("encrage · fusion de ") != std::string::npos, c.merged) << c.what << "\n" << err;
        if (c.fusion)
            EXPECT_NE(err.find(std::string("encrage · ") + c.fusion + " : "), std::string::npos) << c.what << "\n" << err;
        else
            EXPECT_EQ(err.find("fusion des jonctions"), std::string::npos) << c.what << "\n" << err;
        expect_clean_outlines(inked.contours, c.what);
    }
    ::testing::internal::CaptureStderr();
    // Clearing the cache forces a real merge, so the "fusion de 2 silhouettes" line is logged
    // again.
    thread_ink_cache().clear();  // a layer inked before is taken from the cache, unmerged
    ink_layer(brushed(round_pen(20), {a, b}), false);
    EXPECT_NE(::testing::internal::GetCapturedStderr().find("encrage · fusion de 2 silhouettes ("), std::string::npos);
}

TEST(InkLayer, TracedStrokesAreCachedPerThreadAndQuality) {
    std::thread([] {
        const Contour s = stroke({node(0, 0, NodeKind::Move), node(200, 0, NodeKind::Line)});
        const Layer l = brushed(round_pen(30), {s});
        // A planted entry under the stroke's key is what inking returns: no second trace.
        const std::vector<Contour> planted{square(7, 7, 70)};
        // Plants an entry under the display key, so inking returns exactly this entry if it
        // consults the cache.
        ink_cache_insert(stroke_key(round_pen(30), s, false), planted);
        EXPECT_EQ(ink_layer(l, false).contours, planted);
        // The display entry point reads the same cache entry.
        EXPECT_EQ(ink_layer_for_display(l).contours, planted);
        // Export quality is keyed apart and traces for itself.
        EXPECT_NE(ink_layer(l, true).contours, planted);
        // The export-quality trace adds its own entry beside the planted one, which makes two.
        EXPECT_EQ(thread_ink_cache().size(), 2u);
        // A brush that differs only in smoothing hits the same entry.
        Brush smoother = round_pen(30);
        smoother.smoothing = 0.9;
        // Smoothing is not hashed (as pinned above), so the planted entry is hit again.
        EXPECT_EQ(ink_layer(brushed(smoother, {s}), false).contours, planted);
    }).join();
    // Another thread has its own cache.
    std::thread([] { EXPECT_EQ(thread_ink_cache().size(), 0u); }).join();
}

// A layer that merges keeps its merged contours in the cache under everything they
// depend on: the same layer takes them back as they were, and a change of a closed
// contour or of the melt inks afresh.
TEST(InkLayer, MergedLayersAreCachedUnderTheirInputs) {
    std::thread([] {
        const Contour a = stroke({node(0, 0, NodeKind::Move), node(200, 0, NodeKind::Line)});
        const Contour b = stroke({node(100, -100, NodeKind::Move), node(100, 100, NodeKind::Line)});
        const Layer l = brushed(round_pen(30), {a, b, square(150, 150, 60)});
        // Clears the cache before inking, so the result is always a fresh merge.
        const auto fresh = [](const Layer& layer) {
            thread_ink_cache().clear();
            return ink_layer(layer, false).contours;
        };
        const std::vector<Contour> first = fresh(l);
        EXPECT_EQ(ink_layer(l, false).contours, first);

        Layer moved = l;
        moved.contours[2] = square(160, 150, 60);
        Layer smooth = l;
        smooth.contours[2].nodes[1].smooth = true;
        Layer melted = l;
        melted.ink->melt = 0.5;
        for (const Layer* changed : {&moved, &smooth, &melted}) {
            const std::vector<Contour> expected = fresh(*changed);
            // After `fresh(*changed)`, the cache was cleared, so this re-inks `l` from scratch and
            // must match `first`.
            EXPECT_EQ(fresh(l), first);  // the cache now holds the unchanged layer only
            // The cache now holds `l`'s entries. The changed layer must not pick up `l`'s merged
            // result, and it must equal its own fresh merge.
            EXPECT_EQ(ink_layer(*changed, false).contours, expected);
        }
        // Moving the square and adding melt both change the outline. The smooth flag is only
        // required to miss the cache, not to change the shape.
        EXPECT_NE(fresh(moved), first);
        EXPECT_NE(fresh(melted), first);

        // A planted entry under the layer's key is what inking returns: no merge.
        const std::vector<Contour> planted{square(7, 7, 70)};
        const std::vector<std::uint64_t> keys{stroke_key(round_pen(30), a, false), stroke_key(round_pen(30), b, false)};
        // The merged key is built from the per-stroke keys, the closed contours and a melt
        // argument of 0. Planting under it skips the merge entirely.
        ink_cache_insert(merged_ink_key(keys, {l.contours[2]}, 0), planted);
        EXPECT_EQ(ink_layer(l, false).contours, planted);
    }).join();
}

TEST(InkLayer, StrokeEndCuts) {
    const Brush pen = round_pen(40);
    struct Case {
        const char* what;
        std::optional<double> cap;
        bool cut;
    };
    // The stroke runs along +x; the cut line's direction is the cap angle.
    const Case cases[] = {{"square cut", 90, true}, {"slanted cut", 45, true}, {"along the stroke", 0, false},
                          {"within 10° of the stroke", 9, false}, {"no cap", std::nullopt, false}};
    // A cut is made at 90° and 45°, but not at 0°, within 10° of the stroke's direction, or with
    // no cap. A cut appends one sample and records one `StrokeCut`.
    for (const Case& c : cases) {
        const Contour s = stroke({node(0, 0, NodeKind::Move), node(100, 0, NodeKind::Line, 0.5, c.cap)});
        std::vector<InkSample> samples{{0, 0, 1}, {100, 0, 0.5}};
        std::vector<StrokeCut> cuts;
        EXPECT_EQ(cut_stroke_end(s, 1, true, pen, samples, cuts), c.cut) << c.what;
        EXPECT_EQ(samples.size(), c.cut ? 3u : 2u) << c.what;
        EXPECT_EQ(cuts.size(), c.cut ? 1u : 0u) << c.what;
    }
    const Contour s = stroke({node(0, 0, NodeKind::Move, {}, 90), node(100, 0, NodeKind::Line)});
    std::vector<InkSample> samples{{0, 0, 1}, {100, 0, 1}};
    std::vector<StrokeCut> cuts;
    // Index 0 with `false` asks for the start cut, using the cap angle of 90 set on the first
    // node.
    ASSERT_TRUE(cut_stroke_end(s, 0, false, pen, samples, cuts));
    // hw 20: the stroke runs on 1.5 hw + 2 before its start.
    EXPECT_EQ(samples.front(), (InkSample{-32, 0, 1}));
    const StrokeCut& cut = cuts[0];
    EXPECT_EQ(cut.point, (Point{0, 0}));
    EXPECT_NEAR(cut.direction.x, 0, 1e-12);
    EXPECT_NEAR(cut.normal.x, -1, 1e-12);  // away from the stroke
    EXPECT_DOUBLE_EQ(cut.depth, 70);
    EXPECT_DOUBLE_EQ(cut.half_length, 26);
    // Inked with the cut, the stroke ends square at x = 0.
    const Layer inked = ink_layer(brushed(pen, {s}), false);
    // Without the cut the round end would reach x = −20. The cut leaves it at 0 within a unit.
    EXPECT_NEAR(path_bounds(outline_of(inked.contours))->x0, 0, 1);
}

TEST(InkLayer, PresetFixtureInksEveryGlyphInEveryMaster) {
    Result<Font> font = load_project_file(testfiles::fixture("brush/presets.vellumar"));
    ASSERT_TRUE(font) << font.error();
    // The fixture has six masters, and inking is checked in every layer that has a brush.
    ASSERT_EQ(font->masters.size(), 6u);
    std::size_t layers = 0;
    for (const Glyph& g : font->glyphs) {
        for (const auto& [id, layer] : g.layers) {
            if (!layer.ink) continue;
            ++layers;
            const std::string what = g.name + " in " + layer.ink->name;
            const Path drawn = layer_to_path(layer);
            EXPECT_FALSE(drawn.empty()) << what;
            // Counting move verbs against close verbs checks that every subpath `layer_to_path`
            // draws is closed, so it fills.
            EXPECT_EQ(std::count_if(drawn.elements.begin(), drawn.elements.end(),
                                    [](const PathElement& e) { return e.verb == PathVerb::Move; }),
                      std::count_if(drawn.elements.begin(), drawn.elements.end(),
                                    [](const PathElement& e) { return e.verb == PathVerb::Close; }))
                << what << ": every subpath filled";
            expect_clean_outlines(ink_layer(layer, false).contours, what);
        }
    }
    // The fixture holds 36 brushed layers in all, six for each of its six masters.
    EXPECT_EQ(layers, 6u * 6);
}

}  // namespace ink_test
