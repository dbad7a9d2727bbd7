// The interface's own fonts: registered with the toolkit once, then asked for by family and size.
#pragma once

#include <span>
#include <string_view>

struct ImFont;
struct ImFontAtlas;
struct ImGuiContext;
struct ImDrawData;
struct ImDrawList;
struct ImVec2;

namespace control {

/// The font families of the interface. Proportional and monospace are the toolkit's two
/// standard families; the others are the named families.
enum class FontFamily : unsigned char { Proportional, Monospace, Semibold, MonoMedium, MonoBold, SerifItalic };

/// A family at a size in points.
struct FontId {
    FontFamily family = FontFamily::Proportional;
    float size = 12.5f;
    bool operator==(const FontId&) const = default;
};

constexpr FontId proportional(float size) { return {FontFamily::Proportional, size}; }
constexpr FontId monospace(float size) { return {FontFamily::Monospace, size}; }
constexpr FontId semibold(float size) { return {FontFamily::Semibold, size}; }
/// The font of the wordmark's word.
constexpr FontId serif_italic_font(float size) { return {FontFamily::SerifItalic, size}; }

/// One (family, size) rasterised into the toolkit's atlas. The screens draw text at these
/// sizes; another size is drawn scaled from the nearest one of its family.
struct BakedFont {
    FontFamily family;
    float size;
};

/// Every (family, size) that install_ui_fonts bakes, in atlas order.
std::span<const BakedFont> baked_fonts();

/// Replaces the context's fonts with the interface's: each entry of baked_fonts() with the
/// fonts of its family merged behind it, in order, for the characters the first one lacks.
/// The body text font (proportional 12.5) becomes the default. Each size is rasterised at the
/// context's framebuffer scale (its pixels per point, see content_scale.h) and measured in
/// points. The atlas is built when the renderer first asks for it (or by the caller, for tests).
void install_ui_fonts(ImGuiContext& context);

/// Rasterises the installed fonts again at another scale (pixels per point), in one build of
/// the atlas: every size keeps what it was baked with, so that the frames after it bake nothing
/// more than they would have. The texture must then be uploaded again. Nothing happens to a
/// context whose fonts install_ui_fonts did not install.
void rescale_ui_fonts(ImGuiContext& context, float scale);

/// The scale the interface's fonts were last rasterised at.
float ui_font_raster_scale();

/// Leaves every size of an atlas filled by install_ui_fonts to be baked when a screen first
/// asks for it, so that a window's first frame bakes only what it shows, and builds the atlas.
/// Until then ui_font answers with the nearest baked size of the family (the body text when
/// the family has none) and notes the size asked for. A size is baked first with the
/// characters of the interface's own texts, and with every script once a frame draws a
/// character beyond them. The body text is counted as asked for. For a window that draws a
/// frame again when bake_asked_ui_fonts has baked something.
void defer_ui_font_sizes(ImFontAtlas& atlas);

/// Between frames: bakes the sizes asked for since the last call, and gives every script to
/// the sizes whose text, in the frame `drawn` (when given), needed a character not baked yet.
/// True when the atlas was built again: its texture must be uploaded again, and the frame,
/// drawn with stand-ins, must be drawn again before it is shown.
bool bake_asked_ui_fonts(ImFontAtlas& atlas, const ImDrawData* drawn = nullptr);

/// The atlas font for the family at the size nearest to `size` (the toolkit's default font
/// when the atlas was not filled by install_ui_fonts; a stand-in for a size not baked yet).
ImFont* ui_font(FontId id);

/// Whether the interface draws the character in that family and size. In a window whose size
/// is not baked with every script yet, a character of those scripts is answered false and
/// baked before the frame is drawn again.
bool ui_font_has_glyph(FontId id, unsigned codepoint);

/// The laid-out size of a text on one line, or wrapped at `wrap_width` when it is above 0.
ImVec2 text_size(FontId id, std::string_view text, float wrap_width = 0);

/// The distance from the top of a line to its baseline.
float font_ascent(FontId id);

/// Paints a text with its top-left corner at `pos`, wrapped at `wrap_width` when above 0.
void draw_text(ImDrawList* painter, FontId id, ImVec2 pos, unsigned colour, std::string_view text,
               float wrap_width = 0);

}  // namespace control
