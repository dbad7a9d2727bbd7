// Reading files whole and writing them whole: a temporary file beside the target,
// flushed to disk, then renamed over it, so that a crash never leaves half a file.
#pragma once

#include <filesystem>
#include <functional>
#include <string>
#include <string_view>

#include "result.h"

namespace control {

/// The whole file as bytes, or the system's description of the failure. Only regular
/// files are read: a pipe or a device is refused, and so is a file of 2 GiB or more.
core::Result<std::string> read_file(const std::filesystem::path& path);

/// Flushes a folder's entries to the disk: the names that new files and renames put there.
/// On failure the error is the system's text.
core::Result<void> sync_folder(const std::filesystem::path& folder);

/// Flushes a whole folder tree to the disk, as a copy made of it must be before anything
/// names it: every file's content, then each folder's entries, the folder's own last.
/// Links are not followed. Stops at the first failure; its error is the system's text.
core::Result<void> sync_tree(const std::filesystem::path& folder);

/// For tests: called with each file or folder `sync_folder` and `sync_tree` flush, once it is
/// flushed (none when empty); an answer other than 0 is taken as the flush's failure with that
/// error number, as a disk that fails to write would give it. Set while nothing is flushed.
void set_sync_hook(std::function<int(const std::filesystem::path&)> hook);

/// Where a write to `path` lands: the file at the end of its chain of symbolic links
/// (a relative link taken from the folder the link is in), so that a link kept elsewhere
/// stays a link and its target is written. A path that is no link is returned as given;
/// a chain that does not end (a loop) fails with the system's text.
core::Result<std::filesystem::path> write_target(const std::filesystem::path& path);

/// Whether the file name `name` is that of a temporary file staged for the target file
/// name `target` ("<target>.XXXXXX.tmp").
bool is_temporary_of(std::string_view name, std::string_view target);

/// A file written whole beside its target and not in place yet.
struct StagedFile {
    std::filesystem::path temporary;  ///< in the target's folder, a name of its own
    std::filesystem::path target;     ///< write_target of the path asked for
};

/// First half of a whole write: writes the bytes to a new temporary file of a unique
/// name ("<name>.XXXXXX.tmp") in the folder of write_target(path) and flushes them to
/// the disk. The temporary file takes the permissions of the file it will replace. On
/// failure the error is the system's text, nothing is left behind and `path` is
/// untouched. Refused before anything is written: a target that is a folder ("Is a
/// directory"), one that exists and is no regular file, such as a pipe or a device ("not
/// a regular file"), and one that exists and that this process may not write
/// ("Permission denied"), as a direct write would be.
core::Result<StagedFile> stage_file(const std::filesystem::path& path, std::string_view bytes);

/// Second half: renames the staged temporary file over its target. On failure the
/// error is the system's text, the target is unchanged and the temporary file removed.
core::Result<void> commit_staged(const StagedFile& staged);

/// Writes the bytes as the whole content of `path`, one of the program's own files (the
/// settings, a review, a kept export): through stage_file and commit_staged, so that
/// anything but a regular file there is refused and nothing is written into it. On
/// failure the error is the system's text.
core::Result<void> write_file_whole(const std::filesystem::path& path, std::string_view bytes);

/// Writes the bytes as the whole content of a file the user named (a report, an
/// export's destination): as write_file_whole; but a target that exists and is neither
/// a regular file nor a folder (a terminal, a pipe, a device) is written directly,
/// without a temporary file and without replacing it, and a path that names one of the
/// process's own descriptors (/dev/stdout, /dev/fd/N, /proc/self/fd/N) is written
/// through that descriptor. Opening never waits: a pipe that nobody reads is the error
/// "no reader". On failure the error is the system's text.
core::Result<void> write_user_file(const std::filesystem::path& path, std::string_view bytes);

/// `folder / name` when nothing by that name is there; else the name's stem (before
/// its last "."), a space and a number counting from 2, then the "." and extension
/// (nothing when the name has none), the first such name that is free.
std::filesystem::path unused_file_name(const std::filesystem::path& folder, const std::string& name);

}  // namespace control
