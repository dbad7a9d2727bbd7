#include "ufo/ufo_import.h"

#include <algorithm>
#include <cmath>
#include <optional>
#include <unordered_set>

#include "model/outline.h"
#include "ufo/compiler_lib.h"
#include "ufo/metric_keys.h"

namespace core {

namespace {

const std::string* text_value(const XmlPlist& dict, std::string_view key) {
    const XmlPlist* v = dict.find(key);
    return v && v->is_string() ? &v->text : nullptr;
}

std::string text_or(const XmlPlist& dict, std::string_view key, std::string_view fallback) {
    const std::string* v = text_value(dict, key);
    return v ? *v : std::string(fallback);
}

double number_or(const XmlPlist& dict, std::string_view key, double fallback) {
    const XmlPlist* v = dict.find(key);
    return v && v->is_number() ? v->number() : fallback;
}

NodeKind node_kind(UfoPointType t) {
    switch (t) {
    case UfoPointType::Move: return NodeKind::Move;
    case UfoPointType::Line: return NodeKind::Line;
    case UfoPointType::Curve: return NodeKind::Curve;
    case UfoPointType::OffCurve:
    case UfoPointType::QCurve: break;
    }
    return NodeKind::Off;
}

/// A contour drawn with quadratics: one with "qcurve" points, or a closed one
/// with no on-curve point at all (the TrueType way of drawing a closed
/// quadratic loop, which the UFO format reads as quadratic).
bool is_quadratic(const UfoContour& c) {
    bool any_on = false;
    for (const UfoPoint& p : c.points) {
        if (p.type == UfoPointType::QCurve) return true;
        any_on = any_on || p.type != UfoPointType::OffCurve;
    }
    return !any_on && c.closed();
}

void append_contours(const UfoContour& uc, std::vector<Contour>& out) {
    if (uc.points.empty()) return;
    if (is_quadratic(uc)) {
        if (auto path = ufo_contour_to_path(uc)) {
            auto contours = contours_from_path(path->elements);
            for (Contour& c : contours) out.push_back(std::move(c));
        }
        return;
    }
    Contour c;
    c.closed = uc.closed();
    c.nodes.reserve(uc.points.size());
    for (const UfoPoint& p : uc.points) {
        Node n;
        n.x = p.x;
        n.y = p.y;
        n.kind = node_kind(p.type);
        n.smooth = p.smooth;
        c.nodes.push_back(n);
    }
    if (c.closed) {
        auto first_on = std::find_if(c.nodes.begin(), c.nodes.end(),
                                     [](const Node& n) { return n.kind != NodeKind::Off; });
        if (first_on != c.nodes.end()) std::rotate(c.nodes.begin(), first_on, c.nodes.end());
    }
    out.push_back(std::move(c));
}

std::optional<std::string> metric_key(const XmlPlist& lib, std::string_view ours, std::string_view glyphs) {
    const XmlPlist* v = lib.find(ours);
    if (!v) v = lib.find(glyphs);
    if (v && v->is_string() && !v->text.empty()) return v->text;
    return std::nullopt;
}

/// The position of a glyph through an index known to be fresh: a name that
/// is not in it is in no glyph, so no scan of the glyph list is needed.
std::optional<std::size_t> indexed_glyph(const Font& font, std::string_view name) {
    auto it = font.glyph_index.find(name);
    if (it == font.glyph_index.end()) return std::nullopt;
    return it->second;
}

std::uint16_t low_16_bits(std::int64_t v) { return static_cast<std::uint16_t>(static_cast<std::uint64_t>(v) & 0xFFFF); }

}  // namespace

std::vector<std::string_view> lib_names(const XmlPlist& lib, std::string_view key) {
    std::vector<std::string_view> names;
    const XmlPlist* v = lib.find(key);
    if (!v || !v->is_array()) return names;
    names.reserve(v->items.size());
    for (const XmlPlist& item : v->items)
        if (item.is_string()) names.push_back(item.text);
    return names;
}

void read_metric_keys(const XmlPlist& lib, Layer& layer) {
    layer.lsb_key = metric_key(lib, lsb_key_lib_key, glyphs_lsb_key_lib_key);
    layer.rsb_key = metric_key(lib, rsb_key_lib_key, glyphs_rsb_key_lib_key);
    layer.width_key = metric_key(lib, width_key_lib_key, glyphs_width_key_lib_key);
}

Layer layer_from_ufo_glyph(const UfoGlyph& g) {
    Layer layer;
    layer.width = g.width;
    layer.contours.reserve(g.contours.size());
    for (const UfoContour& c : g.contours) append_contours(c, layer.contours);
    layer.components.reserve(g.components.size());
    for (const UfoComponent& c : g.components) layer.components.push_back({c.base, c.xform});
    for (const UfoAnchor& a : g.anchors)
        if (a.name) layer.anchors.push_back({*a.name, a.x, a.y});
    read_metric_keys(g.lib, layer);
    return layer;
}

Master master_from_fontinfo(const UfoSource& ufo, std::string id) {
    const XmlPlist& info = ufo.fontinfo;
    const double upm = number_or(info, "unitsPerEm", 1000);
    Master m;
    m.id = std::move(id);
    m.name = text_or(info, "styleName", "Regular");
    m.ascender = number_or(info, "ascender", 0.8 * upm);
    m.descender = number_or(info, "descender", -0.2 * upm);
    m.x_height = number_or(info, "xHeight", 0.5 * upm);
    m.cap_height = number_or(info, "capHeight", 0.7 * upm);
    m.italic_angle = number_or(info, "italicAngle", 0);
    m.line_gap = number_or(info, "openTypeHheaLineGap", 0);
    m.kerning = ufo.kerning;
    m.compiler_lib = compiler_lib_text(ufo.lib);
    return m;
}

void info_from_fontinfo(Font& font, const UfoSource& ufo) {
    const XmlPlist& info = ufo.fontinfo;
    Info& out = font.info;
    out.family = text_or(info, "familyName", "Sans titre");
    out.designer = text_or(info, "openTypeNameDesigner", "");
    out.designer_url = text_or(info, "openTypeNameDesignerURL", "");
    out.manufacturer = text_or(info, "openTypeNameManufacturer", "");
    out.manufacturer_url = text_or(info, "openTypeNameManufacturerURL", "");
    out.copyright = text_or(info, "copyright", "");
    out.license = text_or(info, "openTypeNameLicense", "");
    out.license_url = text_or(info, "openTypeNameLicenseURL", "");
    out.description = text_or(info, "openTypeNameDescription", "");
    if (const std::string* vendor = text_value(info, "openTypeOS2VendorID")) out.vendor_id = *vendor;
    const XmlPlist* major = info.find("versionMajor");
    out.version_major = major ? low_16_bits(std::max<std::int64_t>(major->integer, 0)) : 1;
    const XmlPlist* minor = info.find("versionMinor");
    out.version_minor = minor ? low_16_bits(minor->integer) : 0;
    // NaN cannot reach here (the reader refuses it); infinity clamps like any large value.
    const double upm = number_or(info, "unitsPerEm", 1000);
    out.upm = static_cast<std::uint16_t>(std::clamp(std::trunc(upm), 0.0, 65535.0));
    font.features = ufo.features;
}

namespace {

/// The entries of a layer (by glyph name) in the order the font takes them: the glyph order
/// first (names without a glyph dropped, repeats once), then the glyphs it leaves out, in
/// byte order.
template <class ByName>
std::vector<const typename ByName::value_type*> font_order(const ByName& layer, const XmlPlist& lib) {
    std::vector<const typename ByName::value_type*> order;
    order.reserve(layer.size());
    std::unordered_set<std::string_view> placed;
    for (std::string_view name : lib_names(lib, "public.glyphOrder")) {
        auto it = layer.find(name);
        if (it != layer.end() && placed.insert(it->first).second) order.push_back(&*it);
    }
    for (const auto& entry : layer)
        if (!placed.count(entry.first)) order.push_back(&entry);
    return order;
}

/// The glyphs the lib leaves out of the compiled font.
std::unordered_set<std::string_view> skipped_glyphs(const XmlPlist& lib) {
    const auto skipped = lib_names(lib, "public.skipExportGlyphs");
    return {skipped.begin(), skipped.end()};
}

}  // namespace

void read_ufo_master(Font& font, const UfoSource& ufo, const std::string& master_id) {
    const UfoLayer& layer = ufo.layers[ufo.default_layer];
    const UfoLayer* background = ufo.find_layer("public.background");
    const auto order = font_order(layer.glyphs, ufo.lib);
    const std::unordered_set<std::string_view> skip = skipped_glyphs(ufo.lib);

    // Appending keeps the index fresh entry by entry; rebuilding it after each
    // new glyph would make a large font quadratic to read.
    rebuild_glyph_index(font);
    for (const auto* entry : order) {
        const std::string* name = &entry->first;
        const UfoGlyph& ug = entry->second;
        auto index = indexed_glyph(font, *name);
        if (!index) {
            Glyph g = new_glyph(*name, std::nullopt);
            g.unicodes = ug.unicodes;
            g.note = ug.note;
            g.exported = !skip.count(*name);
            index = font.glyphs.size();
            font.glyphs.push_back(std::move(g));
            font.glyph_index.emplace(*name, *index);
        }
        Layer converted = layer_from_ufo_glyph(ug);
        if (background) {
            auto bg = background->glyphs.find(*name);
            if (bg != background->glyphs.end())
                for (const UfoContour& c : bg->second.contours) append_contours(c, converted.background);
        }
        font.glyphs[*index].layers.insert_or_assign(master_id, std::move(converted));
    }
    for (const auto& [name, members] : ufo.groups) font.groups.try_emplace(name, members);
}

namespace {

std::filesystem::path absolute_ufo_path(const std::filesystem::path& ufo_path) {
    std::error_code ec;
    std::filesystem::path path = std::filesystem::absolute(ufo_path, ec).lexically_normal();
    if (ec) path = ufo_path.lexically_normal();
    if (!path.has_filename()) path = path.parent_path();  // "Font.ufo/"
    return path;
}

}  // namespace

std::string feature_include_folder(const std::filesystem::path& ufo_path) {
    return absolute_ufo_path(ufo_path).parent_path().string();
}

std::string feature_file_path(const std::filesystem::path& ufo_path) {
    return (absolute_ufo_path(ufo_path) / "features.fea").string();
}

void add_missing_layers(Font& font) {
    const double width = 0.6 * font.info.upm;
    for (Glyph& g : font.glyphs)
        for (const Master& m : font.masters)
            if (!g.layers.count(m.id)) {
                Layer empty;
                empty.width = width;
                empty.stand_in = true;
                g.layers.emplace(m.id, std::move(empty));
            }
    rebuild_glyph_index(font);
}

namespace {

/// Turns each glyph file into the font's own records on the thread that parsed it: the
/// glyphs of the default layer, each with its drawing for the master, and the contours of
/// the background layer. No parsed form of the whole source is ever held beside the font,
/// and what a glyph's parse took is reused by the next on the same thread.
class MasterGlyphSink final : public UfoGlyphSink {
public:
    explicit MasterGlyphSink(std::string master_id) : m_master_id(std::move(master_id)) {}

    bool begin_layer(std::size_t layer, const std::string& name, bool is_default, std::size_t entries) override {
        // The background is the first layer of that name, as `UfoSource::find_layer` finds it.
        const bool background = name == "public.background" && !m_background_layer;
        if (is_default) {
            m_default_layer = layer;
            m_glyphs.resize(entries);
        }
        if (background) {
            m_background_layer = layer;
            m_backgrounds.resize(entries);
        }
        return is_default || background;
    }

    void take(std::size_t layer, std::size_t entry, const std::string& glyph_name, UfoGlyph&& glyph) override {
        if (layer == m_background_layer)
            for (const UfoContour& c : glyph.contours) append_contours(c, m_backgrounds[entry]);
        if (layer != m_default_layer) return;
        Glyph g = new_glyph(glyph_name, std::nullopt);
        g.layers.emplace(m_master_id, layer_from_ufo_glyph(glyph));
        g.unicodes = std::move(glyph.unicodes);
        g.note = std::move(glyph.note);
        m_glyphs[entry] = std::move(g);
    }

    /// Moves the glyphs into the font as `read_ufo_master` places them (`font_order`), each
    /// with its background, exported unless the lib skips it.
    void put_glyphs(Font& font, const UfoWithoutGlyphs& ufo) {
        const UfoLayerNames& layer = ufo.layers[ufo.source.default_layer];
        const UfoLayerNames* background = m_background_layer ? &ufo.layers[*m_background_layer] : nullptr;
        const auto order = font_order(layer.entries, ufo.source.lib);
        const std::unordered_set<std::string_view> skip = skipped_glyphs(ufo.source.lib);

        font.glyphs.reserve(font.glyphs.size() + order.size());
        for (const auto* entry : order) {
            Glyph& g = font.glyphs.emplace_back(std::move(m_glyphs[entry->second]));
            g.exported = !skip.count(entry->first);
            if (!background) continue;
            auto bg = background->entries.find(entry->first);
            if (bg != background->entries.end())
                g.layers.at(m_master_id).background = std::move(m_backgrounds[bg->second]);
        }
        m_glyphs = {};
        m_backgrounds = {};
    }

private:
    std::string m_master_id;
    std::optional<std::size_t> m_default_layer;
    std::optional<std::size_t> m_background_layer;
    std::vector<Glyph> m_glyphs;                   ///< the default layer's, by entry
    std::vector<std::vector<Contour>> m_backgrounds;  ///< the background layer's, by entry
};

}  // namespace

Result<Font> load_ufo(const std::filesystem::path& path) {
    MasterGlyphSink glyphs("m01");
    auto ufo = read_ufo_to(path, glyphs);
    if (!ufo) return ufo.failure();
    Font font = default_font();
    font.masters = {master_from_fontinfo(ufo->source, "m01")};
    info_from_fontinfo(font, ufo->source);
    font.features_folder = feature_include_folder(path);
    font.features_file = feature_file_path(path);
    glyphs.put_glyphs(font, *ufo);
    font.groups = std::move(ufo->source.groups);
    add_missing_layers(font);
    return font;
}

}  // namespace core
