#include "model/poster_records.h"

#include "model/project_records.h"

namespace core::json {

bool Read<PosterItem>::read(Reader& r, PosterItem& out) {
    static constexpr std::array<std::string_view, 2> names{"Text", "Shape"};
    std::size_t index = 0;
    bool in_object = false;
    if (!r.begin_variant(names, index, in_object)) return false;
    // A bare name carries no body, and both variants need one.
    if (!in_object) return r.fail_custom("invalid type: unit variant, expected newtype variant");
    bool ok;
    if (index == 0)
        ok = read_value(r, out.emplace<TextFrame>());
    else
        ok = read_value(r, out.emplace<ShapeItem>());
    return ok && r.end_variant();
}

}  // namespace core::json
