/*
 * Custom readers for a scan bitmap's base64 text and for the optional, shared cross-source pair.
 */
#include "model/side_records.h"

#include "model/base64.h"
#include "model/project_records.h"

namespace core {

bool de_base64(json::Reader& r, std::string& bytes) {
    std::string text;
    if (!r.read_string(text)) return false;
    auto decoded = decode_base64(text);
    if (!decoded) return r.fail_custom(decoded.error());
    // Only a successful decode replaces bytes; on a failure it keeps what it held.
    bytes = std::move(decoded).value();
    return true;
}

}  // namespace core

namespace core::json {

bool Read<std::shared_ptr<const CrossSource>>::read(Reader& r, std::shared_ptr<const CrossSource>& out) {
    std::optional<CrossSource> pair;
    if (!read_value(r, pair)) return false;
    // A null pair gives nullptr.
    out = pair ? std::make_shared<const CrossSource>(std::move(*pair)) : nullptr;
    return true;
}

}  // namespace core::json
