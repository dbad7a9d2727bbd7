/*
 * Builds random brush layers and whole fonts from a Dice stream, for the inking and compile tests.
 * random_layer draws one to three strokes, each a line, cubic, quadratic or two-part bent line,
 * and sometimes adds a square with a counter, all under a preset brush picked by the index.
 * random_font makes one to three masters: the first holds the random layer, and each later master
 * is a copy of it with every node jittered by moved, so the glyph keeps the same node structure in
 * every master. Every draw takes numbers from the same Dice, so for a given seed the order of
 * calls fixes the output.
 */
#include "core/brush/random_brush_font.h"

#include <cmath>
#include <optional>
#include <string>
#include <vector>

#include "core/ink_test_support.h"
#include "model/brush.h"

namespace ink_testing {

namespace {

constexpr NodeKind M = NodeKind::Move, L = NodeKind::Line, C = NodeKind::Curve, O = NodeKind::Off;

Node on_curve(Dice& d, Point at, NodeKind kind, bool end) {
    std::optional<double> w, cap;
    // uniform is half-open, so w lies in [0.15, 1); only stroke ends may get a cap, with a 35%
    // chance.
    if (d.chance(0.6)) w = d.uniform(0.15, 1);
    if (end && d.chance(0.35)) cap = d.uniform(0, 180);
    return node(at.x, at.y, kind, w, cap);
}

// Points fall in x [0, 600) and y [-100, 700), so some lie below the baseline.
Point somewhere(Dice& d) { return {d.uniform(0, 600), d.uniform(-100, 700)}; }

// Rejection sampling: each rejected draw still takes two numbers from the stream, which shifts
// everything drawn after it.
Point away_from(Dice& d, Point from, double min_length) {
    for (;;) {
        const Point p = somewhere(d);
        if (std::hypot(p.x - from.x, p.y - from.y) >= min_length) return p;
    }
}

/// One stroke: a line, a cubic, a quadratic or a bent line of two straight parts.
Contour random_stroke(Dice& d) {
    const Point a = somewhere(d);
    const Point b = away_from(d, a, 120);
    // below(4) gives 0 to 3; case 3 falls to default, the bent line.
    switch (d.below(4)) {
    case 0: return stroke({on_curve(d, a, M, true), on_curve(d, b, L, true)});
    case 1: {
        const Point c1 = somewhere(d), c2 = somewhere(d);
        return stroke({on_curve(d, a, M, true), node(c1.x, c1.y, O), node(c2.x, c2.y, O), on_curve(d, b, C, true)});
    }
    case 2: {
        const Point c = somewhere(d);
        return stroke({on_curve(d, a, M, true), node(c.x, c.y, O), on_curve(d, b, C, true)});
    }
    default: {
        // Both straight parts of the bent line are at least 120 long; its middle node passes end =
        // false, so it never gets a cap.
        const Point k = away_from(d, b, 120);
        return stroke({on_curve(d, a, M, true), on_curve(d, b, L, false), on_curve(d, k, L, true)});
    }
    }
}

/// A closed square with a square counter drawn the other way round.
std::vector<Contour> square_with_counter(Dice& d) {
    // A size of at least 160 and an inset of at most 60 leave the counter at least 40 wide, e.g.
    // 160 - 2 * 60 = 40.
    const double size = d.uniform(160, 320), inset = d.uniform(40, 60);
    const Point at = somewhere(d);
    const bool anticlockwise = d.chance(0.5);
    return {square(at.x, at.y, size, anticlockwise),
            square(at.x + inset, at.y + inset, size - 2 * inset, !anticlockwise)};
}

/// The same skeleton a little moved, node for node: another master's drawing.
Layer moved(Dice& d, Layer layer, const Brush& brush) {
    layer.ink = brush;
    for (Contour& c : layer.contours)
        for (Node& n : c.nodes) {
            n.x += d.uniform(-12, 12);
            n.y += d.uniform(-12, 12);
            // Caps move by less than 8 either way, and only on nodes that already have one.
            if (n.cap) *n.cap += d.uniform(-8, 8);
        }
    return layer;
}

}  // namespace

Layer random_layer(Dice& d, std::size_t index) {
    // Presets cycle every six indices; indices 2, 5, 8 and so on also get a melt in [0.3, 0.4).
    Brush brush = brush_presets()[index % 6];
    if (index % 3 == 2) brush.melt = d.uniform(0.3, 0.4);
    std::vector<Contour> contours;
    const int strokes = 1 + d.below(3);
    for (int k = 0; k < strokes; ++k) contours.push_back(random_stroke(d));
    if (d.chance(0.25))
        for (Contour& c : square_with_counter(d)) contours.push_back(std::move(c));
    return brushed(brush, std::move(contours));
}

/// A font of random brush glyphs: one master inked with the layers' own (preset) brushes, or
/// two or three masters along wght (Regular 400, Bold 700, then Black 900), each a little
/// moved from the first and inked with a heavier round brush.
Font random_font(Dice& d, std::size_t glyphs, std::size_t masters, bool caps) {
    Font font;
    font.info.family = "Essai Hasard";
    const char* names[] = {"Regular", "Bold", "Black"};
    const double weights[] = {400, 700, 900};
    const Brush brushes[] = {{"fin", Nib::Round, 30, 50, 1, 0, 0, 0, 0, 0},
                             {"gras", Nib::Round, 80, 120, 1, 0, 0, 0, 0, 0},
                             {"noir", Nib::Round, 130, 160, 1, 0, 0, 0, 0, 0}};
    // The axis maximum is the last master's weight: 700 for two masters, 900 for three. The
    // three-entry arrays allow at most three masters.
    if (masters > 1) font.axes = {{"wght", "Weight", 400, 400, weights[masters - 1], {}}};
    font.masters.clear();
    for (std::size_t m = 0; m < masters; ++m) {
        Master master;
        master.id = "m0" + std::to_string(m + 1);
        master.name = names[m];
        if (masters > 1) master.location = {{"wght", weights[m]}};
        font.masters.push_back(master);
    }
    for (std::size_t i = 0; i < glyphs; ++i) {
        Glyph g;
        g.name = "g" + std::to_string(i);
        g.exported = true;
        g.unicodes = {static_cast<std::uint32_t>(0x41 + i)};
        Layer regular = random_layer(d, i);
        // Caps are dropped before the copies are made, so the moved masters lack them too.
        if (!caps)
            for (Contour& c : regular.contours)
                for (Node& n : c.nodes) n.cap.reset();
        if (masters > 1) regular.ink = brushes[0];
        // The copies must be made before regular is moved into the glyph on the next line.
        for (std::size_t m = 1; m < masters; ++m) g.layers[font.masters[m].id] = moved(d, regular, brushes[m]);
        g.layers["m01"] = std::move(regular);
        font.glyphs.push_back(std::move(g));
    }
    // Runs once, after every glyph has been pushed.
    rebuild_glyph_index(font);
    return font;
}

}  // namespace ink_testing
