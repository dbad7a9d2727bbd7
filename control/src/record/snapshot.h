// Copies of a font's files kept as the previous version of a new pass.
#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "base/lang.h"
#include "record/review.h"
#include "result.h"

namespace control {

/// Copies a folder tree into `to` (created with its parents), files overwriting what
/// is there; links are copied as the files they name. Stops at the first I/O error and
/// returns its text.
core::Result<void> copy_dir_all(const std::filesystem::path& from, const std::filesystem::path& to);

/// The snapshot folder of a key and a number: data folder / "versions" / hash-passeN.
std::filesystem::path snapshot_folder(std::string_view key, std::uint64_t number);

/// How many copies of the font's files a snapshot makes, at most, while they keep changing.
inline constexpr int k_snapshot_attempts = 3;

/// What a snapshot gave: its copies, or why there are none.
struct SnapshotCopies {
    core::Result<std::vector<std::string>> copies = core::fail(std::string());
    /// The files changed during each of the `k_snapshot_attempts` copies: none holds one state
    /// of the font, and none was kept.
    bool source_kept_changing = false;
};

/// Copies the font's files into a fresh snapshot folder for pass `pass_number` and
/// returns the copies' path texts, in the order of the files. The copies hold one state
/// of the font: the files' stamps (each file's identity, size and times, in every tree
/// `stamped_trees` names) are taken before and after each copy, and a copy during which they
/// moved is made again, at most `k_snapshot_attempts` times in all, after the files have been
/// left alone a moment; after the last, nothing is kept and `source_kept_changing` is set. The
/// copies, and each folder holding them, are flushed to the disk before this returns. When any
/// copy or flush fails, the folder is removed, and the error names it with the system's text. A
/// folder that a pass still references (in `review`, or in another review file of the same key)
/// is never reused or deleted: the next number is taken. Each file goes into its own numbered
/// sub-folder, and a designspace document takes with it the sources it names by relative path,
/// in their relative layout, so that the copy opens on its own.
SnapshotCopies snapshot_version(const std::vector<std::filesystem::path>& files, std::string_view key,
                                std::uint64_t pass_number, const Review& review);

/// What the reviewer is told when no new pass was made because the font's files changed during
/// every copy: "Passe 3 non créée : la fonte a changé pendant chacune de ses 3 copies. …".
std::string source_kept_changing_text(Lang lang, std::uint64_t pass_number);

/// For tests: called with each source file once it is copied into a snapshot (an empty function
/// removes it).
void set_snapshot_copy_hook(std::function<void(const std::filesystem::path&)> hook);

/// A previous-version file as a pass of an older review may name it: a snapshot under a
/// data folder named relative to the folder that program started from
/// ("data/versions/…-passe2/1/Sans.ufo"). Such a path is taken at its place under
/// "versions" in `data_folder`, made absolute; any other path is given back unchanged.
std::string resolved_snapshot_path(const std::string& path, const std::filesystem::path& data_folder);

/// resolved_snapshot_path for every previous-version file of the review, read from
/// `review_file`: the data folder is the one that file lies in (the parent of "revues").
void resolve_snapshot_paths(Review& review, const std::filesystem::path& review_file);

}  // namespace control
