/*
 * Binds brushes to the generic record reader, which fills absent fields from one default built at
 * first use.
 */
#include "model/brush_reader.h"

namespace core {

const Brush& default_brush_ref() {
    static const Brush brush = default_brush();
    return brush;
}

bool read_brush(json::Reader& r, Brush& out) { return json::read_record(r, out); }

bool read_optional_brush(json::Reader& r, std::optional<Brush>& out) {
    return json::read_optional(r, out, read_brush);
}

}  // namespace core
