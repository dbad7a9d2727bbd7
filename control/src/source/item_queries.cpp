/*
 * Answers geometry and shaping queries about a loaded font's items in one style. Each query picks
 * one of three sources: in joins mode a pair name is shaped through shaped_pair and its glyphs are
 * looked up again one by one; without a source model the style's compiled file gives outlines and
 * advances at the style's location; otherwise the source glyph's layer for the style's master
 * does. Shaping uses either the compiled file or the variant held by the compile slot's context.
 * Shaped pairs are cached in the joins state's PairCache under its mutex, and outlines_differ
 * compares results strictly or coarsely.
 */
#include "source/item_queries.h"

#include <algorithm>
#include <cmath>

#include "brush/layer_outline.h"
#include "geometry/path_ops.h"
#include "model/outline.h"
#include "shaping/font_queries.h"
#include "shaping/glyph_outline.h"
#include "source/join_pairs.h"

namespace control {

namespace {

/// In joins mode, the pair index a pair name stands for.
std::optional<std::size_t> pair_of(const LoadedFont& font, std::string_view name) {
    // Outside joins mode no name is a pair, so item_named is only asked in joins mode, where glyph
    // items sit apart in joins_state.
    if (!font.joins_state) return std::nullopt;
    return font.item_named(name);
}

/// The compiled file and glyph id that draw a name in a style of compiled fonts.
std::optional<std::pair<const CompiledFont*, std::uint32_t>> compiled_glyph(const LoadedFont& font,
                                                                            std::string_view name,
                                                                            const FontStyle& style) {
    // A style whose font_index is past the compiled files gives none instead of reading out of
    // range.
    if (style.font_index >= font.compiled.size()) return std::nullopt;
    const CompiledFont& file = font.compiled[style.font_index];
    auto id = file.glyph_id(name);
    // None both when the file lacks the name and when the file holds no loaded font.
    if (!id || !file.font) return std::nullopt;
    return std::pair{&file, *id};
}

/// The layer of a source glyph for the style's master.
const core::Layer* source_layer(const core::Font& model, std::string_view name, const FontStyle& style) {
    // Null when the model has no glyph of that name, or the glyph has no layer for the style's
    // master.
    auto index = core::find_glyph_index(model, name);
    if (!index) return nullptr;
    const auto& layers = model.glyphs[*index].layers;
    auto hit = layers.find(style.master_id);
    return hit == layers.end() ? nullptr : &hit->second;
}

// Only the newly appended range is translated, so glyphs placed earlier keep their positions; a
// glyph placed at x = 500 has every point's x raised by 500.
void append_placed(core::Path& out, const core::Path& glyph, double x, double y) {
    const std::size_t from = out.elements.size();
    out.elements.insert(out.elements.end(), glyph.elements.begin(), glyph.elements.end());
    core::transform_elements(std::span(out.elements).subspan(from), core::Affine{1, 0, 0, 1, x, y});
}

// The char map indexes glyph items, which joins mode keeps in joins_state rather than in
// font.items.
const std::vector<ReviewItem>& glyph_items(const LoadedFont& font) {
    return font.joins_state ? font.joins_state->glyph_items : font.items;
}

// How many doubles of the element's points a verb uses: one point for move and line, two for quad,
// three for cubic, none for close.
std::size_t coordinate_count(core::PathVerb verb) {
    switch (verb) {
        case core::PathVerb::Move:
        case core::PathVerb::Line: return 2;
        case core::PathVerb::Quad: return 4;
        case core::PathVerb::Cubic: return 6;
        case core::PathVerb::Close: return 0;
    }
    return 0;
}

bool elements_match(const core::PathElement& a, const core::PathElement& b) {
    if (a.verb != b.verb) return false;
    const std::size_t n = coordinate_count(a.verb);
    for (std::size_t i = 0; i < n; ++i) {
        // Even i reads the x of point i / 2 and odd i its y; for a quad, i = 0..3 reads p[0].x,
        // p[0].y, p[1].x, p[1].y.
        const double da = i % 2 == 0 ? a.p[i / 2].x - b.p[i / 2].x : a.p[i / 2].y - b.p[i / 2].y;
        if (!(std::abs(da) < 0.01)) return false;  // a NaN difference counts as a change
    }
    return true;
}

// The measures of the coarse comparison; with no contours the area stays 0 and the box keeps its
// default.
struct CoarseShape {
    std::size_t contours = 0;
    double area = 0;
    core::Rect box;
};

CoarseShape coarse_shape(const core::Path& path) {
    CoarseShape shape;
    shape.contours = path_contour_count(path);
    if (shape.contours == 0) return shape;
    // The absolute value makes the area independent of winding direction.
    shape.area = std::abs(core::path_signed_area(path));
    // The box keeps its default when path_bounds gives none.
    if (auto box = core::path_bounds(path)) shape.box = *box;
    return shape;
}

}  // namespace

std::optional<core::Path> item_outline(const LoadedFont& font, std::string_view name, std::size_t style) {
    // The pair check comes first, so in joins mode a pair's name is drawn from its shaped glyphs.
    // A glyph whose own outline is none is skipped, so the result may be partial or empty rather
    // than none.
    if (auto pair = pair_of(font, name)) {
        std::shared_ptr<const ShapedPair> shaped = shaped_pair(font, *pair, style);
        if (!shaped) return std::nullopt;
        core::Path out;
        for (const PairGlyph& g : shaped->glyphs)
            if (auto glyph = item_outline(font, g.name, style)) append_placed(out, *glyph, g.x, g.y);
        return out;
    }
    if (style >= font.styles.size()) return std::nullopt;
    const FontStyle& s = font.styles[style];
    // Without a source model the font is made of compiled files, read at the style's location.
    if (!font.model) {
        auto glyph = compiled_glyph(font, name, s);
        if (!glyph) return std::nullopt;
        return core::glyph_outline_at(*glyph->first->font, glyph->second, s.location);
    }
    const core::Layer* layer = source_layer(*font.model, name, s);
    if (!layer) return std::nullopt;
    core::Path out;
    // The layer is drawn with an identity transform, so the outline stays in the glyph's own
    // frame.
    core::append_layer_outline(*font.model, *layer, s.master_id, core::Affine{}, 0, out);
    return out;
}

core::Path item_outline_at(const LoadedFont& font, std::size_t item, std::size_t style) {
    // Both an index past the end and a none outline come back as an empty path, so callers of this
    // form cannot tell them apart.
    if (item >= font.items.size()) return {};
    return item_outline(font, font.items[item].name, style).value_or(core::Path{});
}

// Each contour starts with a move-to, so counting move elements counts contours.
std::size_t path_contour_count(const core::Path& path) {
    return static_cast<std::size_t>(std::count_if(path.elements.begin(), path.elements.end(),
                                                  [](const core::PathElement& e) { return e.verb == core::PathVerb::Move; }));
}

std::size_t item_contour_count(const LoadedFont& font, std::size_t item, std::size_t style) {
    return path_contour_count(item_outline_at(font, item, style));
}

std::optional<double> item_advance(const LoadedFont& font, std::string_view name, std::size_t style) {
    // Dispatches the same way as item_outline; for a pair the advance is the sum of its kept
    // glyphs' advances.
    if (auto pair = pair_of(font, name)) {
        std::shared_ptr<const ShapedPair> shaped = shaped_pair(font, *pair, style);
        if (!shaped) return std::nullopt;
        return shaped->advance;
    }
    if (style >= font.styles.size()) return std::nullopt;
    const FontStyle& s = font.styles[style];
    if (!font.model) {
        auto glyph = compiled_glyph(font, name, s);
        if (!glyph) return std::nullopt;
        return core::glyph_advance_at(*glyph->first->font, glyph->second, s.location);
    }
    const core::Layer* layer = source_layer(*font.model, name, s);
    if (!layer) return std::nullopt;
    return layer->width;
}

double item_advance_at(const LoadedFont& font, std::size_t item, std::size_t style) {
    // 0 both past the end and when item_advance gives none.
    if (item >= font.items.size()) return 0;
    return item_advance(font, font.items[item].name, style).value_or(0);
}

std::optional<std::string> glyph_name_for_char(const LoadedFont& font, std::uint32_t c) {
    auto hit = font.char_map.find(c);
    const std::vector<ReviewItem>& items = glyph_items(font);
    // The map's index is checked against the current glyph item list before the name is copied
    // out.
    if (!hit || *hit >= items.size()) return std::nullopt;
    return items[*hit].name;
}

bool font_maps_char(const LoadedFont& font, std::uint32_t c) { return font.char_map.contains(c); }

std::vector<NamedGlyph> shape_with_font(const core::ShapingFont& font, std::string_view text,
                                        const std::vector<core::FeatureToggle>& toggles,
                                        const std::vector<core::AxisSetting>& location,
                                        const std::vector<std::string>& names) {
    const std::vector<core::ShapedGlyph> run = core::shape_text(font, text, toggles, location, std::nullopt);
    std::vector<NamedGlyph> glyphs;
    glyphs.reserve(run.size());
    // The pen sums the advances before each glyph: advances 500 and 300 give pen_x 0 and 500, and
    // the pen ends at 800.
    double pen = 0;
    for (const core::ShapedGlyph& g : run) {
        // A glyph id past the name list gets an empty name rather than failing.
        std::string name = g.glyph_id < names.size() ? names[g.glyph_id] : std::string();
        glyphs.push_back({std::move(name), pen, g.x_offset, g.y_offset, g.x_advance, g.cluster});
        pen += g.x_advance;
    }
    return glyphs;
}

std::optional<std::vector<NamedGlyph>> shape_in_style(const LoadedFont& font, std::size_t style, std::string_view text,
                                                      const std::vector<core::FeatureToggle>& toggles) {
    if (style >= font.styles.size()) return std::nullopt;
    const FontStyle& s = font.styles[style];
    if (!font.model) {
        // A compiled style needs a file index in range and a loaded font in that file.
        if (s.font_index >= font.compiled.size() || !font.compiled[s.font_index].font) return std::nullopt;
        const CompiledFont& file = font.compiled[s.font_index];
        return shape_with_font(*file.font, text, toggles, s.location, file.glyph_names());
    }
    // The context is shared: it stays alive for this call even if the slot lets go.
    std::shared_ptr<const CompiledContext> context = font.compile ? font.compile->context() : nullptr;
    if (!context) return std::nullopt;
    if (const auto* variable = std::get_if<VariableContext>(context.get()))
        return shape_with_font(variable->font, text, toggles, s.location, variable->font.glyph_names);
    if (const auto* parts = std::get_if<DiscreteContext>(context.get())) {
        // The style index is used directly as the master index; an empty entry marks a master with
        // no compiled font.
        if (style >= parts->font_of_master.size() || !parts->font_of_master[style]) return std::nullopt;
        const core::ShapingFont& part = parts->fonts[*parts->font_of_master[style]];
        return shape_with_font(part, text, toggles, s.location, part.glyph_names);
    }
    // With the variable and discrete cases handled, the context is read as a PerMasterContext.
    const auto& masters = std::get<PerMasterContext>(*context).fonts;
    if (style >= masters.size() || !masters[style]) return std::nullopt;
    // Each master font is shaped with an empty location, not the style's.
    return shape_with_font(*masters[style], text, toggles, {}, masters[style]->glyph_names);
}

std::optional<ShapedWidth> shaped_text_width(const LoadedFont& font, std::size_t style, std::string_view text,
                                             const std::vector<core::FeatureToggle>& toggles) {
    auto run = shape_in_style(font, style, text, toggles);
    if (!run) return std::nullopt;
    ShapedWidth out;
    out.glyphs.reserve(run->size());
    for (NamedGlyph& g : *run) {
        // Each glyph is placed at pen_x + x_offset, and the run's advance is the sum of all glyph
        // advances.
        out.glyphs.push_back({std::move(g.name), g.pen_x + g.x_offset, g.y_offset});
        out.advance += g.advance;
    }
    return out;
}

std::shared_ptr<const ShapedPair> shaped_pair(const LoadedFont& font, std::size_t pair, std::size_t style) {
    if (!font.joins_state) return nullptr;
    const JoinsState& joins = *font.joins_state;
    PairCache& cache = *joins.pair_cache;
    {
        // The lock is held only for the look-up and the insert, so two threads can shape one pair
        // at once; the later insert replaces the earlier result, and both callers still get a
        // usable result.
        std::lock_guard lock(cache.mutex);
        if (auto hit = cache.pairs.find({pair, style}); hit != cache.pairs.end()) return hit->second;
    }
    // The pair index is checked only on a cache miss; a cached key was stored after passing this
    // check.
    if (pair >= joins.pairs.size()) return nullptr;
    // The text is built only from code points the font maps; start and end mark the pair's own
    // bytes among its companions, and second_start marks its second letter.
    const PairText text = pair_shaping_text(joins.pairs[pair], [&font](std::uint32_t c) { return font_maps_char(font, c); });
    auto run = shape_in_style(font, style, text.text, {});
    if (!run) return nullptr;

    std::vector<const NamedGlyph*> kept;
    for (const NamedGlyph& g : *run)
        if (g.cluster >= text.start && g.cluster < text.end) kept.push_back(&g);
    // Nothing is cached when no glyph is kept or shaping failed, so a later call shapes again.
    if (kept.empty()) return nullptr;
    // The smallest pen_x among kept glyphs becomes x = 0: kept pen_x 1200 and 1500 give x 0 and
    // 300 before offsets.
    double origin = kept.front()->pen_x;
    for (const NamedGlyph* g : kept) origin = std::min(origin, g->pen_x);
    auto shaped = std::make_shared<ShapedPair>();
    // The pair counts as a ligature until some kept glyph's cluster reaches the second letter, so
    // one glyph covering both letters leaves it true.
    shaped->ligature = true;
    for (const NamedGlyph* g : kept) {
        const bool second = g->cluster >= text.second_start;
        shaped->glyphs.push_back({g->name, g->pen_x - origin + g->x_offset, g->y_offset, second});
        shaped->advance += g->advance;
        if (second) shaped->ligature = false;
    }
    std::lock_guard lock(cache.mutex);
    cache.pairs.insert_or_assign({pair, style}, shaped);
    return shaped;
}

std::optional<PairOutlines> pair_outlines(const LoadedFont& font, std::size_t pair, std::size_t style) {
    std::shared_ptr<const ShapedPair> shaped = shaped_pair(font, pair, style);
    if (!shaped) return std::nullopt;
    PairOutlines out;
    out.ligature = shaped->ligature;
    for (const PairGlyph& g : shaped->glyphs)
        if (auto glyph = item_outline(font, g.name, style)) append_placed(g.second ? out.second : out.first, *glyph, g.x, g.y);
    return out;
}

bool outlines_differ(const core::Path& a, const core::Path& b, bool strict) {
    if (strict) {
        if (a.elements.size() != b.elements.size()) return true;
        for (std::size_t i = 0; i < a.elements.size(); ++i)
            if (!elements_match(a.elements[i], b.elements[i])) return true;
        return false;
    }
    const CoarseShape sa = coarse_shape(a);
    const CoarseShape sb = coarse_shape(b);
    // Exactly one empty outline is a difference; two empty outlines are equal whatever their other
    // measures.
    if ((sa.contours == 0) != (sb.contours == 0)) return true;
    if (sa.contours == 0) return false;
    if (sa.contours != sb.contours) return true;
    // The tolerance is 0.4 % of the largest of both areas and 1: areas 1000 and 1003 match (3 ≤
    // 4), 1000 and 1005 differ; areas 0.2 and 0.9 differ, since 0.7 > 0.004.
    if (std::abs(sa.area - sb.area) > 0.004 * std::max({sa.area, sb.area, 1.0})) return true;
    const double edges[4][2] = {{sa.box.x0, sb.box.x0}, {sa.box.y0, sb.box.y0}, {sa.box.x1, sb.box.x1}, {sa.box.y1, sb.box.y1}};
    // Each of the four box edges may move by at most 2 units; a shift of 2.5 on any one edge is a
    // difference.
    return std::any_of(std::begin(edges), std::end(edges), [](const double (&e)[2]) { return std::abs(e[0] - e[1]) > 2; });
}

}  // namespace control
