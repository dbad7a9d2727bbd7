// The compiler's child process and its private build folder (used by run_compiler; open for tests).
#pragma once

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <spawn.h>
#include <string>
#include <string_view>
#include <vector>

#include "compile/compile_cancel.h"
#include "compile/plugin_files.h"
#include "result.h"

namespace core {

/// How a compiler process ended, with everything it wrote on its outputs.
struct CompilerExit {
    bool signaled = false;  ///< killed by a signal; `code` is then the signal
    int code = 0;           ///< the exit status otherwise
    std::string log;

    bool operator==(const CompilerExit&) const = default;
};

/// How the name of every build folder begins, before the process id.
inline constexpr std::string_view k_build_folder_prefix = "vellumar-build-";

/// The file in every build folder that its program holds a lock on (flock) while the folder
/// is in use: the lock says so whatever process id the program has where it runs.
inline constexpr std::string_view k_build_folder_lock = "vellumar.lock";

/// A fresh private folder (mode 0700) in the system temporary folder (TMPDIR, TMP,
/// TEMP or TEMPDIR when set and not empty, else /tmp), named "vellumar-build-{pid}-{n}-"
/// and a random suffix, n from a process-wide counter, with its lock file held. It is
/// removed at normal exit unless `remove_build_folder_now` took it first. Fails with the
/// system's error text, or the internal-error text once the program is ending.
Result<std::filesystem::path> make_build_folder();

/// Moves a folder of `make_build_folder` aside from its name ("…-removing") and hands it
/// to a removal process of its own, which this does not wait for; forgets it. The freed
/// name is never touched again. Nothing for a folder already handed on.
void remove_build_folder_now(const std::filesystem::path& folder);

/// How many removal processes this program has started: each is reaped as it ends, so
/// that the count is what tells that one ran.
std::size_t removal_processes_started();

/// Removes the build folders that programs no longer running left in the system
/// temporary folder (a program killed, or crashed, runs no exit handler): this user's
/// real folders whose lock file nobody holds; for a folder without one (made by an earlier
/// version, or just made), one over a minute old named for a process id that `running`
/// says has ended, or for this process's own id that it did not make. Anything else, and
/// any failure, is left alone. Each goes at once from its place and is removed by a
/// process of its own, as at quit; returns how many went.
std::size_t remove_abandoned_build_folders(const std::function<bool(std::uint32_t)>& running);

/// Runs `argv` (the program, looked up on PATH, then its arguments; no shell)
/// with `folder` as working folder, standard input empty and both outputs
/// collected, and waits for it. The child is killed when the calling thread ends, and
/// so with the program however it ends. While it runs, `stop_running_compilers` can
/// end it and remove `folder`. With `cancel`, its `cancel()` kills the child's group at once
/// (the child is never started once it was called), and the run then fails with
/// `k_compile_cancelled`, whatever the child said. Fails otherwise only when the process
/// cannot be started.
Result<CompilerExit> run_compiler_process(const std::vector<std::string>& argv, const std::filesystem::path& folder,
                                          CompileCancel* cancel = nullptr);

/// The compiler's command line for a source written into a build folder (a designspace
/// gives one variable font, a UFO one master's font), the font going to `output`, with the
/// `unseen_work_options` of its kind.
std::vector<std::string> compiler_command(const std::filesystem::path& source, const std::filesystem::path& output);

/// What the compiler is told to leave out because the context never shows it: a one-master
/// build keeps its overlapping contours (the non-zero fill draws them as the merged
/// outline would be), and a variable build keeps its deltas exact instead of optimising
/// them to within half a unit.
std::vector<std::string> unseen_work_options(bool variable);

/// Who compiles: the compiler's resolved path with its size and modification time, and the
/// versions of the compiler, fontTools, ufo2ft and glyphsLib and of the Python that runs
/// them, as its own interpreter reports them. Asked once for each compiler program that PATH
/// leads to (by its resolved path, size and time of change, looked at on every call), in
/// `folder` (the first caller waits for the answer); empty when it could not be asked.
const std::string& compiler_identity(const std::filesystem::path& folder);

/// `compiler_identity` asked again, every time. It covers every file of the packages a
/// build imports, by path, size and time of change.
std::string query_compiler_identity(const std::filesystem::path& folder);

/// A line of a compiler identity ("interpreter /usr/bin/python3"), without its name; empty
/// when it has none.
std::string identity_line(const std::string& identity, std::string_view name);

/// The modules that the build folder's compiler libs name (feature writers, filters), which
/// a build imports besides the toolchain's own, sorted.
std::vector<std::string> plugin_modules(const std::filesystem::path& folder);

/// The identity a build in `folder` is kept under: `compiler_identity`, and the files of
/// `plugins` (the folder's `plugin_modules`) by their bytes, asked anew for each build that
/// names some. Empty when it cannot be asked. With `files`, the plugins' files outside the
/// toolchain and Python's own library are added to it, each with its time as found before
/// its bytes were read.
std::string build_identity(const std::filesystem::path& folder, const std::vector<std::string>& plugins,
                           std::vector<PluginFile>* files = nullptr);

/// The compiler's error text: its last "fontmake: Error: " line without that
/// prefix; without such a line, the internal-error text followed by the last
/// line that says something (not blank, indented, a log line or a traceback
/// heading), cut to 300 bytes; the internal-error text alone after a signal
/// or when nothing is said.
std::string compiler_error_text(const CompilerExit& exit);

/// Whether the compiler refused its inputs of its own accord, so that the same inputs
/// fail again: it ended with status 1 on its own "fontmake: Error: " line, and nothing it
/// wrote tells of the machine (a full disk, a quota, memory, open files). A process
/// killed, by a signal or by the program, never did.
bool is_compilers_own_failure(const CompilerExit& exit);

/// Makes `attributes` start a child with no signal blocked and every signal at its default
/// (none of this program's handlers or masks), with `flags` besides (its own group, session).
void start_with_default_signals(posix_spawnattr_t& attributes, short flags);

}  // namespace core
