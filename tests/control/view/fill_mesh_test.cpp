/*
 * Checks tessellate_outline, which turns path elements into a FillMesh: triangles, border edges
 * with unit normals, and parts that fit 16-bit indices. It also checks outline_mesh, which paints
 * that mesh on an ImGui draw list. Triangle areas are compared with non-zero fill areas worked by
 * hand or taken from a Clipper union of the same contours. Border edges are checked against that
 * union's perimeter and by stepping along their normals. Painted pixels are compared with a
 * scanline rasteriser's, and split_mesh_parts is checked to recut parts without changing the
 * triangles.
 */
#include "test_files.h"
#include "view/fill_mesh.h"

#include <gtest/gtest.h>
#include <imgui.h>

#include <polyclipping/clipper.hpp>

#include <cmath>
#include <numbers>

#include "brush/layer_outline.h"
#include "geometry/path_ops.h"
#include "ufo/ufo_import.h"
#include "view/outline_paint.h"
#include "../ui/toolkit_fixture.h"
#include "fill_shapes.h"
#include "pixel_coverage.h"

namespace control {
namespace {

using core::Path;
using core::Point;

// With clockwise set the path goes from (x0, y0) to (x0, y1) first, otherwise to (x1, y0), so the
// two flags wind opposite ways. Passing close = false leaves the contour open.
Path square(double x0, double y0, double x1, double y1, bool clockwise, bool close = true) {
    Path p;
    p.move_to({x0, y0});
    if (clockwise) {
        p.line_to({x0, y1});
        p.line_to({x1, y1});
        p.line_to({x1, y0});
    } else {
        p.line_to({x1, y0});
        p.line_to({x1, y1});
        p.line_to({x0, y1});
    }
    if (close) p.close();
    return p;
}

// Each part keeps its own move-to, so the parts stay separate contours of one outline.
Path joined(std::initializer_list<Path> parts) {
    Path all;
    for (const Path& p : parts) all.elements.insert(all.elements.end(), p.elements.begin(), p.elements.end());
    return all;
}

// Half the absolute cross product, so the triangle's winding does not matter.
double triangle_area(Point a, Point b, Point c) { return std::abs((b.x - a.x) * (c.y - a.y) - (c.x - a.x) * (b.y - a.y)) / 2; }

// The area the triangles cover, each counted once; overlapping triangles would show as excess.
double mesh_area(const FillMesh& mesh) {
    double area = 0;
    for (std::size_t k = 0; k + 2 < mesh.indices.size(); k += 3) {
        auto at = [&](std::size_t j) {
            const MeshVertex& v = mesh.vertices.at(mesh.indices[k + j]);
            return Point{v.x, v.y};
        };
        area += triangle_area(at(0), at(1), at(2));
    }
    return area;
}

// Every part stays within the painter's 16-bit reach and addresses only its own vertices.
void expect_parts_sound(const FillMesh& mesh) {
    // Parts must follow each other in the index array from 0 on, and their counts must add up to
    // every index.
    std::uint32_t indices = 0;
    for (const MeshPart& part : mesh.parts) {
        EXPECT_LE(part.vertex_count, k_mesh_part_vertices);
        EXPECT_EQ(part.first_index, indices);
        indices += part.index_count;
        // Indices address the whole vertex array, so each must fall in its own part's range
        // [first_vertex, first_vertex + vertex_count).
        for (std::uint32_t k = part.first_index; k < part.first_index + part.index_count; ++k) {
            ASSERT_GE(mesh.indices[k], part.first_vertex);
            ASSERT_LT(mesh.indices[k], part.first_vertex + part.vertex_count);
        }
    }
    EXPECT_EQ(indices, mesh.indices.size());
}

TEST(TessellateOutline, FillsByTheNonZeroRule) {
    struct Case {
        const char* what;
        Path outline;
        double area;
    };
    // A line_to before any move_to.
    Path stray;
    stray.line_to({500, 500});
    stray.close();
    // Worked areas: 100² − 50² = 7500 with the hole, and 10000 when the inner square winds the
    // same way. Two 100-squares overlapping by 50² give 20000 − 2500 = 17500, and the open 10 × 20
    // contour gives 200.
    const Case cases[] = {
        {"a hole drawn the other way stays empty", joined({square(0, 0, 100, 100, false), square(25, 25, 75, 75, true)}),
         7500},
        {"a contour inside one of the same direction adds nothing",
         joined({square(0, 0, 100, 100, false), square(25, 25, 75, 75, false)}), 10000},
        {"two overlapping contours fill their union once",
         joined({square(0, 0, 100, 100, false), square(50, 50, 150, 150, false)}), 17500},
        {"a contour left open is filled as closed", square(0, 0, 10, 20, true, false), 200},
        {"drawing before any move-to is dropped", joined({stray, square(0, 0, 10, 10, false)}), 100},
        {"no elements give nothing", Path{}, 0},
    };
    for (const Case& c : cases) {
        const FillMesh mesh = tessellate_outline(c.outline.elements, 0.25f);
        EXPECT_NEAR(mesh_area(mesh), c.area, 1e-6) << c.what;
        expect_parts_sound(mesh);
        // An empty outline must leave no vertices or indices at all, not merely triangles of zero
        // area.
        if (c.area == 0) {
            EXPECT_TRUE(mesh.vertices.empty() && mesh.indices.empty()) << c.what;
        }
    }
}

// Clipper works on integer coordinates, so font units are multiplied by 1024 and rounded.
constexpr double k_union_scale = 1024;

// The non-zero union of the flattened contours, as an independent polygon library sees it, in
// font units times k_union_scale.
ClipperLib::Paths nonzero_union(const Path& outline) {
    ClipperLib::Paths polygons;
    // Flattened at 0.05, finer than the 0.25 given to the tessellator.
    for (const core::Polyline& line : core::flatten_path(outline, 0.05)) {
        ClipperLib::Path polygon;
        for (Point q : line.points) {
            polygon.emplace_back(std::llround(q.x * k_union_scale), std::llround(q.y * k_union_scale));
        }
        polygons.push_back(std::move(polygon));
    }
    ClipperLib::Clipper clipper;
    clipper.AddPaths(polygons, ClipperLib::ptSubject, true);
    ClipperLib::Paths solution;
    // Non-zero fill for both subject and clip, the rule the tessellator is held to.
    clipper.Execute(ClipperLib::ctUnion, solution, ClipperLib::pftNonZero, ClipperLib::pftNonZero);
    return solution;
}

double union_area(const Path& outline) {
    const ClipperLib::Paths solution = nonzero_union(outline);
    double area = 0;
    // Clipper's areas are signed by orientation, so holes subtract from their outers. The total is
    // made positive and divided by 1024² to get back to font units.
    for (const ClipperLib::Path& polygon : solution) area += ClipperLib::Area(polygon);
    return std::abs(area) / (k_union_scale * k_union_scale);
}

TEST(TessellateOutline, AGlyphWithHolesAndOverlapsCoversItsFilledArea) {
    // MutatorSans letters overlap their strokes (A, B, R) and have holes (O, B, A, R).
    auto font = core::load_ufo(testfiles::fixture("mutatorsans/MutatorSansLightCondensed.ufo"));
    ASSERT_TRUE(font.ok()) << font.error();
    for (const char* name : {"O", "B", "A", "R", "S"}) {
        const Path outline = core::glyph_outline(*font, name, font->masters.at(0).id);
        ASSERT_FALSE(outline.empty()) << name;
        const double filled = union_area(outline);
        const FillMesh mesh = tessellate_outline(outline.elements, 0.25f);
        // Chords cut inside convex arcs and outside concave ones: a fraction of a percent.
        EXPECT_NEAR(mesh_area(mesh), filled, filled * 0.003) << name;
    }
}

TEST(TessellateOutline, DropsPointsThatAreNotFinite) {
    Path p = square(0, 0, 10, 10, false);
    // A line to (NaN, 5) is inserted after the first line, and a cubic through infinity is
    // appended. Once both are dropped, the square's 100 remains.
    p.elements.insert(p.elements.begin() + 2, {core::PathVerb::Line, {Point{NAN, 5}, {}, {}}});
    p.elements.push_back({core::PathVerb::Cubic, {Point{INFINITY, 0}, Point{0, 0}, Point{1, 1}}});
    const FillMesh mesh = tessellate_outline(p.elements, 0);
    EXPECT_NEAR(mesh_area(mesh), 100, 1e-6);
}

// A polygon of n corners around a circle of the given radius.
Path polygon(int n, double radius) {
    Path p;
    for (int i = 0; i < n; ++i) {
        const double a = 2 * std::numbers::pi * i / n;
        const Point q{radius * std::cos(a), radius * std::sin(a)};
        i == 0 ? p.move_to(q) : p.line_to(q);
    }
    p.close();
    return p;
}

// n triangles with apex angle 2π/n, each of area r² sin(2π/n) / 2.
double polygon_area(int n, double radius) { return n * radius * radius * std::sin(2 * std::numbers::pi / n) / 2; }

TEST(TessellateOutline, SplitsAMeshBeyondSixteenBitIndicesIntoParts) {
    // 70000 corners exceed the 65536 that 16-bit indices reach, so at least two parts are needed.
    const int n = 70000;
    const FillMesh mesh = tessellate_outline(polygon(n, 20000).elements, 0.25f);
    ASSERT_GE(mesh.parts.size(), 2u);
    expect_parts_sound(mesh);
    EXPECT_NEAR(mesh_area(mesh), polygon_area(n, 20000), 1e-4 * polygon_area(n, 20000));

    // Placed on a painter, every part keeps its triangles: the painter's area is s² times it.
    testing::Toolkit toolkit;
    // This backend flag lets ImGui give each draw command its own vertex offset, so a list can
    // hold more vertices than 16-bit indices reach.
    ImGui::GetIO().BackendFlags |= ImGuiBackendFlags_RendererHasVtxOffset;
    double painted = 0;
    toolkit.frame([&] {
        ImDrawList* painter = ImGui::GetForegroundDrawList();
        // At s = 0.01 the painted area is the mesh's times 0.01², that is 1e-4.
        outline_mesh(painter, mesh, Placement{600, 400, 0.01f}, 0xFFFFFFFF);
        EXPECT_GE(painter->CmdBuffer.Size, 2) << "a new command where the indices would overflow";
        for (const ImDrawCmd& cmd : painter->CmdBuffer) {
            for (unsigned k = cmd.IdxOffset; k + 2 < cmd.IdxOffset + cmd.ElemCount; k += 3) {
                auto at = [&](unsigned j) {
                    // Draw-list indices count from their command's vertex offset, so the offset is
                    // added back.
                    const unsigned v = cmd.VtxOffset + painter->IdxBuffer[int(k + j)];
                    EXPECT_LT(int(v), painter->VtxBuffer.Size);
                    const ImVec2 q = painter->VtxBuffer[int(v)].pos;
                    return Point{q.x, q.y};
                };
                painted += triangle_area(at(0), at(1), at(2));
            }
        }
    });
    EXPECT_NEAR(painted, polygon_area(n, 20000) * 1e-4, 1e-3 * polygon_area(n, 20000) * 1e-4);
}

TEST(SplitMeshParts, RecutsTrianglesWithoutChangingThem) {
    // A square with a hole is recut into parts of at most 4 vertices. The triangle count and total
    // area must not change.
    FillMesh mesh = tessellate_outline(joined({square(0, 0, 100, 100, false), square(25, 25, 75, 75, true)}).elements, 1);
    const double area = mesh_area(mesh);
    const std::size_t triangles = mesh.indices.size() / 3;
    split_mesh_parts(mesh, 4);
    EXPECT_GT(mesh.parts.size(), 1u);
    EXPECT_EQ(mesh.indices.size() / 3, triangles);
    expect_parts_sound(mesh);
    for (const MeshPart& part : mesh.parts) EXPECT_LE(part.vertex_count, 4u);
    EXPECT_NEAR(mesh_area(mesh), area, 1e-9);
}

// Whether the point lies in one of the mesh's triangles.
bool in_mesh(const FillMesh& mesh, Point q) {
    for (std::size_t k = 0; k + 2 < mesh.indices.size(); k += 3) {
        const MeshVertex& a = mesh.vertices[mesh.indices[k]];
        const MeshVertex& b = mesh.vertices[mesh.indices[k + 1]];
        const MeshVertex& c = mesh.vertices[mesh.indices[k + 2]];
        // Gives twice the signed area of (u, v, q); its sign tells on which side of u→v the point
        // lies.
        auto side = [&](const MeshVertex& u, const MeshVertex& v) {
            return (double(v.x) - u.x) * (q.y - u.y) - (double(v.y) - u.y) * (q.x - u.x);
        };
        const double d0 = side(a, b), d1 = side(b, c), d2 = side(c, a);
        // The three values sum to twice the triangle's own signed area, whatever q is, so a zero
        // sum means a flat triangle.
        if (side(a, b) + side(b, c) + side(c, a) == 0) continue;  // a flat triangle covers nothing
        // If all three signs agree, or some are zero, the point is inside or on an edge, for
        // either winding.
        if ((d0 >= 0 && d1 >= 0 && d2 >= 0) || (d0 <= 0 && d1 <= 0 && d2 <= 0)) return true;
    }
    return false;
}

// The perimeter of the same union.
double union_perimeter(const Path& outline) {
    const ClipperLib::Paths solution = nonzero_union(outline);
    double length = 0;
    for (const ClipperLib::Path& polygon : solution) {
        for (std::size_t i = 0; i < polygon.size(); ++i) {
            const ClipperLib::IntPoint& a = polygon[i];
            // Each polygon is closed, so its last corner joins back to the first.
            const ClipperLib::IntPoint& b = polygon[(i + 1) % polygon.size()];
            length += std::hypot(double(b.X - a.X), double(b.Y - a.Y));
        }
    }
    return length / k_union_scale;
}

// The border that the anti-aliased fringe follows is the filled area's own: holes included,
// the sides inside an overlap left out, and every normal pointing away from the fill.
TEST(TessellateOutline, TheBorderEdgesOutlineTheFilledAreaAndFaceAwayFromIt) {
    auto font = core::load_ufo(testfiles::fixture("mutatorsans/MutatorSansLightCondensed.ufo"));
    ASSERT_TRUE(font.ok()) << font.error();
    struct Case {
        std::string what;
        Path outline;
    };
    std::vector<Case> cases = {
        {"a square with a hole", joined({square(0, 0, 100, 100, false), square(25, 25, 75, 75, true)})},
        {"a contour inside one of the same direction",
         joined({square(0, 0, 100, 100, false), square(25, 25, 75, 75, false)})},
        {"two overlapping contours", joined({square(0, 0, 100, 100, false), square(50, 50, 150, 150, false)})},
        {"a clockwise square", square(0, 0, 10, 20, true)},
    };
    for (const char* name : {"A", "O", "R"}) {
        cases.push_back({name, core::glyph_outline(*font, name, font->masters.at(0).id)});
    }
    for (const Case& c : cases) {
        const FillMesh mesh = tessellate_outline(c.outline.elements, 0.25f);
        ASSERT_FALSE(mesh.edges.empty()) << c.what;
        double length = 0;
        int wrong = 0;
        for (const MeshEdge& e : mesh.edges) {
            length += std::hypot(double(e.to.x) - e.from.x, double(e.to.y) - e.from.y);
            EXPECT_NEAR(std::hypot(e.nx, e.ny), 1, 1e-5) << c.what;
            const Point mid{(double(e.from.x) + e.to.x) / 2, (double(e.from.y) + e.to.y) / 2};
            constexpr double k_step = 0.01;
            // A step of 0.01 against the normal from the edge's midpoint must land in the fill,
            // and a step along it must land outside. An edge inside an overlap, or one whose
            // normal points inward, fails one of these tests.
            if (!in_mesh(mesh, {mid.x - e.nx * k_step, mid.y - e.ny * k_step}) ||
                in_mesh(mesh, {mid.x + e.nx * k_step, mid.y + e.ny * k_step})) {
                ++wrong;
            }
        }
        EXPECT_EQ(wrong, 0) << c.what << ": edges whose normal does not leave the fill";
        const double perimeter = union_perimeter(c.outline);
        // The edges must run as long as the union's outline, within 0.3%. Edges inside overlaps
        // would add length, and missing hole edges would take it away.
        EXPECT_NEAR(length, perimeter, perimeter * 0.003) << c.what;
    }
}

// Overlaps, counters and contours that cross themselves, with lines and curves, at a
// thumbnail's scale and a close-up's: the triangles cover exactly the pixel centres that a
// non-zero scanline rasteriser fills, but for centres within the flattening tolerance of an
// edge.
TEST(TessellateOutline, CoversThePixelCentresANonZeroRasteriserFills) {
    constexpr float k_tolerance = 0.25f;
    for (const fill_shapes::Shape& c : fill_shapes::nonzero_cases()) {
        const FillMesh mesh = tessellate_outline(c.outline.elements, k_tolerance);
        for (const Placement at : {Placement{2.3f, 32.6f, 0.1f}, Placement{4.5f, 310.7f, 1.0f}, Placement{1.2f, 605.4f, 2.0f}}) {
            // The image is 300 font units times the scale plus 8 pixels: 38 at 0.1, 308 at 1 and
            // 608 at 2.
            const int size = int(300 * at.s) + 8;
            const testing::PaintedCoverage painted = testing::painted_pixels(size, size, [&](ImDrawList* painter) {
                outline_mesh(painter, mesh, at, IM_COL32(255, 255, 255, 255));
            });
            const testing::NonZeroRaster reference(c.outline.elements, at, size, size, 1);
            int wrong = 0, inside = 0;
            for (int y = 0; y < size; ++y) {
                for (int x = 0; x < size; ++x) {
                    const bool filled = painted.at(x, y) > 0.5, expected = reference.at(x, y) > 0.5;
                    inside += expected;
                    // A mismatch counts only if the pixel centre lies further from an edge than
                    // the flattening tolerance in pixels, 0.25 × s + 1e-3. At scale 2 that is
                    // 0.501.
                    if (filled != expected && reference.distance_to_edge(x + 0.5, y + 0.5) > k_tolerance * at.s + 1e-3) {
                        ++wrong;
                    }
                }
            }
            // An empty reference would let every comparison pass, so some pixel must be inside.
            EXPECT_GT(inside, 0) << c.what;
            EXPECT_EQ(wrong, 0) << c.what << " at scale " << at.s << ": pixel centres filled otherwise than the rule";
        }
    }
}

}  // namespace
}  // namespace control
