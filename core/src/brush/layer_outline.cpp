#include "brush/layer_outline.h"

#include <algorithm>
#include <functional>
#include <string>
#include <vector>

#include "brush/ink.h"
#include "brush/stamp.h"
#include "geometry/path_ops.h"
#include "model/outline.h"

namespace core {

namespace {

void append_layer_contours(const Layer& layer, Path& path) {
    if (layer.ink) {
        const Layer inked = ink_layer(layer, false);
        for (const auto& c : inked.contours) append_contour_to_path(c, path);
        return;
    }
    for (const auto& c : layer.contours) append_contour_to_path(c, path);
}

// The name of the glyph that holds the layer, or nothing (empty) for a layer of none.
std::string glyph_holding(const Font& font, const Layer& layer) {
    for (const Glyph& g : font.glyphs)
        for (const auto& [id, l] : g.layers)
            if (&l == &layer) return g.name;
    return {};
}

constexpr unsigned kMaxComponentDepth = 8;

// `chain` holds the layers being drawn from the top call down to this one: a
// component leading back to one of them would otherwise recurse until the depth
// limit, multiplying the work at every level.
void append_outline(const Font& font, const Layer& layer, const std::string& master_id,
                    const Affine& transform, unsigned depth, Path& path,
                    std::vector<const Layer*>& chain) {
    const std::size_t first = path.elements.size();
    {
        // A stroke that inking refuses is reported with the glyph it belongs to.
        const InkedGlyph inked(layer.ink ? std::function<std::string()>([&font, &layer] { return glyph_holding(font, layer); })
                                         : std::function<std::string()>());
        append_layer_contours(layer, path);
    }
    transform_elements(std::span(path.elements).subspan(first), transform);
    if (depth > kMaxComponentDepth) return;
    for (const auto& comp : layer.components) {
        const auto gi = find_glyph_index(font, comp.base);
        if (!gi) continue;
        const auto& layers = font.glyphs[*gi].layers;
        const auto it = layers.find(master_id);
        if (it == layers.end()) continue;
        const Layer* base = &it->second;
        if (std::find(chain.begin(), chain.end(), base) != chain.end()) continue;
        chain.push_back(base);
        append_outline(font, *base, master_id, transform.then_after(Affine::from_array(comp.xform)),
                       depth + 1, path, chain);
        chain.pop_back();
    }
}

}  // namespace

Path layer_to_path(const Layer& layer) {
    Path path;
    append_layer_contours(layer, path);
    return path;
}

void append_layer_outline(const Font& font, const Layer& layer, std::string_view master_id,
                          const Affine& transform, unsigned depth, Path& path) {
    std::vector<const Layer*> chain{&layer};
    append_outline(font, layer, std::string(master_id), transform, depth, path, chain);
}

Path glyph_outline(const Font& font, std::string_view name, std::string_view master_id) {
    Path path;
    const Glyph* g = find_glyph(font, name);
    if (!g) return path;
    const auto it = g->layers.find(std::string(master_id));
    if (it != g->layers.end()) append_layer_outline(font, it->second, master_id, Affine{}, 0, path);
    return path;
}

}  // namespace core
