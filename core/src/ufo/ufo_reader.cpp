/*
 * Reads a UFO package folder of format 1, 2 or 3 into the font information, lib, groups, kerning,
 * feature text and layers of a UfoSource, and fails the whole read at the first fault with a
 * message naming the file. read_ufo_to reads the property lists in a fixed order and upgrades
 * older formats' font information, hint data and kerning groups to UFO 3 form. It then has
 * LayerLoader read each layer's glyph files, possibly on several threads, handing every parsed
 * glyph to a UfoGlyphSink and keeping only the map from glyph name to entry index. read_ufo plugs
 * in KeepingSink to gather those glyphs back into whole layers. Paths that leave the package
 * through symbolic links, and names that are not plain folder entries, are refused.
 */
#include "ufo/ufo_reader.h"

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <set>
#include <system_error>
#include <thread>
#include <unordered_set>

#include "cff/utf8.h"
#include "ufo/file_bytes.h"

namespace core {

namespace fs = std::filesystem;

namespace {

// With the error_code overload a failed status query gives no file type, so an unreadable path
// counts as absent; symlink_status makes a dangling link count as present.
bool exists_quietly(const fs::path& p) {
    std::error_code ec;
    return fs::exists(fs::symlink_status(p, ec));
}

/// Whether `p`, with every link resolved, still lies inside `root` (itself canonical).
bool resolves_inside(const fs::path& root, const fs::path& p) {
    // A path that cannot be made canonical, such as a dangling link, counts as outside.
    std::error_code ec;
    const fs::path real = fs::canonical(p, ec);
    if (ec) return false;
    // Compares whole path elements, not characters: with root /a/b, /a/b/c passes, but /a/bc fails
    // because its element "bc" differs from "b". The root itself passes.
    auto r = root.begin();
    for (auto q = real.begin(); r != root.end(); ++r, ++q)
        if (q == real.end() || *q != *r) return false;
    return true;
}

/// A name that can only mean an entry of the folder it is looked up in.
bool is_plain_entry_name(std::string_view name) {
    // The three-character view includes the NUL, so a name with an embedded zero byte is refused;
    // a slash or backslash could reach another folder, and "." or ".." the folder itself or its
    // parent.
    return !name.empty() && name != "." && name != ".." &&
           name.find_first_of(std::string_view("/\\\0", 3)) == std::string_view::npos;
}

// Keys and items are parallel vectors of equal length; the first entry with the key is replaced,
// else a new pair is appended.
void set_key(XmlPlist& dict, std::string_view key, XmlPlist value) {
    for (std::size_t i = 0; i < dict.keys.size(); ++i) {
        if (dict.keys[i] != key) continue;
        dict.items[i] = std::move(value);
        return;
    }
    dict.keys.emplace_back(key);
    dict.items.push_back(std::move(value));
}

void erase_key(XmlPlist& dict, std::string_view key) {
    // Walks backwards so that erasing does not shift entries still to be visited; every entry with
    // the key is removed, not only the first.
    for (std::size_t i = dict.keys.size(); i-- > 0;) {
        if (dict.keys[i] != key) continue;
        dict.keys.erase(dict.keys.begin() + static_cast<std::ptrdiff_t>(i));
        dict.items.erase(dict.items.begin() + static_cast<std::ptrdiff_t>(i));
    }
}

XmlPlist plist_string(std::string s) {
    XmlPlist v;
    v.kind = XmlPlist::Kind::String;
    v.text = std::move(s);
    return v;
}

XmlPlist plist_integer(std::int64_t n) {
    XmlPlist v;
    v.kind = XmlPlist::Kind::Integer;
    v.integer = n;
    return v;
}

/// Parses the property list `name` just read into `buffer` (or failed to read).
Result<XmlPlist> parse_plist_file(const char* name, const Result<void>& read, std::string& buffer) {
    // Read and parse faults both carry the file name, so the message says which property list
    // failed.
    if (!read) return fail(std::string("failed to parse ") + name + " file: " + read.error());
    auto parsed = parse_xml_plist_in_place(buffer);
    if (!parsed) return fail(std::string("failed to parse ") + name + " file: " + parsed.error());
    return parsed;
}

/// Reads a property-list file of the folder; an absent file gives `absent`.
Result<XmlPlist> read_plist_file(const fs::path& folder, const char* name, std::string& buffer,
                                 XmlPlist absent) {
    // An absent file is no error here; callers that need the file (metainfo, layercontents) test
    // for it before calling.
    const fs::path file = folder / name;
    if (!exists_quietly(file)) return absent;
    return parse_plist_file(name, read_file_bytes(file, buffer), buffer);
}

Result<int> read_format_version(const fs::path& root, std::string& buffer) {
    // metainfo.plist is the only list that must exist at this point; the version must be an
    // integer from 1 to 3, since every later step branches on it.
    if (!exists_quietly(root / "metainfo.plist")) return fail("cannot find the metainfo.plist file");
    auto meta = read_plist_file(root, "metainfo.plist", buffer, {});
    if (!meta) return meta.failure();
    const XmlPlist* v = meta->find("formatVersion");
    if (!v || v->kind != XmlPlist::Kind::Integer)
        return fail("failed to parse metainfo.plist file: no integer formatVersion");
    if (v->integer < 1 || v->integer > 3)
        return fail("failed to parse metainfo.plist file: unsupported UFO format version " +
                    std::to_string(v->integer));
    return static_cast<int>(v->integer);
}

// UFO 1 wrote these font-information keys under other names.
struct RenamedKey {
    const char* old_key;
    const char* new_key;
};
// Each old key found is stored under its new name with its value copied whatever its type;
// check_fontinfo later refuses wrong types for the keys it checks.
constexpr RenamedKey ufo1_renamed_keys[] = {
    {"menuName", "styleMapFamilyName"},
    {"designer", "openTypeNameDesigner"},
    {"designerURL", "openTypeNameDesignerURL"},
    {"createdBy", "openTypeNameManufacturer"},
    {"vendorURL", "openTypeNameManufacturerURL"},
    {"license", "openTypeNameLicense"},
    {"licenseURL", "openTypeNameLicenseURL"},
    {"ttVersion", "openTypeNameVersion"},
    {"ttUniqueID", "openTypeNameUniqueID"},
    {"notice", "openTypeNameDescription"},
    {"otFamilyName", "openTypeNamePreferredFamilyName"},
    {"otStyleName", "openTypeNamePreferredSubfamilyName"},
    {"otMacName", "openTypeNameCompatibleFullName"},
    {"weightName", "postscriptWeightName"},
    {"weightValue", "openTypeOS2WeightClass"},
    {"ttVendor", "openTypeOS2VendorID"},
    {"uniqueID", "postscriptUniqueID"},
    {"fontName", "postscriptFontName"},
    {"fondID", "macintoshFONDFamilyID"},
    {"fondName", "macintoshFONDName"},
    {"defaultWidth", "postscriptDefaultWidthX"},
    {"slantAngle", "postscriptSlantAngle"},
    {"fullName", "postscriptFullName"},
};

// UFO 1 keys that kept their name.
constexpr const char* ufo1_kept_keys[] = {
    "familyName", "styleName", "copyright", "trademark", "unitsPerEm", "ascender", "descender",
    "capHeight", "xHeight", "italicAngle", "versionMajor", "versionMinor", "year", "note"};

// A fresh dictionary is built, so only the kept keys, the renamed keys and the three converted
// ones survive; every other UFO 1 key is dropped.
XmlPlist upgrade_ufo1_fontinfo(const XmlPlist& old) {
    XmlPlist info;
    for (const char* key : ufo1_kept_keys)
        if (const XmlPlist* v = old.find(key)) set_key(info, key, *v);
    for (const auto& r : ufo1_renamed_keys)
        if (const XmlPlist* v = old.find(r.old_key)) set_key(info, r.new_key, *v);
    // Three keys changed their values' form too; a value of no known form is dropped.
    if (const XmlPlist* v = old.find("fontStyle"); v && v->kind == XmlPlist::Kind::Integer) {
        // Only the four integers listed map to a style-map name; any other integer leaves
        // styleMapStyleName unset.
        const char* style = v->integer == 64 ? "regular" : v->integer == 1 ? "italic"
                          : v->integer == 32 ? "bold" : v->integer == 33 ? "bold italic" : nullptr;
        if (style) set_key(info, "styleMapStyleName", plist_string(style));
    }
    if (const XmlPlist* v = old.find("widthName"); v && v->is_string()) {
        static const char* const widths[9] = {"Ultra-condensed", "Extra-condensed", "Condensed",
                                              "Semi-condensed", "Medium (normal)", "Semi-expanded",
                                              "Expanded", "Extra-expanded", "Ultra-expanded"};
        // The width class is the 1-based position of the name in the list: "Condensed" is third
        // and gives 3. The match is exact, case included, and an unknown name adds nothing.
        for (int i = 0; i < 9; ++i)
            if (v->text == widths[i]) set_key(info, "openTypeOS2WidthClass", plist_integer(i + 1));
    }
    if (const XmlPlist* v = old.find("msCharSet"); v && v->kind == XmlPlist::Kind::Integer) {
        static const int charsets[20] = {0, 1, 2, 77, 128, 129, 130, 134, 136, 161,
                                         162, 163, 177, 178, 186, 200, 204, 222, 238, 255};
        // The stored value is the 1-based position of the integer in the table, so the first entry
        // gives 1; an integer not in the table adds nothing.
        for (int i = 0; i < 20; ++i)
            if (v->integer == charsets[i]) set_key(info, "postscriptWindowsCharacterSet", plist_integer(i + 1));
    }
    return info;
}

/// UFO 3 wants whole numbers (or non-negative ones) where UFO 2 allowed any.
void upgrade_ufo2_fontinfo(XmlPlist& info) {
    static constexpr std::string_view whole_keys[] = {
        "openTypeHeadLowestRecPPEM", "openTypeHheaAscender", "openTypeHheaDescender", "openTypeHheaLineGap",
        "openTypeHheaCaretOffset", "openTypeOS2TypoAscender", "openTypeOS2TypoDescender", "openTypeOS2TypoLineGap",
        "openTypeOS2WinAscent", "openTypeOS2WinDescent", "openTypeOS2SubscriptXSize", "openTypeOS2SubscriptYSize",
        "openTypeOS2SubscriptXOffset", "openTypeOS2SubscriptYOffset", "openTypeOS2SuperscriptXSize",
        "openTypeOS2SuperscriptYSize", "openTypeOS2SuperscriptXOffset", "openTypeOS2SuperscriptYOffset",
        "openTypeOS2StrikeoutSize", "openTypeOS2StrikeoutPosition", "openTypeVheaVertTypoAscender",
        "openTypeVheaVertTypoDescender", "openTypeVheaVertTypoLineGap", "openTypeVheaCaretOffset"};
    static constexpr std::string_view unsigned_keys[] = {"versionMinor", "openTypeHeadLowestRecPPEM",
                                                         "openTypeOS2WinAscent", "openTypeOS2WinDescent"};
    // An infinite, NaN or out-of-range value is left as it was rather than cast, since that cast
    // would be undefined.
    const auto as_integer = [](XmlPlist& v, double n) {
        if (!std::isfinite(n) || std::fabs(n) >= 9.2e18) return;
        v.kind = XmlPlist::Kind::Integer;
        v.integer = static_cast<std::int64_t>(n);
    };
    for (std::size_t i = 0; i < info.keys.size(); ++i) {
        XmlPlist& v = info.items[i];
        if (!v.is_number()) continue;
        const std::string_view key = info.keys[i];
        // Rounding half to even, as the UFO tools convert.
        if (std::find(std::begin(whole_keys), std::end(whole_keys), key) != std::end(whole_keys))
            as_integer(v, std::nearbyint(v.number()));
        if (std::find(std::begin(unsigned_keys), std::end(unsigned_keys), key) != std::end(unsigned_keys))
            as_integer(v, std::trunc(std::fabs(v.number())));
        // The sign flip happens in whichever field holds the value, keeping its kind: -1000
        // becomes 1000.
        if (key == "unitsPerEm" && v.number() < 0) {
            if (v.kind == XmlPlist::Kind::Integer) v.integer = -v.integer;
            else v.real = -v.real;
        }
    }
}

/// Flattens a list of numbers, or of lists of numbers, as UFO 1 hint data wrote zones.
std::optional<XmlPlist> flat_number_list(const XmlPlist& v) {
    // [[10, 20], 30] becomes [10, 20, 30]. A list nested deeper, or any member that is not a
    // number, makes the whole value invalid.
    if (!v.is_array()) return std::nullopt;
    XmlPlist out;
    out.kind = XmlPlist::Kind::Array;
    for (const XmlPlist& item : v.items) {
        if (item.is_number()) {
            out.items.push_back(item);
            continue;
        }
        if (!item.is_array()) return std::nullopt;
        for (const XmlPlist& n : item.items) {
            if (!n.is_number()) return std::nullopt;
            out.items.push_back(n);
        }
    }
    return out;
}

/// UFO 1 kept the PostScript hint values in the lib; UFO 2 and later in the font information.
Result<void> move_ufo1_hint_data(XmlPlist& lib, XmlPlist& info) {
    static constexpr std::string_view hint_key = "org.robofab.postScriptHintData";
    const XmlPlist* hints = lib.find(hint_key);
    // No hint data means nothing to move, and the lib stays as it is.
    if (!hints) return {};
    const auto bad = [](std::string what) {
        return fail("failed to upgrade old lib.plist to current fontinfo.plist data: " + what);
    };
    if (!hints->is_dict()) return bad(std::string(hint_key) + " is not a dictionary");
    struct HintKey {
        const char* old_key;
        const char* new_key;
        enum { Number, List, Flag } form;
    };
    static constexpr HintKey hint_keys[] = {
        {"blueFuzz", "postscriptBlueFuzz", HintKey::Number},
        {"blueScale", "postscriptBlueScale", HintKey::Number},
        {"blueShift", "postscriptBlueShift", HintKey::Number},
        {"blueValues", "postscriptBlueValues", HintKey::List},
        {"familyBlues", "postscriptFamilyBlues", HintKey::List},
        {"familyOtherBlues", "postscriptFamilyOtherBlues", HintKey::List},
        {"otherBlues", "postscriptOtherBlues", HintKey::List},
        {"forceBold", "postscriptForceBold", HintKey::Flag},
        {"hStems", "postscriptStemSnapH", HintKey::List},
        {"vStems", "postscriptStemSnapV", HintKey::List},
    };
    // Each value's form is checked before it is stored, and the first wrong one ends the upgrade;
    // keys already copied stay in info, but the caller then fails the read.
    for (const HintKey& k : hint_keys) {
        const XmlPlist* v = hints->find(k.old_key);
        if (!v) continue;
        if (k.form == HintKey::Number) {
            if (!v->is_number()) return bad(std::string(k.old_key) + " is not a number");
            set_key(info, k.new_key, *v);
        } else if (k.form == HintKey::Flag) {
            if (v->kind != XmlPlist::Kind::Boolean) return bad(std::string(k.old_key) + " is not a boolean");
            set_key(info, k.new_key, *v);
        } else {
            auto list = flat_number_list(*v);
            if (!list) return bad(std::string(k.old_key) + " is not a list of numbers");
            set_key(info, k.new_key, std::move(*list));
        }
    }
    // The lib entry is removed only after every value has moved.
    erase_key(lib, hint_key);
    return {};
}

/// The types of the keys the font model takes from the font information.
Result<void> check_fontinfo(const XmlPlist& info) {
    // Only types are checked, and only for these keys; absent keys are accepted and any other key
    // passes unchecked.
    if (!info.is_dict()) return fail("failed to load font info data: not a dictionary");
    static constexpr const char* text_keys[] = {
        "familyName", "styleName", "copyright", "openTypeNameDesigner", "openTypeNameDesignerURL",
        "openTypeNameManufacturer", "openTypeNameManufacturerURL", "openTypeNameLicense",
        "openTypeNameLicenseURL", "openTypeNameDescription", "openTypeOS2VendorID"};
    static constexpr const char* integer_keys[] = {"versionMajor", "versionMinor", "openTypeHheaLineGap"};
    static constexpr const char* number_keys[] = {"unitsPerEm", "ascender", "descender",
                                                  "xHeight", "capHeight", "italicAngle"};
    const auto bad = [](const char* key, const char* what) {
        return fail(std::string("failed to load font info data: ") + key + " " + what);
    };
    for (const char* k : text_keys)
        if (const XmlPlist* v = info.find(k); v && !v->is_string()) return bad(k, "is not a string");
    for (const char* k : integer_keys)
        if (const XmlPlist* v = info.find(k); v && v->kind != XmlPlist::Kind::Integer)
            return bad(k, "is not an integer");
    for (const char* k : number_keys)
        if (const XmlPlist* v = info.find(k); v && !v->is_number()) return bad(k, "is not a number");
    // versionMinor is known to be an integer here, since it passed the integer check above.
    if (const XmlPlist* v = info.find("versionMinor"); v && v->integer < 0) return bad("versionMinor", "is negative");
    // The negated at-least-zero test refuses a NaN unitsPerEm along with negative ones.
    if (const XmlPlist* v = info.find("unitsPerEm"); v && !(v->number() >= 0)) return bad("unitsPerEm", "is negative");
    return {};
}

using Groups = std::map<std::string, std::vector<std::string>>;

Result<Groups> read_groups(const fs::path& root, std::string& buffer) {
    auto plist = read_plist_file(root, "groups.plist", buffer, {});
    if (!plist) return plist.failure();
    const auto bad = [](std::string what) { return fail("failed to load (kerning) groups: " + what); };
    if (!plist->is_dict()) return bad("not a dictionary");
    Groups groups;
    // A later group of the same name replaces the earlier one; members keep their listed order,
    // repeats included.
    for (std::size_t i = 0; i < plist->keys.size(); ++i) {
        const XmlPlist& members = plist->items[i];
        if (!members.is_array()) return bad("group '" + plist->keys[i] + "' is not a list");
        std::vector<std::string> names;
        names.reserve(members.items.size());
        for (const XmlPlist& m : members.items) {
            if (!m.is_string()) return bad("group '" + plist->keys[i] + "' holds a member that is not a name");
            names.push_back(m.text);
        }
        groups.insert_or_assign(plist->keys[i], std::move(names));
    }
    return groups;
}

/// Kerning groups must have a name, and a glyph sits in one group of each side at most.
std::optional<std::string> groups_fault(const Groups& groups) {
    // Per side, each glyph name maps to the first kerning group that listed it.
    std::map<std::string_view, std::string_view> side1, side2;
    for (const auto& [name, members] : groups) {
        if (name.empty()) return "a group has an empty name";
        const bool first = name.starts_with("public.kern1.");
        const bool second = name.starts_with("public.kern2.");
        if (!first && !second) continue;
        // 13 is the length of both prefixes, so a group named exactly "public.kern1." or
        // "public.kern2." is refused.
        if (name.size() == 13) return "kerning group '" + name + "' has an empty name";
        auto& side = first ? side1 : side2;
        for (const std::string& g : members) {
            // A glyph listed twice in the same group passes; only a second, different group on the
            // same side is a fault. Groups are visited in name order, so the message names the
            // earlier-sorting group first.
            auto [it, fresh] = side.emplace(g, name);
            if (!fresh && it->second != name)
                return "glyph '" + g + "' is in kerning groups '" + std::string(it->second) + "' and '" + name + "'";
        }
    }
    return std::nullopt;
}

Result<Kerning> read_kerning(const fs::path& root, std::string& buffer) {
    auto plist = read_plist_file(root, "kerning.plist", buffer, {});
    if (!plist) return plist.failure();
    const auto bad = [](std::string what) { return fail("failed to parse kerning.plist file: " + what); };
    if (!plist->is_dict()) return bad("not a dictionary");
    Kerning kerning;
    for (std::size_t i = 0; i < plist->keys.size(); ++i) {
        const XmlPlist& seconds = plist->items[i];
        if (!seconds.is_dict()) return bad("the pairs of '" + plist->keys[i] + "' are not a dictionary");
        for (std::size_t j = 0; j < seconds.keys.size(); ++j) {
            if (!seconds.items[j].is_number())
                return bad("the value of '" + plist->keys[i] + "', '" + seconds.keys[j] + "' is not a number");
            // A repeated pair keeps its last value.
            kerning[plist->keys[i]].insert_or_assign(seconds.keys[j], seconds.items[j].number());
        }
    }
    return kerning;
}

/// UFO 1 and 2 kerning named groups freely (MetricsMachine's "@MMK_L_" and
/// "@MMK_R_" prefixes); UFO 3 tells the sides apart by name. Each group used
/// as a kerning side, and each group named with one of those prefixes even
/// when no pair uses it yet, is copied under a side prefix and the pairs renamed.
void upconvert_kerning_groups(Groups& groups, Kerning& kerning, const UfoLayerNames& default_layer) {
    // Groups named with the side prefixes become sides even when no pair uses them.
    std::set<std::string> firsts, seconds;
    for (const auto& [name, members] : groups) {
        if (name.starts_with("@MMK_L_")) firsts.insert(name);
        if (name.starts_with("@MMK_R_")) seconds.insert(name);
    }
    // A name that is also a glyph of the default layer is taken as the glyph, not the group.
    const auto is_group = [&](const std::string& n) {
        return groups.count(n) && !default_layer.entries.count(n);
    };
    for (const auto& [first, row] : kerning) {
        if (is_group(first) && !first.starts_with("public.kern1.")) firsts.insert(first);
        for (const auto& [second, value] : row)
            if (is_group(second) && !second.starts_with("public.kern2.")) seconds.insert(second);
    }
    const auto rename = [&](const std::set<std::string>& old_names, std::string_view old_prefix,
                            const std::string& new_prefix) {
        std::map<std::string, std::string> renamed;
        std::set<std::string> taken;
        for (const std::string& old : old_names) {
            std::string base = old;
            // Every occurrence of the old prefix is removed, not only the leading one. For
            // example, "@MMK_L_A" becomes "public.kern1.A", or "public.kern1.A1", "A2" and so on
            // when a group or an earlier rename already has that name. A group without the prefix,
            // such as "O", becomes "public.kern1.O".
            for (std::size_t at; (at = base.find(old_prefix)) != std::string::npos;) base.erase(at, old_prefix.size());
            base = new_prefix + base;
            std::string name = base;
            for (int n = 1; groups.count(name) || taken.count(name); ++n) name = base + std::to_string(n);
            taken.insert(name);
            renamed.emplace(old, name);
        }
        return renamed;
    };
    const auto first_names = rename(firsts, "@MMK_L_", "public.kern1.");
    const auto second_names = rename(seconds, "@MMK_R_", "public.kern2.");
    // A fresh map is built because renaming keys in place would disturb the iteration. First and
    // second names without a rename, such as glyphs and groups that already carry a side prefix,
    // are kept as they were.
    Kerning converted;
    for (auto& [first, row] : kerning) {
        auto f = first_names.find(first);
        auto& out = converted[f == first_names.end() ? first : f->second];
        for (auto& [second, value] : row) {
            auto s = second_names.find(second);
            out.insert_or_assign(s == second_names.end() ? second : s->second, value);
        }
    }
    kerning = std::move(converted);
    // The old groups stay beside their copies, and a group used on both sides gets two copies.
    // groups[old] always finds an existing group, since every renamed name was collected from
    // groups.
    for (const auto* names : {&first_names, &second_names})
        for (const auto& [old, fresh] : *names) groups[fresh] = groups[old];
}

struct LayerEntry {
    std::string name;
    std::string folder;
};

Result<std::vector<LayerEntry>> read_layer_list(const fs::path& root, int format_version, std::string& buffer) {
    // Before UFO 3 there is one layer, read from the glyphs folder.
    if (format_version < 3) return std::vector<LayerEntry>{{"public.default", "glyphs"}};
    if (!exists_quietly(root / "layercontents.plist")) return fail("cannot find the layercontents.plist file");
    auto plist = read_plist_file(root, "layercontents.plist", buffer, {});
    if (!plist) return plist.failure();
    const auto bad = [](std::string what) { return fail("failed to parse layercontents.plist file: " + what); };
    if (!plist->is_array()) return bad("not a list");
    std::vector<LayerEntry> layers;
    std::set<std::string> names, folders;
    for (const XmlPlist& item : plist->items) {
        if (!item.is_array() || item.items.size() != 2 || !item.items[0].is_string() || !item.items[1].is_string())
            return bad("an entry is not a pair of layer name and folder name");
        LayerEntry e{item.items[0].text, item.items[1].text};
        // Layer names and folders must each be unique across the list.
        if (!names.insert(e.name).second) return bad("layer name '" + e.name + "' is used twice");
        if (!folders.insert(e.folder).second) return bad("folder '" + e.folder + "' is used twice");
        layers.push_back(std::move(e));
    }
    return layers;
}

/// Calls `read_range(from, to, buffer)` over [0, count) in slices on a few threads,
/// each with a buffer of its own (the calling thread takes the first slice, with
/// `buffer`); a small count stays on the calling thread.
template <class F>
void read_in_parallel(std::size_t count, const F& read_range, std::string& buffer) {
    // For example, 300 entries with at least three hardware threads give ceil(300 / 128) = 3
    // threads and slices of 100: workers take [100, 200) and [200, 300), and the caller takes [0,
    // 100). With 128 entries or fewer, or a single hardware thread, everything stays on the
    // calling thread; 0 entries give one empty call.
    constexpr std::size_t k_min_slice = 128;
    constexpr std::size_t k_max_threads = 8;
    // hardware_concurrency may report 0 when it is unknown, hence the floor of 1.
    const std::size_t hardware = std::max<std::size_t>(std::thread::hardware_concurrency(), 1);
    const std::size_t threads = std::min({hardware, k_max_threads, (count + k_min_slice - 1) / k_min_slice});
    if (threads <= 1) {
        read_range(0, count, buffer);
        return;
    }
    const std::size_t slice = (count + threads - 1) / threads;
    std::vector<std::thread> workers;
    workers.reserve(threads - 1);
    std::size_t started = 1;
    try {
        for (; started < threads; ++started)
            workers.emplace_back([&read_range, t = started, slice, count] {
                std::string own;
                read_range(std::min(t * slice, count), std::min((t + 1) * slice, count), own);
            });
    } catch (const std::system_error&) {
        // No thread to be had: the slices left are read here.
    }
    // The caller reads its own slice while the workers run, then any slices whose thread could not
    // start, reusing buffer.
    read_range(0, std::min(slice, count), buffer);
    for (std::size_t t = started; t < threads; ++t)
        read_range(std::min(t * slice, count), std::min((t + 1) * slice, count), buffer);
    // Every worker is joined before returning, so read_range and the state it captures outlive
    // them.
    for (std::thread& w : workers) w.join();
}

// Holds references only, so the root paths and the buffer (shared with read_ufo_to) must outlive
// the loader.
class LayerLoader {
public:
    LayerLoader(const fs::path& root, const fs::path& real_root, std::string& buffer)
        : m_root(root), m_real_root(real_root), m_buffer(buffer) {}

    /// The layer's glyph names; its glyphs go to `sink` as layer number `index`.
    Result<UfoLayerNames> load(const LayerEntry& entry, std::size_t index, bool is_default, UfoGlyphSink& sink) {
        const fs::path folder = m_root / entry.folder;
        auto layer = load_glyphs(entry, folder, index, is_default, sink);
        // The message names the layer and its folder, wrapping the inner fault.
        if (!layer)
            return fail("failed to load layer '" + entry.name + "' from '" + folder.string() + "': " + layer.error());
        return layer;
    }

private:
    Result<UfoLayerNames> load_glyphs(const LayerEntry& entry, const fs::path& folder, std::size_t index,
                                      bool is_default, UfoGlyphSink& sink) {
        // The folder name comes from layercontents.plist, so it gets the same check as a file name
        // before it is joined to the root.
        if (!is_plain_entry_name(entry.folder)) return fail("the folder name is not a plain name inside the UFO");
        std::error_code ec;
        const fs::file_status link_status = fs::symlink_status(folder, ec);
        // symlink_status sees a link as a link, so a dangling folder link passes this test and is
        // then refused by resolves_inside.
        if (!fs::exists(link_status)) return fail("the folder does not exist");
        if (fs::is_symlink(link_status) && !resolves_inside(m_real_root, folder))
            return fail("the folder links outside the UFO");
        // is_directory follows the link, which by now is known to stay inside the package.
        if (!fs::is_directory(folder, ec)) return fail("not a folder");

        // Symbolic links among the entries: each must be resolved before a read goes through it.
        std::unordered_set<std::string> links;
        // Only links are collected; other entries need no resolution before they are read.
        for (fs::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec))
            if (it->is_symlink(ec)) links.insert(it->path().filename().string());
        if (ec) return fail(ec.message());
        const auto check_entry = [&](const std::string& name) -> Result<void> {
            if (!is_plain_entry_name(name)) return fail("file name '" + name + "' is not a plain name inside the layer");
            if (links.count(name) && !resolves_inside(m_real_root, folder / name))
                return fail("file '" + name + "' links outside the UFO");
            return {};
        };

        const FolderReader files(folder);
        if (!files.ok()) return fail(std::generic_category().message(errno));
        // contents.plist itself goes through the same name and link checks before it is read.
        if (auto ok = check_entry("contents.plist"); !ok) return ok.failure();
        if (!exists_quietly(folder / "contents.plist")) return fail("cannot find contents.plist");
        auto contents = parse_plist_file("contents.plist", files.read("contents.plist", m_buffer), m_buffer);
        if (!contents) return contents.failure();
        if (!contents->is_dict()) return fail("contents.plist is not a dictionary");

        // The names are checked first, on this thread; the files before the first
        // refused name are then read on several threads, and the glyphs taken in
        // the listed order, so that the first fault in that order is the one told.
        const std::size_t count = contents->keys.size();
        std::size_t checked = 0;
        Result<void> refusal;
        for (; checked < count; ++checked) {
            const XmlPlist& file = contents->items[checked];
            if (!file.is_string()) {
                refusal = fail("the file of glyph '" + contents->keys[checked] + "' is not a name");
                break;
            }
            // The assignment keeps the refusal for later. The loop stops at the first refused
            // name, so checked counts the entries before it.
            if (refusal = check_entry(file.text); !refusal) break;
        }
        // Each glyph goes to the sink on the thread that parsed it: only its fault, if any, is kept here.
        const bool wanted = sink.begin_layer(index, entry.name, is_default, count);
        // One slot per entry; the slices are disjoint, so each slot is written by a single thread
        // and no lock is needed.
        std::vector<Result<void>> parsed(checked);
        const auto read_range = [&](std::size_t from, std::size_t to, std::string& buffer) {
            for (std::size_t i = from; i < to; ++i) {
                const std::string& glyph = contents->keys[i];
                const std::string& name = contents->items[i].text;
                if (auto read = files.read(name, buffer); !read)
                    parsed[i] = fail("glyph '" + glyph + "' (" + name + "): " + read.error());
                else if (auto glif = parse_glif_in_place(buffer); !glif)
                    parsed[i] = fail("glyph '" + glyph + "' (" + name + "): " + glif.error());
                else if (wanted)
                    sink.take(index, i, glyph, std::move(*glif));
            }
        };
        read_in_parallel(checked, read_range, m_buffer);

        UfoLayerNames layer;
        layer.name = entry.name;
        // Faults are reported in listed order, so a glyph fault before the refused name wins over
        // the refusal.
        for (std::size_t i = 0; i < checked; ++i) {
            if (!parsed[i]) return parsed[i].failure();
            // contents.plist is mostly in name order: the end is the right place.
            layer.entries.insert_or_assign(layer.entries.end(), contents->keys[i], i);
        }
        if (!refusal) return refusal.failure();
        return layer;
    }

    const fs::path& m_root;
    const fs::path& m_real_root;
    std::string& m_buffer;
};

Result<std::string> read_features(const fs::path& root) {
    const fs::path file = root / "features.fea";
    std::string text;
    // An absent file gives empty feature text.
    if (!exists_quietly(file)) return text;
    auto read = read_file_bytes(file, text);
    if (!read) return fail("failed to read features.fea file: " + read.error());
    if (!is_valid_utf8(text)) return fail("failed to read features.fea file: not valid UTF-8");
    return text;
}

Result<void> check_data_folder(const fs::path& root) {
    const fs::path folder = root / "data";
    std::error_code ec;
    // fs::status follows links, for the folder and for each entry. Anything other than a regular
    // file or a directory, including a dangling link, a special file or a failed status query,
    // fails the read. Files are only checked, never read.
    const fs::file_status st = fs::status(folder, ec);
    if (!fs::exists(st)) return {};
    if (!fs::is_directory(st)) return fail("failed to load data store");
    for (fs::recursive_directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec)) {
        const fs::file_status s = it->status(ec);
        if (ec || !(fs::is_regular_file(s) || fs::is_directory(s))) return fail("failed to load data store");
    }
    if (ec) return fail("failed to load data store");
    return {};
}

Result<void> check_images_folder(const fs::path& root) {
    const fs::path folder = root / "images";
    std::error_code ec;
    const fs::file_status st = fs::status(folder, ec);
    if (!fs::exists(st)) return {};
    if (!fs::is_directory(st)) return fail("failed to load images store");
    // The images folder is flat: files only.
    for (fs::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec))
        if (!it->is_regular_file(ec) || ec) return fail("failed to load images store");
    if (ec) return fail("failed to load images store");
    return {};
}

}  // namespace

// A linear search that returns the first layer with the name, or null when there is none.
const UfoLayer* UfoSource::find_layer(std::string_view name) const {
    for (const UfoLayer& l : layers)
        if (l.name == name) return &l;
    return nullptr;
}

Result<UfoWithoutGlyphs> read_ufo_to(const fs::path& path, UfoGlyphSink& sink) {
    std::error_code ec;
    // The order below matters: the format version decides how font information, layers and groups
    // are read, and the groups need the layers.
    const fs::file_status st = fs::status(path, ec);
    if (ec || !fs::exists(st)) return fail("cannot access UFO package");
    if (!fs::is_directory(st)) return fail("only UFO (directory) packages are supported");
    // The canonical root is what every later link check compares against.
    const fs::path real_root = fs::canonical(path, ec);
    if (ec) return fail("cannot access UFO package");

    std::string buffer;
    UfoWithoutGlyphs read;
    UfoSource& ufo = read.source;
    auto version = read_format_version(path, buffer);
    if (!version) return version.failure();
    ufo.format_version = *version;

    auto lib = read_plist_file(path, "lib.plist", buffer, {});
    if (!lib) return lib.failure();
    if (!lib->is_dict()) return fail("the lib.plist file must contain a dictionary (<dict>...</dict>)");
    ufo.lib = std::move(*lib);

    auto info = read_plist_file(path, "fontinfo.plist", buffer, {});
    if (!info) return info.failure();
    ufo.fontinfo = std::move(*info);
    // A UFO 1 dictionary is rebuilt and its hint data moved out of the lib first, so it then also
    // goes through the UFO 2 number fixes below.
    if (ufo.format_version == 1 && ufo.fontinfo.is_dict()) {
        ufo.fontinfo = upgrade_ufo1_fontinfo(ufo.fontinfo);
        if (auto moved = move_ufo1_hint_data(ufo.lib, ufo.fontinfo); !moved) return moved.failure();
    }
    if (ufo.format_version < 3 && ufo.fontinfo.is_dict()) upgrade_ufo2_fontinfo(ufo.fontinfo);
    if (auto ok = check_fontinfo(ufo.fontinfo); !ok) return ok.failure();

    auto groups = read_groups(path, buffer);
    if (!groups) return groups.failure();
    auto kerning = read_kerning(path, buffer);
    if (!kerning) return kerning.failure();

    auto layer_list = read_layer_list(path, ufo.format_version, buffer);
    if (!layer_list) return layer_list.failure();
    // The default layer is the one whose folder is "glyphs", whatever its layer name, and that
    // folder must be a directory.
    const auto default_entry = std::find_if(layer_list->begin(), layer_list->end(),
                                            [](const LayerEntry& e) { return e.folder == "glyphs"; });
    if (default_entry == layer_list->end() || !fs::is_directory(path / "glyphs", ec))
        return fail("missing the default layer ('glyphs' subdirectory)");
    ufo.default_layer = static_cast<std::size_t>(default_entry - layer_list->begin());
    LayerLoader loader(path, real_root, buffer);
    // Layers are loaded in listed order, and their glyphs reach the sink as layer number i; the
    // first failing layer ends the read.
    for (std::size_t i = 0; i < layer_list->size(); ++i) {
        auto layer = loader.load((*layer_list)[i], i, i == ufo.default_layer, sink);
        if (!layer) return layer.failure();
        read.layers.push_back(std::move(*layer));
    }

    if (ufo.format_version < 3) {
        // Groups are converted only after the layers are read, because telling group names from
        // glyph names needs the default layer's names. The same group checks run for every format;
        // only the message differs.
        upconvert_kerning_groups(*groups, *kerning, read.layers[ufo.default_layer]);
        if (auto f = groups_fault(*groups))
            return fail("failed to upconvert groups to the latest supported format: " + *f);
    } else if (auto f = groups_fault(*groups)) {
        return fail("failed to load (kerning) groups: " + *f);
    }
    ufo.groups = std::move(*groups);
    ufo.kerning = std::move(*kerning);

    auto features = read_features(path);
    if (!features) return features.failure();
    ufo.features = std::move(*features);
    // The data and images folders are only checked for shape; nothing from them is kept.
    if (auto ok = check_data_folder(path); !ok) return ok.failure();
    if (auto ok = check_images_folder(path); !ok) return ok.failure();
    return read;
}

namespace {

/// Keeps every glyph as parsed, by layer and entry.
class KeepingSink final : public UfoGlyphSink {
public:
    // The layer's slots are sized before any take, so concurrent takes write to distinct slots of
    // a vector that never reallocates while threads run.
    bool begin_layer(std::size_t layer, const std::string&, bool, std::size_t entries) override {
        if (m_glyphs.size() <= layer) m_glyphs.resize(layer + 1);
        m_glyphs[layer].resize(entries);
        return true;
    }
    void take(std::size_t layer, std::size_t entry, const std::string&, UfoGlyph&& glyph) override {
        // Called from the reading threads, one call per entry index.
        m_glyphs[layer][entry] = std::move(glyph);
    }

    /// The layer of those names, its glyphs moved out of this sink.
    UfoLayer layer(const UfoLayerNames& names, std::size_t layer) {
        // The entries map is in name order, so each glyph goes at the end. The layer's storage is
        // then freed, dropping any glyph whose index no entry names, such as the earlier entry of
        // a repeated glyph name.
        UfoLayer out;
        out.name = names.name;
        for (const auto& [name, entry] : names.entries)
            out.glyphs.emplace_hint(out.glyphs.end(), name, std::move(m_glyphs[layer][entry]));
        m_glyphs[layer] = {};
        return out;
    }

private:
    std::vector<std::vector<UfoGlyph>> m_glyphs;
};

}  // namespace

// Every glyph of every layer is kept in memory until the layers are built, and the layers come out
// in listed order, index i matching the layer number the sink received.
Result<UfoSource> read_ufo(const fs::path& path) {
    KeepingSink sink;
    auto read = read_ufo_to(path, sink);
    if (!read) return read.failure();
    UfoSource ufo = std::move(read->source);
    ufo.layers.reserve(read->layers.size());
    for (std::size_t i = 0; i < read->layers.size(); ++i) ufo.layers.push_back(sink.layer(read->layers[i], i));
    return ufo;
}

}  // namespace core
