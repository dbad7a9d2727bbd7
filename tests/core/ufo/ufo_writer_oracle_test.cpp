/*
 * Builds a two-master font whose glyphs carry a note with markup and a control byte, an unnamed
 * anchor, a scaled component, a width key and a cubic contour, and writes it as a UFO folder. The
 * write path runs write_ufo_master into an OutUfo, then add_ufo_layer and insert_ufo_glyph to fill
 * a second layer, then save_ufo to disk. ufoLib2 then opens the folder with validation and prints
 * what it reads. That printout must match an expected text line for line.
 */
#include <gtest/gtest.h>

#include <fstream>

#include "core/build_test_support.h"
#include "ufo/ufo_master_writer.h"
#include "ufo/ufo_writer.h"

namespace ufo_writer_oracle_test {

using namespace core;
using namespace core::testing;
namespace fs = std::filesystem;

namespace {

// Sets only position and kind; every other Node field keeps its default, so smooth is false unless
// set afterwards.
Node node(double x, double y, NodeKind kind) {
    Node n;
    n.x = x, n.y = y, n.kind = kind;
    return n;
}

}  // namespace

TEST(UfoWriter, SavedUfoReadsBackWithUfoLib) {
    Font f = two_master_font();
    Glyph& g = f.glyphs[0];
    // The expected printout keeps the markup characters but shows the control byte gone, leaving
    // two spaces between "<&>" and "end".
    g.note = "note <&> \x01 end";
    Layer& l = g.layers["m01"];
    // The anchor with an empty name comes back from ufoLib2 as None.
    l.anchors = {{"top", 10.25, 700}, {"", 1, 2}};
    l.components = {{"i", {0.5, 0, 0, 0.5, 30, -4}}};
    l.width_key = "=i";
    Contour curve;
    curve.closed = true;
    curve.nodes = {node(0, 0, NodeKind::Curve), node(0, 55.5, NodeKind::Off), node(44, 100, NodeKind::Off),
                   node(100, 100, NodeKind::Curve)};
    curve.nodes[3].smooth = true;
    l.contours.push_back(curve);
    // An upper-case name must land in "F_.glif", and the new glyph goes last in public.glyphOrder.
    Glyph upper = new_glyph("F", 'F');
    upper.layers["m01"] = l;
    f.glyphs.push_back(upper);
    // Needed after push_back so that lookups by name see the new glyph.
    rebuild_glyph_index(f);

    TempFolder dir;
    const fs::path path = dir.path / "T.ufo";
    // save_ufo must replace the folder's contents, so this leftover subfolder has to be gone
    // afterwards.
    fs::create_directories(path / "stale");
    OutUfo ufo = write_ufo_master(f, f.masters[0], false);
    ASSERT_TRUE(add_ufo_layer(ufo, "{wght=500}"));
    // A second add of the same name, the default layer's name and an empty name are each refused
    // with false.
    EXPECT_FALSE(add_ufo_layer(ufo, "{wght=500}"));
    EXPECT_FALSE(add_ufo_layer(ufo, "public.default"));
    EXPECT_FALSE(add_ufo_layer(ufo, ""));
    insert_ufo_glyph(ufo, "{wght=500}", layer_to_ufo_glyph(f.glyphs[1], f.glyphs[1].layers["m01"], true));
    ASSERT_TRUE(save_ufo(ufo, path));
    EXPECT_FALSE(fs::exists(path / "stale"));
    EXPECT_TRUE(fs::exists(path / "glyphs" / "F_.glif"));

    const char* script = R"(
import sys, ufoLib2
f = ufoLib2.Font.open(sys.argv[1], validate=True)
g = f["f"]
print([l.name for l in f.layers])
print(sorted(f.keys()), f.info.styleName, f.info.openTypeOS2WinAscent, f.info.openTypeOS2Selection)
print(g.width, g.unicodes, repr(g.note))
print([(a.name, a.x, a.y) for a in g.anchors])
print([(c.baseGlyph, tuple(c.transformation)) for c in g.components])
print([[(p.x, p.y, p.type, p.smooth) for p in c] for c in g.contours])
print(sorted(g.lib.items()))
print(list(f.layers["{wght=500}"].keys()), f.lib["public.glyphOrder"])
)";
    // A nonzero exit means ufoLib2 raised, for example on validation; the log then holds its
    // traceback.
    const CompilerExit run = run_python(script, {path.string()});
    ASSERT_EQ(run.code, 0) << run.log;
    const std::string expected =
        "['public.default', '{wght=500}']\n"
        "['F', 'f', 'f_i', 'i', 'space'] Regular 800 [7]\n"
        "600 [102] 'note <&>  end'\n"
        "[('top', 10.25, 700), (None, 1, 2)]\n"
        "[('i', (0.5, 0, 0, 0.5, 30, -4))]\n"
        "[[(100, 0, 'line', False), (180, 0, 'line', False), (180, 700, 'line', False), (100, 700, 'line', False)], "
        "[(0, 0, 'curve', False), (0, 55.5, None, False), (44, 100, None, False), (100, 100, 'curve', True)]]\n"
        "[('com.moorbright.vellumar.widthKey', '=i'), ('com.schriftgestaltung.Glyphs.glyph.widthMetricsKey', '=i')]\n"
        "['i'] ['f', 'i', 'f_i', 'space', 'F']\n";
    EXPECT_EQ(run.log, expected);
}

}  // namespace ufo_writer_oracle_test
