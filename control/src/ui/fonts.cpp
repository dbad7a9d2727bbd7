#include "ui/fonts.h"

#include <imgui.h>
#include <imgui_freetype.h>
#include <imgui_internal.h>

#include <array>
#include <cmath>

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
// alone, which every font here has, so the two standard families close on the sans and on a
// fallback for the symbols, arrows, Hebrew and Arabic letters none of the others has (the
// flag of the group counts, the characters of the items of a Hebrew or Arabic font).
std::span<const FontKey> family_fonts(FontFamily family) {
    static constexpr FontKey proportional[] = {FontKey::Sans, FontKey::Symbols};
    static constexpr FontKey monospace[] = {FontKey::Mono, FontKey::Sans, FontKey::Symbols};
    static constexpr FontKey semibold[] = {FontKey::SansSemibold, FontKey::Sans};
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

// Interface text: Latin, Greek, Cyrillic, punctuation, arrows and symbols. Characters that no
// font of a family has are simply left out of the atlas.
constexpr ImWchar k_text_ranges[] = {
    0x0020, 0x036F, 0x0370, 0x03FF, 0x0400, 0x052F, 0x0590, 0x06FF, 0x0750, 0x077F, 0x1E00, 0x1EFF, 0x2000, 0x20CF,
    0x2100, 0x23FF, 0x2500, 0x27BF, 0xFB00, 0xFB06, 0xFFFD, 0xFFFD, 0};
// Large sizes (headlines, the wordmark, the item's title) show Latin text and the arrow of a
// join's name.
constexpr ImWchar k_large_ranges[] = {0x0020, 0x024F, 0x2000, 0x206F, 0x2190, 0x21FF, 0};

std::size_t nearest_baked(FontId id) {
    std::size_t best = 0;
    float best_distance = INFINITY;
    for (std::size_t i = 0; i < std::size(k_baked); ++i) {
        if (k_baked[i].family != id.family) continue;
        float distance = std::fabs(k_baked[i].size - id.size);
        if (distance < best_distance) {
            best_distance = distance;
            best = i;
        }
    }
    return best;
}

}  // namespace

std::span<const BakedFont> baked_fonts() { return k_baked; }

void install_ui_fonts(ImGuiContext& context) {
    ImFontAtlas* atlas = context.IO.Fonts;
    atlas->Clear();
    atlas->FontBuilderIO = ImGuiFreeType::GetBuilderForFreeType();
    atlas->FontBuilderFlags = ImGuiFreeTypeBuilderFlags_LightHinting;
    for (const BakedFont& baked : k_baked) {
        const ImWchar* ranges = baked.size > 18 ? k_large_ranges : k_text_ranges;
        bool merge = false;
        for (FontKey key : family_fonts(baked.family)) {
            ImFontConfig config;
            config.FontDataOwnedByAtlas = false;  // the bytes live in the executable
            config.MergeMode = merge;
            ImFormatString(config.Name, IM_ARRAYSIZE(config.Name), "%d:%d@%.2f", int(baked.family), int(key),
                           double(baked.size));
            FontFile file = font_file(key);
            atlas->AddFontFromMemoryTTF(const_cast<unsigned char*>(file.data), int(*file.size), baked.size, &config,
                                        ranges);
            merge = true;
        }
    }
    context.IO.FontDefault = atlas->Fonts.Size > 0 ? atlas->Fonts[0] : nullptr;
}

ImFont* ui_font(FontId id) {
    ImFontAtlas* atlas = ImGui::GetIO().Fonts;
    std::size_t index = nearest_baked(id);
    if (atlas->Fonts.Size != int(std::size(k_baked))) return ImGui::GetFont();
    return atlas->Fonts[int(index)];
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
