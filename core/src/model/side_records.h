// How collision fixes, scans and the cross-source pair are laid out in a project file.
#pragma once

#include <array>
#include <memory>
#include <string>
#include <string_view>

#include "json/record_reader.h"
#include "model/font.h"

namespace core {

/// The `png` of a scan bitmap: a JSON string of strict base64 (see
/// `decode_base64`), kept as the decoded bytes. A text that does not decode
/// fails with the decoder's message, placed by the enclosing record.
bool de_base64(json::Reader& r, std::string& bytes);

}  // namespace core

namespace core::json {

template <>
struct Enum<FixKind> {
    static constexpr std::array<std::string_view, 2> names{"Ligature", "Alternate"};
};

template <>
struct Record<Fix> {
    static constexpr std::string_view name = "Fix";
    static constexpr auto fields =
        json::fields(required("first", &Fix::first), required("second", &Fix::second), required("kind", &Fix::kind));
};

template <>
struct Record<ScanImage> {
    static constexpr std::string_view name = "ScanImage";
    static constexpr auto fields = json::fields(
        required("w", &ScanImage::w), required("h", &ScanImage::h), required("png", &ScanImage::png, de_base64),
        required("x", &ScanImage::x), required("y", &ScanImage::y), required("scale", &ScanImage::scale));
};

// `image` may be left out of an object, but an array holds all three elements
// (null for no bitmap).
template <>
struct Record<ScanGlyph> {
    static constexpr std::string_view name = "ScanGlyph";
    static constexpr auto fields = json::fields(required("name", &ScanGlyph::name),
                                                required("layer", &ScanGlyph::layer),
                                                required_in_array("image", &ScanGlyph::image));
};

template <>
struct Record<CrossSource> {
    static constexpr std::string_view name = "CrossSource";
    static constexpr auto fields = json::fields(required("a", &CrossSource::a), required("b", &CrossSource::b));
};

/// `Font.cross`: null or missing is no pair; a pair is read whole, then shared.
template <>
struct Read<std::shared_ptr<const CrossSource>> {
    static bool read(Reader& r, std::shared_ptr<const CrossSource>& out);
};

}  // namespace core::json
