// Compiled fonts kept in the user's cache folder, found again by a hash of exactly what the compiler was given.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "compile/compile.h"
#include "result.h"

namespace core {

/// BLAKE2b-256 of a build's inputs: a crafted source cannot make two builds share a key.
using BuildKey = std::array<std::uint8_t, 32>;

/// The key as 64 lower-case hexadecimal digits (the kept file's name, before ".ttf").
std::string build_key_text(const BuildKey& key);

/// The folder builds are kept in: "vellumar-control" in $XDG_CACHE_HOME when that is an
/// absolute path, else in ~/.cache; none without a home either. Read again at every call.
std::optional<std::filesystem::path> build_cache_path();

/// The first field of every key: raised whenever what goes into a key or a kept file
/// changes, and whenever the compiler's options change, so that no build made otherwise
/// is handed back even by a key that left the command line out.
std::string_view build_key_version();

/// The digest of each file of a build folder (BLAKE2b-256, as `build_key_text`), by its
/// path inside the folder with "/" between names.
using FolderDigests = std::map<std::string, std::string>;

/// The key of a compiler run: every file and folder under `folder` (but the folder's lock
/// file), by its path inside the folder and byte for byte; the command line, with the
/// folder's own path (which changes with every run) replaced by a fixed mark; and the
/// compiler's identity. Each file's own digest goes into `digests` when given, from the
/// same read. Fails with the system's text when a file cannot be read.
Result<BuildKey> build_key(const std::filesystem::path& folder, const std::vector<std::string>& command,
                           std::string_view identity, FolderDigests* digests = nullptr);

/// How much the cache folder holds at most: the most recently used builds are kept.
struct BuildCacheLimits {
    std::size_t builds = 32;
    std::uint64_t bytes = std::uint64_t{2} << 30;
};

/// The font kept under `key`, marked as just used; none when nothing is kept under it or
/// the cache folder cannot be used (a link, another user's, open to others' writing, a
/// file in its place). A kept file that is damaged, whose header names another key (a build
/// copied under another source's name) or another length than the file's, or whose font does
/// not load, is removed, and none is returned; only a file whose header fits is read whole.
std::optional<FontBytes> find_kept_build(const BuildKey& key);

/// Keeps `bytes` under `key`, written whole (a temporary file renamed into place), then
/// removes the least recently used builds beyond `limits`, and temporary files that a
/// program which ended under way left behind. A cache folder that cannot be made, used or
/// written (read-only, full) only means nothing is kept: nothing fails and nothing is said.
void keep_build(const BuildKey& key, const FontBytes& bytes, const BuildCacheLimits& limits = {});

/// The compiler's own failure kept under `key` (its error text, as `keep_failure` was
/// given it), marked as just used; none as for `find_kept_build`. A failure and a font
/// are kept apart: each key has at most one of each, and both count against the limits.
std::optional<std::string> find_kept_failure(const BuildKey& key);

/// Keeps the compiler's own failure of these inputs (never a kill, a time-out or a full
/// disk, which the same inputs need not meet again), as `keep_build` keeps a font.
void keep_failure(const BuildKey& key, std::string_view text, const BuildCacheLimits& limits = {});

}  // namespace core
