#include "ufo/designspace_import.h"

#include <algorithm>
#include <cmath>
#include <iterator>
#include <map>
#include <set>

#include "model/location.h"
#include "model/names.h"
#include "ufo/compiler_lib.h"
#include "ufo/ufo_import.h"

namespace core {

namespace fs = std::filesystem;

namespace {

/// A design value taken back to user space through the axis map, in single
/// precision as the document's numbers are. Pairs holding NaN cannot be
/// ordered and are left out.
float design_to_user(const DocumentAxis& axis, float d) {
    std::vector<std::pair<float, float>> pairs;
    for (const auto& p : axis.map)
        if (!std::isnan(p.first) && !std::isnan(p.second)) pairs.push_back(p);
    if (pairs.size() < 2) return d;
    std::stable_sort(pairs.begin(), pairs.end(), [](const auto& a, const auto& b) { return a.second < b.second; });
    if (d <= pairs.front().second) return pairs.front().first;
    for (std::size_t i = 1; i < pairs.size(); ++i) {
        const auto& [in1, out1] = pairs[i];
        if (!(out1 >= d)) continue;
        const auto& [in0, out0] = pairs[i - 1];
        if (!(out1 > out0)) return in0;
        return in0 + (in1 - in0) * (d - out0) / (out1 - out0);
    }
    return pairs.back().first;
}

/// A discrete axis has values but no bounds; its bounds are its extreme
/// values, so that the masters placed on them lie inside the axis.
Axis model_axis(const DocumentAxis& a) {
    Axis axis;
    axis.tag = a.tag;
    axis.name = a.name;
    axis.default_ = a.default_;
    const auto [lo, hi] = std::minmax_element(a.values.begin(), a.values.end());
    axis.min = a.minimum ? *a.minimum : lo != a.values.end() ? std::min(*lo, a.default_) : a.default_;
    axis.max = a.maximum ? *a.maximum : hi != a.values.end() ? std::max(*hi, a.default_) : a.default_;
    for (const auto& [input, output] : a.map) axis.map.emplace_back(input, output);
    axis.values.assign(a.values.begin(), a.values.end());
    return axis;
}

std::string master_id(std::size_t position) {
    std::string id = position < 10 ? "m0" : "m";
    id += std::to_string(position);
    return id;
}

/// A condition on the first axis of its name; none when no axis has that
/// name. Conditions are in design space, and so are the bounds a missing
/// minimum or maximum takes: the axis's own, through its map.
std::optional<RuleCondition> model_condition(const DocumentCondition& c, const DesignspaceDocument& ds,
                                             const Font& font) {
    for (std::size_t i = 0; i < ds.axes.size(); ++i) {
        if (ds.axes[i].name != c.name) continue;
        const Axis& axis = font.axes[i];
        return RuleCondition{axis.tag, c.minimum ? *c.minimum : map_axis_value(axis, axis.min),
                             c.maximum ? *c.maximum : map_axis_value(axis, axis.max)};
    }
    return std::nullopt;
}

/// The rule of a document rule, with every condition of every set: the first
/// condition of the first set gives the rule's own range. As the compiler
/// does, a condition on an axis the document lacks is passed over and the
/// rest of its set kept; a set left without conditions holds everywhere.
/// A rule without any set never applies and is dropped.
std::optional<Rule> model_rule(const DocumentRule& r, const DesignspaceDocument& ds, const Font& font) {
    if (r.conditionsets.empty()) return std::nullopt;
    std::vector<std::vector<RuleCondition>> sets;
    for (const auto& document_set : r.conditionsets) {
        std::vector<RuleCondition> set;
        for (const DocumentCondition& c : document_set)
            if (std::optional<RuleCondition> condition = model_condition(c, ds, font))
                set.push_back(std::move(*condition));
        sets.push_back(std::move(set));
    }
    Rule rule;
    rule.name = r.name;
    auto further = sets.begin();
    if (!sets.front().empty()) {
        const RuleCondition& first = sets.front().front();
        rule.axis = first.axis;
        rule.min = first.min;
        rule.max = first.max;
        rule.also.assign(sets.front().begin() + 1, sets.front().end());
        ++further;
    }
    rule.or_sets.assign(std::make_move_iterator(further), std::make_move_iterator(sets.end()));
    rule.subs = r.subs;
    return rule;
}

/// Whether the source sits at the default of every axis (an axis it leaves out
/// counts as at its default), compared in user space to single precision.
bool at_default(const std::vector<Axis>& axes, const std::vector<DocumentAxis>& document_axes,
                const DocumentSource& source) {
    const Location location = source_location(document_axes, source.location);
    return std::all_of(axes.begin(), axes.end(), [&](const Axis& axis) {
        const auto it = location.find(axis.tag);
        return it == location.end() || static_cast<float>(it->second) == static_cast<float>(axis.default_);
    });
}

}  // namespace

Location source_location(const std::vector<DocumentAxis>& axes, const DocumentLocation& location) {
    Location out;
    for (const DocumentAxis& axis : axes) {
        auto dim = std::find_if(location.begin(), location.end(),
                                [&](const DocumentDimension& d) { return d.name == axis.name; });
        if (dim == location.end()) continue;
        if (dim->uservalue) out[axis.tag] = *dim->uservalue;
        else if (dim->xvalue) out[axis.tag] = axis.map.size() >= 2 ? design_to_user(axis, *dim->xvalue) : *dim->xvalue;
    }
    return out;
}

Result<Font> load_designspace(const fs::path& path) {
    auto doc = read_designspace(path);
    if (!doc) return doc.failure();
    const DesignspaceDocument& ds = *doc;
    const fs::path base = path.has_parent_path() ? path.parent_path() : fs::path(".");

    Font font = default_font();
    font.masters.clear();
    for (const DocumentAxis& a : ds.axes) font.axes.push_back(model_axis(a));

    // Parsed UFOs are kept only for the files that a layer source reads again.
    std::set<std::string, std::less<>> wanted_again;
    for (const DocumentSource& s : ds.sources)
        if (s.layer) wanted_again.insert(s.filename);
    std::map<std::string, UfoSource, std::less<>> cache;
    const auto read_source = [&](const DocumentSource& s) -> Result<UfoSource> {
        auto ufo = read_ufo(base / s.filename);
        if (!ufo) return fail(s.filename + " : " + ufo.error());
        return ufo;
    };

    // The default source is read first: like the compiler, the font takes its
    // info, feature code, code points, groups and glyph order from it. The
    // masters keep the document's order.
    std::vector<std::size_t> reading;
    for (std::size_t i = 0; i < ds.sources.size(); ++i)
        if (!ds.sources[i].layer) reading.push_back(i);
    if (const auto found = std::find_if(reading.begin(), reading.end(),
                                        [&](std::size_t i) { return at_default(font.axes, ds.axes, ds.sources[i]); });
        found != reading.end())
        std::rotate(reading.begin(), found, found + 1);
    std::vector<std::pair<std::size_t, Master>> masters;
    std::vector<std::map<std::string, std::vector<std::string>>> source_groups;  // by reading order
    for (const std::size_t i : reading) {
        const DocumentSource& s = ds.sources[i];
        auto ufo = read_source(s);
        if (!ufo) return ufo.failure();
        Master master = master_from_fontinfo(*ufo, master_id(i + 1));
        if (s.stylename) master.name = *s.stylename;
        master.location = source_location(ds.axes, s.location);
        const std::string features_file = feature_file_path(base / s.filename);
        const std::string features_folder = feature_include_folder(base / s.filename);
        if (masters.empty()) {
            info_from_fontinfo(font, *ufo);
            font.features_folder = features_folder;
            font.features_file = features_file;
        } else if (ufo->features != font.features || features_folder != font.features_folder) {
            // The compiler builds each source with its own code, found from its own folder.
            master.own_features = ufo->features;
            master.own_features_file = features_file;
            master.own_features_folder = features_folder;
        }
        read_ufo_master(font, *ufo, master.id);
        source_groups.push_back(ufo->groups);
        masters.emplace_back(i, std::move(master));
        if (wanted_again.count(s.filename)) cache.insert_or_assign(s.filename, std::move(*ufo));
    }
    // The font's groups gather every source's; a source whose own differ keeps them for its build.
    for (std::size_t m = 0; m < masters.size(); ++m)
        if (source_groups[m] != font.groups) masters[m].second.own_groups = std::move(source_groups[m]);
    std::sort(masters.begin(), masters.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
    for (auto& [position, master] : masters) font.masters.push_back(std::move(master));
    if (font.masters.empty()) return fail("designspace sans source");

    for (const DocumentSource& s : ds.sources) {
        if (!s.layer) continue;
        auto cached = cache.find(s.filename);
        if (cached == cache.end()) {
            auto ufo = read_source(s);
            if (!ufo) return ufo.failure();
            cached = cache.emplace(s.filename, std::move(*ufo)).first;
        }
        const UfoLayer* layer = cached->second.find_layer(*s.layer);
        if (!layer) continue;
        const std::string id = join_map_entries(source_location(ds.axes, s.location));
        for (const auto& [name, glyph] : layer->glyphs) {
            auto index = find_glyph_index(font, name);
            if (index) font.glyphs[*index].layers.insert_or_assign(id, layer_from_ufo_glyph(glyph));
        }
    }

    for (const DocumentRule& r : ds.rules)
        if (auto rule = model_rule(r, ds, font)) font.rules.push_back(std::move(*rule));
    font.rules_last = ds.rules_processing_last;
    if (const XmlPlist* tag = ds.lib.find(feature_variations_tag_key); tag && tag->is_string())
        font.rules_feature = tag->text;
    // The document's list, when it has one, is the only one the compiler reads.
    if (ds.lib.find("public.skipExportGlyphs")) {
        const std::vector<std::string_view> names = lib_names(ds.lib, "public.skipExportGlyphs");
        const std::set<std::string_view> skipped(names.begin(), names.end());
        for (Glyph& glyph : font.glyphs) glyph.exported = !skipped.count(glyph.name);
    }
    // The compiler gives every source the document's feature writers and filters in
    // place of the source's own.
    if (const OutPlist::Dict entries = document_compiler_entries(ds.lib); !entries.empty())
        for (Master& master : font.masters) master.compiler_lib = override_compiler_lib(master.compiler_lib, entries);
    for (const DocumentInstance& in : ds.instances)
        font.instances.push_back({in.stylename ? *in.stylename : in.name ? *in.name : std::string(),
                                  source_location(ds.axes, in.location)});
    add_missing_layers(font);
    return font;
}

}  // namespace core
