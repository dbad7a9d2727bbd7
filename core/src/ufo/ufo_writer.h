// Our UFO 3 writer: an in-memory UFO document and its saving as a UFO folder.
#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <map>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "result.h"
#include "ufo/glif.h"
#include "ufo/plist_writer.h"

namespace core {

/// One glyph to be written as a GLIF file (format 2); the points, components
/// and anchors are those the GLIF reader gives.
struct OutGlyph {
    std::string name;
    double width = 0;
    std::vector<std::uint32_t> unicodes;
    std::string note;  ///< written when not empty
    std::vector<UfoContour> contours;
    std::vector<UfoComponent> components;
    std::vector<UfoAnchor> anchors;
    OutPlist::Dict lib;

    bool operator==(const OutGlyph&) const = default;
};

struct OutLayer {
    std::string name;
    std::map<std::string, OutGlyph> glyphs;  ///< by glyph name

    bool operator==(const OutLayer&) const = default;
};

/// A UFO 3 font to be saved. `layers` always begins with the default layer.
struct OutUfo {
    OutPlist::Dict fontinfo;
    OutPlist::Dict lib;
    std::map<std::string, std::vector<std::string>> groups;
    std::map<std::string, std::map<std::string, double>> kerning;
    std::string features;
    std::vector<OutLayer> layers{OutLayer{"public.default", {}}};

    bool operator==(const OutUfo&) const = default;
};

/// Adds an empty layer; false (nothing added) for a name that is used or that
/// breaks the UFO name rule (`valid_glyph_name`).
bool add_ufo_layer(OutUfo& ufo, std::string name);

/// Puts the glyph into the named layer, replacing one of the same name; false
/// when no layer has that name.
bool insert_ufo_glyph(OutUfo& ufo, std::string_view layer, OutGlyph glyph);

/// The UFO convention for turning a user name into a file name: illegal
/// characters become "_", an upper-case letter is followed by "_", a leading
/// "." and reserved device names get "_", the result is cut to 255 bytes, and
/// a name that `existing` (lower-cased names) already holds gets a 15-digit
/// counter. The result is lower-cased into `existing`.
std::string ufo_user_name_to_file_name(std::string_view name, std::set<std::string>& existing,
                                       std::string_view prefix, std::string_view suffix);

/// Full Unicode lower-casing, for the case-insensitive file-name checks.
std::string lower_case_text(std::string_view text);

/// Asked between two glyphs of a long write: true ends it there (the caller no longer wants
/// what it writes). An empty function never does.
using WriteStopped = std::function<bool()>;

/// The failure of a write ended by its `WriteStopped`.
inline constexpr std::string_view k_write_stopped = "écriture interrompue";

/// Saves the UFO as a folder at `path`, replacing what is there. The folder is
/// built beside `path` under a temporary name and renamed into place, so a
/// failure leaves the old content (or nothing) and no half-written UFO; a write
/// that `stopped` ended leaves its temporary folder, hidden beside `path`, to the
/// caller that stopped it. Fails with the system's error text, or
/// `k_write_stopped` when `stopped` said so.
Result<void> save_ufo(const OutUfo& ufo, const std::filesystem::path& path, const WriteStopped& stopped = {});

/// The GLIF (format 2) text of one glyph.
std::string glif_text(const OutGlyph& glyph);

}  // namespace core
