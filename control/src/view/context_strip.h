// The proofing line under each style column: which texts are tried, how the shaped glyphs are
// tagged, the fallback when nothing can be shaped, and its painting.
#pragma once

#include <cstddef>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "base/lang.h"
#include "shaping/shape_text.h"
#include "source/compile_slot.h"
#include "source/item_queries.h"
#include "source/loaded_font.h"
#include "ui/palette.h"
#include "view/context_run.h"
#include "view/fill_mesh.h"

struct ImDrawList;

namespace control {

/// A candidate proofing text and the features it is shaped with.
struct ContextLine {
    std::string text;
    std::vector<core::FeatureToggle> features;

    bool operator==(const ContextLine&) const = default;
};

/// The candidate lines of a glyph item, in the order they are tried: for an encoded glyph its
/// first character framed by its script; otherwise its ligature parts, its Arabic positional
/// frame, and its base character with the feature its suffix names.
std::vector<ContextLine> context_lines(const ReviewItem& item, const LoadedFont& font);

/// The glyphs of a shaping, those named like the item tagged as the target.
std::vector<ContextGlyph> tag_target_glyphs(std::span<const PlacedGlyph> glyphs, std::string_view item_name);

/// The line of an item in a style, or none while nothing can be shown yet (a source still
/// compiling is asked again next frame). A glyph that no line places gets the fallback: the
/// item between two pairs of a frame letter, placed by advance widths.
std::shared_ptr<const ContextRun> build_context_run(const LoadedFont& font, std::size_t item, std::size_t style,
                                                    CompileState status);

/// What painting a run needs: the outline meshes by glyph name (none where the style lacks
/// the glyph) and each glyph's advance for its underline.
struct ContextPaint {
    std::function<std::shared_ptr<const FillMesh>(const std::string& name, bool previous)> mesh;
    std::function<double(const std::string& name)> advance;
    bool show_old = false;  ///< paint the reviewed glyph from the previous version
};

/// Where the strip sits: the column's left edge and width, the strip's top and height.
struct StripBox {
    float x = 0, width = 0, top = 0, height = 0;
};

/// Paints the run centred in the strip between the style's ascender and descender, with the
/// reviewed glyphs underlined.
void paint_context_run(ImDrawList* painter, const ContextRun& run, const StripBox& box, double ascender,
                       double descender, const ThemePalette& palette, const ContextPaint& paint);

/// The hairline at the strip's top and the text shown while the line is being prepared.
void paint_strip_hairline(ImDrawList* painter, const StripBox& box, const ThemePalette& palette);
void paint_context_waiting(ImDrawList* painter, const StripBox& box, const ThemePalette& palette, Lang lang);

}  // namespace control
