#include "platform/fonts.h"

#include <imgui.h>
#include <imgui_freetype.h>
#include <imgui_internal.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>
#include <functional>

#include "platform/content_scale.h"
#include "platform/embedded_assets.h"

namespace control {

namespace {

enum class FontKey : unsigned char { Sans, SansSemibold, Mono, MonoMedium, MonoBold, SerifItalic, Symbols };

struct FontFile {
    const unsigned char* data;
    const std::size_t* size;
};

FontFile font_file(FontKey key) {
    using namespace embedded;
    switch (key) {
        case FontKey::Sans: return {ui_font_sans, &ui_font_sans_size};
        case FontKey::SansSemibold: return {ui_font_sans_semibold, &ui_font_sans_semibold_size};
        case FontKey::Mono: return {ui_font_mono, &ui_font_mono_size};
        case FontKey::MonoMedium: return {ui_font_mono_medium, &ui_font_mono_medium_size};
        case FontKey::MonoBold: return {ui_font_mono_bold, &ui_font_mono_bold_size};
        case FontKey::SerifItalic: return {ui_font_serif_italic, &ui_font_serif_italic_size};
        case FontKey::Symbols: return {ui_font_symbols, &ui_font_symbols_size};
    }
    return {ui_font_sans, &ui_font_sans_size};
}

// The fonts tried in order for each character. The toolkit's own default font covers ASCII
// alone, which every font here has, so the families that show text taken from the font under
// review (names, characters, lists, tooltips) close on the sans, for Greek and Cyrillic, and on
// a fallback for the symbols, arrows, Hebrew and Arabic letters none of the others has.
std::span<const FontKey> family_fonts(FontFamily family) {
    static constexpr FontKey proportional[] = {FontKey::Sans, FontKey::Symbols};
    static constexpr FontKey monospace[] = {FontKey::Mono, FontKey::Sans, FontKey::Symbols};
    static constexpr FontKey semibold[] = {FontKey::SansSemibold, FontKey::Sans, FontKey::Symbols};
    static constexpr FontKey mono_medium[] = {FontKey::MonoMedium, FontKey::Mono};
    static constexpr FontKey mono_bold[] = {FontKey::MonoBold, FontKey::Mono};
    static constexpr FontKey serif_italic[] = {FontKey::SerifItalic, FontKey::Sans};
    switch (family) {
        case FontFamily::Proportional: return proportional;
        case FontFamily::Monospace: return monospace;
        case FontFamily::Semibold: return semibold;
        case FontFamily::MonoMedium: return mono_medium;
        case FontFamily::MonoBold: return mono_bold;
        case FontFamily::SerifItalic: return serif_italic;
    }
    return proportional;
}

using F = FontFamily;
constexpr BakedFont k_baked[] = {
    // The first is the toolkit's default font: the body text style.
    {F::Proportional, 12.5f}, {F::Proportional, 10.0f}, {F::Proportional, 10.5f},
    {F::Proportional, 11.0f}, {F::Proportional, 11.5f}, {F::Proportional, 12.0f},
    {F::Proportional, 13.0f}, {F::Proportional, 13.5f}, {F::Proportional, 14.0f},
    {F::Proportional, 15.0f}, {F::Proportional, 16.0f},
    {F::Semibold, 11.5f}, {F::Semibold, 12.5f}, {F::Semibold, 13.0f}, {F::Semibold, 13.5f},
    {F::Semibold, 15.0f}, {F::Semibold, 16.0f}, {F::Semibold, 20.0f}, {F::Semibold, 22.0f},
    {F::Monospace, 10.0f}, {F::Monospace, 10.5f}, {F::Monospace, 11.0f}, {F::Monospace, 12.0f},
    {F::MonoMedium, 11.0f}, {F::MonoBold, 11.0f},
    // The wordmark's word at the document bar's size 15 and the welcome screen's size 40.
    {F::SerifItalic, 15.0f * 1.18f / 0.7f}, {F::SerifItalic, 40.0f * 1.18f / 0.7f},
};

// Every family and size that can show text of the font under review is baked with the scripts
// it may hold: Latin (with IPA, the extended blocks and the combining marks), Greek and Greek
// extended, Cyrillic and its supplements, Hebrew, Arabic and its supplement, punctuation,
// arrows and the symbols of the interface. Characters that no font of a family has are simply
// left out of the atlas, so a block costs room only for what the fonts really draw.
constexpr ImWchar k_text_ranges[] = {
    0x0020, 0x052F,  // Latin, IPA, spacing modifiers, combining marks, Greek, Cyrillic
    0x0590, 0x06FF,  // Hebrew, Arabic
    0x0750, 0x077F,  // Arabic supplement
    0x1D00, 0x1FFF,  // phonetic extensions, Latin extended additional, Greek extended
    0x2000, 0x2BFF,  // punctuation, scripts, currency, letterlike, arrows, maths, shapes, symbols
    0x2C60, 0x2C7F,  // Latin extended-C
    0x2DE0, 0x2DFF,  // Cyrillic extended-A
    0xA640, 0xA69F,  // Cyrillic extended-B
    0xA720, 0xA7FF,  // Latin extended-D
    0xFB00, 0xFDFF,  // ligatures, Hebrew and Arabic presentation forms
    0xFE70, 0xFEFF,  // Arabic presentation forms-B
    0xFFFD, 0xFFFD,
    0};
// The wordmark's serif only ever sets the product's name: Latin and the punctuation.
constexpr ImWchar k_wordmark_ranges[] = {0x0020, 0x024F, 0x2000, 0x206F, 0};

// What a size left for later holds until it is baked: the space and the question mark that
// the toolkit wants in every font.
constexpr ImWchar k_placeholder_ranges[] = {0x0020, 0x0020, 0x003F, 0x003F, 0};

// What a window first bakes a size with: the characters of the interface's own texts in
// either language (Latin-1 and Latin Extended-A, the Cyrillic letter of the go-to field's
// example, the punctuation, the four plain arrows, the minus, "greater or equal" and the
// flag). A size gets its every script when a frame draws a character outside these.
constexpr ImWchar k_interface_ranges[] = {0x0020, 0x017F, 0x0416, 0x0416, 0x2000, 0x206F, 0x2190, 0x2193,
                                          0x2212, 0x2212, 0x2265, 0x2265, 0x2691, 0x2691, 0};

// What a window first bakes the wordmark's serif with: the product's name is ASCII.
constexpr ImWchar k_wordmark_first_ranges[] = {0x0020, 0x007E, 0};

const ImWchar* family_ranges(FontFamily family) {
    return family == FontFamily::SerifItalic ? k_wordmark_ranges : k_text_ranges;
}

const ImWchar* first_ranges(FontFamily family) {
    return family == FontFamily::SerifItalic ? k_wordmark_first_ranges : k_interface_ranges;
}

// A code point no text of the interface holds, whose glyph, a copy of the question mark, is
// each font's fallback in a window's atlas: the character the toolkit draws for one the font
// lacks. Its own place in the atlas tells, in a frame's draw data, that a text needed a
// character not baked yet. A control character, low, so that it does not stretch the lookup
// tables of the sizes baked with the interface's characters alone.
constexpr ImWchar k_missing = 0x0001;

// How far a size of a window's atlas is baked.
enum class Baked : unsigned char { Placeholder, Interface, Everything };

// The atlas whose sizes are baked on first use, and the sizes asked for since it was last
// built. A window has one atlas; an atlas filled by install_ui_fonts alone has every size.
struct DeferredAtlas {
    const ImFontAtlas* atlas = nullptr;
    std::array<Baked, std::size(k_baked)> baked{};
    std::array<bool, std::size(k_baked)> asked{};
    std::array<bool, std::size(k_baked)> asked_everything{};  ///< a character beyond the interface's was looked for
};
DeferredAtlas g_deferred;

// The pixels of a point the sizes of the interface's atlas are rasterised at: the display's
// content scale when the fonts were installed or last rescaled.
float g_raster_scale = 1;

// The room of the fallback's copy at an entry's size in pixels: a little more than the question
// mark takes.
int missing_width(float pixels) { return int(std::ceil(pixels)) + 2; }
int missing_height(float pixels) { return int(std::ceil(pixels * 1.5f)) + 2; }

bool is_deferred(const ImFontAtlas& atlas) { return g_deferred.atlas == &atlas; }

// Whether the atlas entry holds its glyphs, not a placeholder's.
bool is_baked(const ImFontAtlas& atlas, std::size_t index) {
    return !is_deferred(atlas) || g_deferred.baked[index] != Baked::Placeholder;
}

bool in_ranges(const ImWchar* ranges, unsigned c) {
    for (; ranges[0]; ranges += 2) {
        if (c >= ranges[0] && c <= ranges[1]) return true;
    }
    return false;
}

// The entry of the family at the size nearest to the one asked for, among the entries `usable`
// accepts; the body text's when the family has none.
template <class Usable>
std::size_t nearest_entry(FontId id, Usable usable) {
    std::size_t best = 0;
    float best_distance = INFINITY;
    for (std::size_t i = 0; i < std::size(k_baked); ++i) {
        if (k_baked[i].family != id.family || !usable(i)) continue;
        float distance = std::fabs(k_baked[i].size - id.size);
        if (distance < best_distance) {
            best_distance = distance;
            best = i;
        }
    }
    return best;
}

// The size the screen would draw with, had every size been baked.
std::size_t wanted_entry(FontId id) {
    return nearest_entry(id, [](std::size_t) { return true; });
}

// Builds a window's atlas with FreeType, leaving out the sizes that are still placeholders:
// setting up a face for each of their fonts, to hold a space and a question mark no screen
// draws, would cost every build most of what a size baked with text costs. Such a size keeps
// its place among the atlas's fonts, its size and its configuration, and holds only its
// fallback's rectangle. The body text stays in, placeholder or not: it is the stand-in of every
// size not baked yet.
bool build_baked_sizes(ImFontAtlas* atlas) {
    ImVector<ImFontConfig> kept;
    for (ImFontConfig& config : atlas->ConfigData) {
        ImFont* font = config.DstFont;
        const std::size_t index = std::size_t(std::find(atlas->Fonts.begin(), atlas->Fonts.end(), font) - atlas->Fonts.begin());
        if (index == 0 || is_baked(*atlas, index)) {
            kept.push_back(config);
            continue;
        }
        if (!config.MergeMode) {
            font->ClearOutputData();
            font->FontSize = config.SizePixels;
            font->ConfigData = &config;
            font->ConfigDataCount = 0;
            font->ContainerAtlas = atlas;
        }
        ++font->ConfigDataCount;
    }
    kept.swap(atlas->ConfigData);
    const bool built = ImGuiFreeType::GetBuilderForFreeType()->FontBuilder_Build(atlas);
    kept.swap(atlas->ConfigData);
    // The fonts built point at the copies they were built from: they are pointed back at the
    // atlas's own configurations.
    for (ImFont* font : atlas->Fonts) {
        const std::less<const ImFontConfig*> before;
        if (before(font->ConfigData, kept.begin()) || !before(font->ConfigData, kept.end())) continue;
        for (ImFontConfig& config : atlas->ConfigData) {
            if (config.DstFont == font) {
                font->ConfigData = &config;
                break;
            }
        }
    }
    return built;
}

const ImFontBuilderIO k_baked_sizes_builder = {build_baked_sizes};

// Builds a window's atlas and makes each font's fallback its own copy of the question mark.
void build_deferred(ImFontAtlas& atlas) {
    atlas.ClearTexData();
    atlas.FontBuilderIO = &k_baked_sizes_builder;
    atlas.Build();
    unsigned char* pixels = atlas.TexPixelsAlpha8;
    if (!pixels) return;
    for (const ImFontAtlasCustomRect& rect : atlas.CustomRects) {
        if (rect.GlyphID != k_missing || !rect.Font) continue;
        ImFont* font = rect.Font;
        const ImFontGlyph* mark = font->FindGlyphNoFallback('?');
        auto* missing = const_cast<ImFontGlyph*>(font->FindGlyphNoFallback(k_missing));
        if (!mark || !missing) continue;
        const int x = int(std::lround(mark->U0 * float(atlas.TexWidth)));
        const int y = int(std::lround(mark->V0 * float(atlas.TexHeight)));
        const int w = std::min(int(std::lround((mark->U1 - mark->U0) * float(atlas.TexWidth))), int(rect.Width));
        const int h = std::min(int(std::lround((mark->V1 - mark->V0) * float(atlas.TexHeight))), int(rect.Height));
        for (int row = 0; row < h; ++row) {
            std::memcpy(pixels + std::size_t(rect.Y + row) * std::size_t(atlas.TexWidth) + rect.X,
                        pixels + std::size_t(y + row) * std::size_t(atlas.TexWidth) + x, std::size_t(w));
        }
        *missing = *mark;
        missing->Codepoint = k_missing;
        missing->X1 = missing->X0 + float(w);
        missing->Y1 = missing->Y0 + float(h);
        missing->U0 = float(rect.X) / float(atlas.TexWidth);
        missing->V0 = float(rect.Y) / float(atlas.TexHeight);
        missing->U1 = float(rect.X + w) / float(atlas.TexWidth);
        missing->V1 = float(rect.Y + h) / float(atlas.TexHeight);
        font->FallbackChar = k_missing;
        font->BuildLookupTable();
    }
}

// The entries at the interface's characters whose fallback a frame drew: a vertex with
// texture coordinates in the fallback's glyph.
std::array<bool, std::size(k_baked)> fallbacks_drawn(const ImFontAtlas& atlas, const ImDrawData& drawn) {
    std::array<bool, std::size(k_baked)> found{};
    std::array<std::size_t, std::size(k_baked)> watched{};
    std::size_t count = 0;
    for (std::size_t i = 0; i < std::size(k_baked); ++i) {
        const ImFontGlyph* glyph = atlas.Fonts[int(i)]->FallbackGlyph;
        if (g_deferred.baked[i] == Baked::Interface && glyph && glyph->Codepoint == k_missing) watched[count++] = i;
    }
    for (int l = 0; l < drawn.CmdListsCount && count > 0; ++l) {
        for (const ImDrawVert& vertex : drawn.CmdLists[l]->VtxBuffer) {
            for (std::size_t w = 0; w < count; ++w) {
                const ImFontGlyph* glyph = atlas.Fonts[int(watched[w])]->FallbackGlyph;
                if (vertex.uv.x >= glyph->U0 && vertex.uv.x <= glyph->U1 && vertex.uv.y >= glyph->V0 &&
                    vertex.uv.y <= glyph->V1) {
                    found[watched[w]] = true;
                    watched[w--] = watched[--count];
                }
            }
        }
    }
    return found;
}

void set_entry_ranges(ImFontAtlas& atlas, std::size_t index, const ImWchar* ranges) {
    // The entry's first font and those merged behind it are consecutive configurations.
    const ImFont* font = atlas.Fonts[int(index)];
    for (ImFontConfig& config : atlas.ConfigData) {
        if (config.DstFont == font) config.GlyphRanges = ranges;
    }
}

}  // namespace

std::span<const BakedFont> baked_fonts() { return k_baked; }

void install_ui_fonts(ImGuiContext& context) {
    ImFontAtlas* atlas = context.IO.Fonts;
    atlas->Clear();
    atlas->FontBuilderIO = ImGuiFreeType::GetBuilderForFreeType();
    atlas->FontBuilderFlags = ImGuiFreeTypeBuilderFlags_LightHinting;
    // Lines are drawn as shapes, never from the atlas: only text and images then take texture
    // coordinates off the white pixel, which is how the shell finds the glyphs to put on whole
    // pixels (place_glyphs_on_pixels).
    atlas->Flags |= ImFontAtlasFlags_NoBakedLines;
    g_raster_scale = content_scale(context.IO.DisplayFramebufferScale.x, context.IO.DisplayFramebufferScale.y);
    // Each size is rasterised at its pixels, and the toolkit's own widgets measure it back in
    // points.
    context.IO.FontGlobalScale = 1 / g_raster_scale;
    for (const BakedFont& baked : k_baked) {
        const ImWchar* ranges = family_ranges(baked.family);
        bool merge = false;
        for (FontKey key : family_fonts(baked.family)) {
            ImFontConfig config;
            config.MergeMode = merge;
            ImFormatString(config.Name, IM_ARRAYSIZE(config.Name), "%d:%d@%.2f", int(baked.family), int(key),
                           double(baked.size));
            // Told that it owns the bytes, the atlas takes them as they are instead of copying
            // them; it is told the truth at once, so that it never frees them.
            config.FontDataOwnedByAtlas = true;
            FontFile file = font_file(key);
            atlas->AddFontFromMemoryTTF(const_cast<unsigned char*>(file.data), int(*file.size),
                                        baked.size * g_raster_scale, &config, ranges);
            atlas->ConfigData.back().FontDataOwnedByAtlas = false;
            merge = true;
        }
    }
    context.IO.FontDefault = atlas->Fonts.Size > 0 ? atlas->Fonts[0] : nullptr;
    if (is_deferred(*atlas)) g_deferred = {};
}

void defer_ui_font_sizes(ImFontAtlas& atlas) {
    if (atlas.Fonts.Size != int(std::size(k_baked)) || atlas.Locked) return;
    g_deferred = {};
    g_deferred.atlas = &atlas;
    for (std::size_t i = 0; i < std::size(k_baked); ++i) {
        set_entry_ranges(atlas, i, k_placeholder_ranges);
        const float pixels = k_baked[i].size * g_raster_scale;
        atlas.AddCustomRectFontGlyph(atlas.Fonts[int(i)], k_missing, missing_width(pixels), missing_height(pixels), 0);
    }
    // Every screen sets its widgets in the body text: it is baked with the sizes the first
    // frame asks for, in the one build that follows it, not once alone before it.
    g_deferred.asked[0] = true;
    build_deferred(atlas);
}

void rescale_ui_fonts(ImGuiContext& context, float scale) {
    ImFontAtlas* atlas = context.IO.Fonts;
    if (atlas->Fonts.Size != int(std::size(k_baked)) || atlas->Locked) return;
    g_raster_scale = content_scale(scale, scale);
    context.IO.FontGlobalScale = 1 / g_raster_scale;
    for (ImFontConfig& config : atlas->ConfigData) {
        const auto at = std::find(atlas->Fonts.begin(), atlas->Fonts.end(), config.DstFont);
        if (at == atlas->Fonts.end()) continue;
        config.SizePixels = k_baked[std::size_t(at - atlas->Fonts.begin())].size * g_raster_scale;
    }
    for (ImFontAtlasCustomRect& rect : atlas->CustomRects) {
        if (rect.GlyphID != k_missing || !rect.Font) continue;
        const auto at = std::find(atlas->Fonts.begin(), atlas->Fonts.end(), rect.Font);
        if (at == atlas->Fonts.end()) continue;
        const float pixels = k_baked[std::size_t(at - atlas->Fonts.begin())].size * g_raster_scale;
        rect.Width = static_cast<unsigned short>(missing_width(pixels));
        rect.Height = static_cast<unsigned short>(missing_height(pixels));
    }
    // The sizes baked so far stay baked, with the characters they had: one build.
    if (is_deferred(*atlas)) {
        build_deferred(*atlas);
    } else {
        atlas->ClearTexData();
        atlas->Build();
    }
}

float ui_font_raster_scale() { return g_raster_scale; }

bool bake_asked_ui_fonts(ImFontAtlas& atlas, const ImDrawData* drawn) {
    if (!is_deferred(atlas) || atlas.Locked) return false;
    std::array<bool, std::size(k_baked)> needs_everything{};
    if (drawn) needs_everything = fallbacks_drawn(atlas, *drawn);
    bool changed = false;
    for (std::size_t i = 0; i < std::size(k_baked); ++i) {
        Baked& baked = g_deferred.baked[i];
        const FontFamily family = k_baked[i].family;
        Baked now = baked;
        if (now == Baked::Placeholder && g_deferred.asked[i]) {
            now = first_ranges(family) == family_ranges(family) ? Baked::Everything : Baked::Interface;
        }
        if (needs_everything[i] || g_deferred.asked_everything[i]) now = Baked::Everything;
        if (now == baked) continue;
        baked = now;
        set_entry_ranges(atlas, i, now == Baked::Everything ? family_ranges(family) : first_ranges(family));
        changed = true;
    }
    g_deferred.asked = {};
    g_deferred.asked_everything = {};
    if (changed) build_deferred(atlas);
    return changed;
}

ImFont* ui_font(FontId id) {
    ImFontAtlas* atlas = ImGui::GetIO().Fonts;
    if (atlas->Fonts.Size != int(std::size(k_baked))) return ImGui::GetFont();
    const std::size_t wanted = wanted_entry(id);
    if (is_baked(*atlas, wanted)) return atlas->Fonts[int(wanted)];
    g_deferred.asked[wanted] = true;
    return atlas->Fonts[int(nearest_entry(id, [&](std::size_t i) { return is_baked(*atlas, i); }))];
}

bool ui_font_has_glyph(FontId id, unsigned codepoint) {
    ImFont* font = ui_font(id);
    if (codepoint <= 0xFFFF && font->FindGlyphNoFallback(ImWchar(codepoint))) return true;
    const ImFontAtlas* atlas = ImGui::GetIO().Fonts;
    if (!is_deferred(*atlas)) return false;
    const std::size_t wanted = wanted_entry(id);
    if (g_deferred.baked[wanted] != Baked::Everything && in_ranges(family_ranges(id.family), codepoint)) {
        g_deferred.asked_everything[wanted] = true;
    }
    return false;
}

ImVec2 text_size(FontId id, std::string_view text, float wrap_width) {
    ImFont* font = ui_font(id);
    return font->CalcTextSizeA(id.size, FLT_MAX, wrap_width, text.data(), text.data() + text.size());
}

float font_ascent(FontId id) {
    ImFont* font = ui_font(id);
    return font->Ascent * id.size / font->FontSize;
}

void draw_text(ImDrawList* painter, FontId id, ImVec2 pos, unsigned colour, std::string_view text, float wrap_width) {
    if (text.empty()) return;
    painter->AddText(ui_font(id), id.size, pos, colour, text.data(), text.data() + text.size(), wrap_width);
}

}  // namespace control
