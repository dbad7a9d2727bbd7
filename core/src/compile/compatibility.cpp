#include "compile/compatibility.h"

#include <algorithm>
#include <string>

#include "ufo/ufo_master_writer.h"

namespace core {

std::vector<std::string> sorted_anchor_names(const std::vector<Anchor>& anchors) {
    std::vector<std::string> names;
    names.reserve(anchors.size());
    for (const Anchor& a : anchors) names.push_back(a.name);
    std::sort(names.begin(), names.end());
    return names;
}

namespace {

std::optional<std::string> compare_drawings(const Layer& a, const Layer& b, bool with_anchors) {
    if (a.contours.size() != b.contours.size())
        return std::to_string(a.contours.size()) + " contours contre " + std::to_string(b.contours.size());
    for (std::size_t i = 0; i < a.contours.size(); ++i) {
        const Contour& ca = a.contours[i];
        const Contour& cb = b.contours[i];
        const std::size_t number = i + 1;
        if (ca.nodes.size() != cb.nodes.size())
            return "contour " + std::to_string(number) + " : " + std::to_string(ca.nodes.size()) + " nœuds contre " +
                   std::to_string(cb.nodes.size());
        if (ca.closed != cb.closed)
            return "contour " + std::to_string(number) + " : ouvert d'un côté, fermé de l'autre";
        // An on-curve node must keep its segment kind on both sides, or the
        // interpolated outline would change type half-way.
        for (std::size_t k = 0; k < ca.nodes.size(); ++k)
            if (ca.nodes[k].kind != cb.nodes[k].kind)
                return "contour " + std::to_string(number) + ", nœud " + std::to_string(k + 1) + " : types différents";
    }
    if (a.components.size() != b.components.size())
        return std::to_string(a.components.size()) + " composants contre " + std::to_string(b.components.size());
    for (std::size_t i = 0; i < a.components.size(); ++i)
        if (a.components[i].base != b.components[i].base)
            return "composants différents : " + a.components[i].base + " et " + b.components[i].base;
    if (with_anchors && sorted_anchor_names(a.anchors) != sorted_anchor_names(b.anchors)) return "ancres différentes";
    return std::nullopt;
}

}  // namespace

std::optional<std::string> compare_layers(const Layer& a, const Layer& b) { return compare_drawings(a, b, true); }

namespace {

// The outlines the compiler receives for a layer: the inked layer's closed
// contours that have at least two on-curve nodes.
Layer compiled_outlines(const Font& font, const Glyph& glyph, const Layer& layer) {
    Layer out = layer_for_export(font, glyph, layer);
    std::erase_if(out.contours, [](const Contour& c) {
        return !c.closed || std::count_if(c.nodes.begin(), c.nodes.end(),
                                          [](const Node& n) { return n.kind != NodeKind::Off; }) < 2;
    });
    return out;
}

bool has_brush(const Glyph& glyph) {
    return std::any_of(glyph.layers.begin(), glyph.layers.end(), [](const auto& entry) { return entry.second.ink; });
}

// Skeletons that match can still ink into outlines that do not, for example
// when one master has a brush and another does not.
std::optional<std::string> check_inked_compatibility(const Font& font, const Glyph& glyph, const Layer& reference) {
    if (font.masters.size() < 2 || !has_brush(glyph)) return std::nullopt;
    const Layer inked_reference = compiled_outlines(font, glyph, reference);
    for (std::size_t m = 1; m < font.masters.size(); ++m) {
        const Master& master = font.masters[m];
        const auto it = glyph.layers.find(master.id);
        if (it == glyph.layers.end() || is_stand_in(it->second)) continue;
        if (auto reason = compare_drawings(inked_reference, compiled_outlines(font, glyph, it->second), false))
            return master.name + " : contours encrés : " + *reason;
    }
    return std::nullopt;
}

}  // namespace

std::optional<std::string> check_glyph_compatibility(const Font& font, const Glyph& glyph) {
    auto ref_it = glyph.layers.find(font.masters.front().id);
    if (ref_it == glyph.layers.end()) return std::nullopt;
    // A master the source leaves the glyph out of is not asked for it: the
    // compiler interpolates the glyph from the masters that draw it. Anchors
    // are not asked either: an anchor a master or a layer lacks is
    // interpolated from the sources that have it, and mark positioning the
    // compiler cannot merge fails the build with its own error.
    for (const Master& master : font.masters) {
        const auto it = glyph.layers.find(master.id);
        if (it != glyph.layers.end() && !is_stand_in(it->second)) {
            ref_it = it;
            break;
        }
    }
    const Layer& reference = ref_it->second;
    for (std::size_t m = 1; m < font.masters.size(); ++m) {
        const Master& master = font.masters[m];
        auto it = glyph.layers.find(master.id);
        if (it == glyph.layers.end()) return master.name + " : calque absent";
        if (is_stand_in(it->second)) continue;
        if (auto reason = compare_drawings(reference, it->second, false)) return master.name + " : " + *reason;
    }
    // Layers under other ids (intermediate or backup layers) reach the
    // compiler too, so they must match as well.
    for (const auto& [id, layer] : glyph.layers) {
        if (is_stand_in(layer)) continue;
        if (auto reason = compare_drawings(reference, layer, false)) return id + " : " + *reason;
    }
    return check_inked_compatibility(font, glyph, reference);
}

std::vector<IncompatibleGlyph> find_uninterpolable_glyphs(const Font& font) {
    std::vector<IncompatibleGlyph> failures;
    if (font.masters.size() < 2) return failures;
    for (const Glyph& glyph : font.glyphs) {
        if (!glyph.exported) continue;
        if (auto reason = check_glyph_compatibility(font, glyph)) failures.push_back({glyph.name, std::move(*reason)});
    }
    return failures;
}

}  // namespace core
