// The --keys= script: when an entry is due, what it means, and the synthetic key and text
// events it puts into the frame's input, so that a replayed key takes the typed key's path.
#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <variant>
#include <vector>

#include "platform/app_interface.h"

namespace control {

/// The first entry is replayed at this frame counted with a font open, then one every 4th.
inline constexpr std::uint32_t k_script_first_frame = 20;
inline constexpr std::uint32_t k_script_spacing = 4;

/// "mark:x;y;style;note": a mark on the current item, then its note.
struct ScriptMark {
    double x = 0;
    double y = 0;
    std::string style;
    std::string note;
    bool operator==(const ScriptMark&) const = default;
};

/// "zoom:z" or "zoom:z@x;y": the view reset for the item first, then this zoom.
struct ScriptZoom {
    float zoom = 1;       ///< already clamped to 1 … 40
    bool recentre = false;  ///< the zoom settled at 1: the drawing goes back to the centre
    std::optional<std::pair<double, double>> pan;  ///< applied after the recentring
    bool operator==(const ScriptZoom&) const = default;
};

/// "text:t": typed text.
struct ScriptText {
    std::string text;
    bool operator==(const ScriptText&) const = default;
};

/// A key name: its press and release.
struct ScriptKey {
    Key key = Key::Space;
    bool operator==(const ScriptKey&) const = default;
};

/// "click:x;y": the pointer moved to (x, y) in window points, then a press and a release of
/// the primary button there, each in a frame of its own.
struct ScriptClick {
    float x = 0;
    float y = 0;
    bool operator==(const ScriptClick&) const = default;
};

/// An entry that does nothing: a mark without exactly four parts, an unknown key name.
struct ScriptSkip {
    bool operator==(const ScriptSkip&) const = default;
};

using ScriptEntry = std::variant<ScriptSkip, ScriptMark, ScriptZoom, ScriptText, ScriptKey, ScriptClick>;

/// Reads one entry. Numbers that do not parse, and numbers that are not finite, read as the
/// entry's default (a coordinate 0, a zoom 1, no pan), so a script can never put NaN or an
/// infinite offset into the view.
ScriptEntry parse_script_entry(std::string_view entry);

/// Counts a frame of the replay: nothing without an open font; true on the frames where the
/// next step is due (the 20th, then every 4th).
bool script_frame_due(std::uint32_t& script_frames, bool font_open);

/// What the replay does on a due frame.
struct ScriptExport {
    std::filesystem::path path;
    bool operator==(const ScriptExport&) const = default;
};
using ScriptStep = std::variant<std::monostate, ScriptExport, ScriptEntry>;

/// The step of a due frame: the next entry (taken out of `keys`), else the pending export
/// (taken out of `export_path`), else nothing.
ScriptStep take_script_step(std::vector<std::string>& keys, std::optional<std::filesystem::path>& export_path);

/// Appends the entry's input to the frame: a press and a release with no modifier and no
/// repeat for a key, a text event for a text, the move, press and release of a click. True
/// when the entry was one of these kinds.
bool append_script_input(const ScriptEntry& entry, RawInput& input);

}  // namespace control
