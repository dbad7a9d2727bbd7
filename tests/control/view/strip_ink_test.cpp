// The ink that a context strip puts down, against the exact coverage of the same outlines at
// the same size: light and script designs must not read bolder (or lighter) than they are.
#include "test_files.h"
#include "view/context_strip.h"

#include <gtest/gtest.h>
#include <imgui.h>
#include <imgui_internal.h>

#include <cstdio>
#include <map>
#include <memory>
#include <string>

#include "pixel_coverage.h"
#include "source/background_compile.h"
#include "source/item_queries.h"
#include "source/load_font.h"
#include "ui/palette.h"
#include "view/outline_paint.h"

namespace control {
namespace {

struct StripInk {
    double painted = 0;  ///< pixels of ink, as the renderer shows them
    double exact = 0;    ///< pixels the outlines cover
};

// Paints the item's strip as a style column shows it, its box moved by a fraction of a pixel,
// and measures both inks over the whole strip (the target's underline left out).
StripInk strip_ink(const LoadedFont& font, const std::string& item, std::size_t style, StripBox box) {
    const auto run = build_context_run(font, font.item_named(item).value(), style, poll_compile_status(font).state);
    if (!run) return {};
    ContextRun plain = *run;
    for (ContextGlyph& g : plain.glyphs) g.target = false;
    std::map<std::string, std::shared_ptr<const FillMesh>> meshes;
    ContextPaint paint;
    paint.mesh = [&](const std::string& name, bool) -> std::shared_ptr<const FillMesh> {
        auto& mesh = meshes[name];
        if (!mesh) {
            const auto outline = item_outline(font, name, style);
            if (!outline) return nullptr;
            mesh = std::make_shared<const FillMesh>(tessellate_outline(outline->elements, 0.25f));
        }
        return mesh;
    };
    paint.advance = [&](const std::string& name) { return item_advance(font, name, style).value_or(0); };
    ThemePalette palette = theme_palette(Theme::Dark);
    palette.slots[10] = Rgba8{255, 255, 255, 255};  // ink alone, read as coverage

    ImDrawListSharedData shared;
    ImDrawList painter(&shared);
    painter._ResetForNewFrame();
    painter.PushClipRectFullScreen();
    paint_context_run(&painter, plain, box, font.styles[style].ascender, font.styles[style].descender, palette, paint);
    const int w = int(box.x + box.width) + 2, h = int(box.top + box.height) + 2;
    testing::PaintedCoverage painted(w, h);
    painted.paint(painter);

    // The exact ink: the area of each glyph's fill at the strip's scale, found by the strip's
    // own fitting of the run between the style's ascender and descender.
    const FontStyle& fs = font.styles[style];
    const double em = std::max(fs.ascender - fs.descender, 1.0);
    double s = std::min((box.height - 10) / em, (box.width - 16) / std::max(plain.advance, 1.0));
    const float scale = float(s);
    double exact = 0;
    for (const ContextGlyph& g : plain.glyphs) {
        if (auto mesh = paint.mesh(g.name, false)) exact += testing::placed_area(*mesh, Placement{0, 0, scale});
    }
    return {painted.total(), exact};
}

// A strip 46 points high in a column 270 points wide: what four styles get in a window of
// 1440 × 900. Each strip is painted at four offsets between pixels, and every one of them
// puts down the ink of the exact coverage within 3 %: the fill lit whole wherever a pixel's
// centre is inside, plus a fringe outside the border, made hairlines and light styles read
// 8 to 12 % bolder.
TEST(StripInk, ThinStemsAndHairlinesPutDownTheirExactCoverage) {
    struct Case {
        std::string font;
        std::string style;  ///< empty: the font's only style
        std::string item;
    };
    const Case cases[] = {
        {testfiles::fixture("fonts/MutatorSans-VF.ttf"), "LightCondensed", "H"},
        {testfiles::fixture("fonts/MutatorSans-VF.ttf"), "LightWide", "H"},
        {testfiles::fixture("fonts/MutatorSans-VF.ttf"), "LightWide", "O"},
        {testfiles::fixture("fonts/MutatorSans-VF.ttf"), "BoldWide", "H"},
        {testfiles::fixture("fonts/GreatVibes-Regular.subset.ttf"), "", "a"},
        {testfiles::fixture("fonts/Harmattan-Regular.v4.400.subset.ttf"), "", "uni0628"},
    };
    for (const Case& c : cases) {
        auto font = load_font({c.font}, false);
        ASSERT_TRUE(font.ok()) << c.font << ": " << font.error();
        std::size_t style = 0;
        while (!c.style.empty() && style < font->styles.size() && font->styles[style].name != c.style) ++style;
        ASSERT_LT(style, font->styles.size()) << c.font << " has no style " << c.style;
        ASSERT_TRUE(font->item_named(c.item).has_value()) << c.font << " has no glyph " << c.item;
        const std::string what = c.font + " " + c.style + " " + c.item;
        for (const float shift : {0.0f, 0.25f, 0.5f, 0.75f}) {
            const StripInk ink = strip_ink(*font, c.item, style, StripBox{12 + shift, 270, 4 + shift * 0.6f, 46});
            ASSERT_GT(ink.exact, 50) << what;
            EXPECT_NEAR(ink.painted / ink.exact, 1, 0.03) << what << " shifted by " << shift;
            if (shift == 0) std::printf("[   INK    ] %s: %.3f\n", what.c_str(), ink.painted / ink.exact);
        }
    }
}

}  // namespace
}  // namespace control
