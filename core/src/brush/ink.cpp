#include "brush/ink.h"

namespace core {

// Placeholder until the stroke inker lands: the strokes stay as they are, but
// the result already honours the contract that nothing in it is inked again.
Layer ink_layer(const Layer& layer, bool /*quality*/) {
    Layer out = layer;
    if (!out.ink) return out;
    out.ink.reset();
    for (auto& c : out.contours) c.ink.reset();
    return out;
}

}  // namespace core
