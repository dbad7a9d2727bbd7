/*
 * Checks how compatibility between master layers is judged before compiling. compare_layers takes
 * two layers and gives either nothing or their first structural difference as a French sentence.
 * find_uninterpolable_glyphs walks a font's exported glyphs and puts the master name or the raw
 * layer key before each reason; check_glyph_compatibility judges a single glyph. The builders
 * below make contours whose nodes differ only in kind, layers whose components use the identity
 * transform and whose anchors sit at the origin, and a font with three known masters. With those
 * fixed, each case varies only the structure it tests.
 */
#include <gtest/gtest.h>

#include <map>
#include <tuple>

#include "compile/compatibility.h"

namespace compatibility_test {

using namespace core;

namespace {

// Nodes get x = 10, 20, 30 and so on in order, so {L, L, L, L} gives x 10 to 40; coordinates do
// not count in the comparison, as the first case below checks, so only the kinds and the closed
// flag matter.
Contour contour(std::vector<NodeKind> kinds, bool closed = true) {
    Contour c;
    c.closed = closed;
    double x = 0;
    for (NodeKind k : kinds) {
        Node n;
        n.x = x += 10;
        n.kind = k;
        c.nodes.push_back(n);
    }
    return c;
}

// Every component gets the identity transform {1, 0, 0, 1, 0, 0} and every anchor sits at (0, 0),
// in the order given, so layers built here differ only in names, counts and order.
Layer layer(std::vector<Contour> contours, std::vector<std::string> bases = {}, std::vector<std::string> anchors = {}) {
    Layer l;
    l.contours = std::move(contours);
    for (auto& b : bases) l.components.push_back({b, {1, 0, 0, 1, 0, 0}});
    for (auto& a : anchors) l.anchors.push_back({a, 0, 0});
    return l;
}

/// Masters Light (m01), Regular (m02) and Bold (m03).
Font three_masters() {
    // default_font() supplies the rest of the font; its masters are replaced wholesale so that the
    // expected reasons can rely on the ids and names set here.
    Font f = default_font();
    f.masters = {Master{}, Master{}, Master{}};
    f.masters[0].id = "m01", f.masters[0].name = "Light";
    f.masters[1].id = "m02", f.masters[1].name = "Regular";
    f.masters[2].id = "m03", f.masters[2].name = "Bold";
    return f;
}

// One-letter aliases keep the node-kind lists in the cases short enough to compare by eye.
constexpr NodeKind L = NodeKind::Line, C = NodeKind::Curve, O = NodeKind::Off, M = NodeKind::Move;

}  // namespace

// compare_layers answers std::nullopt when two layers match, otherwise one difference as text;
// contour and node numbers count from 1, so the third contour is "contour 3" and the second node
// "nœud 2".
TEST(CompareLayers, FirstDifferenceAsText) {
    const Contour square = contour({L, L, L, L});
    const Contour curve = contour({C, O, O, C, O, O});
    struct Case {
        const char* what;
        Layer a, b;
        std::optional<std::string> reason;
    };
    // moved differs from the first case's left layer in a node position, the advance width, the
    // component transform, an anchor height and a smooth flag, and none of these counts.
    Layer moved = layer({square}, {"a"}, {"top"});
    moved.contours[0].nodes[2].x = 999;
    moved.width = 777;
    moved.components[0].xform = {2, 0, 0, 2, 50, 50};
    moved.anchors[0].y = 300;
    moved.contours[0].nodes[1].smooth = true;
    // Anchors are compared as a collection of names: order is ignored but duplicates and letter
    // case count, so {top, top} against {top} fails, and so does top against Top.
    const Case cases[] = {
        {"coordinates, widths, transforms do not count", layer({square}, {"a"}, {"top"}), moved, std::nullopt},
        {"contour count", layer({square, square}), layer({square}), "2 contours contre 1"},
        {"node count in third contour", layer({square, square, square}),
         layer({square, square, contour({L, L, L, L, L})}), "contour 3 : 4 nœuds contre 5"},
        {"open against closed", layer({square}), layer({contour({L, L, L, L}, false)}),
         "contour 1 : ouvert d'un côté, fermé de l'autre"},
        {"line against curve", layer({contour({L, L, C})}), layer({contour({L, C, C})}),
         "contour 1, nœud 2 : types différents"},
        {"off against line", layer({curve}), layer({contour({C, O, L, C, O, O})}), "contour 1, nœud 3 : types différents"},
        {"move against line", layer({contour({M, L}, false)}), layer({contour({L, L}, false)}),
         "contour 1, nœud 1 : types différents"},
        {"off against off", layer({curve}), layer({curve}), std::nullopt},
        {"component count", layer({}, {"a", "b"}), layer({}, {"a"}), "2 composants contre 1"},
        {"component base", layer({}, {"a", "b"}), layer({}, {"a", "c"}), "composants différents : b et c"},
        {"anchor order does not count", layer({}, {}, {"top", "bottom"}), layer({}, {}, {"bottom", "top"}),
         std::nullopt},
        {"anchor duplicates count", layer({}, {}, {"top", "top"}), layer({}, {}, {"top"}), "ancres différentes"},
        {"anchor names", layer({}, {}, {"top"}), layer({}, {}, {"Top"}), "ancres différentes"},
    };
    // EXPECT_EQ on the optionals compares presence and text together, and the streamed label names
    // the failing case.
    for (const Case& c : cases) EXPECT_EQ(compare_layers(c.a, c.b), c.reason) << c.what;
}

// find_uninterpolable_glyphs lists one IncompatibleGlyph per failing glyph, in font order, with
// the master's name (Regular, not m02) or the raw key of a non-master layer before the reason.
TEST(Compatibility, ReasonsNameMasterOrLayer) {
    Font f = three_masters();
    const Contour square = contour({L, L, L, L});

    // Glyph a lacks its m02 layer, so Regular is reported as absent even though the two layers it
    // has match.
    Glyph missing = new_glyph("a", 'a');
    missing.layers = {{"m01", layer({square})}, {"m03", layer({square})}};
    // Glyph b's third contour has five nodes in Regular against four in Light, which gives
    // compare_layers' text with the master name in front.
    Glyph extra_node = new_glyph("b", 'b');
    extra_node.layers = {{"m01", layer({square, square, square})},
                         {"m02", layer({square, square, contour({L, L, L, L, L})})},
                         {"m03", layer({square, square, square})}};
    // The extra layer keyed "m01 copie" is empty and is judged against the reference; the expected
    // text puts the reference's count first: 1 contours against 0.
    Glyph backup = new_glyph("c", 'c');
    backup.layers = {{"m01", layer({square})}, {"m02", layer({square})}, {"m03", layer({square})},
                     {"m01 copie", layer({})}};
    // Drawn only in m02, glyph d is not reported, although two masters lack it.
    Glyph unjudged = new_glyph("d", 'd');
    unjudged.layers = {{"m02", layer({square})}};
    // e has the same fault as a but is not exported, so it is passed over.
    Glyph hidden = missing;
    hidden.name = "e";
    hidden.exported = false;
    // An intermediate layer keyed by a location, drawn like the masters, keeps f off the list.
    Glyph fine = new_glyph("f", 'f');
    fine.layers = {{"m01", layer({square})}, {"m02", layer({square})}, {"m03", layer({square})},
                   {"{wght=500}", layer({square})}};
    f.glyphs = {missing, extra_node, backup, unjudged, hidden, fine};

    const std::vector<IncompatibleGlyph> expected = {
        {"a", "Regular : calque absent"},
        {"b", "Regular : contour 3 : 4 nœuds contre 5"},
        {"c", "m01 copie : 1 contours contre 0"},
    };
    EXPECT_EQ(find_uninterpolable_glyphs(f), expected);

    // With a single master, the same glyphs raise nothing, not even the empty extra layer of c.
    f.masters.resize(1);
    EXPECT_TRUE(find_uninterpolable_glyphs(f).empty());
}

// check_glyph_compatibility judges one glyph against the font's masters and returns its first
// reason or std::nullopt.
TEST(Compatibility, AsksOnlyWhatTheCompilerNeeds) {
    Font f = three_masters();
    const Contour square = contour({L, L, L, L});
    // A layer flagged stand_in, with a width but no contours.
    Layer stand_in;
    stand_in.width = 600;
    stand_in.stand_in = true;
    Layer drawn_into = stand_in;  // a stand-in drawn into is a layer like any other
    drawn_into.contours = {square, square};

    struct Case {
        const char* what;
        std::map<std::string, Layer> layers;
        std::optional<std::string> reason;
    };
    // When m01 holds the flagged layer, the next master becomes the reference, so Bold's two
    // squares are set against Regular's one. Anchors that a master lacks do not fail the glyph
    // here, although compare_layers alone reports them as "ancres différentes"; the same holds for
    // an intermediate layer.
    const Case cases[] = {
        {"left out of one master", {{"m01", layer({square})}, {"m02", stand_in}, {"m03", layer({square})}},
         std::nullopt},
        {"left out of the first master: judged by the next",
         {{"m01", stand_in}, {"m02", layer({square})}, {"m03", layer({square, square})}},
         "Bold : 1 contours contre 2"},
        {"a stand-in drawn into", {{"m01", layer({square})}, {"m02", drawn_into}, {"m03", layer({square})}},
         "Regular : 1 contours contre 2"},
        {"anchors a master lacks",
         {{"m01", layer({square}, {}, {"top"})}, {"m02", layer({square})}, {"m03", layer({square}, {}, {"top", "ogonek"})}},
         std::nullopt},
        {"an intermediate layer without the anchors",
         {{"m01", layer({square}, {}, {"top"})}, {"m02", layer({square}, {}, {"top"})}, {"m03", layer({square}, {}, {"top"})},
          {"{wght=500}", layer({square})}},
         std::nullopt},
        {"an intermediate layer of another structure",
         {{"m01", layer({square})}, {"m02", layer({square})}, {"m03", layer({square})}, {"{wght=500}", layer({})}},
         "{wght=500} : 1 contours contre 0"},
    };
    // Each case gets a fresh glyph, so its layer map is the glyph's whole set of layers.
    for (const Case& c : cases) {
        Glyph g = new_glyph("a", 'a');
        g.layers = c.layers;
        EXPECT_EQ(check_glyph_compatibility(f, g), c.reason) << c.what;
    }
}

// Here the reason carries the prefix "contours encrés", since the inked outlines are compared
// rather than the skeletons.
TEST(Compatibility, BrushGlyphsAreJudgedByTheOutlinesTheyInkInto) {
    // Skeletons that match node for node, but one master draws them with a brush and the
    // other does not: the compiler would get outlines in one master and nothing in the other.
    Font f = default_font();
    f.masters = {Master{}, Master{}};
    f.masters[0].id = "m01", f.masters[0].name = "Regular";
    f.masters[1].id = "m02", f.masters[1].name = "Bold";
    Contour stroke;
    // Two nodes, a move at (100, 0) and a line to (100, 500), make a single vertical stroke;
    // structured bindings unpack each (x, y, kind) tuple.
    for (const auto& [x, y, kind] : {std::tuple{100.0, 0.0, M}, {100.0, 500.0, L}}) {
        Node n;
        n.x = x, n.y = y, n.kind = kind;
        stroke.nodes.push_back(n);
    }
    Layer inked = layer({stroke});
    inked.ink = Brush{"rond", Nib::Round, 40, 60, 1, 0, 0, 0, 0, 0};
    Glyph g = new_glyph("l", 'l');
    g.layers = {{"m01", inked}, {"m02", layer({stroke})}};
    f.glyphs = {g};
    // ASSERT_FALSE on the optional means compare_layers finds no difference between the two
    // skeletons.
    ASSERT_FALSE(compare_layers(g.layers.at("m01"), g.layers.at("m02")));
    const std::vector<IncompatibleGlyph> found = find_uninterpolable_glyphs(f);
    ASSERT_EQ(found.size(), 1u);
    EXPECT_EQ(found[0].name, "l");
    // Regular's inked stroke gives one contour and Bold's bare stroke none, and the fault is
    // reported against Bold.
    EXPECT_EQ(found[0].reason, "Bold : contours encrés : 1 contours contre 0");

    // Both inked, with different widths: the outlines keep one structure.
    g.layers.at("m02").ink = Brush{"gras", Nib::Round, 90, 120, 1, 0, 0, 0, 0, 0};
    // f.glyphs holds its own copy of g from the earlier assignment, so the changed glyph is
    // assigned again.
    f.glyphs = {g};
    EXPECT_TRUE(find_uninterpolable_glyphs(f).empty());
}

}  // namespace compatibility_test
