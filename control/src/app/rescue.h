// The rescue of an export cut short by the end of the program: the markers left in the
// exports folder are looked for at start-up, and the export found is offered again.
#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <string_view>

#include "base/lang.h"
#include "base/notice.h"
#include "platform/dialogs.h"

namespace control {

/// The process number in a marker's name: ".export-en-cours-", an optional "+", then
/// decimal digits whose value fits 32 bits; none for any other name.
std::optional<std::uint32_t> export_marker_pid(std::string_view file_name);

/// Looks through the exports folder for markers left by processes that ended: each is
/// read and deleted, and the newest (by the marker's time; the first listed among
/// equal times) that names an existing regular file gives the export to rescue.
/// Markers of a process still running (by `running`) are left alone: that export is
/// still in its save dialog. A folder that cannot be listed gives none.
std::optional<std::filesystem::path> scan_for_rescue(const std::filesystem::path& exports_folder,
                                                     const std::function<bool(std::uint32_t)>& running);

/// The rescue dialog: save the export elsewhere (a copy written through a temporary file),
/// show it in the file manager, or keep it for later. The rescued file is never moved.
Notice offer_rescue(Dialogs& dialogs, const std::filesystem::path& file, Lang lang);

}  // namespace control
