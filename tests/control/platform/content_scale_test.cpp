// The interface at the display's content scale, without a window: the scale taken from the
// window system, lines on whole pixels, glyphs moved onto pixel edges, and the fonts
// rasterised at their size in pixels, again in one build when the scale changes.
#include <gtest/gtest.h>

#include <imgui.h>
#include <imgui_internal.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "platform/content_scale.h"
#include "platform/fonts.h"

namespace control {
namespace content_scale_test {

TEST(ContentScale, TheWindowSystemsScaleIsKeptWithinWhatTheInterfaceDraws) {
    struct Case {
        float x, y, expected;
    };
    const Case cases[] = {
        {1, 1, 1},         {1.5f, 1.5f, 1.5f}, {2, 2, 2},   {1.25f, 1.75f, 1.25f},
        {0, 0, 1},         {-2, -2, 1},        {10, 10, 4}, {0.25f, 0.25f, 0.5f},
        {std::numeric_limits<float>::quiet_NaN(), 1, 1},    {std::numeric_limits<float>::infinity(), 1, 1},
    };
    for (const Case& c : cases) EXPECT_FLOAT_EQ(content_scale(c.x, c.y), c.expected) << c.x << " x " << c.y;
}

TEST(ContentScale, AOnePointLineIsWholePixelsOnPixelEdges) {
    struct Case {
        float scale;
        int pixels;  ///< of a one-point line
    };
    for (const Case c : {Case{1, 1}, Case{1.25f, 1}, Case{1.5f, 2}, Case{1.75f, 2}, Case{2, 2}, Case{3, 3}}) {
        EXPECT_FLOAT_EQ(pixel_line_width(c.scale) * c.scale, float(c.pixels)) << c.scale;
        for (float points : {0.0f, 0.3f, 10.5f, 33.4f, 99.9f, 640.0f}) {
            const float pixels = snap_to_pixels(points, c.scale) * c.scale;
            EXPECT_NEAR(pixels, std::round(pixels), 1e-3) << points << " at " << c.scale;
            EXPECT_LE(std::abs(snap_to_pixels(points, c.scale) - points), 0.5f / c.scale + 1e-5f) << points;
        }
    }
}

// A context of its own with the interface's fonts installed at a scale, the atlas built.
class ScaledToolkit {
public:
    explicit ScaledToolkit(float scale) {
        m_context = ImGui::CreateContext(&m_atlas);
        ImGuiIO& io = ImGui::GetIO();
        io.IniFilename = nullptr;
        io.DisplaySize = ImVec2(800, 600);
        io.DeltaTime = 1.0f / 60;
        io.DisplayFramebufferScale = ImVec2(scale, scale);
        install_ui_fonts(*m_context);
    }
    ~ScaledToolkit() { ImGui::DestroyContext(m_context); }
    ScaledToolkit(const ScaledToolkit&) = delete;
    ScaledToolkit& operator=(const ScaledToolkit&) = delete;

    ImGuiContext& context() { return *m_context; }
    ImFontAtlas& atlas() { return m_atlas; }

private:
    ImFontAtlas m_atlas;
    ImGuiContext* m_context = nullptr;
};

TEST(ContentScale, GlyphsLandOnPixelEdgesAndShapesStayWhereTheyAre) {
    for (float scale : {1.0f, 1.25f, 1.5f, 1.75f, 2.0f}) {
        SCOPED_TRACE(scale);
        ScaledToolkit toolkit(scale);
        toolkit.atlas().Build();
        ImGui::NewFrame();
        ImDrawList* painter = ImGui::GetForegroundDrawList();
        // Points that fall between pixels at every fractional scale.
        painter->AddRectFilled(ImVec2(3.3f, 5.1f), ImVec2(40.7f, 9.9f), 0xffffffff);
        draw_text(painter, proportional(12.5f), ImVec2(11, 21), 0xffffffff, "Hamburgefonstiv");
        draw_text(painter, semibold(22), ImVec2(17.4f, 43.8f), 0xffffffff, "Proof");
        ImGui::Render();
        ImDrawData& drawn = *ImGui::GetDrawData();
        drawn.FramebufferScale = ImVec2(scale, scale);
        const std::vector<ImDrawVert> before(painter->VtxBuffer.begin(), painter->VtxBuffer.end());
        const ImVec2 white = toolkit.atlas().TexUvWhitePixel;
        place_glyphs_on_pixels(drawn, white.x, white.y);
        const ImVector<ImDrawVert>& after = painter->VtxBuffer;
        ASSERT_EQ(std::size_t(after.Size), before.size());
        int glyph_corners = 0;
        for (int i = 0; i < after.Size; ++i) {
            const bool glyph = !(after[i].uv.x == white.x && after[i].uv.y == white.y);
            if (!glyph) {
                EXPECT_EQ(after[i].pos.x, before[std::size_t(i)].pos.x) << "a shape moved";
                EXPECT_EQ(after[i].pos.y, before[std::size_t(i)].pos.y) << "a shape moved";
                continue;
            }
            ++glyph_corners;
            for (float at : {after[i].pos.x * scale, after[i].pos.y * scale}) EXPECT_NEAR(at, std::round(at), 2e-3);
            EXPECT_LE(std::abs(after[i].pos.x - before[std::size_t(i)].pos.x), 0.5f / scale + 1e-4f);
        }
        EXPECT_GE(glyph_corners, 4 * 18) << "the texts' letters were not seen";
    }
}

TEST(ContentScale, FontsAreRasterisedAtTheirPixelsAndMeasuredInPoints) {
    std::vector<float> widths;
    for (float scale : {1.0f, 1.5f, 2.0f}) {
        SCOPED_TRACE(scale);
        ScaledToolkit toolkit(scale);
        toolkit.atlas().Build();
        EXPECT_FLOAT_EQ(ui_font(proportional(12.5f))->FontSize, 12.5f * scale);
        EXPECT_FLOAT_EQ(ui_font(semibold(22))->FontSize, 22 * scale);
        EXPECT_FLOAT_EQ(font_ascent(proportional(12.5f)) * scale, ui_font(proportional(12.5f))->Ascent);
        ImGui::NewFrame();
        EXPECT_FLOAT_EQ(ImGui::GetFontSize(), 12.5f) << "the toolkit's widgets measure text in points";
        ImGui::EndFrame();
        widths.push_back(text_size(proportional(12.5f), "Proofread your fonts, glyph by glyph.").x);
    }
    // Hinted at each size, a line keeps its length in points within a few percent.
    for (float w : widths) EXPECT_NEAR(w / widths[0], 1.0f, 0.04f);
}

// A window moved to a screen of another scale: the sizes baked so far are baked again at the
// new scale in one build, with the characters they had, and the next frame bakes nothing.
TEST(ContentScale, ARescaleBuildsTheAtlasOnceWithWhatWasBaked) {
    ScaledToolkit toolkit(1);
    ImFontAtlas& atlas = toolkit.atlas();
    defer_ui_font_sizes(atlas);
    auto frame = [&] {
        ImGui::NewFrame();
        draw_text(ImGui::GetForegroundDrawList(), semibold(22), ImVec2(10, 10), 0xffffffff, "Relisez vos fontes");
        draw_text(ImGui::GetForegroundDrawList(), monospace(11), ImVec2(10, 40), 0xffffffff, "Ctrl+O \xd0\x96");
        ImGui::Render();
        return bake_asked_ui_fonts(atlas, ImGui::GetDrawData());
    };
    ASSERT_TRUE(frame());
    ASSERT_FALSE(frame()) << "baked once at scale 1";
    const ImFontGlyph* r_at_1 = ui_font(semibold(22))->FindGlyphNoFallback('R');
    ASSERT_NE(r_at_1, nullptr);
    const float r_height_at_1 = r_at_1->Y1 - r_at_1->Y0;

    rescale_ui_fonts(toolkit.context(), 2);
    EXPECT_FLOAT_EQ(ui_font_raster_scale(), 2);
    EXPECT_FLOAT_EQ(ImGui::GetIO().FontGlobalScale, 0.5f);
    EXPECT_TRUE(atlas.IsBuilt());
    EXPECT_FLOAT_EQ(ui_font(semibold(22))->FontSize, 44);
    EXPECT_FLOAT_EQ(ui_font(monospace(11))->FontSize, 22);
    const ImFontGlyph* r_at_2 = ui_font(semibold(22))->FindGlyphNoFallback('R');
    ASSERT_NE(r_at_2, nullptr) << "a baked size lost its characters";
    EXPECT_NEAR(r_at_2->Y1 - r_at_2->Y0, 2 * r_height_at_1, 2) << "rasterised at twice the pixels";
    EXPECT_NE(ui_font(monospace(11))->FindGlyphNoFallback(0x0416), nullptr);
    EXPECT_FALSE(frame()) << "the frame after the rescale built the atlas again";
    EXPECT_FLOAT_EQ(text_size(semibold(22), "Relisez").y, ui_font(semibold(22))->FontSize / 2);
}

// Interface texts at the desktop scales above 100 % (at 100 % nothing moves), laid out from
// every point of a stretch of the window: once on pixels, each text's letters keep the distances the layout gave
// them, in whole pixels, so that no space closes ("Pass1") and no word opens ("thei r").
TEST(ContentScale, TextsKeepTheirSpacingOnPixels) {
    const char* texts[] = {"Pass 1 \xc2\xb7 all", "New pass (0 glyph)", "their previous version", "come back"};
    for (float scale : {1.25f, 1.5f, 1.75f, 2.0f}) {
        ScaledToolkit toolkit(scale);
        toolkit.atlas().Build();
        ImGui::NewFrame();
        ImDrawList* painter = ImGui::GetForegroundDrawList();
        std::vector<std::pair<int, int>> runs;  // the first vertex and the end of each text
        for (int x = 0; x < 24; ++x) {
            for (const char* text : texts) {
                const int first = painter->VtxBuffer.Size;
                draw_text(painter, proportional(12.5f), ImVec2(3 + x + 0.1f * float(x % 5), 7 + 3.0f * float(x)), 0xffffffff,
                          text);
                runs.emplace_back(first, painter->VtxBuffer.Size);
            }
        }
        ImGui::Render();
        ImDrawData& drawn = *ImGui::GetDrawData();
        drawn.FramebufferScale = ImVec2(scale, scale);
        const std::vector<ImDrawVert> before(painter->VtxBuffer.begin(), painter->VtxBuffer.end());
        const ImVec2 white = toolkit.atlas().TexUvWhitePixel;
        place_glyphs_on_pixels(drawn, white.x, white.y);
        const ImVector<ImDrawVert>& after = painter->VtxBuffer;
        int uneven = 0;
        for (std::size_t r = 0; r < runs.size(); ++r) {
            const auto [first, end] = runs[r];
            for (int i = first + 4; i + 3 < end; i += 4) {
                // In pixels, from the text's first letter.
                const float laid_out = (before[std::size_t(i)].pos.x - before[std::size_t(first)].pos.x) * scale;
                const float drawn_at = (after[i].pos.x - after[first].pos.x) * scale;
                const float rise = (after[i].pos.y - after[first].pos.y) * scale;
                const float laid_rise = (before[std::size_t(i)].pos.y - before[std::size_t(first)].pos.y) * scale;
                if (std::fabs(drawn_at - laid_out) > 0.01f || std::fabs(rise - laid_rise) > 0.01f) {
                    if (uneven++ == 0) {
                        ADD_FAILURE() << "at " << scale << ", \"" << texts[r % std::size(texts)] << "\" from "
                                      << before[std::size_t(first)].pos.x << ": a letter " << laid_out
                                      << " px after the first is drawn " << drawn_at << " px after it";
                    }
                }
            }
        }
        EXPECT_EQ(uneven, 0) << "letters moved against their text at " << scale;
    }
}

}  // namespace content_scale_test
}  // namespace control
