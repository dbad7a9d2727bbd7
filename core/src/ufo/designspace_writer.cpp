/*
 * Writes a font as UFO sources, one per master, and, when it has more than one master and at least
 * one axis, a designspace document that names them. `export_sources` drives the work: it composes
 * feature code when the font asks for it, then builds each master's UFO. For a compile it expands
 * that UFO's feature includes, and it adds the intermediate layers nearest to that master. It
 * checks names and contours before saving the UFO, and only then writes the designspace from the
 * saved file names and collected layer sources. `designspace_text` relies on its list of written
 * UFOs matching `font.masters` index for index.
 */
#include "ufo/designspace_writer.h"

#include <algorithm>
#include <iostream>
#include <set>
#include <system_error>

#include "collide/feature_composition.h"
#include "model/designspace_sources.h"
#include "model/location.h"
#include "model/names.h"
#include "ufo/designspace.h"
#include "ufo/plist_writer.h"
#include "ufo/refused_contours.h"
#include "ufo/ufo_master_writer.h"
#include "ufo/unwritable_names.h"
#include "ufo/ufo_writer.h"

namespace core {

namespace fs = std::filesystem;

namespace {

// One saved master UFO: `file` is the bare name the designspace's source filename attribute uses,
// `path` the full path it was saved to.
struct WrittenUfo {
    std::string file;  ///< relative to the export folder
    fs::path path;
};

// An intermediate layer written into a master's UFO: `file` is that UFO's name, `layer_id` the
// braced location id, which also serves as the layer's name inside the UFO.
struct LayerSource {
    std::string file;
    std::string layer_id;
};

/// "{stem}-{style}.ufo", with the master id added when an earlier master took
/// that name, and a counter after that until the name is free. Names are
/// compared without case: on a case-insensitive disk two masters must never
/// write into, or delete, each other's UFO.
std::string ufo_file_name(const std::string& stem, const Master& master, std::set<std::string>& used) {
    const std::string style = sanitize_file_stem(master.name);
    std::string name = stem + "-" + style + ".ufo";
    // `used` holds lower-cased names, so with stem "Sans", masters "Bold" then "bold" give
    // "Sans-Bold.ufo" and then "Sans-bold-" plus the sanitized master id; a third clash adds "-2",
    // "-3" and so on.
    if (used.count(lower_case_text(name))) {
        const std::string base = stem + "-" + style + "-" + sanitize_file_stem(master.id);
        name = base + ".ufo";
        for (unsigned n = 2; used.count(lower_case_text(name)); ++n) name = base + "-" + std::to_string(n) + ".ufo";
    }
    used.insert(lower_case_text(name));
    return name;
}

/// Every id of an intermediate layer, first met first, then only those whose
/// location is nearest to this master.
std::vector<std::string> intermediate_layer_ids(const Font& font, const Master& master) {
    // Ids come from every glyph's layers in glyph order; `seen` keeps each braced id once, at its
    // first appearance.
    std::vector<std::string> ids;
    std::set<std::string> seen;
    for (const Glyph& glyph : font.glyphs)
        for (const auto& [id, layer] : glyph.layers)
            if (id.starts_with("{") && seen.insert(id).second) ids.push_back(id);
    std::vector<std::string> kept;
    for (std::string& id : ids) {
        std::optional<Location> location = parse_braced_pairs(id);
        // An id that does not parse as braced pairs belongs to no master and is not written.
        if (!location) continue;
        const Master* nearest = nearest_master(font, *location);
        // An id is kept only by the master `nearest_master` returns, so it is written into at most
        // one UFO; with no nearest master it is written nowhere.
        if (nearest && nearest->id == master.id) kept.push_back(std::move(id));
    }
    return kept;
}

void add_intermediate_layers(const Font& font, const Master& master, const std::string& file, bool for_compile,
                             OutUfo& ufo, std::vector<LayerSource>& sources) {
    for (const std::string& id : intermediate_layer_ids(font, master)) {
        // When the layer cannot be added, its glyphs and its designspace source are both skipped.
        if (!add_ufo_layer(ufo, id)) continue;
        for (const Glyph& glyph : font.glyphs) {
            if (!valid_glyph_name(glyph.name)) continue;
            auto it = glyph.layers.find(id);
            if (it == glyph.layers.end()) continue;
            std::optional<Layer> inked;
            // An inked layer is converted into the local optional, which outlives the reference; a
            // plain layer is used in place.
            const Layer& drawn = it->second.ink ? inked.emplace(layer_for_export(font, glyph, it->second)) : it->second;
            insert_ufo_glyph(ufo, id, layer_to_ufo_glyph(glyph, drawn, for_compile));
        }
        // The layer is recorded as a source of this UFO, to become a layer source in the
        // designspace.
        sources.push_back({file, id});
    }
}

// Writes only the values a dimension has; the name is always written.
void append_location(pugi::xml_node parent, const std::vector<DesignspaceDimension>& dimensions) {
    pugi::xml_node location = parent.append_child("location");
    for (const DesignspaceDimension& d : dimensions) {
        pugi::xml_node node = location.append_child("dimension");
        node.append_attribute("name") = xml_safe_text(d.name).c_str();
        if (d.uservalue) node.append_attribute("uservalue") = format_number(*d.uservalue).c_str();
        if (d.xvalue) node.append_attribute("xvalue") = format_number(*d.xvalue).c_str();
        if (d.yvalue) node.append_attribute("yvalue") = format_number(*d.yvalue).c_str();
    }
}

void set_text(pugi::xml_node node, const char* attribute, const std::string& value) {
    node.append_attribute(attribute) = xml_safe_text(value).c_str();
}

void set_float(pugi::xml_node node, const char* attribute, double value) {
    // Narrowed to float so the text matches the single precision in which the designspace reader
    // holds numbers.
    node.append_attribute(attribute) = format_number(static_cast<float>(value)).c_str();
}

std::string designspace_text(const Font& font, const std::vector<WrittenUfo>& ufos,
                             const std::vector<LayerSource>& layer_sources) {
    pugi::xml_document doc;
    pugi::xml_node decl = doc.append_child(pugi::node_declaration);
    decl.append_attribute("version") = "1.0";
    decl.append_attribute("encoding") = "UTF-8";
    pugi::xml_node root = doc.append_child("designspace");
    root.append_attribute("format") = "4.1";

    pugi::xml_node axes = root.append_child("axes");
    for (const Axis& axis : font.axes) {
        pugi::xml_node node = axes.append_child("axis");
        set_text(node, "tag", axis.tag);
        set_text(node, "name", axis.name);
        set_float(node, "minimum", axis.min);
        set_float(node, "maximum", axis.max);
        set_float(node, "default", axis.default_);
        // Map pairs are written as (input user, output design) only with two or more pairs, the
        // same count below which `source_location` treats the map as identity.
        if (axis.map.size() >= 2)
            for (const auto& [user, design] : axis.map) {
                pugi::xml_node map = node.append_child("map");
                set_float(map, "input", user);
                set_float(map, "output", design);
            }
    }

    std::vector<DesignspaceRule> rules;
    for (const Rule& rule : font.rules)
        if (std::optional<DesignspaceRule> r = designspace_rule(font, rule)) rules.push_back(std::move(*r));
    if (!rules.empty()) {
        pugi::xml_node node = root.append_child("rules");
        // Mirrors `rules_processing_last`, which the reader restores from "last".
        node.append_attribute("processing") = font.rules_last ? "last" : "first";
        for (const DesignspaceRule& rule : rules) {
            pugi::xml_node r = node.append_child("rule");
            set_text(r, "name", rule.name);
            for (const auto& set : rule.conditionsets) {
                pugi::xml_node conditions = r.append_child("conditionset");
                for (const DesignspaceCondition& c : set) {
                    pugi::xml_node condition = conditions.append_child("condition");
                    set_text(condition, "name", c.name);
                    if (c.minimum) condition.append_attribute("minimum") = format_number(*c.minimum).c_str();
                    if (c.maximum) condition.append_attribute("maximum") = format_number(*c.maximum).c_str();
                }
            }
            for (const DesignspaceSubstitution& sub : rule.subs) {
                pugi::xml_node s = r.append_child("sub");
                set_text(s, "name", sub.name);
                set_text(s, "with", sub.with);
            }
        }
    }

    std::vector<DesignspaceSource> sources;
    for (std::size_t i = 0; i < font.masters.size(); ++i)
        sources.push_back(master_source(font, ufos[i].file, font.masters[i]));
    for (const LayerSource& s : layer_sources)
        if (std::optional<DesignspaceSource> source = brace_layer_source(font, s.file, s.layer_id))
            sources.push_back(std::move(*source));
    pugi::xml_node sources_node = root.append_child("sources");
    for (const DesignspaceSource& s : sources) {
        pugi::xml_node node = sources_node.append_child("source");
        set_text(node, "filename", s.filename);
        set_text(node, "name", s.name);
        if (s.familyname) set_text(node, "familyname", *s.familyname);
        if (s.stylename) set_text(node, "stylename", *s.stylename);
        if (s.layer) set_text(node, "layer", *s.layer);
        append_location(node, s.location);
    }

    // An instance without a name (a format 5 document names it from its axes'
    // labels, which the font does not keep) is left out: the compiler refuses an
    // empty style name, and a named instance changes nothing the font shapes.
    const bool named = std::any_of(font.instances.begin(), font.instances.end(),
                                   [](const Instance& instance) { return !instance.name.empty(); });
    if (named) {
        pugi::xml_node instances = root.append_child("instances");
        for (const Instance& instance : font.instances) {
            if (instance.name.empty()) continue;
            pugi::xml_node node = instances.append_child("instance");
            // The source name joins family and style, so two instances with the same style name
            // get the same name.
            set_text(node, "name", font.info.family + " " + instance.name);
            set_text(node, "familyname", font.info.family);
            set_text(node, "stylename", instance.name);
            append_location(node, location_dimensions(font, instance.location));
        }
    }

    // A variable build reads these from the designspace, not from the UFOs.
    OutPlist::Dict lib;
    // Written back under the key `load_designspace` reads into `rules_feature`.
    if (!font.rules_feature.empty()) lib.emplace(std::string(feature_variations_tag_key), font.rules_feature);
    std::vector<std::string> skipped;
    for (const Glyph& glyph : font.glyphs)
        if (!glyph.exported && valid_glyph_name(glyph.name)) skipped.push_back(glyph.name);
    if (!skipped.empty()) lib.emplace("public.skipExportGlyphs", plist_strings(skipped));
    // With no lib entries, no lib element is written.
    if (!lib.empty()) append_plist_xml(root.append_child("lib"), OutPlist(std::move(lib)));
    return xml_text(doc);
}

}  // namespace

namespace {

/// The feature code of every master composed, its own included.
Font composed_font(const Font& original) {
    Font composed = original;
    // Each master with its own features has them swapped into `features`, composed, and swapped
    // back, so every owned text is composed against the font. The font's own text is composed last
    // and stays in `features`.
    for (Master& master : composed.masters) {
        if (!master.own_features) continue;
        std::swap(composed.features, *master.own_features);
        compose_feature_text(composed);
        std::swap(composed.features, *master.own_features);
    }
    compose_feature_text(composed);
    return composed;
}

Result<CompileSources> export_sources(const Font& original, const fs::path& folder, bool for_compile,
                                      const WriteStopped& stopped) {
    // A font without masters fails before any folder or file is made.
    if (original.masters.empty()) return fail("la fonte n'a aucun master à exporter");
    Font composed;
    const Font* source = &original;
    // The font is copied only when features must be composed; otherwise `source` points at the
    // caller's font.
    if (original.auto_features) {
        composed = composed_font(original);
        source = &composed;
    }
    const Font& font = *source;

    std::error_code ec;
    // A folder that cannot be created fails before any UFO is built.
    fs::create_directories(folder, ec);
    if (ec) return fail(ec.message());

    // Said once per glyph, whichever masters close the cycle.
    for (const std::string& line : component_cycle_report(font)) std::cerr << line << '\n';

    CompileSources out;
    // A single master, or any number of masters without axes, gives no designspace; the first UFO
    // is the result.
    const bool variable = font.masters.size() > 1 && !font.axes.empty();
    const std::string stem = sanitize_file_stem(font.info.family);
    // Shared by all masters so that no two UFO names differ only in case.
    std::set<std::string> used;
    std::vector<WrittenUfo> ufos;
    std::vector<LayerSource> layer_sources;
    for (const Master& master : font.masters) {
        WrittenUfo written;
        written.file = ufo_file_name(stem, master, used);
        written.path = folder / written.file;
        OutUfo ufo = write_ufo_master(font, master, for_compile, stopped);
        // The stop request is checked after each master's UFO is built and before it is saved.
        if (stopped && stopped()) return fail(std::string(k_write_stopped));
        // The build folder is not where the source lies: its includes are taken
        // in from where the designer's build finds them, so that every file the code
        // reaches is in the build folder, and in the key it is kept under. A font of no
        // folder has its absolute includes taken in all the same.
        const std::string& include_folder = master.own_features ? master.own_features_folder : font.features_folder;
        if (for_compile) {
            const std::string copy = (written.path / "features.fea").string();
            const std::string& file = master.own_features ? master.own_features_file : font.features_file;
            // The code is named after its original file, or after the copy inside the UFO when
            // that file name is empty. The pair is kept in `out.features` so
            // `name_designer_places` can map messages about the copy.
            Result<ExpandedFeatures> code = expand_feature_includes(ufo.features, include_folder, file.empty() ? copy : file);
            if (!code) return code.failure();
            ufo.features = code->text;
            out.features.push_back({copy, std::move(*code)});
        }
        // Intermediate layers exist only in a font with axes.
        if (!font.axes.empty()) add_intermediate_layers(font, master, written.file, for_compile, ufo, layer_sources);
        // The readers take such names; no XML file can hold them.
        if (std::optional<std::string> refused = unwritable_names_error(ufo)) return fail(*refused);
        // The readers take such contours as they come; the compiler would fail on them
        // without saying where.
        if (for_compile)
            if (std::optional<std::string> refused = refused_contours_error(ufo, master.name, variable)) return fail(*refused);
        // A failed save stops the export; later masters are not written.
        if (Result<void> saved = save_ufo(ufo, written.path, stopped); !saved) return saved.failure();
        ufos.push_back(std::move(written));
    }
    if (!variable) {
        // Without a designspace the first master's UFO is the build's entry point.
        out.path = ufos.front().path;
        return out;
    }

    const fs::path designspace = folder / (stem + ".designspace");
    // The designspace is written only after every UFO has been saved.
    if (Result<void> r = write_file_atomically(designspace, designspace_text(font, ufos, layer_sources)); !r)
        return fail("failed to open/write designspace file: " + r.error());
    out.path = designspace;
    return out;
}

}  // namespace

Result<fs::path> export_designspace(const Font& font, const fs::path& folder, bool for_compile) {
    // No stop callback is passed, so this export runs to its end or its first failure.
    Result<CompileSources> sources = export_sources(font, folder, for_compile, {});
    if (!sources) return sources.failure();
    return std::move(sources->path);
}

Result<CompileSources> export_compile_sources(const Font& font, const fs::path& folder, const WriteStopped& stopped) {
    // Always a compile export: includes are expanded and contours checked.
    return export_sources(font, folder, true, stopped);
}

std::string name_designer_places(std::string_view message, const CompileSources& sources) {
    std::string text(message);
    // Each written feature file gets its turn to rewrite the message, applied to the text the
    // previous one left.
    for (const WrittenFeatures& written : sources.features) text = name_designer_places(text, written.copy, written.code);
    return text;
}

}  // namespace core
