/*
 * Checks the outline model: how contour nodes become segments and paths, how layers with nested
 * transformed components flatten into one path, and the contour tools for area, reversal, smooth
 * marking and conversion back from paths. Test contours are built from plain N triples with
 * contour and compared back through plain. Paths are built with mv, ln, qd, cu and cl. Glyph
 * fixtures go through font_of, which rebuilds the glyph index so that components can be found by
 * name.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "brush/ink.h"
#include "brush/layer_outline.h"
#include "geometry/path_ops.h"
#include "model/outline.h"

namespace outline_test {

using namespace core;

namespace {

// Short names for the four node kinds, used in the node lists below.
constexpr NodeKind M = NodeKind::Move, L = NodeKind::Line, C = NodeKind::Curve, O = NodeKind::Off;

// A node reduced to position and kind, so expected nodes can be written inline and compared
// without their smooth flag.
struct N {
    double x, y;
    NodeKind kind;
};

// Copies each triple into a default-built node, so every other node field keeps its default.
Contour contour(bool closed, std::vector<N> ns) {
    Contour c;
    c.closed = closed;
    for (const auto& n : ns) {
        Node node;
        node.x = n.x;
        node.y = n.y;
        node.kind = n.kind;
        c.nodes.push_back(node);
    }
    return c;
}

// Drops the flags, so the tests that check them read the nodes directly.
std::vector<N> plain(const Contour& c) {
    std::vector<N> out;
    for (const auto& n : c.nodes) out.push_back({n.x, n.y, n.kind});
    return out;
}

// An exact comparison; the cases where arithmetic can round use EXPECT_NEAR on the fields instead.
bool operator==(const N& a, const N& b) { return a.x == b.x && a.y == b.y && a.kind == b.kind; }

Path path(std::vector<PathElement> els) { return Path{std::move(els)}; }
// Each builder fills the element's three point slots in order and leaves the unused ones at their
// default: a move or line uses the first, a quadratic its control then its end, and a cubic both
// controls then its end.
PathElement mv(double x, double y) { return {PathVerb::Move, {Point{x, y}, {}, {}}}; }
PathElement ln(double x, double y) { return {PathVerb::Line, {Point{x, y}, {}, {}}}; }
PathElement qd(double cx, double cy, double x, double y) { return {PathVerb::Quad, {Point{cx, cy}, Point{x, y}, {}}}; }
PathElement cu(double ax, double ay, double bx, double by, double x, double y) {
    return {PathVerb::Cubic, {Point{ax, ay}, Point{bx, by}, Point{x, y}}};
}
// A close carries no points.
PathElement cl() { return {PathVerb::Close, {}}; }

}  // namespace

TEST(ContourSegments, NodeConventions) {
    struct Case {
        const char* what;
        Contour contour;
        std::vector<ContourSegment> segments;
        Path path;
    };
    // A segment holds its curve, the indices of its off-curve nodes, and the indices of its start
    // and end on-curve nodes. One off-curve node makes a quadratic and two make a cubic; with
    // three, the cubic takes the first and last as controls but keeps all three indices. Closed
    // contours start at their first on-curve node and wrap around. A contour with no on-curve node
    // to start from gives no segments and an empty path.
    const Case cases[] = {
        {"open cubic through three off-curve nodes keeps all of them in offs",
         contour(false, {{0, 0, M}, {10, 20, O}, {20, 20, O}, {30, 20, O}, {40, 0, C}}),
         {{CubicSeg{{0, 0}, {10, 20}, {30, 20}, {40, 0}}, {1, 2, 3}, 0, 4}},
         path({mv(0, 0), cu(10, 20, 30, 20, 40, 0)})},
        {"closed [Curve p, Off c] is one quadratic back to p",
         contour(true, {{5, 5, C}, {9, 9, O}}),
         {{QuadSeg{{5, 5}, {9, 9}, {5, 5}}, {1}, 0, 0}},
         path({mv(5, 5), qd(9, 9, 5, 5), cl()})},
        {"off-curve nodes stored before the first on-curve belong to the closing segment",
         contour(true, {{1, 1, O}, {2, 2, C}, {3, 3, O}, {4, 4, O}}),
         {{CubicSeg{{2, 2}, {3, 3}, {1, 1}, {2, 2}}, {2, 3, 0}, 1, 1}},
         path({mv(2, 2), cu(3, 3, 1, 1, 2, 2), cl()})},
        {"closed contour of two on-curve nodes goes there and back",
         contour(true, {{0, 0, L}, {10, 0, L}}),
         {{LineSeg{{0, 0}, {10, 0}}, {}, 0, 1}, {LineSeg{{10, 0}, {0, 0}}, {}, 1, 0}},
         path({mv(0, 0), ln(10, 0), ln(0, 0), cl()})},
        {"closed single on-curve node", contour(true, {{7, 8, L}}), {}, path({mv(7, 8), cl()})},
        {"open single on-curve node", contour(false, {{7, 8, M}}), {}, path({mv(7, 8)})},
        {"open contour starting off-curve", contour(false, {{0, 0, O}, {10, 0, L}}), {}, path({})},
        {"open contour loses trailing off-curve nodes",
         contour(false, {{0, 0, M}, {10, 0, L}, {20, 5, O}}),
         {{LineSeg{{0, 0}, {10, 0}}, {}, 0, 1}},
         path({mv(0, 0), ln(10, 0)})},
        {"closed contour of off-curve nodes only", contour(true, {{0, 0, O}, {1, 1, O}}), {}, path({})},
        {"no nodes", contour(true, {}), {}, path({})},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(contour_segments(c.contour), c.segments);
        Path p;
        // The path follows the same segments: a move to the start node, one element per segment,
        // then a close for a closed contour.
        append_contour_to_path(c.contour, p);
        EXPECT_EQ(p, c.path);
    }
}

namespace {

// A glyph with one layer, stored under master m01 unless another key is given.
Glyph glyph(std::string name, Layer layer, std::string master = "m01") {
    Glyph g = new_glyph(std::move(name), std::nullopt);
    g.layers[master] = std::move(layer);
    return g;
}

Layer layer_with(std::vector<Contour> contours, std::vector<Component> components = {}) {
    Layer l;
    l.contours = std::move(contours);
    l.components = std::move(components);
    return l;
}

Font font_of(std::vector<Glyph> glyphs) {
    Font f = default_font();
    f.glyphs = std::move(glyphs);
    rebuild_glyph_index(f);
    return f;
}

// Each move starts a contour, so the move points show which contours were drawn and where.
std::vector<Point> move_points(const Path& p) {
    std::vector<Point> out;
    for (const auto& e : p.elements)
        if (e.verb == PathVerb::Move) out.push_back(e.p[0]);
    return out;
}

}  // namespace

TEST(LayerOutline, NestedTransformedComponents) {
    // dot: a unit triangle; ring: dot moved by 100 and a square of its own;
    // top: its own line, ring scaled by 2, and ring rotated a quarter turn then moved.
    Font f = font_of({
        glyph("dot", layer_with({contour(true, {{0, 0, L}, {1, 0, L}, {0, 1, L}})})),
        glyph("ring", layer_with({contour(true, {{0, 0, L}, {10, 0, L}, {10, 10, L}})},
                                 {{"dot", {1, 0, 0, 1, 100, 0}}})),
        glyph("top", layer_with({contour(false, {{5, 5, M}, {6, 6, L}})},
                                {{"ring", {2, 0, 0, 2, 0, 0}}, {"ring", {0, 1, -1, 0, 50, 0}}})),
    });
    // Own contours come first, then each component in order, drawn depth-first with its own
    // contours before its components. A nested transform is applied before its parent's. With
    // Affine{0, 1, -1, 0, 50, 0}, x' = a·x + c·y + e and y' = b·x + d·y + f, so the ring's point
    // (10, 10) lands at (40, 10).
    const Path p = glyph_outline(f, "top", "m01");
    const Path expected = path({
        mv(5, 5), ln(6, 6),                                      // own contour
        mv(0, 0), ln(20, 0), ln(20, 20), ln(0, 0), cl(),         // ring ×2
        mv(200, 0), ln(202, 0), ln(200, 2), ln(200, 0), cl(),    // dot: +100, then ×2
        mv(50, 0), ln(50, 10), ln(40, 10), ln(50, 0), cl(),      // ring rotated, +50
        mv(50, 100), ln(50, 101), ln(49, 100), ln(50, 100), cl() // dot +100, rotated, +50
    });
    EXPECT_EQ(p, expected);

    // The same through the general entry point, with an outer transform.
    Path q;
    // The outer transform is applied after every inner one, so the result equals the plain outline
    // shifted by 7 in y.
    append_layer_outline(f, f.glyphs[2].layers.at("m01"), "m01", Affine{1, 0, 0, 1, 0, 7}, 0, q);
    EXPECT_EQ(q, transform_path(expected, Affine{1, 0, 0, 1, 0, 7}));
}

TEST(LayerOutline, MissingBasesAndLayersAreSkipped) {
    Layer uses;
    uses.contours = {contour(true, {{0, 0, L}, {1, 0, L}})};
    uses.components = {{"nowhere", {1, 0, 0, 1, 0, 0}}, {"other_master", {1, 0, 0, 1, 0, 0}},
                       {"dot", {1, 0, 0, 1, 3, 0}}};
    Font f = font_of({glyph("a", uses), glyph("other_master", layer_with({contour(true, {{9, 9, L}})}), "m02"),
                      glyph("dot", layer_with({contour(true, {{0, 0, L}})}))});
    // Components whose base is missing, or has no layer for this master, add nothing, and the rest
    // still draw: a's own contour at 0 and dot shifted to 3.
    EXPECT_EQ(move_points(glyph_outline(f, "a", "m01")), (std::vector<Point>{{0, 0}, {3, 0}}));
    // An unknown master or glyph gives an empty path.
    EXPECT_TRUE(glyph_outline(f, "a", "m09").empty());
    EXPECT_TRUE(glyph_outline(f, "missing", "m01").empty());
}

TEST(LayerOutline, ComponentCyclesDrawEachGlyphOnce) {
    const Contour mark = contour(true, {{0, 0, L}, {1, 0, L}});
    Font f = font_of({
        glyph("self", layer_with({mark}, {{"self", {1, 0, 0, 1, 10, 0}}})),
        glyph("ping", layer_with({mark}, {{"pong", {1, 0, 0, 1, 10, 0}}})),
        glyph("pong", layer_with({mark}, {{"ping", {1, 0, 0, 1, 10, 0}}})),
        // Not a cycle: the same base twice side by side draws twice.
        glyph("pair", layer_with({}, {{"ping", {1, 0, 0, 1, 0, 0}}, {"ping", {1, 0, 0, 1, 100, 0}}})),
    });
    // A glyph reached again while it is still being drawn is skipped. self draws its own mark
    // once, and ping draws itself and pong but not ping a second time.
    EXPECT_EQ(move_points(glyph_outline(f, "self", "m01")), (std::vector<Point>{{0, 0}}));
    EXPECT_EQ(move_points(glyph_outline(f, "ping", "m01")), (std::vector<Point>{{0, 0}, {10, 0}}));
    // Only glyphs on the current chain are blocked, so two sibling uses of ping each draw ping and
    // pong: marks at 0 and 10, then at 100 and 110.
    EXPECT_EQ(move_points(glyph_outline(f, "pair", "m01")),
              (std::vector<Point>{{0, 0}, {10, 0}, {100, 0}, {110, 0}}));

    // A copy of the layer is not part of the font: its first self-reference
    // still resolves once, then the cycle is caught.
    Path p;
    const Layer copy = f.glyphs[0].layers.at("m01");
    append_layer_outline(f, copy, "m01", Affine{}, 0, p);
    EXPECT_EQ(move_points(p), (std::vector<Point>{{0, 0}, {10, 0}}));
}

TEST(LayerOutline, DepthLimitDropsComponentsBelowNineLevels) {
    // g0 uses g1 uses g2 … uses g11, each shifted by 1 and drawing one node.
    std::vector<Glyph> gs;
    auto name = [](int i) { return std::string(1, 'g').append(std::to_string(i)); };
    // Each glyph draws one node at its origin and uses the next one; g11 refers to g12, which does
    // not exist.
    for (int i = 0; i < 12; ++i)
        gs.push_back(glyph(name(i), layer_with({contour(true, {{0, 0, L}})}, {{name(i + 1), {1, 0, 0, 1, 1, 0}}})));
    const Font f = font_of(std::move(gs));
    const auto moves = move_points(glyph_outline(f, "g0", "m01"));
    // Ten contours, from depths 0 to 9. The last sits at x 9 after nine shifts of 1, and g10 and
    // g11 are not drawn.
    ASSERT_EQ(moves.size(), 10u);  // depths 0 to 9
    EXPECT_EQ(moves.back(), (Point{9, 0}));
}

TEST(LayerOutline, OnlyTheLayerBrushTriggersInking) {
    Contour stroke = contour(false, {{0, 0, M}, {100, 0, L}});
    stroke.ink = Brush{};
    Layer l = layer_with({stroke});
    // The contour's own brush alone inks nothing: the skeleton is drawn open.
    EXPECT_EQ(layer_to_path(l), path({mv(0, 0), ln(100, 0)}));
    l.ink = Brush{};
    Path inked;
    // With the layer brush set, layer_to_path gives the same path as inking the layer and
    // appending each resulting contour.
    for (const auto& c : ink_layer(l, false).contours) append_contour_to_path(c, inked);
    EXPECT_EQ(layer_to_path(l), inked);
}

TEST(ContourArea, SignAndOpenContours) {
    Contour square = contour(true, {{0, 0, L}, {100, 0, L}, {100, 100, L}, {0, 100, L}});
    // Counter-clockwise with y pointing up gives a positive area: 100 × 100 = 10000.
    EXPECT_DOUBLE_EQ(contour_signed_area(square), 10000);
    reverse_contour(square);
    EXPECT_DOUBLE_EQ(contour_signed_area(square), -10000);
    // Open: no closing chord, so a straight stroke through the origin has no area.
    EXPECT_DOUBLE_EQ(contour_signed_area(contour(false, {{0, 0, M}, {100, 0, L}, {100, 100, L}})), 5000);
    // A contour that starts off-curve has no segments, so its area is 0.
    EXPECT_DOUBLE_EQ(contour_signed_area(contour(false, {{0, 0, O}, {100, 0, L}})), 0);
    // A quadratic bump over [0, 2] with control height 2 encloses 4/3 with its base.
    EXPECT_DOUBLE_EQ(contour_signed_area(contour(true, {{0, 0, L}, {2, 0, L}, {1, 2, O}})), 4.0 / 3.0);
}

TEST(ReverseContour, KindsMoveAlongBeforeReversal) {
    struct Case {
        const char* what;
        Contour in;
        std::vector<N> out;
    };
    // Each on-curve node takes the kind of the segment that reaches it after reversal, which is
    // the kind of the next on-curve node in the old order; an open contour's new first node
    // becomes Move. A closed contour is then rotated to start at an on-curve node. Reversing a
    // closed contour twice restores it exactly.
    const Case cases[] = {
        {"open", contour(false, {{0, 0, M}, {1, 0, L}, {2, 1, O}, {3, 1, O}, {4, 0, C}}),
         {{4, 0, M}, {3, 1, O}, {2, 1, O}, {1, 0, C}, {0, 0, L}}},
        {"closed", contour(true, {{0, 0, L}, {2, 1, O}, {3, 1, O}, {1, 0, C}, {5, 5, L}}),
         {{5, 5, L}, {1, 0, L}, {3, 1, O}, {2, 1, O}, {0, 0, C}}},
        {"closed, rotated to its first on-curve node", contour(true, {{0, 0, C}, {1, 0, L}, {9, 9, O}}),
         {{1, 0, C}, {0, 0, L}, {9, 9, O}}},
        {"closed, off-curve only", contour(true, {{0, 0, O}, {1, 0, O}}), {{1, 0, O}, {0, 0, O}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        Contour r = c.in;
        // The flag set on the first node must end up on the same point after two reversals.
        r.nodes[0].smooth = true;
        reverse_contour(r);
        EXPECT_EQ(plain(r), c.out);
        EXPECT_EQ(r.closed, c.in.closed);
        if (c.in.closed) {
            reverse_contour(r);
            EXPECT_EQ(plain(r), plain(c.in));
            EXPECT_TRUE(r.nodes[0].smooth);  // flags travel with their node
        }
    }
}

TEST(MarkSmoothNodes, HandleAlignment) {
    struct Case {
        const char* what;
        Contour in;
        std::size_t node;
        bool before, after;
    };
    // Handles bent by 0.1 over a length of 20 still count as opposite. A square corner clears a
    // set flag, a zero-length handle leaves it set, and a closed contour's first node looks back
    // to its last node.
    const Case cases[] = {
        {"opposite handles, slightly bent",
         contour(false, {{-20, 0, M}, {-10, 0, O}, {0, 0, C}, {20, 0.1, O}, {30, 0, C}}), 2, false, true},
        {"an open contour's end is never examined", contour(false, {{0, 0, C}, {20, 0.1, O}, {-10, 0, O}}), 0,
         false, false},
        {"square corner", contour(true, {{-10, 0, O}, {0, 0, C}, {0, 10, O}}), 1, true, false},
        {"zero-length handle", contour(true, {{0, 0, O}, {0, 0, C}, {10, 0, O}}), 1, true, true},
        {"between on-curve neighbours", contour(true, {{-10, 0, L}, {0, 0, L}, {10, 0, L}}), 1, false, false},
        {"closed contour wraps", contour(true, {{0, 0, C}, {20, 0.1, O}, {-10, 0, O}}), 0, false, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        Contour r = c.in;
        r.nodes[c.node].smooth = c.before;
        mark_smooth_nodes(r);
        EXPECT_EQ(r.nodes[c.node].smooth, c.after);
    }
}

TEST(ContoursFromPath, KindsClosingAndQuadratics) {
    struct Case {
        const char* what;
        Path in;
        std::vector<std::vector<N>> nodes;
        std::vector<bool> closed;
    };
    // Each Move starts a contour. A close after a final line back to the start drops that
    // duplicate node, and a closing curve gives its kind to the first node instead. A quadratic
    // becomes a cubic with controls two-thirds of the way from each end toward its control: from
    // (0, 0) over (30, 60) to (90, 0), the controls are (20, 40) and (50, 40).
    const Case cases[] = {
        {"duplicate closing node removed", path({mv(0, 0), ln(100, 0), ln(100, 100), ln(0, 0), cl()}),
         {{{0, 0, L}, {100, 0, L}, {100, 100, L}}}, {true}},
        {"closing curve gives its kind to the first node",
         path({mv(0, 0), ln(100, 0), cu(100, 50, 50, 100, 0, 0), cl()}),
         {{{0, 0, C}, {100, 0, L}, {100, 50, O}, {50, 100, O}}}, {true}},
        {"close without a return gets a line", path({mv(0, 0), ln(100, 0), ln(100, 100), cl()}),
         {{{0, 0, L}, {100, 0, L}, {100, 100, L}}}, {true}},
        {"quadratic raised to cubic", path({mv(0, 0), qd(30, 60, 90, 0)}),
         {{{0, 0, M}, {20, 40, O}, {50, 40, O}, {90, 0, C}}}, {false}},
        {"two moves", path({mv(0, 0), mv(5, 5), ln(6, 6)}), {{{0, 0, M}}, {{5, 5, M}, {6, 6, L}}}, {false, false}},
        {"lone move closed", path({mv(1, 1), cl()}), {{{1, 1, M}}}, {true}},
        {"drawing after a close is ignored until the next move",
         path({mv(0, 0), ln(1, 0), cl(), ln(5, 5), qd(6, 6, 7, 7), mv(10, 10), qd(13, 16, 19, 10)}),
         {{{0, 0, L}, {1, 0, L}}, {{10, 10, M}, {12, 14, O}, {15, 14, O}, {19, 10, C}}}, {true, false}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const auto got = contours_from_path(c.in.elements);
        ASSERT_EQ(got.size(), c.nodes.size());
        for (std::size_t i = 0; i < got.size(); ++i) {
            EXPECT_EQ(got[i].closed, c.closed[i]);
            const auto p = plain(got[i]);
            ASSERT_EQ(p.size(), c.nodes[i].size());
            for (std::size_t j = 0; j < p.size(); ++j) {
                // Raised quadratics involve thirds, so coordinates are compared within 1e-9.
                EXPECT_NEAR(p[j].x, c.nodes[i][j].x, 1e-9);
                EXPECT_NEAR(p[j].y, c.nodes[i][j].y, 1e-9);
                EXPECT_EQ(p[j].kind, c.nodes[i][j].kind);
            }
        }
    }
}

TEST(ContoursFromPath, RoundTripMarksSmoothNodes) {
    // A circle-like closed curve: every on-curve node sits between aligned handles.
    const Path circle = path({mv(100, 0), cu(100, 55, 55, 100, 0, 100), cu(-55, 100, -100, 55, -100, 0),
                              cu(-100, -55, -55, -100, 0, -100), cu(55, -100, 100, -55, 100, 0), cl()});
    const auto cs = contours_from_path(circle.elements);
    ASSERT_EQ(cs.size(), 1u);
    // On-curve nodes come out smooth and off-curve ones do not, so conversion sets the smooth
    // flags itself.
    for (const auto& n : cs[0].nodes) EXPECT_EQ(n.smooth, n.kind != NodeKind::Off);
    Path back;
    append_contour_to_path(cs[0], back);
    // Converting back gives exactly the same path, closing curve and close included.
    EXPECT_EQ(back, circle);
}

}  // namespace outline_test
