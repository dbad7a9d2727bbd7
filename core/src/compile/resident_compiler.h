// The resident compiler: one long-lived compiler process for an open source, which keeps its
// imports, the parsed build folder and what each glyph and master gave, and builds after a
// save only what the save changed, byte for byte what fontmake builds.
#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <sys/types.h>
#include <vector>

#include "compile/build_cache.h"
#include "compile/compiler_process.h"

namespace core {

/// What the resident compiler answers to: the program's own script (embedded at build time)
/// and its version, which goes into every build key.
std::string_view resident_compiler_script();
std::string_view resident_compiler_version();

/// One resident compiler process, started by its first build and ended with this object (or
/// the program, however it ends: the process dies with it). Builds one at a time.
class ResidentCompiler {
public:
    /// `interpreter` runs the script (fontmake's own Python); empty: the compiler's.
    explicit ResidentCompiler(std::string interpreter = {});
    ~ResidentCompiler();
    ResidentCompiler(const ResidentCompiler&) = delete;
    ResidentCompiler& operator=(const ResidentCompiler&) = delete;

    /// Runs fontmake's command line (`command`, the program first) on the build folder,
    /// whose files are given by digest, as fontmake would, the font written where the
    /// command says; fontmake's own failure is the answer, as a plain run gives it. None
    /// when this compiler cannot serve: it could not start, refused the toolchain (a version
    /// it was not checked against), ended during the build, ended or stopped taking the
    /// request in a second process too (the first is replaced), or met a fault of its own;
    /// the caller then runs fontmake itself. This alone decides so, and says why on
    /// the standard error stream. `cancelled`, asked while it waits, ends the build under
    /// way: the exit is then a signal's, and the process lives on.
    /// `plugins` are the modules the folder's compiler libs name, imported afresh.
    std::optional<CompilerExit> run(const std::vector<std::string>& command, const std::filesystem::path& folder,
                                    const FolderDigests& files, const std::function<bool()>& cancelled = {},
                                    const std::vector<std::string>& plugins = {});

    /// The process now (0 when none runs), for tests and benchmarks.
    pid_t process_id() const;
    /// Why it cannot serve, once it cannot (empty while it can).
    std::string refusal() const;

private:
    struct Process;
    /// The process, started when none runs; false when it cannot be (then `m_refusal` says
    /// why, unless the program is ending or the system gave no pipe).
    bool start(const std::filesystem::path& folder);
    static std::string request_line(std::uint64_t id, const std::vector<std::string>& command,
                                    const std::filesystem::path& folder, const FolderDigests& files,
                                    const std::vector<std::string>& plugins);
    /// The answer to request `id`, written whole; `interrupted`: cancelled already.
    std::optional<CompilerExit> await_answer(std::uint64_t id, const std::function<bool()>& cancelled, bool interrupted);
    /// The one way this compiler hands a build to fontmake: it says why on the standard
    /// error stream.
    static std::nullopt_t fall_back(std::string_view why);
    enum class Refusal {
        fault,         ///< it cannot start, or ended too often: said on the standard error stream
        toolchain,     ///< not the toolchain it was checked against: said once in the run, to the window too
        not_fontmake,  ///< the compiler is none, or no fontmake it stands for: said nowhere, as nothing falls back
    };
    /// Refuses for good, saying why as `kind` says. False.
    bool refuse(std::string why, Refusal kind = Refusal::fault);
    void end_process();

    mutable std::mutex m_mutex;
    std::string m_interpreter;
    std::unique_ptr<Process> m_process;
    std::string m_refusal;
    int m_starts = 0;
    std::uint64_t m_request = 0;
};

/// The resident compiler of the source `key` names: the one already running for it when any
/// holder still has it, else a new one. Empty when resident compilers are off
/// (VELLUMAR_RESIDENT_COMPILER=0) or the program is ending.
std::shared_ptr<ResidentCompiler> resident_compiler_for(const std::string& key);

/// While it lives, the compilations of this thread go through `resident` (none: fontmake).
class UseResidentCompiler {
public:
    explicit UseResidentCompiler(std::shared_ptr<ResidentCompiler> resident);
    ~UseResidentCompiler();
    UseResidentCompiler(const UseResidentCompiler&) = delete;
    UseResidentCompiler& operator=(const UseResidentCompiler&) = delete;

private:
    std::shared_ptr<ResidentCompiler> m_previous;
};

/// The resident compiler of this thread's compilations, if any.
std::shared_ptr<ResidentCompiler> current_resident_compiler();

/// Once, when a resident compiler first refused the toolchain (another version of fontmake,
/// fontTools, ufo2ft or ufoLib2 than the ones it was checked against): what it found, so that
/// the window can say that every rebuild is now a whole fontmake run. Empty otherwise, and
/// after it was taken.
std::string take_resident_compiler_notice();

/// Ends every resident compiler process at once (the program is ending).
void stop_resident_compilers();

}  // namespace core
