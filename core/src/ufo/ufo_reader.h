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

/// The glyph names of one layer, each with the entry of its contents.plist that names its
/// file (the later of two entries of one name).
struct UfoLayerNames {
    std::string name;
    std::map<std::string, std::size_t, std::less<>> entries;  ///< by glyph name, in byte order

    bool operator==(const UfoLayerNames&) const = default;
};

/// Takes the glyph files of a UFO as they are parsed, so that a reader can turn each into
/// records of its own there and then, instead of every glyph of the source being held parsed.
class UfoGlyphSink {
public:
    virtual ~UfoGlyphSink() = default;
    /// Called on the reading thread before the glyphs of layer number `layer` (in
    /// layercontents.plist order) are parsed, with its name, whether it is the default
    /// layer and its number of entries in contents.plist. False drops its glyphs: they are
    /// parsed all the same, and a fault among them fails the read.
    virtual bool begin_layer(std::size_t layer, const std::string& name, bool is_default, std::size_t entries) = 0;
    /// Entry `entry` of the layer's contents.plist, parsed, for the glyph `glyph_name`:
    /// called on the thread that parsed it, on several threads at once for different
    /// entries of one layer.
    virtual void take(std::size_t layer, std::size_t entry, const std::string& glyph_name, UfoGlyph&& glyph) = 0;
};

/// A UFO whose glyphs went to a sink: everything `read_ufo` gives but the glyphs
/// (`source.layers` is empty, `source.default_layer` is set), and the glyph names of each layer.
struct UfoWithoutGlyphs {
    UfoSource source;
    std::vector<UfoLayerNames> layers;  ///< in layercontents.plist order
};

/// `read_ufo`, each glyph file handed to `sink` once parsed instead of kept: the same reads,
/// checks and failures. On failure the sink may have taken some glyphs.
Result<UfoWithoutGlyphs> read_ufo_to(const std::filesystem::path& path, UfoGlyphSink& sink);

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
