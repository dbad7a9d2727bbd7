#include "ufo/ufo_import.h"

#include <algorithm>
#include <cmath>
#include <type_traits>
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

/// `read_ufo_master`; a source given as non-const is given up glyph by glyph: each glyph's
/// drawing is freed once converted, so that a large source and its font never both stand whole.
template <class Source>
void read_master(Font& font, Source& ufo, const std::string& master_id) {
    constexpr bool consumed = !std::is_const_v<Source>;
    auto& layer = ufo.layers[ufo.default_layer];
    const UfoLayer* background = ufo.find_layer("public.background");

    // The glyph order first (names without a glyph dropped, repeats once),
    // then the glyphs it leaves out, in byte order.
    using Entry = std::conditional_t<consumed, std::pair<const std::string, UfoGlyph>,
                                     const std::pair<const std::string, UfoGlyph>>;
    std::vector<Entry*> order;
    order.reserve(layer.glyphs.size());
    std::unordered_set<std::string_view> placed;
    for (std::string_view name : lib_names(ufo.lib, "public.glyphOrder")) {
        auto it = layer.glyphs.find(name);
        if (it != layer.glyphs.end() && placed.insert(it->first).second) order.push_back(&*it);
    }
    for (Entry& entry : layer.glyphs)
        if (!placed.count(entry.first)) order.push_back(&entry);
    const auto skipped = lib_names(ufo.lib, "public.skipExportGlyphs");
    const std::unordered_set<std::string_view> skip(skipped.begin(), skipped.end());

    // Appending keeps the index fresh entry by entry; rebuilding it after each
    // new glyph would make a large font quadratic to read.
    rebuild_glyph_index(font);
    for (Entry* entry : order) {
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
        if constexpr (consumed) entry->second = UfoGlyph{};
        font.glyphs[*index].layers.insert_or_assign(master_id, std::move(converted));
    }
    for (const auto& [name, members] : ufo.groups) font.groups.try_emplace(name, members);
}

}  // namespace

void read_ufo_master(Font& font, const UfoSource& ufo, const std::string& master_id) {
    read_master(font, ufo, master_id);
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

Result<Font> load_ufo(const std::filesystem::path& path) {
    auto ufo = read_ufo(path);
    if (!ufo) return ufo.failure();
    Font font = default_font();
    font.masters = {master_from_fontinfo(*ufo, "m01")};
    info_from_fontinfo(font, *ufo);
    font.features_folder = feature_include_folder(path);
    font.features_file = feature_file_path(path);
    read_master(font, *ufo, "m01");  // the source is given up as it is read
    add_missing_layers(font);
    return font;
}

}  // namespace core
