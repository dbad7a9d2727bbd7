// Inking what a project file may hold: strokes too big for any glyph, slanted end cuts, and a
// seeded crowd of random brush layers over the six presets, checked for what every inked
// outline must be.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <iostream>
#include <numbers>
#include <random>
#include <string>

#include "brush/ink.h"
#include "brush/layer_outline.h"
#include "brush/offset_ink.h"
#include "compile/compatibility.h"
#include "edit/path_boolean.h"
#include "geometry/curve_measure.h"
#include "geometry/path_ops.h"
#include "model/brush.h"
#include "model/outline.h"
#include "model/project_reader.h"
#include "ufo/ufo_master_writer.h"
#include "core/build_test_support.h"
#include "core/ink_test_support.h"
#include "core/brush/random_brush_font.h"
#include "test_files.h"

namespace ink_robustness_test {

using namespace core;
using namespace ink_testing;

namespace {

constexpr NodeKind M = NodeKind::Move, L = NodeKind::Line, C = NodeKind::Curve, O = NodeKind::Off;

Font brush_fixture(const char* name) {
    Result<Font> f = load_project_file(testfiles::fixture(std::string("brush/") + name));
    EXPECT_TRUE(f) << (f ? "" : f.error());
    return f ? *f : Font{};
}

const Layer& layer_of(const Font& font, const std::string& glyph, const std::string& master = "m01") {
    const auto index = find_glyph_index(font, glyph);
    EXPECT_TRUE(index) << glyph;
    return font.glyphs.at(static_cast<std::size_t>(index.value_or(0))).layers.at(master);
}

bool inside(const std::vector<Contour>& contours, Point q) { return path_winding_number(outline_of(contours), q) != 0; }

/// The area (rows a unit apart, off the whole-unit grid) where the winding of the outlines,
/// anticlockwise counted positive, is one that `bad` picks.
template <class Bad>
double area_of_winding(const std::vector<Contour>& contours, Bad bad) {
    const Path all = outline_of(contours);
    const auto box = path_bounds(all);
    if (!box) return 0;
    const std::vector<Polyline> lines = flatten_path(all, 0.1);
    double area = 0;
    for (double y = std::floor(box->y0) + 0.37; y < box->y1; y += 1) {
        const std::vector<std::pair<double, int>> crossings = row_crossings(lines, y);
        // Walking right, an anticlockwise contour is entered where its edge runs down.
        int w = 0;
        for (std::size_t k = 0; k + 1 < crossings.size(); ++k) {
            w -= crossings[k].second;
            if (bad(w)) area += crossings[k + 1].first - crossings[k].first;
        }
    }
    return area;
}

/// The area where the non-zero winding of all the outlines leaves 0…1: a clockwise outer
/// contour makes it −1 over its whole area, a hole drawn like its outer contour 2. Outlines
/// that are merged and oriented never do, but for slivers where rounding to whole units lets
/// two of them overlap by a fraction of a unit.
double area_of_bad_winding(const std::vector<Contour>& contours) {
    return area_of_winding(contours, [](int w) { return w < 0 || w > 1; });
}

/// The area where the contour, alone, winds otherwise than 0 or once its own way: where it
/// folds over itself.
double folded_area(const Contour& contour) {
    const int own = contour_signed_area(contour) < 0 ? -1 : 1;
    return area_of_winding({contour}, [own](int w) { return w != 0 && w != own; });
}

/// Outer contours (anticlockwise) smaller than `limit` square units: specks.
std::size_t specks(const std::vector<Contour>& contours, double limit) {
    return static_cast<std::size_t>(std::count_if(contours.begin(), contours.end(), [&](const Contour& c) {
        const double a = contour_signed_area(c);
        return a > 0 && a < limit;
    }));
}

}  // namespace

TEST(InkRobustness, OversizedStrokesAreRefusedAndTheRestIsInked) {
    const Font font = brush_fixture("oversized.vellumar");
    ASSERT_EQ(font.glyphs.size(), 4u);
    struct Case {
        const char* glyph;
        bool refused;          // a stroke of the glyph is refused
        Rect within;           // everything drawn lies inside
        std::size_t contours;  // what is drawn
    };
    const Case cases[] = {
        {"a", true, {100, 600, 160, 660}, 1},    // the closed square stays
        {"b", true, {50, -50, 150, 550}, 1},     // the ordinary stroke is inked
        {"c", true, {250, -50, 350, 550}, 1},    // so is the stroke with its own brush
        {"n", false, {40, -60, 500, 600}, 1},
    };
    for (const Case& c : cases) {
        const Layer& layer = layer_of(font, c.glyph);
        ::testing::internal::CaptureStderr();
        const Layer inked = ink_layer(layer, false);
        const std::string err = ::testing::internal::GetCapturedStderr();
        // What the screen draws is that inked layer.
        EXPECT_EQ(path_bounds(layer_to_path(layer)), path_bounds(outline_of(inked.contours))) << c.glyph;
        EXPECT_EQ(err.find("trait ignoré") != std::string::npos, c.refused) << c.glyph << ": " << err;
        ASSERT_EQ(inked.contours.size(), c.contours) << c.glyph;
        const Rect b = bounds_of(inked.contours);
        EXPECT_TRUE(b.x0 >= c.within.x0 && b.y0 >= c.within.y0 && b.x1 <= c.within.x1 && b.y1 <= c.within.y1)
            << c.glyph << ": " << b.x0 << "," << b.y0 << " – " << b.x1 << "," << b.y1;
    }
    // The bounds themselves: the widest and the longest strokes still inked.
    ::testing::internal::CaptureStderr();
    const Contour short_stroke = stroke({node(0, 0, M), node(100, 0, L)});
    EXPECT_FALSE(ink_layer(brushed(round_pen(kMaxStrokeWidth), {short_stroke}), false).contours.empty());
    EXPECT_TRUE(ink_layer(brushed(round_pen(kMaxStrokeWidth + 1), {short_stroke}), false).contours.empty());
    Brush broad = round_pen(20);
    broad.nib = Nib::Broad;
    broad.edge = kMaxStrokeWidth + 1;
    EXPECT_TRUE(ink_layer(brushed(broad, {short_stroke}), false).contours.empty());
    const Contour too_long = stroke({node(0, 0, M), node(kMaxStrokeLength / 2, 0, L), node(0, 1, L)});
    EXPECT_TRUE(ink_layer(brushed(round_pen(40), {too_long}), false).contours.empty());
    ::testing::internal::GetCapturedStderr();
}

TEST(InkRobustness, SlantedEndCutsRemoveExactlyTheOverrun) {
    // A straight stroke 300 long and 72 wide, cut at its end (300, 0) at the cap angle.
    const Brush pen = round_pen(72);
    for (const double cap : {90.0, 80.0, 70.0, 60.0, 45.0, 30.0, 20.0}) {
        const std::string what = "cap " + std::to_string(static_cast<int>(cap));
        const Layer inked = ink_layer(brushed(pen, {stroke({node(0, 0, M), node(300, 0, L, {}, cap)})}), false);
        EXPECT_EQ(inked.contours.size(), 1u) << what << ": no detached speck";
        // What is left beyond the cut line: the half-plane on the far side, clipped by the outline.
        const double a = cap * std::numbers::pi / 180;
        const Point along{std::cos(a), std::sin(a)}, away{std::sin(a), -std::cos(a)};
        auto at = [&](double u, double v) { return Point{300 + along.x * u + away.x * v, along.y * u + away.y * v}; };
        Path far_side;
        far_side.move_to(at(-1000, 0));
        far_side.line_to(at(1000, 0));
        far_side.line_to(at(1000, 1000));
        far_side.line_to(at(-1000, 1000));
        far_side.close();
        const auto beyond = path_boolean(outline_of(inked.contours), far_side, FillRule::NonZero, BooleanOp::Intersection);
        ASSERT_TRUE(beyond) << what;
        double area = 0;
        for (const Path& p : *beyond) area += std::abs(path_signed_area(p));
        // Below 45° the traced outline rounds the blunt corner of the cut (a turn under a radian
        // is no corner), and its curve may stray over the line there: a sliver along the cut,
        // where the uncut end would leave some 2,000 square units.
        EXPECT_LT(area, cap >= 45 ? 10 : 250) << what << ": overrun left beyond the cut line";
    }
}

TEST(InkRobustness, AnEndCutLeavesTheRestOfItsStrokeAlone) {
    // The stroke runs along the bottom, up, back over and down again, to end 104 units above its
    // own first part with a square cut: the cutter must not bite that part.
    const Brush pen = round_pen(72);
    const Contour s = stroke({node(-200, 0, M), node(200, 0, L), node(200, 250, L), node(0, 250, L),
                              node(0, 140, L, {}, 0)});
    const Layer inked = ink_layer(brushed(pen, {s}), false);
    ASSERT_FALSE(inked.contours.empty());
    EXPECT_TRUE(inside(inked.contours, {0, 30})) << "the bottom part keeps its full width";
    EXPECT_TRUE(inside(inked.contours, {-30, 33}));
    EXPECT_FALSE(inside(inked.contours, {0, 100})) << "the overrun below the cut is gone";
    EXPECT_FALSE(inside(inked.contours, {0, 137}));
    EXPECT_TRUE(inside(inked.contours, {0, 143}));
}

namespace {

Font two_master_font(Dice& d, std::size_t glyphs) { return random_font(d, glyphs, 2); }

/// The closed contours the compiler receives for a master's layer.
Layer exported(const Font& font, const Glyph& glyph, const std::string& master) {
    Layer l = layer_for_export(font, glyph, glyph.layers.at(master));
    std::erase_if(l.contours, [](const Contour& c) { return !c.closed; });
    return l;
}

}  // namespace

TEST(InkRobustness, RandomBrushLayersInkIntoCleanOutlines) {
    Dice dice(20261215);
    constexpr std::size_t kLayers = 300;
    std::size_t open = 0, misoriented = 0, specked = 0, contours = 0, looped = 0;
    for (std::size_t i = 0; i < kLayers; ++i) {
        const Layer layer = random_layer(dice, i);
        const Layer inked = ink_layer(layer, false);
        const std::string what = "layer " + std::to_string(i) + " (" + layer.ink->name + ")";
        const auto closed = std::count_if(inked.contours.begin(), inked.contours.end(), [](const Contour& c) { return c.closed; });
        if (closed != static_cast<std::ptrdiff_t>(inked.contours.size())) ++open, ADD_FAILURE() << what << ": open contour";
        if (area_of_bad_winding(inked.contours) > 25) ++misoriented, ADD_FAILURE() << what << ": direction against nesting";
        if (specks(inked.contours, 60) > 0) ++specked, ADD_FAILURE() << what << ": speck";
        contours += inked.contours.size();
        const auto loops = static_cast<std::size_t>(std::count_if(inked.contours.begin(), inked.contours.end(), crosses_itself));
        looped += loops;
    }
    std::cout << "random layers: " << kLayers << ", open " << open << ", misoriented " << misoriented << ", specks "
              << specked << ", contours " << contours << " of which looped " << looped << "\n";
    EXPECT_EQ(looped, 0u);

    // Two masters of random skeletons, moved node for node and inked with different widths.
    const Font font = two_master_font(dice, 120);
    std::size_t incompatible = 0;
    for (const Glyph& g : font.glyphs) {
        if (const auto reason = compare_layers(exported(font, g, "m01"), exported(font, g, "m02"))) {
            ++incompatible;
            ADD_FAILURE() << g.name << ": " << *reason;
        }
    }
    std::cout << "two-master glyphs: " << font.glyphs.size() << ", incompatible " << incompatible << "\n";
    EXPECT_TRUE(find_uninterpolable_glyphs(font).empty());
}

TEST(InkRobustness, RandomBrushFontsExportWhatTheBrushSweeps) {
    // For one master across the presets, and for two and three masters: every exported layer
    // against the brush swept along its skeleton, and every exported contour for folds.
    struct Case {
        std::size_t masters, glyphs;
        double worst;  // the largest share of a layer's swept area where the two may differ
        double mean;
    };
    Dice dice(27);
    // One master inks most presets by stamping and tracing, whose fitted curves stray further
    // than the offset outlines of round brushes that two or three masters get.
    for (const Case& c : {Case{1, 60, 0.12, 0.05}, Case{2, 30, 0.05, 0.01}, Case{3, 20, 0.05, 0.01}}) {
        const Font font = random_font(dice, c.glyphs, c.masters, false);
        std::size_t layers = 0, contours = 0, folded = 0, looped = 0, specked = 0;
        double worst = 0, sum = 0;
        for (const Glyph& g : font.glyphs) {
            for (const auto& [id, layer] : g.layers) {
                const Layer out = exported(font, g, id);
                const SweepComparison cmp = compare_with_sweep(out.contours, layer, 2);
                const double share = cmp.differ / cmp.swept;
                worst = std::max(worst, share);
                sum += share;
                ++layers;
                contours += out.contours.size();
                for (const Contour& k : out.contours) {
                    if (folded_area(k) > 50) ++folded;
                    if (crosses_itself(k)) ++looped;
                }
                if (specks(out.contours, 60) > 0) ++specked;
                EXPECT_LT(share, c.worst) << g.name << " in " << id << " (" << layer.ink->name << ")";
            }
        }
        std::cout << c.masters << " master(s): " << layers << " layers, " << contours << " contours, " << looped
                  << " crossing themselves, " << folded << " folded over 50 units², " << specked
                  << " layers with specks; differ from the sweep by "
                  << 100 * sum / static_cast<double>(layers) << " % on average, " << 100 * worst << " % at worst\n";
        EXPECT_LT(sum / static_cast<double>(layers), c.mean) << c.masters;
        // Merged outlines never fold nor leave specks; unmerged ones of several masters still may
        // where a curve turns faster than the brush is wide (its inner side doubles back).
        if (c.masters == 1) {
            EXPECT_EQ(looped, 0u);
            EXPECT_EQ(specked, 0u);
        }
        if (c.masters > 1) {
            EXPECT_TRUE(find_uninterpolable_glyphs(font).empty()) << c.masters;
        }
    }
}

}  // namespace ink_robustness_test
