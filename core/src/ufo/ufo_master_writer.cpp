#include "ufo/ufo_master_writer.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <limits>

#include "brush/ink.h"
#include "brush/offset_ink.h"
#include "brush/stamp.h"
#include "edit/orient.h"
#include "features/feature_tokens.h"
#include "geometry/curve_measure.h"
#include "geometry/path_ops.h"
#include "model/designspace_sources.h"
#include "model/location.h"
#include "model/names.h"
#include "model/outline.h"
#include "ufo/compiler_lib.h"
#include "ufo/metric_keys.h"

namespace core {

namespace {

/// Halves away from zero, saturated to 32 bits; NaN gives 0.
std::int64_t round_metric(double value) {
    if (std::isnan(value)) return 0;
    const double r = std::round(value);
    constexpr double lo = std::numeric_limits<std::int32_t>::min(), hi = std::numeric_limits<std::int32_t>::max();
    return static_cast<std::int64_t>(std::clamp(r, lo, hi));
}

bool unicode_scalar(std::uint32_t c) { return c < 0x110000 && (c < 0xD800 || c > 0xDFFF); }

UfoPointType point_type(NodeKind kind) {
    switch (kind) {
        case NodeKind::Move: return UfoPointType::Move;
        case NodeKind::Line: return UfoPointType::Line;
        case NodeKind::Curve: return UfoPointType::Curve;
        case NodeKind::Off: return UfoPointType::OffCurve;
    }
    return UfoPointType::OffCurve;
}

void add_metric_key(OutPlist::Dict& lib, const std::optional<std::string>& value, std::string_view ours,
                    std::string_view glyphs_editor) {
    if (!value) return;
    lib.insert_or_assign(std::string(ours), OutPlist(*value));
    lib.insert_or_assign(std::string(glyphs_editor), OutPlist(*value));
}

/// OS/2 Windows ascent and descent: the tallest and deepest exported drawing
/// of the master, allowing for a mark stacked on the highest "top" anchor or
/// hung from the lowest "bottom" anchor.
std::pair<std::int64_t, std::int64_t> windows_metrics(const Font& font, const Master& master,
                                                     const MasterComponents& links) {
    double lowest = 0, highest = 0;
    double top_anchor = std::numeric_limits<double>::lowest(), mark_height = 0;
    double bottom_anchor = std::numeric_limits<double>::max(), mark_depth = 0;
    for (std::size_t i = 0; i < font.glyphs.size(); ++i) {
        const Glyph& glyph = font.glyphs[i];
        if (!glyph.exported) continue;
        auto it = glyph.layers.find(master.id);
        if (it == glyph.layers.end()) continue;
        const std::optional<Rect>& box = links.bounds[i];
        if (!box) continue;
        lowest = std::min(lowest, box->y0);
        highest = std::max(highest, box->y1);
        for (const Anchor& a : it->second.anchors) {
            if (a.name == "top") top_anchor = std::max(top_anchor, a.y);
            else if (a.name == "_top") mark_height = std::max(mark_height, box->y1 - a.y);
            else if (a.name == "bottom") bottom_anchor = std::min(bottom_anchor, a.y);
            else if (a.name == "_bottom") mark_depth = std::max(mark_depth, a.y - box->y0);
        }
    }
    double top = highest, bottom = lowest;
    if (mark_height > 0 && top_anchor != std::numeric_limits<double>::lowest())
        top = std::max(highest, top_anchor + mark_height);
    if (mark_depth > 0 && bottom_anchor != std::numeric_limits<double>::max())
        bottom = std::min(lowest, bottom_anchor - mark_depth);
    // The OS/2 fields are 16-bit unsigned: a larger value would not survive the
    // compiler, so it is clamped here, where the reason is known.
    auto clamp_u16 = [](double v) -> std::int64_t {
        if (std::isnan(v)) return 0;
        return static_cast<std::int64_t>(std::clamp(std::ceil(v), 0.0, 65535.0));
    };
    return {clamp_u16(std::max(master.ascender, top)), clamp_u16(-std::min(master.descender, bottom))};
}

OutPlist::Dict font_info(const Font& font, const Master& master, const MasterComponents& links) {
    const Info& info = font.info;
    OutPlist::Dict d;
    auto text_if_set = [&d](const char* key, const std::string& value) {
        if (!value.empty()) d.emplace(key, OutPlist(value));
    };
    d.emplace("familyName", OutPlist(info.family));
    d.emplace("styleName", OutPlist(master.name));
    d.emplace("unitsPerEm", OutPlist(std::int64_t{info.upm}));
    d.emplace("versionMajor", OutPlist(std::int64_t{info.version_major}));
    d.emplace("versionMinor", OutPlist(std::int64_t{info.version_minor}));
    text_if_set("copyright", info.copyright);
    text_if_set("openTypeNameDesigner", info.designer);
    text_if_set("openTypeNameDesignerURL", info.designer_url);
    text_if_set("openTypeNameManufacturer", info.manufacturer);
    text_if_set("openTypeNameManufacturerURL", info.manufacturer_url);
    text_if_set("openTypeNameLicense", info.license);
    text_if_set("openTypeNameLicenseURL", info.license_url);
    text_if_set("openTypeNameDescription", info.description);
    text_if_set("openTypeOS2VendorID", info.vendor_id);
    d.emplace("ascender", plist_number(master.ascender));
    d.emplace("descender", plist_number(master.descender));
    d.emplace("xHeight", plist_number(master.x_height));
    d.emplace("capHeight", plist_number(master.cap_height));
    d.emplace("italicAngle", plist_number(master.italic_angle));
    d.emplace("openTypeHheaAscender", OutPlist(round_metric(master.ascender)));
    d.emplace("openTypeOS2TypoAscender", OutPlist(round_metric(master.ascender)));
    d.emplace("openTypeHheaDescender", OutPlist(round_metric(master.descender)));
    d.emplace("openTypeOS2TypoDescender", OutPlist(round_metric(master.descender)));
    d.emplace("openTypeHheaLineGap", OutPlist(round_metric(master.line_gap)));
    d.emplace("openTypeOS2TypoLineGap", OutPlist(round_metric(master.line_gap)));
    const auto [ascent, descent] = windows_metrics(font, master, links);
    d.emplace("openTypeOS2WinAscent", OutPlist(ascent));
    d.emplace("openTypeOS2WinDescent", OutPlist(descent));
    d.emplace("openTypeOS2WeightClass", OutPlist(std::int64_t{weight_from_style_name(master)}));
    d.emplace("openTypeOS2Selection", OutPlist(OutPlist::Array{OutPlist(7)}));  // use typographic metrics
    d.emplace("postscriptFontName", OutPlist(ufo_file_stem(info.family, master.name)));
    return d;
}

bool group_has_font_glyph(const Font& font, const std::vector<std::string>& members) {
    return std::any_of(members.begin(), members.end(),
                       [&](const std::string& m) { return find_glyph_index(font, m).has_value(); });
}

using Groups = std::map<std::string, std::vector<std::string>>;

bool kerning_side_resolves(const Font& font, const Groups& groups, const std::string& side) {
    if (!side.starts_with("public.kern")) return find_glyph_index(font, side).has_value();
    auto it = groups.find(side);
    return it != groups.end() && group_has_font_glyph(font, it->second);
}

}  // namespace

std::vector<UfoContour> contours_to_ufo(const std::vector<Contour>& contours, bool for_compile) {
    std::vector<UfoContour> out;
    out.reserve(contours.size());
    for (const Contour& contour : contours) {
        if (contour.nodes.empty()) continue;
        if (for_compile) {
            // The compiler can neither fill an open skeleton nor a lone point.
            const auto on_curve = std::count_if(contour.nodes.begin(), contour.nodes.end(),
                                                [](const Node& n) { return n.kind != NodeKind::Off; });
            if (!contour.closed || on_curve < 2) continue;
        }
        UfoContour c;
        c.points.reserve(contour.nodes.size());
        for (const Node& n : contour.nodes) c.points.push_back({n.x, n.y, point_type(n.kind), n.smooth});
        out.push_back(std::move(c));
    }
    return out;
}

OutGlyph layer_to_ufo_glyph(const Glyph& glyph, const Layer& layer, bool for_compile) {
    OutGlyph out;
    out.name = glyph.name;
    out.width = for_compile && glyph.no_advance_in_build ? 0 : layer.width;
    for (std::uint32_t c : glyph.unicodes)
        if (unicode_scalar(c) && std::find(out.unicodes.begin(), out.unicodes.end(), c) == out.unicodes.end())
            out.unicodes.push_back(c);
    out.note = glyph.note;
    out.contours = contours_to_ufo(layer.contours, for_compile);
    for (const Component& c : layer.components)
        if (valid_glyph_name(c.base)) out.components.push_back({c.base, c.xform});
    for (const Anchor& a : layer.anchors) {
        UfoAnchor anchor{std::nullopt, a.x, a.y};
        if (valid_glyph_name(a.name)) anchor.name = a.name;
        out.anchors.push_back(std::move(anchor));
    }
    add_metric_key(out.lib, layer.lsb_key, lsb_key_lib_key, glyphs_lsb_key_lib_key);
    add_metric_key(out.lib, layer.rsb_key, rsb_key_lib_key, glyphs_rsb_key_lib_key);
    add_metric_key(out.lib, layer.width_key, width_key_lib_key, glyphs_width_key_lib_key);
    return out;
}

namespace {

/// The layer's own drawing, brush strokes widened by half the widest brush.
std::optional<Rect> own_bounds(const Layer& layer) {
    Path path;
    for (const Contour& c : layer.contours) append_contour_to_path(c, path);
    std::optional<Rect> box = path.empty() ? std::nullopt : path_bounds(path);
    if (box && layer.ink) {
        double widest = layer.ink->max;
        for (const Contour& c : layer.contours)
            if (c.ink) widest = std::max(widest, c.ink->max);
        const double half = widest / 2;
        box->x0 -= half, box->y0 -= half, box->x1 += half, box->y1 += half;
    }
    return box;
}

/// `box` grown by the corners of `inner` placed by the component's transform.
void include_placed(std::optional<Rect>& box, const Rect& inner, const Component& component) {
    const Affine m = Affine::from_array(component.xform);
    Rect moved{};
    bool first = true;
    for (Point corner : {Point{inner.x0, inner.y0}, Point{inner.x1, inner.y0}, Point{inner.x0, inner.y1},
                         Point{inner.x1, inner.y1}}) {
        const Point q = m.apply(corner);
        if (first) moved = {q.x, q.y, q.x, q.y}, first = false;
        else moved.include(q);
    }
    if (box) box->include(moved);
    else box = moved;
}

bool left_out(const std::vector<std::string>& cut, const std::string& base) {
    return std::find(cut.begin(), cut.end(), base) != cut.end();
}

}  // namespace

MasterComponents master_components(const Font& font, std::string_view master_id) {
    const std::size_t n = font.glyphs.size();
    MasterComponents out;
    out.cut.resize(n);
    out.bounds.resize(n);
    const std::string id(master_id);
    std::vector<const Layer*> layers(n, nullptr);
    for (std::size_t i = 0; i < n; ++i)
        if (auto it = font.glyphs[i].layers.find(id); it != font.glyphs[i].layers.end()) layers[i] = &it->second;
    const auto base_of = [&](const Component& c) -> std::optional<std::size_t> {
        std::optional<std::size_t> b = find_glyph_index(font, c.base);
        if (!b || *b >= n || !layers[*b]) return std::nullopt;
        return b;
    };

    // Walked with an explicit stack: a long chain of components in a hostile
    // file must not exhaust the thread's own.
    enum class Mark : std::uint8_t { New, OnChain, Done };
    std::vector<Mark> mark(n, Mark::New);
    struct Step {
        std::size_t glyph;
        std::size_t next;  ///< the next component to follow
    };
    std::vector<Step> chain;
    for (std::size_t root = 0; root < n; ++root) {
        if (!layers[root] || mark[root] != Mark::New) continue;
        mark[root] = Mark::OnChain;
        chain.push_back({root, 0});
        while (!chain.empty()) {
            const std::size_t g = chain.back().glyph;
            const std::vector<Component>& components = layers[g]->components;
            if (chain.back().next < components.size()) {
                const Component& c = components[chain.back().next++];
                const std::optional<std::size_t> b = base_of(c);
                if (!b) continue;
                if (mark[*b] == Mark::OnChain) {
                    if (!left_out(out.cut[g], c.base)) out.cut[g].push_back(c.base);
                } else if (mark[*b] == Mark::New) {
                    mark[*b] = Mark::OnChain;
                    chain.push_back({*b, 0});
                }
                continue;
            }
            // Every base still linked is done by now: its extent is final.
            std::optional<Rect> box = own_bounds(*layers[g]);
            for (const Component& c : components) {
                const std::optional<std::size_t> b = base_of(c);
                if (b && !left_out(out.cut[g], c.base) && out.bounds[*b]) include_placed(box, *out.bounds[*b], c);
            }
            out.bounds[g] = box;
            mark[g] = Mark::Done;
            chain.pop_back();
        }
    }
    return out;
}

std::optional<Rect> glyph_bounds(const Font& font, const Layer& layer, std::string_view master_id) {
    const MasterComponents links = master_components(font, master_id);
    const std::string id(master_id);
    for (std::size_t i = 0; i < font.glyphs.size(); ++i)
        if (auto it = font.glyphs[i].layers.find(id); it != font.glyphs[i].layers.end() && &it->second == &layer)
            return links.bounds[i];
    // A layer outside the font: no component can lead back to it.
    std::optional<Rect> box = own_bounds(layer);
    for (const Component& c : layer.components) {
        const std::optional<std::size_t> b = find_glyph_index(font, c.base);
        if (b && *b < links.bounds.size() && links.bounds[*b]) include_placed(box, *links.bounds[*b], c);
    }
    return box;
}

std::vector<std::string> component_cycle_report(const Font& font) {
    std::vector<std::vector<std::string>> left(font.glyphs.size());
    for (const Master& master : font.masters) {
        const MasterComponents links = master_components(font, master.id);
        for (std::size_t i = 0; i < links.cut.size(); ++i)
            for (const std::string& base : links.cut[i])
                if (!left_out(left[i], base)) left[i].push_back(base);
    }
    std::vector<std::string> lines;
    for (std::size_t i = 0; i < left.size(); ++i) {
        if (left[i].empty()) continue;
        std::string line = "glyphe " + font.glyphs[i].name + " : composant(s) ";
        for (std::size_t k = 0; k < left[i].size(); ++k) line += (k > 0 ? ", " : "") + left[i][k];
        line += " omis, ils referment une boucle de composants";
        lines.push_back(std::move(line));
    }
    return lines;
}

std::uint32_t weight_from_style_name(const Master& master) {
    if (auto it = master.location.find("wght"); it != master.location.end()) {
        const double r = std::isnan(it->second) ? 0 : std::max(0.0, std::round(it->second));
        if (r == 0) return 1;
        return r < 1000 ? static_cast<std::uint32_t>(r) : 1000;
    }
    static const std::pair<const char*, std::uint32_t> words[] = {
        {"thin", 100},       {"hairline", 100},   {"extralight", 200}, {"extra light", 200},
        {"ultralight", 200}, {"semibold", 600},   {"semi bold", 600},  {"demibold", 600},
        {"extrabold", 800},  {"extra bold", 800}, {"ultrabold", 800},  {"light", 300},
        {"medium", 500},     {"bold", 700},       {"black", 900},      {"heavy", 900},
    };
    const std::string name = lower_case_text(master.name);
    for (const auto& [word, weight] : words)
        if (name.find(word) != std::string::npos) return weight;
    return 400;
}

std::string ufo_file_stem(std::string_view family, std::string_view style) {
    std::string stem = ascii_slug(family);
    if (stem.empty()) stem = "Fonte";
    const std::string s = ascii_slug(style);
    if (!s.empty()) stem += "-" + s;
    if (stem.size() > 63) stem.resize(63);
    return stem;
}

std::string sanitize_file_stem(std::string_view name) {
    std::string out;
    for_each_character(name, [&out](std::int32_t c, std::string_view bytes) {
        const std::string slug = c < 0 ? std::string() : ascii_slug(bytes);
        if (!slug.empty()) out += slug;
        else out += c == '-' ? '-' : '_';
    });
    return out.empty() ? "Fonte" : out;
}

namespace {

Layer inked_strokes(const Glyph& glyph, const Layer& layer, const Layer* reference);

std::size_t closed_count(const Layer& layer) {
    return static_cast<std::size_t>(std::count_if(layer.contours.begin(), layer.contours.end(),
                                                  [](const Contour& c) { return c.closed && !c.nodes.empty(); }));
}

}  // namespace

Layer inked_contours(const Glyph& glyph, const Layer& layer, const Layer* reference) {
    Layer out = inked_strokes(glyph, layer, reference);
    // The layer's own closed contours come first, in order: each is turned so
    // that they fill what the screen fills beneath the strokes, as the
    // reference (or the layer) decides for all.
    const bool decided = reference && closed_count(*reference) == closed_count(layer);
    const std::vector<bool> turn = closed_contours_against_fill(decided ? reference->contours : layer.contours);
    std::size_t k = 0;
    for (Contour& c : out.contours) {
        if (k == turn.size()) break;
        if (!c.closed || c.nodes.empty()) continue;
        if (turn[k++]) reverse_contour(c);
    }
    return out;
}

namespace {

Layer inked_strokes(const Glyph& glyph, const Layer& layer, const Layer* reference) {
    std::vector<const Layer*> layers;
    for (const auto& [id, l] : glyph.layers) layers.push_back(&l);
    const CornerPlan plan = shared_corner_plan(layers);
    if (!reference || !reference->ink) return offset_ink_layer(layer, plan);
    ShapePlan shapes = run_shapes(*reference, plan);
    // Every master draws each curve in as many parts as the one that needs
    // most, and keeps a ring's hole that any of them has.
    for (const Layer* other : layers)
        if (other != reference && other->ink) widen_shapes(shapes, run_shapes(*other, plan));
    Layer out = offset_ink_layer(layer, plan, &shapes);
    // Every master has the same structure, so each comes to the same counts.
    std::size_t points = 0;
    for (const Contour& c : out.contours) points += c.nodes.size();
    if (points <= kMostGlyphPoints) return out;
    keep_within_points(shapes, points, kMostGlyphPoints);
    return offset_ink_layer(layer, plan, &shapes);
}

}  // namespace

const Layer* default_master_layer(const Font& font, const Glyph& glyph) {
    // A location that names no axis stands at every axis default.
    const Master* master = nearest_master(font, Location{});
    if (!master) return nullptr;
    const auto it = glyph.layers.find(master->id);
    return it == glyph.layers.end() ? nullptr : &it->second;
}

namespace {

/// The largest coordinate a TrueType outline can hold, either way.
constexpr double kTrueTypeLimit = 32767;

/// How far a stroke's ink reaches from its centre line: half its widest
/// width, out to the corner of a broad nib.
double ink_reach(const Contour& stroke, const Brush& brush) {
    double widest = 1;
    for (const Node& n : stroke.nodes) widest = std::max(widest, stroke_width(brush, node_pressure(n)));
    const double half = widest / 2;
    return brush.nib == Nib::Broad ? std::hypot(half, std::max(brush.edge, 1.0) / 2) : half;
}

/// Whether the stroke's ink may reach past the TrueType range: the curves
/// keep within their nodes' hull, the ink within its reach of them.
bool ink_leaves_truetype_range(const Contour& stroke, const Brush& brush) {
    const double reach = ink_reach(stroke, brush);
    return std::any_of(stroke.nodes.begin(), stroke.nodes.end(), [&](const Node& n) {
        return !(std::abs(n.x) + reach <= kTrueTypeLimit && std::abs(n.y) + reach <= kTrueTypeLimit);
    });
}

/// Whether a cut end may carry the stroke's ink past the TrueType range: the
/// inkers run a cut end on past its node by 1.5 half-widths and 2 units, and
/// the run-on's footprint reaches further still.
bool cut_may_leave_truetype_range(const Contour& stroke, const Brush& brush) {
    const double reach = ink_reach(stroke, brush);
    return std::any_of(stroke.nodes.begin(), stroke.nodes.end(), [&](const Node& n) {
        if (!n.cap) return false;
        const double far = 1.5 * stroke_width(brush, node_pressure(n)) / 2 + 2 + reach;
        return !(std::abs(n.x) + far <= kTrueTypeLimit && std::abs(n.y) + far <= kTrueTypeLimit);
    });
}

/// Whether the stroke, inked alone as the export inks it, leaves the range.
bool inked_stroke_leaves_truetype_range(const Contour& stroke, const Layer& layer, bool several_masters) {
    Layer alone = layer;
    alone.contours = {stroke};
    const Layer inked = several_masters ? offset_ink_layer(alone, std::nullopt) : ink_layer_for_export(alone);
    Path path;
    for (const Contour& c : inked.contours) append_contour_to_path(c, path);
    const std::optional<Rect> box = path_bounds(path);
    return box && !(std::max({-box->x0, box->x1, -box->y0, box->y1}) <= kTrueTypeLimit);
}

/// Per stroke (open contour) of a brush layer, in order, why export leaves it
/// out, or nothing: the inkers refuse it (as the screen does), or its ink
/// would not fit a TrueType outline. The reason reads on from "trait ignoré".
std::vector<std::optional<std::string>> strokes_left_out(const Font& font, const Layer& layer) {
    std::vector<std::optional<std::string>> out;
    for (const Contour& c : layer.contours) {
        if (c.closed) continue;
        const Brush& brush = c.ink ? *c.ink : *layer.ink;
        std::optional<std::string>& why = out.emplace_back();
        if (const auto refused = stroke_refusal(c, brush)) {
            why = " (" + *refused + ")";
        } else if (ink_leaves_truetype_range(c, brush) ||
                   (cut_may_leave_truetype_range(c, brush) &&
                    inked_stroke_leaves_truetype_range(c, layer, font.masters.size() >= 2))) {
            char text[96];
            std::snprintf(text, sizeof text, ", son encre dépasserait les coordonnées TrueType (±%.0f)", kTrueTypeLimit);
            why = text;
        }
    }
    return out;
}

std::vector<bool> marked(const std::vector<std::optional<std::string>>& reasons) {
    std::vector<bool> out;
    for (const auto& why : reasons) out.push_back(why.has_value());
    return out;
}

/// The name the lines give a layer of the glyph: its master's, else its id.
std::string layer_name(const Font& font, const std::string& id) {
    const Master* master = find_master(font, id);
    return master ? master->name : id;
}

/// The line that says a stroke is left out of one layer's export, naming the
/// glyph and, where the font has several masters, the master.
void report_left_out(const Font& font, const Glyph& glyph, const std::string& layer_id, const std::string& why) {
    const std::string where =
        font.masters.size() >= 2 && !layer_id.empty() ? " dans le master " + layer_name(font, layer_id) : "";
    report_stroke_left_out(glyph.name, where, why);
}

bool any_of_them(const std::vector<bool>& v) { return std::find(v.begin(), v.end(), true) != v.end(); }

/// The layer without the marked strokes.
void leave_out_strokes(Layer& layer, const std::vector<bool>& marked) {
    std::size_t stroke = 0;
    std::erase_if(layer.contours, [&](const Contour& c) { return !c.closed && marked[stroke++]; });
}

}  // namespace

Layer layer_for_export(const Font& font, const Glyph& glyph, const Layer& layer) {
    if (!layer.ink) return layer;
    std::string own_id;
    for (const auto& [id, l] : glyph.layers)
        if (&l == &layer) own_id = id;
    const std::vector<std::optional<std::string>> own_reasons = strokes_left_out(font, layer);
    for (const auto& why : own_reasons)
        if (why) report_left_out(font, glyph, own_id, *why);
    std::vector<bool> left = marked(own_reasons);
    if (font.masters.size() < 2) {
        if (!any_of_them(left)) return ink_layer_for_export(layer);
        Layer kept = layer;
        leave_out_strokes(kept, left);
        return ink_layer_for_export(kept);
    }
    // A stroke that one master leaves out is left out of every master with as
    // many strokes, so that they keep one structure; this layer's line names
    // the master that refused it.
    std::vector<std::vector<bool>> marks;
    std::vector<std::string> refused_in(left.size());
    for (const auto& [id, l] : glyph.layers) {
        marks.push_back(l.ink ? marked(strokes_left_out(font, l)) : std::vector<bool>{});
        if (marks.back().size() != left.size()) continue;
        for (std::size_t i = 0; i < left.size(); ++i)
            if (marks.back()[i] && !own_reasons[i] && refused_in[i].empty()) refused_in[i] = layer_name(font, id);
        for (std::size_t i = 0; i < left.size(); ++i) left[i] = left[i] || marks.back()[i];
    }
    for (std::size_t i = 0; i < refused_in.size(); ++i)
        if (!refused_in[i].empty()) report_left_out(font, glyph, own_id, ", car refusé dans le master " + refused_in[i]);
    if (!any_of_them(left) &&
        std::none_of(marks.begin(), marks.end(), [](const std::vector<bool>& m) { return any_of_them(m); }))
        return inked_contours(glyph, layer, default_master_layer(font, glyph));
    Glyph kept = glyph;
    const Layer* own = nullptr;
    std::size_t k = 0;
    for (auto& [id, l] : kept.layers) {
        std::vector<bool>& m = marks[k];
        if (l.ink && m.size() == left.size()) m = left;
        if (l.ink) leave_out_strokes(l, m);
        if (&glyph.layers.at(id) == &layer) own = &l;
        ++k;
    }
    if (!own) {
        Layer alone = layer;
        leave_out_strokes(alone, left);
        return inked_contours(kept, alone, default_master_layer(font, kept));
    }
    return inked_contours(kept, *own, default_master_layer(font, kept));
}

const std::map<std::string, std::vector<std::string>>& master_groups(const Font& font, const Master& master) {
    return master.own_groups ? *master.own_groups : font.groups;
}

OutUfo write_ufo_master(const Font& font, const Master& master, bool for_compile, const WriteStopped& stopped) {
    OutUfo ufo;
    const MasterComponents links = master_components(font, master.id);
    ufo.fontinfo = font_info(font, master, links);

    std::vector<std::string> order, skipped;
    std::vector<OutGlyph> background;
    for (std::size_t i = 0; i < font.glyphs.size(); ++i) {
        const Glyph& glyph = font.glyphs[i];
        if (stopped && i % 64 == 0 && stopped()) return ufo;
        if (!valid_glyph_name(glyph.name)) continue;
        auto it = glyph.layers.find(master.id);
        // A stand-in holds no drawing of the source: the glyph is not in this master.
        if (it == glyph.layers.end() || is_stand_in(it->second)) continue;
        const Layer& layer = it->second;
        std::optional<Layer> inked;
        const Layer& drawn = layer.ink ? inked.emplace(layer_for_export(font, glyph, layer)) : layer;
        OutGlyph out = layer_to_ufo_glyph(glyph, drawn, for_compile);
        // The compiler would follow a cycle until it gives up on the whole font.
        std::erase_if(out.components, [&](const auto& c) { return left_out(links.cut[i], c.base); });
        insert_ufo_glyph(ufo, "public.default", std::move(out));
        if (!for_compile && !layer.background.empty()) {
            OutGlyph back;
            back.name = glyph.name;
            back.width = layer.width;
            back.contours = contours_to_ufo(layer.background, false);
            background.push_back(std::move(back));
        }
        order.push_back(glyph.name);
        if (!glyph.exported) skipped.push_back(glyph.name);
    }
    ufo.lib.emplace("public.glyphOrder", plist_strings(order));
    if (!skipped.empty()) ufo.lib.emplace("public.skipExportGlyphs", plist_strings(skipped));
    add_compiler_lib(master.compiler_lib, ufo.lib);
    if (!background.empty() && add_ufo_layer(ufo, "public.background"))
        for (OutGlyph& g : background) insert_ufo_glyph(ufo, "public.background", std::move(g));

    const Groups& groups = master_groups(font, master);
    for (const auto& [name, members] : groups) {
        if (!valid_glyph_name(name)) continue;
        std::vector<std::string> kept;
        for (const std::string& m : members)
            if (valid_glyph_name(m) && find_glyph_index(font, m)) kept.push_back(m);
        if (!kept.empty()) ufo.groups.emplace(name, std::move(kept));
    }
    for (const auto& [first, seconds] : master.kerning) {
        if (!valid_glyph_name(first) || !kerning_side_resolves(font, groups, first)) continue;
        for (const auto& [second, value] : seconds)
            if (valid_glyph_name(second) && kerning_side_resolves(font, groups, second))
                ufo.kerning[first][second] = value;
    }
    // A Glyphs source's number tokens take this master's values, before the
    // includes are read, as the designer's build has it. The import refuses a file
    // with a token that does not expand; code that holds one all the same stays as
    // written, for the compiler to name.
    const std::string& code = master.own_features ? *master.own_features : font.features;
    if (master.feature_numbers.empty()) {
        ufo.features = code;
    } else {
        Result<std::string> expanded = expand_number_tokens(code, master.feature_numbers);
        ufo.features = expanded ? std::move(*expanded) : code;
    }
    return ufo;
}

}  // namespace core
