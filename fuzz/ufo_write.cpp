// What the compile writes, read back: a designspace document (beside two small UFOs,
// "Basic3.ufo" and "Second.ufo") and, after a "%%" line, the glyph file of "a" in
// Basic3.ufo; the source read is written for the compiler (a UFO per master, and a
// designspace when it varies), and what was written reads back to the same font: the
// axes, the masters' places, metrics and kerning, and every glyph as the compiler gets it.
#include <algorithm>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <string>

#include "fuzz_support.h"
#include "model/designspace_sources.h"
#include "model/location.h"
#include "ufo/designspace_import.h"
#include "ufo/designspace_writer.h"
#include "ufo/plist_writer.h"
#include "ufo/ufo_import.h"
#include "ufo/ufo_master_writer.h"

namespace {

const std::filesystem::path& source_folder() {
    static const std::filesystem::path folder = [] {
        const std::filesystem::path path = fuzz::scratch_folder("ufo_write") / "source";
        std::filesystem::create_directories(path);
        for (const char* ufo : {"Basic3.ufo", "Second.ufo"})
            std::filesystem::copy(fuzz::fixtures_folder() / "ufo" / ufo, path / ufo,
                                  std::filesystem::copy_options::recursive);
        return path;
    }();
    return folder;
}

/// The glyph file of "a" as the repository holds it: the copy in the source folder is
/// the last input's.
const std::string& fixture_glyph() {
    static const std::string text = [] {
        std::ifstream in(fuzz::fixtures_folder() / "ufo/Basic3.ufo/glyphs/a.glif", std::ios::binary);
        return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    }();
    return text;
}

std::string axis_text(const core::Axis& axis) {
    // Built in steps: GCC 12 wrongly warns of an overlapping copy in a chain of "+".
    std::string text = axis.tag;
    for (const double value : {axis.min, axis.default_, axis.max}) (text += ' ') += std::to_string(value);
    text += " map";
    for (const auto& [from, to] : axis.map) ((((text += ' ') += std::to_string(from)) += ':') += std::to_string(to));
    return text;
}

std::string location_text(const core::Location& location) {
    std::string text;
    for (const auto& [tag, value] : location) (((text += tag) += '=') += std::to_string(value)) += ' ';
    return text;
}

/// Which axes a location tells apart: those whose tag no other axis shares, in the font
/// and in the font read back. A location names an axis by its tag, so two axes of one tag
/// share one value: a master at their defaults (which may differ) is written at each one's
/// own, and reads back with one value for both.
std::vector<bool> told_apart(const std::vector<core::Axis>& axes, const std::vector<core::Axis>& again) {
    std::map<std::string_view, int> uses, uses_again;
    for (const core::Axis& axis : axes) ++uses[axis.tag];
    for (const core::Axis& axis : again) ++uses_again[axis.tag];
    std::vector<bool> apart;
    for (std::size_t i = 0; i < axes.size(); ++i)
        apart.push_back(uses[axes[i].tag] == 1 && i < again.size() && uses_again[again[i].tag] == 1);
    return apart;
}

/// The place on each axis told apart as the compiler sees it, in design units: a location
/// without a value for an axis stands at its default, and a value past the ends of the
/// axis's map at the map's end.
std::vector<double> place_of(const core::Location& location, const std::vector<core::Axis>& axes,
                             const std::vector<bool>& apart) {
    std::vector<double> place;
    for (std::size_t i = 0; i < axes.size() && i < apart.size(); ++i) {
        if (!apart[i]) continue;
        const auto value = location.find(axes[i].tag);
        place.push_back(core::map_axis_value(axes[i], value == location.end() ? axes[i].default_ : value->second));
    }
    return place;
}

/// Whether the axis map can be read backwards: design values rising with user values. A
/// map that turns back gives the compiler the design value written, but no one user value
/// to read it back as.
bool map_reads_back(const core::Axis& axis) {
    std::vector<std::pair<double, double>> pairs = axis.map;
    std::sort(pairs.begin(), pairs.end());
    for (std::size_t i = 1; i < pairs.size(); ++i)
        if (!(pairs[i].first > pairs[i - 1].first && pairs[i].second > pairs[i - 1].second)) return false;
    return true;
}

/// Within a thousandth of a unit: a value written through an axis map is read back
/// through the map in single precision.
bool same_place(const std::vector<double>& a, const std::vector<double>& b) {
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i)
        if (!(std::abs(a[i] - b[i]) <= 1e-3 * std::max(1.0, std::abs(a[i])))) return false;
    return true;
}

void same_master(const core::Master& a, const core::Master& b, const core::Font* font, const core::Font* again) {
    if (font && again && std::all_of(font->axes.begin(), font->axes.end(), map_reads_back)) {
        const std::vector<bool> apart = told_apart(font->axes, again->axes);
        fuzz::check(same_place(place_of(a.location, font->axes, apart), place_of(b.location, again->axes, apart)),
                    "a master reads back elsewhere",
                    location_text(a.location) + "\n" + location_text(b.location));
    }
    fuzz::check(a.ascender == b.ascender && a.descender == b.descender && a.x_height == b.x_height &&
                    a.cap_height == b.cap_height && a.italic_angle == b.italic_angle,
                "a master's metrics read back changed", a.name);
    fuzz::check(a.kerning == b.kerning, "a master's kerning reads back changed", a.name);
}

/// Each master's glyphs as the compiler is given them, read back the same.
void same_glyphs(const core::Font& font, const core::Font& again, std::size_t master) {
    const std::string& id = font.masters[master].id;
    const std::string& again_id = again.masters[master].id;
    for (const core::Glyph& glyph : font.glyphs) {
        if (!core::valid_glyph_name(glyph.name)) continue;
        const auto layer = glyph.layers.find(id);
        if (layer == glyph.layers.end() || core::is_stand_in(layer->second)) continue;
        const core::Glyph* read = core::find_glyph(again, glyph.name);
        fuzz::check(read != nullptr, "a written glyph does not read back", glyph.name);
        const auto read_layer = read->layers.find(again_id);
        fuzz::check(read_layer != read->layers.end(), "a written glyph reads back without its layer", glyph.name);
        core::OutGlyph written = core::layer_to_ufo_glyph(glyph, core::layer_for_export(font, glyph, layer->second), true);
        const core::OutGlyph back = core::layer_to_ufo_glyph(*read, read_layer->second, true);
        // An anchor whose name a UFO cannot hold is written without one, which names nothing.
        std::erase_if(written.anchors, [](const core::UfoAnchor& a) { return !a.name; });
        // Nor can it hold a smooth off-curve point (the compiler's reader refuses one): the
        // flag is left out.
        for (core::UfoContour& contour : written.contours)
            for (core::UfoPoint& point : contour.points)
                if (point.type == core::UfoPointType::OffCurve) point.smooth = false;
        fuzz::check(written.width == back.width && written.unicodes == back.unicodes,
                    "a written glyph's advance or code points read back changed", glyph.name);
        fuzz::check(written.contours == back.contours, "a written glyph's contours read back changed", glyph.name);
        fuzz::check(written.anchors == back.anchors, "a written glyph's anchors read back changed", glyph.name);
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::vector<std::string_view> members = fuzz::split_members(fuzz::as_text(data, size));
    const std::filesystem::path& folder = source_folder();
    fuzz::write_member(folder / "Basic3.ufo/glyphs/a.glif",
                       members.size() > 1 ? members[1] : std::string_view(fixture_glyph()));
    fuzz::write_member(folder / "Fuzz.designspace", members[0]);
    const core::Result<core::Font> font = core::load_designspace(folder / "Fuzz.designspace");
    if (!font) return 0;

    const std::filesystem::path build = fuzz::scratch_folder("ufo_write") / "build";
    std::filesystem::remove_all(build);
    const core::Result<std::filesystem::path> written = core::export_designspace(*font, build, true);
    if (!written) {
        fuzz::check(!written.error().empty(), "a source that cannot be written says nothing");
        return 0;
    }
    const bool varies = written->extension() == ".designspace";
    const core::Result<core::Font> again = varies ? core::load_designspace(*written) : core::load_ufo(*written);
    fuzz::check(again.ok(), "what the compile writes does not read back", again ? "" : again.error());
    fuzz::check(again->info.upm == font->info.upm && again->info.family == font->info.family,
                "the font's units or family read back changed");
    const std::size_t masters = varies ? font->masters.size() : 1;
    fuzz::check(again->masters.size() == masters, "the written masters read back as another number");
    if (varies) {
        fuzz::check(again->axes.size() == font->axes.size(), "the written axes read back as another number");
        for (std::size_t a = 0; a < font->axes.size(); ++a) {
            const core::Axis& x = font->axes[a];
            const core::Axis& y = again->axes[a];
            // A map of fewer than two pairs maps nothing, and is not written.
            const bool same_map = x.map.size() < 2 ? y.map.empty() : x.map == y.map;
            // Text that is not UTF-8 is written as the XML can hold it.
            fuzz::check(core::xml_safe_text(x.tag) == y.tag && x.min == y.min && x.default_ == y.default_ && x.max == y.max && same_map,
                        "a written axis reads back changed", axis_text(x) + "\n" + axis_text(y));
        }
    }
    for (std::size_t m = 0; m < masters; ++m) {
        same_master(font->masters[m], again->masters[m], varies ? &*font : nullptr, varies ? &*again : nullptr);
        same_glyphs(*font, *again, m);
    }
    return 0;
}
