#include "glyphs/import.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <optional>
#include <unordered_map>

#include "features/feature_tokens.h"
#include "glyphdata/glyph_class.h"
#include "glyphs/anchor_propagation.h"
#include "model/names.h"
#include "ufo/ufo_import.h"
#include "ufo/compiler_lib.h"

namespace core {

namespace {

using namespace core::glyphs;

// Text of a file-system name, with every byte sequence that is not UTF-8
// replaced by U+FFFD.
std::string lossy_utf8(std::string_view bytes) {
    std::string out;
    out.reserve(bytes.size());
    std::size_t i = 0;
    while (i < bytes.size()) {
        const auto c = static_cast<unsigned char>(bytes[i]);
        std::size_t len = c < 0x80 ? 1 : (c >> 5) == 0x6 ? 2 : (c >> 4) == 0xE ? 3 : (c >> 3) == 0x1E ? 4 : 0;
        bool ok = len > 0 && i + len <= bytes.size();
        std::uint32_t cp = len == 1 ? c : len == 2 ? c & 0x1F : len == 3 ? c & 0x0F : c & 0x07;
        for (std::size_t k = 1; ok && k < len; ++k) {
            const auto cc = static_cast<unsigned char>(bytes[i + k]);
            ok = (cc & 0xC0) == 0x80;
            cp = (cp << 6) | (cc & 0x3F);
        }
        // Overlong forms, surrogates and values above U+10FFFF are not UTF-8 either.
        ok = ok && !(len == 2 && cp < 0x80) && !(len == 3 && cp < 0x800) && !(len == 4 && (cp < 0x10000 || cp > 0x10FFFF)) &&
             !(cp >= 0xD800 && cp <= 0xDFFF);
        if (ok) {
            out.append(bytes.substr(i, len));
            i += len;
        } else {
            out += "\xEF\xBF\xBD";
            ++i;
        }
    }
    return out;
}

// The family of a file that names none: its file name without the extension.
std::string family_from_path(const std::filesystem::path& path) {
    std::filesystem::path name = path.filename();
    if (name.empty()) name = path.parent_path().filename();  // "Sample.glyphspackage/"
    if (name.empty() || name == "." || name == "..") return Info{}.family;
    return lossy_utf8(name.stem().native());
}

bool is_space(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f' || c == '\v'; }

std::string first_value(const GlyphsDocument& doc, std::string_view key) {
    const auto it = doc.properties.find(key);
    return it == doc.properties.end() || it->second.empty() ? std::string{} : it->second.front().text;
}

void convert_info(const GlyphsDocument& doc, const std::filesystem::path& path, Info& info) {
    const auto family = doc.properties.find(std::string_view("familyNames"));
    info.family = family != doc.properties.end() && !family->second.empty() ? family->second.front().text
                                                                              : family_from_path(path);
    info.designer = first_value(doc, "designers");
    info.manufacturer = first_value(doc, "manufacturers");
    info.copyright = first_value(doc, "copyrights");
    info.license = first_value(doc, "licenses");
    if (const auto vendor = default_property_text(doc, "vendorID")) {
        std::string_view v = *vendor;
        while (!v.empty() && is_space(v.front())) v.remove_prefix(1);
        while (!v.empty() && is_space(v.back())) v.remove_suffix(1);
        // Four characters, not four bytes.
        std::size_t end = 0;
        for (int chars = 0; end < v.size() && chars < 4; ++chars) {
            ++end;
            while (end < v.size() && (static_cast<unsigned char>(v[end]) & 0xC0) == 0x80) ++end;
        }
        if (end > 0) info.vendor_id = std::string(v.substr(0, end));
    }
    info.upm = doc.units_per_em;
    info.version_major = static_cast<std::uint16_t>(std::max<std::int32_t>(doc.version_major, 0));
    info.version_minor = static_cast<std::uint16_t>(doc.version_minor);
}

std::string master_model_id(std::size_t k) {
    std::string id = k < 10 ? "m0" : "m";
    id += std::to_string(k);
    return id;
}

// Axis tags paired with values, up to the shorter list.
Location pair_location(const std::vector<GlyphsAxis>& axes, const std::vector<double>& values) {
    Location loc;
    for (std::size_t i = 0; i < axes.size() && i < values.size(); ++i) loc.insert_or_assign(axes[i].tag, values[i]);
    return loc;
}

// An intermediate layer that gives fewer values than there are axes takes the
// others from its own master, as Glyphs does: "{75}" of the Bold master lies
// at the Bold weight, and the same "{75}" of two masters are two drawings.
std::vector<double> brace_position(const GlyphsDocument& doc, const GlyphsLayer& layer) {
    std::vector<double> values = layer.coordinates;
    const auto own = std::find_if(doc.masters.begin(), doc.masters.end(),
                                  [&](const GlyphsMaster& m) { return layer.master_id && m.id == *layer.master_id; });
    if (own != doc.masters.end())
        for (std::size_t i = values.size(); i < own->axis_values.size(); ++i) values.push_back(own->axis_values[i]);
    return values;
}

// Only a layer with components takes anchors from others, so only such a layer needs
// its links: most glyphs of a font have none.
bool has_components(const GlyphsLayer& layer) {
    return std::any_of(layer.shapes.begin(), layer.shapes.end(),
                       [](const GlyphsShape& s) { return std::holds_alternative<GlyphsComponent>(s); });
}

GlyphsLayerLinks layer_links(const GlyphsLayer& layer, std::string master_id) {
    GlyphsLayerLinks out{std::move(master_id), {}};
    for (const GlyphsShape& shape : layer.shapes)
        if (const auto* c = std::get_if<GlyphsComponent>(&shape)) out.component_anchors.push_back(c->anchor);
    return out;
}

void keep_font_axes(Location& loc, const std::vector<Axis>& axes) {
    std::erase_if(loc, [&](const auto& entry) {
        return std::none_of(axes.begin(), axes.end(), [&](const Axis& a) { return a.tag == entry.first; });
    });
}

// An axis exists only where the masters differ; its default is the default master's value.
std::vector<Axis> convert_axes(const GlyphsDocument& doc) {
    std::vector<Axis> out;
    const bool has_default = doc.default_master < doc.masters.size();
    for (std::size_t i = 0; i < doc.axes.size(); ++i) {
        std::optional<double> lo, hi;
        for (const auto& m : doc.masters) {
            if (i >= m.axis_values.size() || std::isnan(m.axis_values[i])) continue;
            const double v = m.axis_values[i];
            lo = lo ? std::min(*lo, v) : v;
            hi = hi ? std::max(*hi, v) : v;
        }
        if (!lo || !(*hi > *lo)) continue;
        Axis axis;
        axis.tag = doc.axes[i].tag;
        axis.name = doc.axes[i].name;
        axis.min = *lo;
        axis.max = *hi;
        const auto& def = has_default ? doc.masters[doc.default_master].axis_values : std::vector<double>{};
        axis.default_ = i < def.size() ? def[i] : *lo;
        out.push_back(std::move(axis));
    }
    return out;
}

}  // namespace

std::string kern_group_name(std::string_view side) {
    if (side.size() >= 7) {
        if (side.starts_with("@MMK_L_")) return "public.kern1." + std::string(side.substr(7));
        if (side.starts_with("@MMK_R_")) return "public.kern2." + std::string(side.substr(7));
    }
    return std::string(side);
}

std::vector<Master> convert_glyphs_masters(const std::vector<GlyphsMaster>& masters, const std::vector<GlyphsAxis>& axes,
                                           std::uint16_t units_per_em, const std::vector<MasterKerning>& kerning_ltr) {
    std::vector<Master> out;
    out.reserve(masters.size());
    const double em = units_per_em;
    for (std::size_t k = 0; k < masters.size(); ++k) {
        const GlyphsMaster& gm = masters[k];
        Master m;
        m.id = master_model_id(k + 1);
        m.name = gm.name;
        m.location = pair_location(axes, gm.axis_values);
        auto metric = [&](std::string_view name, double fallback) {
            const auto it = gm.metrics.find(name);
            return it == gm.metrics.end() ? fallback : it->second;
        };
        m.ascender = metric("ascender", 0.8 * em);
        m.descender = metric("descender", -0.2 * em);
        m.x_height = metric("x-height", 0.5 * em);
        m.cap_height = metric("cap height", 0.7 * em);
        m.italic_angle = metric("italic angle", 0);
        m.line_gap = 0;
        const auto kerning = std::find_if(kerning_ltr.begin(), kerning_ltr.end(),
                                          [&](const MasterKerning& mk) { return mk.master_id == gm.id; });
        if (kerning != kerning_ltr.end())
            for (const KernPair& p : kerning->pairs)
                m.kerning[kern_group_name(p.first)].insert_or_assign(kern_group_name(p.second), p.value);
        out.push_back(std::move(m));
    }
    return out;
}

Layer convert_glyphs_layer(const GlyphsLayer& layer) {
    Layer out;
    out.width = layer.width;
    out.contours.reserve(layer.shapes.size());
    out.anchors.reserve(layer.anchors.size());
    for (const GlyphsShape& shape : layer.shapes) {
        if (const auto* c = std::get_if<GlyphsComponent>(&shape)) {
            out.components.push_back({c->base, c->transform});
            continue;
        }
        const auto& path = std::get<GlyphsPath>(shape);
        const bool quadratic = std::any_of(path.nodes.begin(), path.nodes.end(), [](const GlyphsNode& n) {
            return n.type == NodeType::QCurve || n.type == NodeType::QCurveSmooth;
        });
        if (quadratic) continue;
        Contour contour;
        contour.closed = path.closed;
        contour.nodes.reserve(path.nodes.size());
        for (const GlyphsNode& n : path.nodes) {
            Node node;
            node.x = n.x;
            node.y = n.y;
            switch (n.type) {
                case NodeType::Line: node.kind = NodeKind::Line; break;
                case NodeType::LineSmooth: node.kind = NodeKind::Line; node.smooth = true; break;
                case NodeType::OffCurve: node.kind = NodeKind::Off; break;
                case NodeType::Curve: node.kind = NodeKind::Curve; break;
                case NodeType::CurveSmooth: node.kind = NodeKind::Curve; node.smooth = true; break;
                case NodeType::QCurve: case NodeType::QCurveSmooth: break;  // filtered out above
            }
            contour.nodes.push_back(node);
        }
        auto& nodes = contour.nodes;
        if (contour.closed) {
            // The model wants a closed contour to start on its curve.
            const auto first_on = std::find_if(nodes.begin(), nodes.end(), [](const Node& n) { return n.kind != NodeKind::Off; });
            if (first_on != nodes.end()) std::rotate(nodes.begin(), first_on, nodes.end());
        } else if (!nodes.empty() && nodes.front().kind != NodeKind::Off) {
            nodes.front().kind = NodeKind::Move;
        }
        out.contours.push_back(std::move(contour));
    }
    for (const GlyphsAnchor& a : layer.anchors) out.anchors.push_back({a.name, a.x, a.y});
    return out;
}

namespace {

/// The file's glyphs in file order, as glyph predicates see them.
std::vector<TokenGlyph> token_glyphs(const GlyphsDocument& doc) {
    std::vector<TokenGlyph> out;
    out.reserve(doc.glyph_order.size());
    for (const std::string& name : doc.glyph_order) {
        const GlyphsGlyph& g = doc.glyphs.at(name);
        TokenGlyph t{name, g.category, g.sub_category, g.left_group, g.right_group, std::nullopt};
        if (!g.codepoints.empty()) {
            char hex[16];
            std::snprintf(hex, sizeof hex, doc.format_version >= 3 ? "%x" : "%04X", g.codepoints.front());
            t.unicode = hex;
        }
        out.push_back(std::move(t));
    }
    return out;
}

/// The compiler's feature writers when the file has a kern feature of the
/// designer's own (enabled or not) and its userData names none: the Glyphs
/// build adds the kerning to it rather than leaving it out, and runs these
/// two writers only.
OutPlist designer_feature_writers() {
    const auto writer = [](const char* name, const char* mode) {
        return OutPlist(OutPlist::Dict{{"class", name}, {"options", OutPlist::Dict{{"mode", mode}}}});
    };
    return OutPlist(OutPlist::Array{writer("KernFeatureWriter", "append"), writer("MarkFeatureWriter", "skip")});
}

bool has_own_kern_feature(const GlyphsDocument& doc) {
    return std::any_of(doc.features.begin(), doc.features.end(), [](const FeatureSnippet& s) {
        return s.kind == SnippetKind::Feature && s.name == "kern" && !s.automatic;
    });
}

/// The Glyphs build writes the glyph classes into each master's feature code
/// itself, whatever writers the compiler is given: a list of writers gets the
/// compiler's GDEF writer, which writes the same classes from the masters'
/// `public.openTypeCategories`, unless it already has one.
void add_gdef_writer(OutPlist::Dict& lib) {
    const auto found = lib.find(std::string(k_feature_writers_key));
    if (found == lib.end()) return;  // the compiler's own writers, the GDEF writer among them
    auto* writers = std::get_if<OutPlist::Array>(&found->second.value);
    if (!writers) return;
    const bool has_gdef = std::any_of(writers->begin(), writers->end(), [](const OutPlist& w) {
        const auto* entry = std::get_if<OutPlist::Dict>(&w.value);
        if (!entry) return false;
        const auto name = entry->find("class");
        return name != entry->end() && name->second == OutPlist("GdefFeatureWriter");
    });
    if (!has_gdef) writers->push_back(OutPlist(OutPlist::Dict{{"class", "GdefFeatureWriter"}}));
}

/// What the Glyphs build tells the compiler beside the sources: the glyph
/// classes, per master since they hang on each master's anchors (glyphs not
/// exported get none); the master's own userData for the compiler; and the
/// feature writers and filters of the font's userData (the designer's kern
/// feature calls for writers of its own when the userData names none), which
/// stand in for every master's. The nonspacing marks are told, the build
/// giving them no advance.
void write_compiler_libs(const GlyphsDocument& doc,
                         const std::unordered_map<std::string, const GlyphsMaster*>& file_masters, Font& font) {
    OutPlist::Dict document = doc.compiler_user_data;
    if (has_own_kern_feature(doc)) document.try_emplace(std::string(k_feature_writers_key), designer_feature_writers());
    const auto said = [&](const Glyph& glyph) {
        GlyphClassInput input{glyph.name, &glyph.unicodes, std::nullopt, std::nullopt, false};
        if (const auto it = doc.glyphs.find(glyph.name); it != doc.glyphs.end()) {
            if (it->second.category) input.category = *it->second.category;
            if (it->second.sub_category) input.sub_category = *it->second.sub_category;
        }
        return input;
    };
    for (Glyph& glyph : font.glyphs) glyph.no_advance_in_build = designer_nonspacing_mark(said(glyph));
    for (Master& master : font.masters) {
        OutPlist::Dict classes;
        for (const Glyph& glyph : font.glyphs) {
            if (!glyph.exported) continue;
            GlyphClassInput input = said(glyph);
            if (const auto layer = glyph.layers.find(master.id); layer != glyph.layers.end())
                input.attaching_anchor = std::any_of(layer->second.anchors.begin(), layer->second.anchors.end(),
                                                     [](const Anchor& a) { return !a.name.empty() && a.name[0] != '_'; });
            const std::string_view word = glyph_class_word(designer_glyph_class(input));
            if (!word.empty()) classes.insert_or_assign(glyph.name, std::string(word));
        }
        OutPlist::Dict lib;
        if (const auto file = file_masters.find(master.id); file != file_masters.end()) lib = file->second->compiler_user_data;
        if (!classes.empty()) lib.insert_or_assign("public.openTypeCategories", std::move(classes));
        for (const auto& [key, value] : document) lib.insert_or_assign(key, value);
        add_gdef_writer(lib);
        master.compiler_lib = compiler_lib_text(lib);
    }
}

}  // namespace

Result<Font> import_glyphs_project(const std::filesystem::path& path) {
    auto read = read_glyphs_file(path);
    if (!read) return read.failure();
    GlyphsDocument& doc = *read;

    Font font = default_font();
    convert_info(doc, path, font.info);

    font.masters = convert_glyphs_masters(doc.masters, doc.axes, doc.units_per_em, doc.kerning_ltr);
    if (font.masters.empty()) return fail("fichier Glyphs sans master");
    // File master id to model id, taken before the default master moves.
    std::unordered_map<std::string_view, std::string> model_ids;
    std::unordered_map<std::string, const GlyphsMaster*> file_masters;  // by model id
    for (std::size_t k = 0; k < doc.masters.size(); ++k) {
        model_ids.emplace(doc.masters[k].id, font.masters[k].id);
        file_masters.emplace(font.masters[k].id, &doc.masters[k]);
    }

    if (doc.masters.size() >= 2) {
        font.axes = convert_axes(doc);
        if (doc.default_master < font.masters.size())
            std::rotate(font.masters.begin(), font.masters.begin() + static_cast<std::ptrdiff_t>(doc.default_master),
                        font.masters.begin() + static_cast<std::ptrdiff_t>(doc.default_master) + 1);
    }
    for (Master& m : font.masters) keep_font_axes(m.location, font.axes);

    font.instances.clear();
    for (const GlyphsInstance& gi : doc.instances) {
        if (!gi.exported || gi.type == InstanceType::Variable) continue;
        Instance inst{gi.name, pair_location(doc.axes, gi.axis_values)};
        keep_font_axes(inst.location, font.axes);
        font.instances.push_back(std::move(inst));
    }

    GlyphsLinks links;
    const double empty_width = 0.6 * doc.units_per_em;
    font.glyphs.reserve(doc.glyph_order.size());
    for (const std::string& name : doc.glyph_order) {
        const auto found = doc.glyphs.find(name);
        if (found == doc.glyphs.end()) continue;
        GlyphsGlyph& gg = found->second;
        Glyph glyph = new_glyph(name, std::nullopt);
        glyph.unicodes = gg.codepoints;
        std::sort(glyph.unicodes.begin(), glyph.unicodes.end());
        glyph.exported = gg.exported;
        for (const GlyphsLayer& gl : gg.layers) {
            if (!gl.master_id) {
                const auto id = model_ids.find(gl.id);
                if (id == model_ids.end()) continue;
                glyph.layers.insert_or_assign(id->second, convert_glyphs_layer(gl));
                if (has_components(gl)) links[name].insert_or_assign(id->second, layer_links(gl, id->second));
                continue;
            }
            if (gl.coordinates.empty()) continue;  // a backup or colour layer, not an intermediate one
            Location loc = pair_location(doc.axes, brace_position(doc, gl));
            keep_font_axes(loc, font.axes);
            if (loc.empty()) continue;
            std::string key = join_map_entries(loc);
            glyph.layers.insert_or_assign(key, convert_glyphs_layer(gl));
            if (!has_components(gl)) continue;
            const auto master = model_ids.find(*gl.master_id);
            links[name].insert_or_assign(std::move(key),
                                         layer_links(gl, master == model_ids.end() ? std::string{} : master->second));
        }
        for (const Master& m : font.masters) {
            if (glyph.layers.contains(m.id)) continue;
            Layer empty;
            empty.width = empty_width;
            empty.stand_in = true;
            glyph.layers.emplace(m.id, std::move(empty));
        }
        if (gg.right_group) font.groups["public.kern1." + *gg.right_group].push_back(name);
        if (gg.left_group) font.groups["public.kern2." + *gg.left_group].push_back(name);
        font.glyphs.push_back(std::move(glyph));
        // The file's drawing of this glyph is done with: its memory, already touched,
        // serves the glyphs converted after it instead of fresh pages (each page's
        // first touch is a costly fault in a fresh process).
        gg.layers = std::vector<GlyphsLayer>();
    }

    for (std::size_t k = 0; k < doc.masters.size(); ++k) {
        const auto& values = doc.masters[k].numbers;
        Master& master = *std::find_if(font.masters.begin(), font.masters.end(),
                                       [&](const Master& m) { return m.id == model_ids.at(doc.masters[k].id); });
        for (std::size_t i = 0; i < doc.number_names.size() && i < values.size(); ++i)
            master.feature_numbers.try_emplace(doc.number_names[i], values[i]);
    }
    // Each snippet's tokens are expanded as the Glyphs build expands them, before a
    // disabled feature's lines are commented out: glyph predicates here, from the
    // file's glyphs; number values when each master's sources are written, tried here
    // with every master's values. A token left unexpanded stops that build, so it
    // stops the opening, naming the file and the snippet.
    // Relative includes resolve from the folder holding the file (or the package).
    font.features_folder = feature_include_folder(path);
    const auto token_failure = [&](const FeatureSnippet& s, const std::string& why) {
        return fail(std::string(reinterpret_cast<const char*>(path.u8string().c_str())) + " : " + why + " (" +
                    snippet_label(s) + ")");
    };
    std::optional<std::vector<TokenGlyph>> glyphs_for_tokens;
    std::string features;
    for (const FeatureSnippet& s : doc.features) {
        std::string code = s.code;
        if (code.find('$') != std::string::npos) {
            if (!glyphs_for_tokens) glyphs_for_tokens = token_glyphs(doc);
            Result<std::string> expanded = expand_glyph_predicates(code, *glyphs_for_tokens);
            if (!expanded) return token_failure(s, expanded.error());
            code = std::move(*expanded);
            for (const Master& master : font.masters) {
                if (code.find('$') == std::string::npos) break;
                if (const auto numbers = expand_number_tokens(code, master.feature_numbers); !numbers)
                    return token_failure(s, numbers.error());
            }
        }
        if (&s != &doc.features.front()) features += '\n';
        features += snippet_text(s, code);
    }
    font.features = std::move(features);

    rebuild_glyph_index(font);
    if (doc.propagate_anchors) propagate_anchors(font, links);
    write_compiler_libs(doc, file_masters, font);
    return font;
}

}  // namespace core
