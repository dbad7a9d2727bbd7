// The UFO folder reader: a whole UFO (versions 1 to 3) parsed into its current form.
#pragma once

#include <cstddef>
#include <filesystem>
#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "model/font.h"
#include "result.h"
#include "ufo/glif.h"
#include "ufo/xml_plist.h"

namespace core {

struct UfoLayer {
    std::string name;
    std::map<std::string, UfoGlyph, std::less<>> glyphs;  ///< by glyph name, in byte order

    bool operator==(const UfoLayer&) const = default;
};

/// A parsed UFO, already brought to UFO 3: UFO 1 font information under its
/// current keys (PostScript hint data moved there from the lib), UFO 1 and 2
/// kerning groups copied under "public.kern1." and "public.kern2." names.
struct UfoSource {
    int format_version = 3;  ///< as the folder was written
    XmlPlist fontinfo;       ///< a dictionary, empty when there is no fontinfo.plist
    XmlPlist lib;            ///< a dictionary
    std::map<std::string, std::vector<std::string>> groups;
    Kerning kerning;
    std::string features;
    std::vector<UfoLayer> layers;  ///< in layercontents.plist order
    std::size_t default_layer = 0;

    /// The first layer of that exact name, or null.
    const UfoLayer* find_layer(std::string_view name) const;

    bool operator==(const UfoSource&) const = default;
};

/// Reads a UFO folder whole: font information, lib, groups, kerning, feature
/// file, every layer with its glyphs, and a check of the data and images
/// folders. Fails with one text per cause: "cannot access UFO package",
/// "only UFO (directory) packages are supported", "cannot find the
/// metainfo.plist file", "failed to parse <file> file: <fault>", "cannot find
/// the layercontents.plist file", "missing the default layer ('glyphs'
/// subdirectory)", "failed to load layer '<name>' from '<folder>': <fault>",
/// "the lib.plist file must contain a dictionary (<dict>...</dict>)", "failed
/// to upgrade old lib.plist to current fontinfo.plist data: <fault>", "failed
/// to load font info data: <fault>", "failed to load (kerning) groups: <fault>",
/// "failed to upconvert groups to the latest supported format: <fault>",
/// "failed to read features.fea file: <fault>", "failed to load data store",
/// "failed to load images store".
/// No file outside the folder is read through a name of contents.plist or
/// layercontents.plist: absolute names, "..", separators and symbolic links
/// leading out of the folder fail the layer.
Result<UfoSource> read_ufo(const std::filesystem::path& path);

}  // namespace core
