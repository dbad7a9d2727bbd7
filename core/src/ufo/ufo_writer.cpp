/*
 * Builds an in-memory UFO 3 (layers of glyphs plus font-wide plists), turns user names into file
 * and folder names, serializes glyphs as GLIF format 2 XML, and saves the whole folder.
 * `add_ufo_layer` and `insert_ufo_glyph` fill an `OutUfo`. `save_ufo` then makes a fresh hidden
 * folder beside the target, and `write_ufo_files` writes the plists and features, each layer
 * through `write_layer`, and layercontents.plist last. The target is then swapped for the new
 * folder. `ufo_user_name_to_file_name` shares one set of lower-cased names per folder, so each
 * name it returns is unique within that folder regardless of case.
 */
#include "ufo/ufo_writer.h"

#include <atomic>
#include <cstdio>
#include <system_error>
#include <unistd.h>

#include <unicode/uchar.h>
#include <unicode/unistr.h>
#include <unicode/utf8.h>

#include "model/designspace_sources.h"

namespace core {

namespace fs = std::filesystem;

// Rejects names that fail `valid_glyph_name` and exact byte-for-byte duplicates. A new layer
// starts empty, and the layer at index 0 is the one `write_ufo_files` writes to the default
// "glyphs" folder.
bool add_ufo_layer(OutUfo& ufo, std::string name) {
    if (!valid_glyph_name(name)) return false;
    for (const OutLayer& layer : ufo.layers)
        if (layer.name == name) return false;
    ufo.layers.push_back(OutLayer{std::move(name), {}});
    return true;
}

// Matches the layer by exact name and replaces any glyph already stored under the same name.
// Returns false when no layer has that name.
bool insert_ufo_glyph(OutUfo& ufo, std::string_view layer_name, OutGlyph glyph) {
    for (OutLayer& layer : ufo.layers)
        if (layer.name == layer_name) {
            // The key is copied first because the glyph, name included, is moved in the same call,
            // and argument evaluation order is unspecified.
            std::string key = glyph.name;
            layer.glyphs.insert_or_assign(std::move(key), std::move(glyph));
            return true;
        }
    return false;
}

// Pure ASCII takes a byte-wise fast path. Anything else is converted through ICU to UTF-16,
// lower-cased in full and converted back, so "ÀB" gives "àb".
std::string lower_case_text(std::string_view text) {
    bool ascii = true;
    for (unsigned char c : text) ascii = ascii && c < 0x80;
    if (ascii) {
        std::string out(text);
        for (char& c : out)
            if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
        return out;
    }
    icu::UnicodeString u = icu::UnicodeString::fromUTF8(icu::StringPiece(text.data(), static_cast<std::int32_t>(text.size())));
    std::string out;
    u.toLower().toUTF8String(out);
    return out;
}

namespace {

// The limit covers the whole name, prefix and suffix included.
constexpr std::size_t max_file_name_bytes = 255;

// Control characters, DEL and the listed punctuation are all turned into '_' by the caller.
bool illegal_file_name_char(UChar32 c) {
    // The file name is written into contents.plist too, which cannot hold U+FFFE or U+FFFF.
    if (c < 0x20 || c == 0x7F || xml_unwritable_character(c)) return true;
    switch (c) {
        case '"': case '*': case '+': case '/': case ':': case '<': case '>':
        case '?': case '[': case '\\': case ']': case '|':
            return true;
        default:
            return false;
    }
}

// The comparison is made on the lower-cased part, so "CON", "Con" and "con" all match.
bool reserved_file_name(std::string_view part) {
    static const char* const reserved[] = {"con",  "prn",  "aux",  "clock$", "nul",  "com1", "com2", "com3",
                                           "com4", "com5", "com6", "com7",   "com8", "com9", "lpt1", "lpt2",
                                           "lpt3", "lpt4", "lpt5", "lpt6",   "lpt7", "lpt8", "lpt9"};
    const std::string lower = lower_case_text(part);
    for (const char* r : reserved)
        if (lower == r) return true;
    // "a:" … "z:", drive names
    return lower.size() == 2 && lower[1] == ':' && lower[0] >= 'a' && lower[0] <= 'z';
}

/// Cuts at most to `bytes` bytes, never inside a UTF-8 sequence.
std::string clip_utf8(std::string text, std::size_t bytes) {
    // Text that already fits is returned untouched.
    if (text.size() <= bytes) return text;
    // Steps back over UTF-8 continuation bytes (10xxxxxx) so the cut falls before a lead byte. For
    // "a" + "é" (C3 A9) + "b" cut to 2 bytes, text[2] is A9, so end moves to 1 and the result is
    // "a".
    std::size_t end = bytes;
    while (end > 0 && (static_cast<unsigned char>(text[end]) & 0xC0) == 0x80) --end;
    text.resize(end);
    return text;
}

}  // namespace

std::string ufo_user_name_to_file_name(std::string_view name, std::set<std::string>& existing,
                                       std::string_view prefix, std::string_view suffix) {
    std::string filtered;
    filtered.reserve(name.size() + 8);
    bool first = true;
    // Negative code points, as well as illegal characters, become '_'.
    for_each_character(name, [&](std::int32_t c, std::string_view bytes) {
        if (c < 0 || illegal_file_name_char(c)) {
            filtered += '_';
        } else if (first && c == '.' && prefix.empty()) {
            filtered += '_';
        } else {
            filtered += bytes;
            // Marks every letter that has a distinct lower case, so that names
            // differing only in case stay apart on case-insensitive disks.
            if (u_tolower(c) != c) filtered += '_';
        }
        first = false;
    });
    // The room left for the filtered name: with prefix "" and suffix ".glif" it is 250 bytes. The
    // `min` keeps the subtraction from wrapping when the affixes alone exceed 255.
    const std::size_t room = max_file_name_bytes - std::min(max_file_name_bytes, prefix.size() + suffix.size());
    filtered = clip_utf8(std::move(filtered), room);

    std::string user;
    std::size_t begin = 0;
    // Splits at every dot and puts '_' before each reserved part, so "con.alt" becomes "_con.alt"
    // and "a.nul" becomes "a._nul".
    while (true) {
        const std::size_t dot = filtered.find('.', begin);
        std::string_view part = std::string_view(filtered).substr(begin, dot == std::string::npos ? std::string::npos : dot - begin);
        if (reserved_file_name(part)) user += '_';
        user += part;
        if (dot == std::string::npos) break;
        user += '.';
        begin = dot + 1;
    }

    std::string full = std::string(prefix) + user + std::string(suffix);
    // Collisions are tested on the lower-cased full name, since names that differ only in case
    // clash on case-insensitive disks.
    if (existing.count(lower_case_text(full))) {
        // The stem is clipped to leave room for a 15-digit, zero-padded counter, tried from 1
        // upward. If "a.glif" is taken, the first candidate is "a000000000000001.glif".
        constexpr std::size_t digits = 15;
        const std::string stem = clip_utf8(user, room > digits ? room - digits : 0);
        for (std::uint64_t counter = 1;; ++counter) {
            std::string number = std::to_string(counter);
            number.insert(0, digits > number.size() ? digits - number.size() : 0, '0');
            full = std::string(prefix) + stem + number + std::string(suffix);
            if (!existing.count(lower_case_text(full))) break;
        }
    }
    // The lower-cased name is recorded so that later calls with the same set avoid it.
    existing.insert(lower_case_text(full));
    return full;
}

namespace {

// Uppercase hex with at least four digits: 0x41 gives "0041" and 0x1F600 gives "1F600".
std::string hex_code_point(std::uint32_t c) {
    char buffer[16];
    std::snprintf(buffer, sizeof buffer, "%04X", c);
    return buffer;
}

void set_number(pugi::xml_node node, const char* attribute, double value) {
    node.append_attribute(attribute) = format_number(value).c_str();
}

// Off-curve points map to null, so `glif_text` writes no type attribute and no smooth flag for
// them.
const char* point_type_name(UfoPointType type) {
    switch (type) {
        case UfoPointType::Move: return "move";
        case UfoPointType::Line: return "line";
        case UfoPointType::Curve: return "curve";
        case UfoPointType::QCurve: return "qcurve";
        case UfoPointType::OffCurve: return nullptr;
    }
    return nullptr;
}

}  // namespace

// Writes format 2. A zero width is left out, and the outline element is written only when there
// are contours or components. Names, notes and anchor names pass through `xml_safe_text`.
std::string glif_text(const OutGlyph& glyph) {
    pugi::xml_document doc;
    pugi::xml_node decl = doc.append_child(pugi::node_declaration);
    decl.append_attribute("version") = "1.0";
    decl.append_attribute("encoding") = "UTF-8";
    pugi::xml_node root = doc.append_child("glyph");
    root.append_attribute("name") = xml_safe_text(glyph.name).c_str();
    root.append_attribute("format") = "2";
    if (glyph.width != 0) set_number(root.append_child("advance"), "width", glyph.width);
    for (std::uint32_t c : glyph.unicodes) root.append_child("unicode").append_attribute("hex") = hex_code_point(c).c_str();
    if (!glyph.note.empty()) root.append_child("note").text().set(xml_safe_text(glyph.note).c_str());
    for (const UfoAnchor& anchor : glyph.anchors) {
        pugi::xml_node node = root.append_child("anchor");
        set_number(node, "x", anchor.x);
        set_number(node, "y", anchor.y);
        if (anchor.name) node.append_attribute("name") = xml_safe_text(*anchor.name).c_str();
    }
    if (!glyph.contours.empty() || !glyph.components.empty()) {
        pugi::xml_node outline = root.append_child("outline");
        for (const UfoContour& contour : glyph.contours) {
            pugi::xml_node node = outline.append_child("contour");
            for (const UfoPoint& p : contour.points) {
                pugi::xml_node point = node.append_child("point");
                set_number(point, "x", p.x);
                set_number(point, "y", p.y);
                if (const char* type = point_type_name(p.type)) {
                    point.append_attribute("type") = type;
                    if (p.smooth) point.append_attribute("smooth") = "yes";
                }
            }
        }
        // Only the transform entries that differ from the identity are written: xform
        // {1,0,0,1,10,0} produces just xOffset="10".
        static const char* const fields[6] = {"xScale", "xyScale", "yxScale", "yScale", "xOffset", "yOffset"};
        static const double identity[6] = {1, 0, 0, 1, 0, 0};
        for (const UfoComponent& component : glyph.components) {
            pugi::xml_node node = outline.append_child("component");
            node.append_attribute("base") = xml_safe_text(component.base).c_str();
            for (int k = 0; k < 6; ++k)
                if (component.xform[k] != identity[k]) set_number(node, fields[k], component.xform[k]);
        }
    }
    if (!glyph.lib.empty()) append_plist_xml(root.append_child("lib"), OutPlist(glyph.lib));
    return xml_text(doc);
}

namespace {

// Each glyph gets a file name unique within this layer's folder, and the stop request is checked
// before each glyph. contents.plist, which maps each glyph name to its file, is written after all
// the glyph files.
Result<void> write_layer(const OutLayer& layer, const fs::path& folder, const WriteStopped& stopped) {
    std::error_code ec;
    fs::create_directory(folder, ec);
    if (ec) return fail("cannot create '" + folder.string() + "': " + ec.message());
    std::set<std::string> used;
    OutPlist::Dict contents;
    for (const auto& [name, glyph] : layer.glyphs) {
        if (stopped && stopped()) return fail(std::string(k_write_stopped));
        std::string file = ufo_user_name_to_file_name(name, used, "", ".glif");
        if (Result<void> r = write_new_file(folder / file, glif_text(glyph)); !r) return r;
        contents.emplace(name, OutPlist(std::move(file)));
    }
    return write_new_file(folder / "contents.plist", plist_text(OutPlist(std::move(contents))));
}

// metainfo.plist and fontinfo.plist are always written. groups, kerning, lib and features are
// written only when non-empty, and the first failed write ends the save.
Result<void> write_ufo_files(const OutUfo& ufo, const fs::path& folder, const WriteStopped& stopped) {
    OutPlist::Dict meta;
    meta.emplace("creator", OutPlist("com.moorbright.vellumar"));
    meta.emplace("formatVersion", OutPlist(3));
    if (Result<void> r = write_new_file(folder / "metainfo.plist", plist_text(OutPlist(std::move(meta)))); !r) return r;
    if (Result<void> r = write_new_file(folder / "fontinfo.plist", plist_text(OutPlist(ufo.fontinfo))); !r) return r;
    if (!ufo.groups.empty()) {
        OutPlist::Dict groups;
        for (const auto& [name, members] : ufo.groups) groups.emplace(name, plist_strings(members));
        if (Result<void> r = write_new_file(folder / "groups.plist", plist_text(OutPlist(std::move(groups)))); !r)
            return r;
    }
    if (!ufo.kerning.empty()) {
        OutPlist::Dict kerning;
        for (const auto& [first, seconds] : ufo.kerning) {
            OutPlist::Dict row;
            for (const auto& [second, value] : seconds) row.emplace(second, plist_number(value));
            kerning.emplace(first, OutPlist(std::move(row)));
        }
        if (Result<void> r = write_new_file(folder / "kerning.plist", plist_text(OutPlist(std::move(kerning)))); !r)
            return r;
    }
    if (!ufo.lib.empty())
        if (Result<void> r = write_new_file(folder / "lib.plist", plist_text(OutPlist(ufo.lib))); !r) return r;
    if (!ufo.features.empty())
        if (Result<void> r = write_new_file(folder / "features.fea", ufo.features); !r) return r;

    // Layer 0 goes to "glyphs". Every other layer gets "glyphs." plus its filtered name, unique
    // regardless of case, so "Sketch" becomes "glyphs.S_ketch".
    std::set<std::string> used_folders{"glyphs"};
    OutPlist::Array layer_contents;
    for (std::size_t i = 0; i < ufo.layers.size(); ++i) {
        const OutLayer& layer = ufo.layers[i];
        std::string dir = i == 0 ? "glyphs" : ufo_user_name_to_file_name(layer.name, used_folders, "glyphs.", "");
        if (Result<void> r = write_layer(layer, folder / dir, stopped); !r) return r;
        layer_contents.push_back(OutPlist(OutPlist::Array{OutPlist(layer.name), OutPlist(std::move(dir))}));
    }
    // Each entry of layercontents.plist is a two-item array: the layer name and its folder.
    return write_new_file(folder / "layercontents.plist", plist_text(OutPlist(std::move(layer_contents))));
}

}  // namespace

Result<void> save_ufo(const OutUfo& ufo, const fs::path& path, const WriteStopped& stopped) {
    // The process id and this process-wide counter together make the temporary name. For target
    // "/x/Font.ufo" the first try is "/x/.Font.ufo.tmp-<pid>-0".
    static std::atomic<std::uint32_t> counter{0};
    const fs::path parent = path.has_parent_path() ? path.parent_path() : fs::path(".");
    std::error_code ec;
    fs::path building;
    // A fresh name beside the target: never an existing folder, whoever made it.
    for (int attempt = 0;; ++attempt) {
        std::string name = path.filename().string();
        name.insert(0, 1, '.');
        name += ".tmp-" + std::to_string(::getpid()) + "-" + std::to_string(counter.fetch_add(1));
        building = parent / name;
        // `create_directory` returns true only when it made the folder, so an existing folder is
        // skipped for the next counter value. An error, or more than 100 attempts, ends the save.
        if (fs::create_directory(building, ec)) break;
        if (ec || attempt > 100) return fail("cannot create '" + building.string() + "': " + (ec ? ec.message() : "exists"));
    }
    Result<void> written = write_ufo_files(ufo, building, stopped);
    // The old target is removed before the rename, so between the two steps nothing exists at
    // `path`. If either step fails, the written folder is removed by the cleanup below.
    if (written) {
        fs::remove_all(path, ec);
        if (ec) {
            written = fail("cannot replace '" + path.string() + "': " + ec.message());
        } else {
            fs::rename(building, path, ec);
            if (ec) written = fail("cannot replace '" + path.string() + "': " + ec.message());
        }
    }
    // A write that was stopped is no longer wanted, and the caller that stopped it removes the
    // folder it writes into whole (a build folder): the files written so far are not removed one
    // by one here, which takes as long as writing them, holding everything meanwhile.
    if (!written && written.error() != k_write_stopped) fs::remove_all(building, ec);
    return written;
}

}  // namespace core
