#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstring>
#include <functional>
#include <span>
#include <algorithm>
#include <vector>

#include "toolkit_fixture.h"
#include "platform/fonts.h"
#include "ui/palette.h"
#include "ui/theme.h"

namespace control {
namespace {

// Member by member: the struct has padding that copies need not keep.
bool same_style(const ImGuiStyle& a, const ImGuiStyle& b) {
    auto same2 = [](ImVec2 x, ImVec2 y) { return x.x == y.x && x.y == y.y; };
    return std::memcmp(a.Colors, b.Colors, sizeof a.Colors) == 0 && a.Alpha == b.Alpha &&
           a.DisabledAlpha == b.DisabledAlpha && same2(a.WindowPadding, b.WindowPadding) &&
           a.WindowRounding == b.WindowRounding && a.WindowBorderSize == b.WindowBorderSize &&
           a.PopupRounding == b.PopupRounding && a.FrameRounding == b.FrameRounding &&
           same2(a.FramePadding, b.FramePadding) && same2(a.ItemSpacing, b.ItemSpacing) &&
           same2(a.ItemInnerSpacing, b.ItemInnerSpacing) && a.GrabRounding == b.GrabRounding &&
           a.TabRounding == b.TabRounding && a.ScrollbarRounding == b.ScrollbarRounding &&
           a.AntiAliasedLines == b.AntiAliasedLines && a.CurveTessellationTol == b.CurveTessellationTol;
}

TEST(ApplyTheme, SwitchingBackGivesTheSameStyleAsAtStart) {
    testing::Toolkit toolkit;
    apply_theme(toolkit.context(), Theme::Dark);
    const ImGuiStyle dark = ImGui::GetStyle();
    apply_theme(toolkit.context(), Theme::Light);
    const ImGuiStyle light = ImGui::GetStyle();
    EXPECT_FALSE(same_style(dark, light));
    apply_theme(toolkit.context(), Theme::Dark);
    EXPECT_TRUE(same_style(dark, ImGui::GetStyle()));
    apply_theme(toolkit.context(), Theme::Light);
    EXPECT_TRUE(same_style(light, ImGui::GetStyle()));
}

TEST(ApplyTheme, ToolkitColoursComeFromThePalette) {
    testing::Toolkit toolkit;
    for (Theme theme : {Theme::Dark, Theme::Light}) {
        apply_theme(toolkit.context(), theme);
        const ThemePalette p = theme_palette(theme);
        const ImGuiStyle& style = ImGui::GetStyle();
        auto packed_of = [](ImVec4 c) { return ImGui::ColorConvertFloat4ToU32(c); };
        EXPECT_EQ(packed_of(style.Colors[ImGuiCol_Text]), p[11]);
        EXPECT_EQ(packed_of(style.Colors[ImGuiCol_WindowBg]), p[2]);
        EXPECT_EQ(packed_of(style.Colors[ImGuiCol_FrameBg]), p[5]);
        EXPECT_EQ(packed_of(style.Colors[ImGuiCol_Button]), p[3]);
        EXPECT_EQ(packed_of(style.Colors[ImGuiCol_Border]), p[7]);
        const std::uint32_t hovered = theme == Theme::Light ? 0xFFD4D4D4u : p[17];
        EXPECT_EQ(packed_of(style.Colors[ImGuiCol_ButtonHovered]), hovered);
        EXPECT_FLOAT_EQ(style.FrameRounding, 3);
        EXPECT_FLOAT_EQ(style.WindowRounding, 4);
        // The toolkit's fields and buttons are framed, one point wide.
        EXPECT_FLOAT_EQ(style.FrameBorderSize, 1);
        EXPECT_FLOAT_EQ(style.WindowPadding.x, 4);
        EXPECT_FLOAT_EQ(style.WindowPadding.y, 4);
        EXPECT_FLOAT_EQ(style.ItemSpacing.x, 6);
        EXPECT_FLOAT_EQ(style.FramePadding.x, 8);
        // One interactive row is 22 high with the body text.
        EXPECT_FLOAT_EQ(text_style_font(TextStyle::Body).size + 2 * style.FramePadding.y, 22);
    }
}

TEST(UiFonts, EveryBakedSizeIsFoundAtItsOwnSize) {
    testing::Toolkit toolkit;
    for (const BakedFont& baked : baked_fonts()) {
        ImFont* font = ui_font({baked.family, baked.size});
        ASSERT_NE(font, nullptr);
        EXPECT_FLOAT_EQ(font->FontSize, baked.size) << int(baked.family);
    }
    EXPECT_EQ(ImGui::GetIO().FontDefault, ui_font(proportional(12.5f)));
    // An unbaked size draws from the nearest one of its family.
    EXPECT_FLOAT_EQ(ui_font(semibold(21.2f))->FontSize, 22.0f);
    EXPECT_FLOAT_EQ(ui_font(monospace(10.4f))->FontSize, 10.5f);
}

TEST(UiFonts, MissingCharactersFallBackWithinTheFamily) {
    testing::Toolkit toolkit;
    // The monospace lacks the command-key symbol of the shortcut legend; the sans has it.
    EXPECT_NE(ui_font(monospace(11))->FindGlyphNoFallback(0x2318), nullptr);
    // The serif italic lacks some accented capitals; they come from the sans.
    EXPECT_NE(ui_font(serif_italic_font(15.0f * 1.18f / 0.7f))->FindGlyphNoFallback(0x0108), nullptr);
    // The flag of the group counts, and the letters of a Hebrew or Arabic font's items, come
    // from the symbol fallback in both standard families.
    for (ImWchar c : {ImWchar(0x2691), ImWchar(0x05D0), ImWchar(0x0628)}) {
        EXPECT_NE(ui_font(monospace(11))->FindGlyphNoFallback(c), nullptr) << c;
        EXPECT_NE(ui_font(proportional(12.5f))->FindGlyphNoFallback(c), nullptr) << c;
    }
    // A join's title keeps its arrow at the title size.
    EXPECT_NE(ui_font(semibold(20))->FindGlyphNoFallback(0x2192), nullptr);
    // The semibold family answers French text.
    for (ImWchar c : {ImWchar(0x00C9), ImWchar(0x00E7), ImWchar(0x2026), ImWchar(0x00A0)}) {
        EXPECT_NE(ui_font(semibold(15))->FindGlyphNoFallback(c), nullptr) << c;
        EXPECT_NE(ui_font(proportional(12.5f))->FindGlyphNoFallback(c), nullptr) << c;
    }
}

// The letters of every script a reviewed font may hold, and the symbols the interface draws,
// come out of the atlas itself (not the "?" of a missing character) in every family and size
// that shows names, characters, lists or tooltips: the item's title (semibold 20) as well as
// the list rows.
TEST(UiFonts, EveryTextFamilyAndSizeDrawsEveryScriptOfTheReviewedFonts) {
    testing::Toolkit toolkit;
    struct Letter {
        ImWchar c;
        const char* what;
    };
    constexpr Letter letters[] = {
        {0x0628, "Arabic beh"},      {0x0647, "Arabic heh"},       {0x06A9, "Arabic keheh"},
        {0x05D0, "Hebrew alef"},     {0x05E9, "Hebrew shin"},      {0x03B1, "Greek alpha"},
        {0x03A9, "Greek Omega"},     {0x1F00, "Greek alpha psili"}, {0x0416, "Cyrillic Zhe"},
        {0x0451, "Cyrillic io"},     {0x04D9, "Cyrillic schwa"},   {0x0107, "Latin c acute"},
        {0x01F5, "Latin g acute"},   {0x1EA0, "Latin A dot below"}, {0x2192, "arrow of a pair"},
        {0x2190, "left arrow"},      {0x2026, "ellipsis"},         {0x00B7, "middle dot"},
        {0x2212, "minus"},           {0x2691, "flag"},             {0x00AB, "guillemet"},
    };
    int checked = 0;
    for (const BakedFont& baked : baked_fonts()) {
        const bool shows_font_text = baked.family == FontFamily::Proportional ||
                                     baked.family == FontFamily::Monospace || baked.family == FontFamily::Semibold;
        if (!shows_font_text) continue;
        ImFont* font = ui_font({baked.family, baked.size});
        ASSERT_NE(font, nullptr);
        ASSERT_FLOAT_EQ(font->FontSize, baked.size);
        for (const Letter& letter : letters) {
            EXPECT_NE(font->FindGlyphNoFallback(letter.c), nullptr)
                << letter.what << " in family " << int(baked.family) << " at " << baked.size;
        }
        ++checked;
    }
    EXPECT_GE(checked, 20);
}

// Room for the scripts is bought with atlas space: the texture stays within 2048 × 4096.
TEST(UiFonts, TheAtlasStaysWithinItsBudget) {
    ImFontAtlas& atlas = testing::shared_ui_atlas();
    ASSERT_TRUE(atlas.IsBuilt());
    std::printf("atlas %d x %d, %d fonts\n", atlas.TexWidth, atlas.TexHeight, atlas.Fonts.Size);
    EXPECT_LE(atlas.TexWidth, 2048);
    EXPECT_LE(atlas.TexHeight, 4096);
}

int baked_glyphs(const ImFontAtlas& atlas) {
    int glyphs = 0;
    for (const ImFont* font : atlas.Fonts) glyphs += font->Glyphs.Size;
    return glyphs;
}

// A window bakes a size when a screen first asks for it, with the characters of the
// interface's own texts. Until then the screen gets a stand-in that draws (the nearest baked
// size of the family, else the body text). A frame that draws a character beyond those gives
// that size every script before the frame shows (the font's fallback is found in the frame's
// draw data), and the text then measures exactly as in an atlas that baked everything at once;
// sizes never asked for, and scripts a size never drew, stay out of the atlas.
TEST(UiFonts, ASizeIsBakedWhenFirstAskedForAndItsScriptsWhenFirstDrawn) {
    struct Case {
        FontId id;
        const char* text;
        bool beyond_the_interface;
    };
    const Case cases[] = {
        {semibold(20), "Relisez vos fontes \xe2\x86\x92", false},  // the item title, with the arrow of a pair
        {monospace(10.4f), "U+0628 \xd8\xa8", true},            // the nearest size, with an Arabic letter
        {proportional(16), "\xd0\x96 \xce\xa9 \xd7\x90", true},  // Cyrillic, Greek, Hebrew
    };
    std::vector<ImVec2> full_sizes;
    {
        testing::Toolkit full;
        for (const Case& c : cases) full_sizes.push_back(text_size(c.id, c.text));
    }
    ImFontAtlas atlas;
    ImGuiContext* context = ImGui::CreateContext(&atlas);
    ImGuiIO& io = ImGui::GetIO();
    io.IniFilename = nullptr;
    io.DisplaySize = ImVec2(800, 600);
    io.DeltaTime = 1.0f / 60;
    install_ui_fonts(*context);
    defer_ui_font_sizes(atlas);
    const int every_size = baked_glyphs(testing::shared_ui_atlas());
    EXPECT_LT(baked_glyphs(atlas) * 10, every_size) << "every size was baked at once";
    EXPECT_EQ(atlas.Fonts[0]->FindGlyphNoFallback('R'), nullptr) << "the body text was baked before the first frame";
    ASSERT_TRUE(bake_asked_ui_fonts(atlas)) << "the first frame's build bakes the body text";
    EXPECT_NE(ui_font(proportional(12.5f))->FindGlyphNoFallback('R'), nullptr) << "the body text is baked";
    EXPECT_FALSE(bake_asked_ui_fonts(atlas)) << "nothing was asked for";

    for (const Case& c : cases) {
        ImFont* stand_in = ui_font(c.id);
        ASSERT_NE(stand_in, nullptr);
        EXPECT_NE(stand_in->FindGlyphNoFallback('R'), nullptr) << "a stand-in draws";
    }
    ASSERT_TRUE(bake_asked_ui_fonts(atlas));
    EXPECT_FALSE(bake_asked_ui_fonts(atlas)) << "each size is baked once";
    for (const Case& c : cases) {
        ImFont* font = ui_font(c.id);
        EXPECT_FLOAT_EQ(font->FontSize, std::round(c.id.size * 2) / 2) << c.text;
        for (ImWchar ch : {ImWchar(0x0153), ImWchar(0x00AB), ImWchar(0x2026), ImWchar(0x2192)}) {
            EXPECT_NE(font->FindGlyphNoFallback(ch), nullptr) << "the interface's " << ch << " at " << c.id.size;
        }
        EXPECT_EQ(font->FindGlyphNoFallback(0x0628), nullptr) << "a script baked before any text needed it";
    }

    // Each frame is followed by what the window does between frames.
    auto frame_needs_build = [&](const std::function<void()>& draw) {
        ImGui::NewFrame();
        draw();
        ImGui::Render();
        return bake_asked_ui_fonts(atlas, ImGui::GetDrawData());
    };
    auto draw_cases = [&] {
        for (std::size_t i = 0; i < std::size(cases); ++i) {
            draw_text(ImGui::GetForegroundDrawList(), cases[i].id, ImVec2(10, 20 + 40 * float(i)), 0xffffffff,
                      cases[i].text);
        }
    };
    EXPECT_FALSE(frame_needs_build([&] {
        draw_text(ImGui::GetForegroundDrawList(), cases[0].id, ImVec2(10, 10), 0xffffffff,
                  "\xc2\xab Relues \xe2\x80\x94 \xc5\x93uvre \xe2\x86\x92 \xe2\x89\xa5 2 ? \xc2\xbb");
    })) << "the interface's own characters need nothing more";
    EXPECT_TRUE(frame_needs_build(draw_cases)) << "characters beyond the interface's went unseen";
    EXPECT_FALSE(frame_needs_build(draw_cases)) << "drawn again, the texts need nothing more";
    for (std::size_t i = 0; i < std::size(cases); ++i) {
        ImFont* font = ui_font(cases[i].id);
        for (ImWchar c : {ImWchar(0x0628), ImWchar(0x05D0), ImWchar(0x0414)}) {
            EXPECT_EQ(font->FindGlyphNoFallback(c) != nullptr, cases[i].beyond_the_interface)
                << c << " at " << cases[i].id.size;
        }
        const ImVec2 size = text_size(cases[i].id, cases[i].text);
        EXPECT_FLOAT_EQ(size.x, full_sizes[i].x) << cases[i].text;
        EXPECT_FLOAT_EQ(size.y, full_sizes[i].y) << cases[i].text;
    }
    EXPECT_EQ(atlas.Fonts[0]->FindGlyphNoFallback(0x0628), nullptr) << "the body text drew no Arabic";

    // A screen that asks whether a character draws (the header's character beside the name)
    // has its answer once the size is baked with the character's script.
    EXPECT_FALSE(ui_font_has_glyph(proportional(14), 0x0628)) << "not baked yet";
    ASSERT_TRUE(bake_asked_ui_fonts(atlas)) << "the script of a character looked for is not baked";
    EXPECT_TRUE(ui_font_has_glyph(proportional(14), 0x0628));
    EXPECT_FALSE(ui_font_has_glyph(proportional(14), 0x4E00));
    EXPECT_FALSE(bake_asked_ui_fonts(atlas)) << "a character of no script the interface bakes";
    EXPECT_LT(baked_glyphs(atlas) * 4, every_size) << "sizes never asked for were baked";
    ImGui::DestroyContext(context);
}

// The coverage of a glyph as the atlas holds it, row by row.
std::vector<unsigned char> glyph_pixels(const ImFontAtlas& atlas, const ImFontGlyph& glyph) {
    const int x0 = int(std::lround(glyph.U0 * float(atlas.TexWidth)));
    const int y0 = int(std::lround(glyph.V0 * float(atlas.TexHeight)));
    const int x1 = int(std::lround(glyph.U1 * float(atlas.TexWidth)));
    const int y1 = int(std::lround(glyph.V1 * float(atlas.TexHeight)));
    std::vector<unsigned char> pixels;
    for (int y = y0; y < y1; ++y) {
        for (int x = x0; x < x1; ++x) pixels.push_back(atlas.TexPixelsAlpha8[std::size_t(y) * std::size_t(atlas.TexWidth) + std::size_t(x)]);
    }
    return pixels;
}

// A window's atlas sets up in FreeType only the sizes a screen asked for (and the body text,
// the stand-in of the others): a size never asked for holds nothing but its fallback's room,
// yet keeps its place, its size and its configuration. A size set up on first use, after
// builds that left it out, is looked up at its own size and holds the very glyphs, metrics
// and pixels it holds in an atlas that baked every size at once.
TEST(UiFonts, ASizeSetUpOnFirstUseIsTheSizeBakedAtStart) {
    ImFontAtlas& full = testing::shared_ui_atlas();
    ASSERT_TRUE(full.IsBuilt());
    ASSERT_NE(full.TexPixelsAlpha8, nullptr);
    ImFontAtlas atlas;
    ImGuiContext* context = ImGui::CreateContext(&atlas);
    ImGui::SetCurrentContext(context);
    install_ui_fonts(*context);
    defer_ui_font_sizes(atlas);
    const std::span<const BakedFont> sizes = baked_fonts();
    ASSERT_EQ(atlas.Fonts.Size, int(sizes.size()));
    auto check_places = [&](const char* when) {
        for (int i = 0; i < atlas.Fonts.Size; ++i) {
            const ImFont* font = atlas.Fonts[i];
            EXPECT_EQ(font->ContainerAtlas, &atlas) << when << ": entry " << i;
            EXPECT_FLOAT_EQ(font->FontSize, sizes[std::size_t(i)].size) << when << ": entry " << i;
            ASSERT_NE(font->ConfigData, nullptr) << when << ": entry " << i;
            EXPECT_TRUE(font->ConfigData >= atlas.ConfigData.begin() && font->ConfigData < atlas.ConfigData.end())
                << when << ": entry " << i << " points at a configuration the atlas does not hold";
            EXPECT_EQ(font->ConfigData->DstFont, font) << when << ": entry " << i;
            EXPECT_FALSE(font->ConfigData->MergeMode) << when << ": entry " << i;
        }
    };
    check_places("before the first frame");
    for (int i = 1; i < atlas.Fonts.Size; ++i) {
        EXPECT_EQ(atlas.Fonts[i]->Glyphs.Size, 1) << "entry " << i << " was set up before any screen asked for it";
    }
    // The first frame asks for the item title, the next for a list's monospace: each build in
    // turn leaves the sizes not asked for out.
    const FontId asked[] = {semibold(20), monospace(11)};
    for (const FontId& id : asked) {
        (void)ui_font(id);
        ASSERT_TRUE(bake_asked_ui_fonts(atlas));
        check_places("after a build");
    }
    int left_out = 0;
    for (int i = 0; i < atlas.Fonts.Size; ++i) {
        const BakedFont& size = sizes[std::size_t(i)];
        const bool is_asked = i == 0 || std::any_of(std::begin(asked), std::end(asked), [&](const FontId& id) {
                                  return id.family == size.family && id.size == size.size;
                              });
        if (!is_asked) {
            EXPECT_EQ(atlas.Fonts[i]->Glyphs.Size, 1) << "entry " << i << " was set up unasked";
            ++left_out;
        }
    }
    EXPECT_EQ(left_out, atlas.Fonts.Size - 3);
    for (const FontId& id : asked) {
        const ImFont* font = ui_font(id);
        const int index = atlas.Fonts.index_from_ptr(std::find(atlas.Fonts.begin(), atlas.Fonts.end(), font));
        ASSERT_GE(index, 0);
        const ImFont* reference = full.Fonts[index];
        EXPECT_FLOAT_EQ(font->FontSize, id.size);
        EXPECT_FLOAT_EQ(font->Ascent, reference->Ascent) << id.size;
        EXPECT_FLOAT_EQ(font->Descent, reference->Descent) << id.size;
        for (const char* text : {"Relisez vos fontes", "U+00E9 \xc3\xa9 \xc5\x93 \xe2\x80\x94 \xe2\x86\x92"}) {
            for (const char* c = text; *c;) {
                unsigned codepoint = 0;
                c += ImTextCharFromUtf8(&codepoint, c, nullptr);
                const ImFontGlyph* glyph = font->FindGlyphNoFallback(ImWchar(codepoint));
                const ImFontGlyph* expected = reference->FindGlyphNoFallback(ImWchar(codepoint));
                ASSERT_NE(glyph, nullptr) << codepoint << " at " << id.size;
                ASSERT_NE(expected, nullptr) << codepoint << " at " << id.size;
                EXPECT_FLOAT_EQ(glyph->AdvanceX, expected->AdvanceX) << codepoint << " at " << id.size;
                EXPECT_FLOAT_EQ(glyph->X0, expected->X0) << codepoint << " at " << id.size;
                EXPECT_FLOAT_EQ(glyph->Y0, expected->Y0) << codepoint << " at " << id.size;
                EXPECT_FLOAT_EQ(glyph->X1, expected->X1) << codepoint << " at " << id.size;
                EXPECT_FLOAT_EQ(glyph->Y1, expected->Y1) << codepoint << " at " << id.size;
                EXPECT_EQ(glyph_pixels(atlas, *glyph), glyph_pixels(full, *expected)) << codepoint << " at " << id.size;
            }
        }
    }
    ImGui::DestroyContext(context);
}

TEST(UiFonts, SemiboldIsWiderThanRegularAtTheSameSize) {
    testing::Toolkit toolkit;
    // Telling the two weights apart shows that each family has its own first font.
    EXPECT_GT(text_size(semibold(15), "Relisez vos fontes").x, text_size(proportional(15), "Relisez vos fontes").x);
    EXPECT_NEAR(text_size(monospace(11), "iiii").x, text_size(monospace(11), "MMMM").x, 0.01);
}

}  // namespace
}  // namespace control
