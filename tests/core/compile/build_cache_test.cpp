#include <gtest/gtest.h>

#include <fcntl.h>
#include <sched.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <functional>
#include <future>
#include <iterator>
#include <optional>
#include <string>
#include <vector>

#include "compile/build_cache.h"
#include "compile/compile.h"
#include "compile/compiler_process.h"
#include "core/build_test_support.h"
#include "test_files.h"
#include "test_processes.h"

namespace build_cache_test {

using namespace core;
using namespace core::testing;
namespace fs = std::filesystem;

namespace {

std::vector<std::uint8_t> file_bytes(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), {}};
}

void write_bytes(const fs::path& path, const std::vector<std::uint8_t>& bytes) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

std::vector<std::string> lines_of_file(const fs::path& path) {
    std::ifstream in(path);
    std::vector<std::string> lines;
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    return lines;
}

/// The fixture font a stand-in compiler writes as its output, whatever it is given.
fs::path stand_in_font() { return testfiles::fixture("fonts/TestTTF.ttf"); }

/// Sets an environment variable for the test's duration.
class ScopedEnv {
public:
    ScopedEnv(const char* name, const std::string& value) : m_name(name) {
        if (const char* old = std::getenv(name)) m_old = old;
        ::setenv(name, value.c_str(), 1);
    }
    ~ScopedEnv() {
        if (m_old) ::setenv(m_name, m_old->c_str(), 1);
        else ::unsetenv(m_name);
    }

private:
    const char* m_name;
    std::optional<std::string> m_old;
};

/// A stand-in compiler first on PATH that writes each command line it is given as a line
/// of `runs`, then, for a variable build, runs `variable` (shell code, which may end the
/// process), then writes the fixture font where --output-path says; the cache folder in
/// a folder of its own.
struct CountingCompiler {
    TempFolder tmp;
    fs::path runs = tmp.path / "runs";
    fs::path cache_home = tmp.path / "cache";
    std::optional<ScopedEnv> path_env, cache_env;

    explicit CountingCompiler(const std::string& variable = ":") {
        const fs::path bin = tmp.path / "bin";
        fs::create_directories(bin);
        fs::create_directories(cache_home);
        std::ofstream(bin / "fontmake") << "#!/bin/sh\necho \"$*\" >> '" << runs.string()
                                        << "'\nif [ \"$1\" = -m ]; then " << variable << "; fi"
                                        << "\nwhile [ $# -gt 0 ]; do\n  if [ \"$1\" = --output-path ]; then cp '"
                                        << stand_in_font().string() << "' \"$2\"; fi\n  shift\ndone\n";
        fs::permissions(bin / "fontmake", fs::perms::owner_all);
        const char* path = std::getenv("PATH");
        path_env.emplace("PATH", bin.string() + ":" + (path ? path : "/usr/bin:/bin"));
        cache_env.emplace("XDG_CACHE_HOME", cache_home.string());
    }

    std::size_t run_count() const { return lines_of_file(runs).size(); }
    fs::path cache() const { return cache_home / "vellumar-control"; }

    /// The names in the cache folder.
    std::vector<std::string> kept() const {
        std::vector<std::string> names;
        std::error_code ec;
        for (const auto& entry : fs::directory_iterator(cache(), ec)) names.push_back(entry.path().filename().string());
        std::sort(names.begin(), names.end());
        return names;
    }
};

/// The name of the first build folder a text names ("vellumar-build-{pid}-{n}-XXXXXX"), or empty.
std::string folder_named_in(const std::string& text) {
    const std::size_t at = text.find(k_build_folder_prefix);
    if (at == std::string::npos) return {};
    return text.substr(at, text.find('/', at) - at);
}

/// The counter in a build folder's name.
unsigned long folder_counter(const std::string& name) {
    const std::size_t pid_end = name.find('-', k_build_folder_prefix.size());
    return pid_end == std::string::npos ? 0 : std::stoul(name.substr(pid_end + 1));
}

/// A font that compiles as one master (a UFO given to the compiler).
Font one_master_font() { return single_master_font(two_master_font(), "m01"); }

void move_first_point(Font& font, const char* glyph, double dx) {
    for (Glyph& g : font.glyphs)
        if (g.name == glyph)
            for (auto& [id, layer] : g.layers) layer.contours.at(0).nodes.at(0).x += dx;
}

BuildKey key_of_name(const std::string& name) {
    BuildKey key{};
    for (std::size_t i = 0; i < key.size(); ++i) key[i] = static_cast<std::uint8_t>(std::stoi(name.substr(2 * i, 2), nullptr, 16));
    return key;
}

/// Compiles and checks that the stand-in's font came back, with nothing said on the way.
void compiles_silently(const Font& font) {
    ::testing::internal::CaptureStderr();
    const Result<FontBytes> bytes = run_compiler(font);
    const std::string said = ::testing::internal::GetCapturedStderr();
    ASSERT_TRUE(bytes) << bytes.error();
    EXPECT_EQ(*bytes, file_bytes(stand_in_font()));
    EXPECT_EQ(said, "");
}

/// A small file system of this process's own at `at` (unshared from the rest of the system,
/// and gone with the process); the reason when the system does not allow it here.
std::optional<std::string> mount_private(const fs::path& at, const char* options) {
    static const std::optional<std::string> unshared = []() -> std::optional<std::string> {
        if (::unshare(CLONE_NEWNS) != 0) return std::string("unshare: ") + std::strerror(errno);
        if (::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0)
            return std::string("mount --make-rprivate: ") + std::strerror(errno);
        return std::nullopt;
    }();
    if (unshared) return unshared;
    if (::mount("tmpfs", at.c_str(), "tmpfs", MS_NOSUID | MS_NODEV, options) != 0)
        return std::string("mount tmpfs: ") + std::strerror(errno);
    return std::nullopt;
}

bool mounted_here(const fs::path& folder) {
    struct stat self{}, parent{};
    return ::stat(folder.c_str(), &self) == 0 && ::stat(folder.parent_path().c_str(), &parent) == 0 &&
           self.st_dev != parent.st_dev;
}

/// Unmounts what was mounted at `at`, before the folder is removed.
struct MountedAt {
    fs::path at;
    ~MountedAt() {
        if (!at.empty()) ::umount2(at.c_str(), MNT_DETACH);
    }
};

}  // namespace

// The same inputs never reach the compiler twice: a build is kept, a change compiles once,
// and putting the change back finds the first build again.
TEST(BuildCache, TheCompilerRunsOnlyForInputsItWasNeverGiven) {
    CountingCompiler compiler;
    Font font = two_master_font();
    const struct Step {
        const char* what;
        std::function<void()> change;
        std::size_t runs;
    } steps[] = {
        {"first build", [] {}, 1},
        {"unchanged", [] {}, 1},
        {"one glyph changed", [&] { move_first_point(font, "f", 5); }, 2},
        {"changed again, the same way", [] {}, 2},
        {"put back", [&] { move_first_point(font, "f", -5); }, 2},
        {"a feature changed", [&] { font.features += "# note\n"; }, 3},
    };
    for (const Step& step : steps) {
        SCOPED_TRACE(step.what);
        step.change();
        compiles_silently(font);
        EXPECT_EQ(compiler.run_count(), step.runs);
    }
    EXPECT_EQ(compiler.kept().size(), 3u);
    EXPECT_TRUE(leftover_build_folders().empty());
}

// The command line is part of what is kept: a variable build and a one-master build of the
// same masters are two builds, each with the options that leave out what the context never
// shows.
TEST(BuildCache, EachKindOfBuildLeavesOutItsUnseenWorkAndIsKeptApart) {
    CountingCompiler compiler;
    compiles_silently(two_master_font());
    compiles_silently(one_master_font());
    compiles_silently(two_master_font());
    compiles_silently(one_master_font());
    const std::vector<std::string> runs = lines_of_file(compiler.runs);
    ASSERT_EQ(runs.size(), 2u);
    EXPECT_NE(runs[0].find("-m "), std::string::npos) << runs[0];
    EXPECT_NE(runs[0].find(" -o variable "), std::string::npos) << runs[0];
    EXPECT_NE(runs[0].find(" --no-optimize-gvar"), std::string::npos) << runs[0];
    EXPECT_EQ(runs[0].find("--keep-overlaps"), std::string::npos) << runs[0];
    EXPECT_NE(runs[1].find("-u "), std::string::npos) << runs[1];
    EXPECT_NE(runs[1].find(" --keep-overlaps"), std::string::npos) << runs[1];
    EXPECT_EQ(runs[1].find("--no-optimize-gvar"), std::string::npos) << runs[1];
}

// The compiler's own refusal of a variable build is kept as a build is: the same inputs
// fail at once with the same text (naming the folder of the build that meets it), other
// inputs are tried. A kill, a full disk or an exit without the compiler's own error line
// is no answer about the inputs, and the compiler is asked again.
TEST(BuildCache, TheCompilersOwnFailureIsKeptAndNothingElse) {
    const std::string said = "echo \"fontmake: Error: In '$2': Generating fonts from Designspace failed: ";
    const struct Case {
        const char* what;
        std::string variable;
        bool kept;
    } cases[] = {
        {"its own error", said + "bad anchor\" >&2; exit 1", true},
        {"its own error after its log", "echo 'INFO:fontmake:Building' >&2; " + said + "bad anchor\" >&2; exit 1", true},
        {"killed", "kill -9 $$", false},
        {"a full disk", said + "[Errno 28] No space left on device\" >&2; exit 1", false},
        {"out of memory", "echo MemoryError >&2; " + said + "bad anchor\" >&2; exit 1", false},
        {"no error line of its own", "echo 'Traceback (most recent call last):' >&2; echo 'KeyError: x' >&2; exit 1",
         false},
        {"another status", said + "bad anchor\" >&2; exit 2", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        CountingCompiler compiler(c.variable);
        Font font = two_master_font();
        const Result<FontBytes> first = run_compiler(font);
        ASSERT_FALSE(first);
        EXPECT_EQ(compiler.run_count(), 1u);
        const Result<FontBytes> again = run_compiler(font);
        ASSERT_FALSE(again);
        EXPECT_EQ(compiler.run_count(), c.kept ? 1u : 2u);
        EXPECT_TRUE(same_compiler_fault(first.error(), again.error())) << first.error() << "\n" << again.error();
        if (c.kept) {
            EXPECT_EQ(again.error().find("{build}"), std::string::npos) << again.error();
            // The text names the build folder of the run that met the failure again (the
            // next of the counter), where the first run's folder stood.
            const std::string folder = folder_named_in(first.error()), again_folder = folder_named_in(again.error());
            ASSERT_FALSE(folder.empty() || again_folder.empty()) << first.error() << "\n" << again.error();
            EXPECT_EQ(folder_counter(again_folder), folder_counter(folder) + 1) << again_folder;
            std::string expected = first.error();
            expected.replace(expected.find(folder), folder.size(), again_folder);
            EXPECT_EQ(again.error(), expected);
        }
        // Its masters alone still build, and so does the source once changed.
        compiles_silently(single_master_font(font, "m01"));
        move_first_point(font, "f", 5);
        EXPECT_FALSE(run_compiler(font));
        EXPECT_EQ(compiler.run_count(), c.kept ? 3u : 4u);
        EXPECT_TRUE(leftover_build_folders().empty());
    }
}

// A build ended from outside under way is no answer about its inputs, whatever its compiler
// had said by then: nothing is kept, and the same inputs are compiled again. The stand-in
// says its own error at once and ends with it only once let go.
TEST(BuildCache, ABuildEndedUnderWayKeepsNothing) {
    TempFolder marks;
    const fs::path started = marks.path / "started", go = marks.path / "go";
    CountingCompiler compiler("echo \"fontmake: Error: In '$2': Generating fonts from Designspace failed: bad anchor\" >&2; "
                              "touch '" + started.string() + "'; while [ ! -e '" + go.string() +
                              "' ]; do sleep 0.02; done; exit 1");
    const Font font = two_master_font();
    CompileCancel cancel;
    auto ended = std::async(std::launch::async, [&] { return run_compiler(font, &cancel); });
    ASSERT_TRUE(testprocs::within(std::chrono::minutes(1), [&] { return fs::exists(started); }));
    cancel.cancel();
    const bool returned = ended.wait_for(std::chrono::seconds(20)) == std::future_status::ready;
    EXPECT_TRUE(returned) << "the build went on after its cancel";
    if (!returned) std::ofstream(go.string()) << "";
    const Result<FontBytes> outcome = ended.get();
    ASSERT_FALSE(outcome);
    EXPECT_EQ(outcome.error(), k_compile_cancelled);
    EXPECT_EQ(compiler.kept(), std::vector<std::string>{});
    EXPECT_TRUE(leftover_build_folders().empty());

    std::ofstream(go.string()) << "";
    EXPECT_FALSE(run_compiler(font));
    EXPECT_EQ(compiler.run_count(), 2u) << "the ended build stood in for the compiler";
    EXPECT_EQ(compiler.kept().size(), 1u) << "the compiler's own failure, this time";
}

// A kept file that is not what was written is removed and the source compiled again; the
// new build is kept in its place.
TEST(BuildCache, ADamagedEntryIsCompiledAgainAndReplaced) {
    const struct Case {
        const char* what;
        std::function<void(const fs::path& entry, const BuildKey& key)> damage;
    } cases[] = {
        {"cut short", [](const fs::path& e, const BuildKey&) { fs::resize_file(e, fs::file_size(e) / 2); }},
        {"empty", [](const fs::path& e, const BuildKey&) { fs::resize_file(e, 0); }},
        {"one byte of the font changed",
         [](const fs::path& e, const BuildKey&) {
             std::vector<std::uint8_t> bytes = file_bytes(e);
             bytes[bytes.size() - 10] ^= 0x40;
             write_bytes(e, bytes);
         }},
        {"whole, but not a font",
         [](const fs::path& e, const BuildKey& key) {
             fs::remove(e);
             keep_build(key, FontBytes(3000, 0x2a));
         }},
        {"another source's good build copied under its name",
         [](const fs::path& e, const BuildKey& key) {
             BuildKey other = key;
             other[0] ^= 1;
             keep_build(other, file_bytes(stand_in_font()));
             fs::copy_file(e.parent_path() / (build_key_text(other) + ".ttf"), e, fs::copy_options::overwrite_existing);
         }},
        {"grown past the length its header gives",
         [](const fs::path& e, const BuildKey&) { fs::resize_file(e, fs::file_size(e) + 4096); }},
        {"a link to a good copy",
         [](const fs::path& e, const BuildKey&) {
             fs::copy_file(e, e.parent_path().parent_path() / "copy");
             fs::remove(e);
             fs::create_symlink(e.parent_path().parent_path() / "copy", e);
         }},
        {"an empty folder",
         [](const fs::path& e, const BuildKey&) {
             fs::remove(e);
             fs::create_directory(e);
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        CountingCompiler compiler;
        const Font font = one_master_font();
        compiles_silently(font);
        const std::vector<std::string> kept = compiler.kept();
        ASSERT_EQ(kept.size(), 1u);
        const fs::path entry = compiler.cache() / kept[0];
        c.damage(entry, key_of_name(kept[0]));
        compiles_silently(font);
        EXPECT_EQ(compiler.run_count(), 2u);
        EXPECT_TRUE(fs::is_regular_file(fs::symlink_status(entry)));
        compiles_silently(font);
        EXPECT_EQ(compiler.run_count(), 2u);
    }
}

/// The bytes this process has read from files so far (the system's own count).
std::uint64_t bytes_read_so_far() {
    std::ifstream io("/proc/self/io");
    for (std::string line; std::getline(io, line);)
        if (line.starts_with("rchar: ")) return std::stoull(line.substr(7));
    return 0;
}

// A file far larger than the build its header names (a sparse file in its place) costs the
// read of its header, not of the whole file: the length is checked before the font is read.
TEST(BuildCache, AnEntryLongerThanItsHeaderSaysIsNotReadWhole) {
    CountingCompiler compiler;
    const Font font = one_master_font();
    compiles_silently(font);
    const std::vector<std::string> kept = compiler.kept();
    ASSERT_EQ(kept.size(), 1u);
    constexpr std::uint64_t k_grown = std::uint64_t{64} << 20;
    fs::resize_file(compiler.cache() / kept[0], k_grown);
    const std::uint64_t before = bytes_read_so_far();
    ASSERT_GT(before, 0u) << "no count of the bytes read in /proc/self/io";
    EXPECT_FALSE(find_kept_build(key_of_name(kept[0])));
    EXPECT_LT(bytes_read_so_far() - before, k_grown / 64);
    EXPECT_FALSE(fs::exists(compiler.cache() / kept[0]));
}

// The cache folder as something else has left it: never used, never followed, never
// changed; the compilation goes on as if there were no keeping, and says nothing.
TEST(BuildCache, ACacheFolderThatCannotBeTrustedOrWrittenOnlyMeansNoKeeping) {
    const struct Case {
        const char* what;
        /// Sets up the state in the cache home; `good` is a kept file of the very build
        /// compiled next, which a trusted folder would hand back. Returns why the case
        /// cannot be set up here, or nothing.
        std::function<std::optional<std::string>(const fs::path& home, const fs::path& good)> make;
        /// What must still hold afterwards.
        std::function<void(const fs::path& home)> check;
    } cases[] = {
        {"a link to a folder that holds the build",
         [](const fs::path& home, const fs::path& good) -> std::optional<std::string> {
             fs::create_directory(home / "elsewhere", home);
             fs::copy_file(good, home / "elsewhere" / good.filename());
             fs::create_directory_symlink(home / "elsewhere", home / "vellumar-control");
             return std::nullopt;
         },
         [](const fs::path& home) {
             EXPECT_TRUE(fs::is_symlink(home / "vellumar-control"));
             std::size_t n = 0;
             for ([[maybe_unused]] const auto& e : fs::directory_iterator(home / "elsewhere")) ++n;
             EXPECT_EQ(n, 1u);
         }},
        {"another user's folder that holds the build",
         [](const fs::path& home, const fs::path& good) -> std::optional<std::string> {
             if (::geteuid() != 0) return "only root can give a folder to another user";
             fs::create_directory(home / "vellumar-control");
             fs::copy_file(good, home / "vellumar-control" / good.filename());
             ::chmod((home / "vellumar-control").c_str(), 0700);
             if (::chown((home / "vellumar-control").c_str(), 65534, 65534) != 0)
                 return std::string("chown: ") + std::strerror(errno);
             return std::nullopt;
         },
         [](const fs::path& home) {
             struct stat st{};
             ASSERT_EQ(::stat((home / "vellumar-control").c_str(), &st), 0);
             EXPECT_EQ(st.st_uid, 65534u);
         }},
        {"a folder that others may write into, which holds the build",
         [](const fs::path& home, const fs::path& good) -> std::optional<std::string> {
             fs::create_directory(home / "vellumar-control");
             fs::copy_file(good, home / "vellumar-control" / good.filename());
             ::chmod((home / "vellumar-control").c_str(), 0777);
             return std::nullopt;
         },
         [](const fs::path& home) {
             struct stat st{};
             ASSERT_EQ(::stat((home / "vellumar-control").c_str(), &st), 0);
             EXPECT_EQ(st.st_mode & 0777, 0777u);
         }},
        {"a file in its place",
         [](const fs::path& home, const fs::path&) -> std::optional<std::string> {
             std::ofstream(home / "vellumar-control") << "mine";
             return std::nullopt;
         },
         [](const fs::path& home) {
             std::ifstream in(home / "vellumar-control");
             EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), {}), "mine");
         }},
        {"a home that cannot be made",
         [](const fs::path& home, const fs::path&) -> std::optional<std::string> {
             std::ofstream(home / "file") << "x";
             ::setenv("XDG_CACHE_HOME", (home / "file" / "cache").c_str(), 1);
             return std::nullopt;
         },
         [](const fs::path&) {}},
        {"a folder that cannot be written",
         [](const fs::path& home, const fs::path&) -> std::optional<std::string> {
             if (::geteuid() != 0) {
                 fs::create_directory(home / "vellumar-control");
                 ::chmod((home / "vellumar-control").c_str(), 0500);
                 return std::nullopt;
             }
             // Root writes through any mode: a file system mounted read-only.
             if (auto why = mount_private(home, "size=64k,mode=0700")) return why;
             fs::create_directory(home / "vellumar-control");
             ::chmod((home / "vellumar-control").c_str(), 0700);
             if (::mount(nullptr, home.c_str(), nullptr, MS_REMOUNT | MS_RDONLY, nullptr) != 0)
                 return std::string("remount read-only: ") + std::strerror(errno);
             return std::nullopt;
         },
         [](const fs::path& home) { EXPECT_TRUE(fs::is_empty(home / "vellumar-control")); }},
        {"a folder its owner made read-only, which root could write into all the same",
         [](const fs::path& home, const fs::path&) -> std::optional<std::string> {
             fs::create_directory(home / "vellumar-control");
             ::chmod((home / "vellumar-control").c_str(), 0500);
             return std::nullopt;
         },
         [](const fs::path& home) {
             EXPECT_TRUE(fs::is_empty(home / "vellumar-control"));
             struct stat st{};
             ASSERT_EQ(::stat((home / "vellumar-control").c_str(), &st), 0);
             EXPECT_EQ(st.st_mode & 0777, 0500u);
         }},
        {"a full file system",
         [](const fs::path& home, const fs::path&) -> std::optional<std::string> {
             if (auto why = mount_private(home, "size=64k,mode=0700")) return why;
             const int filler = ::open((home / "filler").c_str(), O_WRONLY | O_CREAT, 0600);
             std::vector<char> block(4096, 'x');
             while (::write(filler, block.data(), block.size()) > 0) {
             }
             ::close(filler);
             return std::nullopt;
         },
         [](const fs::path& home) {
             // Nothing half written is left behind.
             std::error_code ec;
             EXPECT_TRUE(fs::is_empty(home / "vellumar-control", ec) || !fs::exists(home / "vellumar-control"));
         }},
    };
    // A kept file of the build compiled below, as a trusted folder would hold it.
    CountingCompiler source;
    const Font font = one_master_font();
    compiles_silently(font);
    ASSERT_EQ(source.kept().size(), 1u);
    const fs::path good = source.cache() / source.kept()[0];

    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        CountingCompiler compiler;
        const fs::path home = compiler.cache_home;
        const std::optional<std::string> why = c.make(home, good);
        MountedAt mounted;
        if (mounted_here(home)) mounted.at = home;
        if (why) {
            std::printf("[   NOTE   ] case passed over (%s): %s\n", c.what, why->c_str());
            continue;
        }
        compiles_silently(font);
        compiles_silently(font);
        EXPECT_EQ(compiler.run_count(), 2u);
        c.check(home);
    }
}

// At most so many builds and bytes are kept: the least recently used go first, and a
// temporary file left by a program that ended while writing goes too once it is old.
TEST(BuildCache, TheLeastRecentlyUsedBuildsGoBeyondTheLimits) {
    TempFolder tmp;
    ScopedEnv home("XDG_CACHE_HOME", tmp.path.string());
    const FontBytes font = file_bytes(stand_in_font());
    const auto key = [](std::uint8_t n) {
        BuildKey k{};
        k[0] = n;
        return k;
    };
    const auto present = [&](std::uint8_t n) { return fs::exists(tmp.path / "vellumar-control" / (build_key_text(key(n)) + ".ttf")); };
    const auto age = [&](std::uint8_t n, int seconds) {
        const fs::path p = tmp.path / "vellumar-control" / (build_key_text(key(n)) + ".ttf");
        fs::last_write_time(p, fs::last_write_time(p) - std::chrono::seconds(seconds));
    };
    const BuildCacheLimits two{2, std::uint64_t{1} << 30};
    keep_build(key(1), font, two);
    age(1, 30);
    keep_build(key(2), font, two);
    age(2, 20);
    ASSERT_TRUE(find_kept_build(key(1)));  // now the most recent
    keep_build(key(3), font, two);
    EXPECT_TRUE(present(1));
    EXPECT_FALSE(present(2));
    EXPECT_TRUE(present(3));

    // By size: room for two builds of this font, not three.
    const BuildCacheLimits bytes{32, 2 * (font.size() + 100)};
    age(1, 10);
    keep_build(key(4), font, bytes);
    EXPECT_FALSE(present(1));
    EXPECT_TRUE(present(3));
    EXPECT_TRUE(present(4));
    // A build larger than the whole folder is not kept, and takes nothing with it.
    keep_build(key(5), font, BuildCacheLimits{32, font.size()});
    EXPECT_FALSE(present(5));
    EXPECT_TRUE(present(3));

    const fs::path old_temporary = tmp.path / "vellumar-control" / ".tmp-1-2-3";
    const fs::path new_temporary = tmp.path / "vellumar-control" / ".tmp-4-5-6";
    std::ofstream(old_temporary) << "half";
    std::ofstream(new_temporary) << "half";
    fs::last_write_time(old_temporary, fs::last_write_time(old_temporary) - std::chrono::hours(2));
    keep_build(key(6), font);
    EXPECT_FALSE(fs::exists(old_temporary));
    EXPECT_TRUE(fs::exists(new_temporary));  // perhaps still being written

    struct stat st{};
    ASSERT_EQ(::stat((tmp.path / "vellumar-control").c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0700u);
}

// The key covers every byte and every name the compiler is given, and nothing else: not
// the build folder's own name, nor its lock file.
TEST(BuildCache, TheKeyIsExactlyWhatTheCompilerIsGiven) {
    TempFolder tmp;
    const auto folder = [&](const char* name) {
        const fs::path f = tmp.path / name;
        fs::create_directories(f / "sources" / "a.ufo" / "glyphs");
        std::ofstream(f / "sources" / "a.ufo" / "glyphs" / "a.glif") << "<glyph name='a'/>";
        std::ofstream(f / "sources" / "a.ufo" / "fontinfo.plist") << "<plist/>";
        std::ofstream(f / k_build_folder_lock) << "";
        return f;
    };
    using CommandEdit = std::function<void(std::vector<std::string>&)>;
    const auto key = [&](const fs::path& f, std::string identity = "fontmake 1", const CommandEdit& edit = {}) {
        std::vector<std::string> command = compiler_command(f / "sources" / "a.ufo", f / "font.ttf");
        if (edit) edit(command);
        Result<BuildKey> k = build_key(f, command, identity);
        EXPECT_TRUE(k) << k.error();
        return k ? build_key_text(*k) : std::string();
    };
    const fs::path base = folder("base");
    const std::string reference = key(base);
    EXPECT_EQ(key(folder("vellumar-build-1-2-other")), reference);
    {
        const fs::path f = folder("lock");
        std::ofstream(f / k_build_folder_lock) << "12345";
        EXPECT_EQ(key(f), reference);
    }
    const struct Change {
        const char* what;
        std::function<void(const fs::path&)> change;
        std::string identity = "fontmake 1";
        CommandEdit command = {};  ///< what the compiler is told otherwise
    } changes[] = {
        {"one byte of a file", [](const fs::path& f) { std::ofstream(f / "sources/a.ufo/glyphs/a.glif") << "<glyph name='b'/>"; }},
        {"a file renamed", [](const fs::path& f) { fs::rename(f / "sources/a.ufo/glyphs/a.glif", f / "sources/a.ufo/glyphs/b.glif"); }},
        {"an empty file added", [](const fs::path& f) { std::ofstream(f / "sources/a.ufo/features.fea"); }},
        {"an empty folder added", [](const fs::path& f) { fs::create_directory(f / "sources/a.ufo/images"); }},
        {"bytes moved from one file to the next",
         [](const fs::path& f) {
             std::ofstream(f / "sources/a.ufo/fontinfo.plist") << "<plist/><glyph";
             std::ofstream(f / "sources/a.ufo/glyphs/a.glif") << " name='a'/>";
         }},
        {"another compiler", [](const fs::path&) {}, "fontmake 2"},
        // The same files built with other options are another build: a kept font made
        // before an option changed is never handed back.
        {"another option", [](const fs::path&) {}, "fontmake 1",
         [](std::vector<std::string>& c) { c.push_back("--flatten-components"); }},
        {"an option in place of another", [](const fs::path&) {}, "fontmake 1",
         [](std::vector<std::string>& c) { c.back() = "--flatten-components"; }},
        {"the same words in another order", [](const fs::path&) {}, "fontmake 1",
         [](std::vector<std::string>& c) { std::swap(c[c.size() - 1], c[c.size() - 2]); }},
    };
    int n = 0;
    for (const Change& c : changes) {
        SCOPED_TRACE(c.what);
        const fs::path f = folder(("changed" + std::to_string(n++)).c_str());
        c.change(f);
        EXPECT_NE(key(f, c.identity, c.command), reference);
    }
}

// The key's version goes with the compiler's options: a change of the options comes with
// a new version (and a new line here), so that a build made with the old ones is never
// handed back, whatever else the key holds.
TEST(BuildCache, TheKeyVersionGoesWithTheCompilersOptions) {
    const auto line = [](const std::vector<std::string>& words) {
        std::string out;
        for (const std::string& w : words) out += (out.empty() ? "" : " ") + w;
        return out;
    };
    const struct {
        std::string_view version;
        const char* variable;
        const char* one_master;
    } versions[] = {
        {"vellumar kept build 1",
         "fontmake -m S.designspace -o variable --output-path O.ttf --no-production-names --no-optimize-gvar",
         "fontmake -u S.ufo -o ttf --output-path O.ttf --no-production-names --keep-overlaps"},
        {"vellumar kept build 2",
         "fontmake -m S.designspace -o variable --output-path O.ttf --no-production-names --no-optimize-gvar",
         "fontmake -u S.ufo -o ttf --output-path O.ttf --no-production-names --keep-overlaps"},
    };
    const auto& current = versions[std::size(versions) - 1];
    EXPECT_EQ(build_key_version(), current.version);
    EXPECT_EQ(line(compiler_command("S.designspace", "O.ttf")), current.variable);
    EXPECT_EQ(line(compiler_command("S.ufo", "O.ttf")), current.one_master);
}

// The compiler's identity names the program that runs, through any link, and the versions
// of what it builds with.
TEST(BuildCache, TheCompilersIdentityNamesItsResolvedPathAndVersions) {
    TempFolder tmp;
    const fs::path real = tmp.path / "real" / "fontmake-2";
    fs::create_directories(real.parent_path());
    fs::create_directories(tmp.path / "bin");
    std::ofstream(real) << "#!/bin/sh\nexit 0\n";
    fs::permissions(real, fs::perms::owner_all);
    fs::create_symlink(real, tmp.path / "bin" / "fontmake");
    const char* path = std::getenv("PATH");
    ScopedEnv on_path("PATH", (tmp.path / "bin").string() + ":" + (path ? path : "/usr/bin:/bin"));
    const std::string identity = query_compiler_identity(tmp.path);
    EXPECT_NE(identity.find("compiler " + fs::canonical(real).string() + "\n"), std::string::npos) << identity;
    for (const char* library : {"\nfontmake ", "\nfonttools ", "\nufo2ft ", "\nglyphsLib ", "\npython "})
        EXPECT_NE(identity.find(library), std::string::npos) << library << " in " << identity;

    ScopedEnv nowhere("PATH", (tmp.path / "empty").string());
    EXPECT_EQ(query_compiler_identity(tmp.path), "");
}

// A relative folder on PATH names the same compiler for the key and for the run, although the
// compiler runs inside the build folder: the one the program's own folder holds.
TEST(BuildCache, ARelativeFolderOnPathNamesTheCompilerThatRuns) {
    TempFolder tmp;
    fs::create_directories(tmp.path / "bin");
    std::ofstream(tmp.path / "bin" / "fontmake") << "#!/bin/sh\necho relative stand-in\n";
    fs::permissions(tmp.path / "bin" / "fontmake", fs::perms::owner_all);
    const fs::path before = fs::current_path();
    fs::current_path(tmp.path);
    const char* path = std::getenv("PATH");
    ScopedEnv on_path("PATH", std::string("bin:") + (path ? path : "/usr/bin:/bin"));
    Result<fs::path> folder = make_build_folder();
    ASSERT_TRUE(folder) << folder.error();
    const Result<CompilerExit> run = run_compiler_process({"fontmake", "--version"}, *folder);
    const std::string identity = query_compiler_identity(*folder);
    fs::current_path(before);
    remove_build_folder_now(*folder);
    ASSERT_TRUE(run) << run.error();
    EXPECT_EQ(run->log, "relative stand-in\n");
    EXPECT_NE(identity.find("compiler " + fs::canonical(tmp.path / "bin" / "fontmake").string() + "\n"), std::string::npos)
        << identity;
}

}  // namespace build_cache_test

namespace build_cache_test {

namespace {

/// A lib.plist whose compiler entries are `entries` (plist text inside its <dict>).
std::string lib_plist(const std::string& entries) {
    return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<plist version=\"1.0\"><dict>" + entries + "</dict></plist>\n";
}

const std::string k_writers = "<key>com.github.googlei18n.ufo2ft.featureWriters</key>";
const std::string k_filters = "<key>com.github.googlei18n.ufo2ft.filters</key>";

/// Sets a file's access and modification times to those `stat` gave.
void set_times(const fs::path& path, const struct stat& st) {
    const struct timespec times[2] = {st.st_atim, st.st_mtim};
    ASSERT_EQ(::utimensat(AT_FDCWD, path.c_str(), times, 0), 0) << std::strerror(errno);
}

}  // namespace

// Every package a build imports past the toolchain is found where fontmake and ufo2ft look for
// it: a feature writer's "module" and a filter's "namespace", in a UFO's lib or in the
// designspace document's; the toolchain's own (each list's default) are none.
TEST(BuildCache, ThePluginsOfABuildAreEveryPackageItsLibsName) {
    const struct Case {
        const char* what;
        std::string lib;          ///< the UFO's lib.plist
        std::string designspace;  ///< the document's <lib> content; none when empty
        std::vector<std::string> plugins;
    } cases[] = {
        {"a feature writer's module",
         lib_plist(k_writers + "<array><dict><key>class</key><string>W</string><key>module</key><string> my.writers "
                               "</string></dict></array>"),
         "", {"my.writers"}},
        {"a filter's namespace",
         lib_plist(k_filters + "<array><dict><key>name</key><string>widen</string><key>namespace</key>"
                               "<string>my_filters</string><key>pre</key><true/></dict></array>"),
         "", {"my_filters"}},
        {"a filter of ufo2ft's own, and a writer of its default module",
         lib_plist(k_filters + "<array><dict><key>name</key><string>propagateAnchors</string></dict></array>" +
                   k_writers + "<array><dict><key>class</key><string>KernFeatureWriter</string></dict>"
                               "<dict><key>class</key><string>MarkFeatureWriter</string><key>module</key>"
                               "<string>ufo2ft.featureWriters</string></dict></array>"),
         "", {}},
        {"a filter named in the designspace document",
         lib_plist(""),
         "<dict>" + k_filters + "<array><dict><key>name</key><string>widen</string><key>namespace</key>"
                                "<string>family_filters</string></dict></array></dict>",
         {"family_filters"}},
        {"a module named under another key",
         lib_plist(k_filters + "<array/><key>com.example.tool</key><dict><key>module</key><string>elsewhere</string>"
                               "</dict>"),
         "", {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TempFolder tmp;
        const fs::path ufo = tmp.path / "sources" / "A.ufo";
        fs::create_directories(ufo / "glyphs");
        std::ofstream(ufo / "lib.plist") << c.lib;
        if (!c.designspace.empty())
            std::ofstream(tmp.path / "sources" / "A.designspace")
                << "<?xml version='1.0'?>\n<designspace format=\"4.1\"><sources><source filename=\"A.ufo\"/></sources>"
                   "<lib>" << c.designspace << "</lib></designspace>\n";
        EXPECT_EQ(plugin_modules(tmp.path), c.plugins);
    }
}

// A plugin is the designer's own code, mended between two builds: it goes into the identity
// by its bytes, so that a mend of the same length, within one tick of the file clock (here,
// with its times put back), is another build.
TEST(BuildCache, APluginMendedToTheSameLengthIsAnotherBuild) {
    TempFolder tmp;
    const fs::path package = tmp.path / "plugins" / "vellumar_same_length";
    fs::create_directories(package);
    std::ofstream(package / "__init__.py") << "";
    std::ofstream(package / "widen.py") << "WIDTH = 1111\n";
    const char* path = std::getenv("PYTHONPATH");
    ScopedEnv on_path("PYTHONPATH", (tmp.path / "plugins").string() + (path ? std::string(":") + path : ""));
    const std::vector<std::string> plugins = {"vellumar_same_length"};
    const std::string before = build_identity(tmp.path, plugins);
    ASSERT_NE(before, "") << "no compiler identity: is fontmake installed?";
    EXPECT_NE(before.find("\nmodule vellumar_same_length "), std::string::npos) << before;
    EXPECT_EQ(build_identity(tmp.path, plugins), before);
    struct stat st{};
    ASSERT_EQ(::stat((package / "widen.py").c_str(), &st), 0);
    std::ofstream(package / "widen.py") << "WIDTH = 2222\n";
    set_times(package / "widen.py", st);
    EXPECT_NE(build_identity(tmp.path, plugins), before);
}

// The files of the plugins a build stamps by their bytes are told for the change check, each
// with its time as found before it was read: a package's and a lone module's, never a package of
// the toolchain or of Python's own library. The times stay out of the identity: a plugin touched,
// its bytes the same, is the same build.
TEST(BuildCache, ABuildTellsThePluginFilesItReadWithTheirTimesApartFromItsIdentity) {
    TempFolder tmp;
    const fs::path plugins_folder = tmp.path / "plugins";
    const fs::path package = plugins_folder / "vellumar_told";
    fs::create_directories(package);
    std::ofstream(package / "__init__.py") << "";
    std::ofstream(package / "widen.py") << "WIDTH = 1111\n";
    std::ofstream(plugins_folder / "vellumar_lone.py") << "LONE = 1\n";
    const char* path = std::getenv("PYTHONPATH");
    ScopedEnv on_path("PYTHONPATH", plugins_folder.string() + (path ? std::string(":") + path : ""));
    const auto told = [&](const fs::path& file) {
        struct stat st{};
        EXPECT_EQ(::stat(file.c_str(), &st), 0) << file;
        const auto nanoseconds = [](const struct timespec& t) { return std::int64_t(t.tv_sec) * 1'000'000'000 + t.tv_nsec; };
        return PluginFile{file, file_time_of_nanoseconds(std::max(nanoseconds(st.st_mtim), nanoseconds(st.st_ctim)))};
    };
    // Each file as its path and time, for the failures to tell.
    const auto listed = [](const std::vector<PluginFile>& files) {
        std::vector<std::string> lines;
        for (const PluginFile& f : files)
            lines.push_back(f.path.string() + " " + std::to_string(f.stamp.time_since_epoch().count()));
        return lines;
    };
    const std::vector<std::string> plugins = {"glyphsLib", "json", "vellumar_lone", "vellumar_told"};
    std::vector<PluginFile> files;
    const std::string before = build_identity(tmp.path, plugins, &files);
    ASSERT_NE(before, "") << "no compiler identity: is fontmake installed?";
    EXPECT_EQ(before.find("\ninput "), std::string::npos) << before;
    EXPECT_NE(before.find("\nmodule json "), std::string::npos) << "the standard library's is still in the key";
    const std::vector<PluginFile> expected = {told(plugins_folder / "vellumar_lone.py"), told(package / "__init__.py"),
                                              told(package / "widen.py")};
    EXPECT_EQ(listed(files), listed(expected));

    struct stat st{};
    ASSERT_EQ(::stat((package / "widen.py").c_str(), &st), 0);
    st.st_mtim.tv_sec += 10;
    set_times(package / "widen.py", st);
    files.clear();
    EXPECT_EQ(build_identity(tmp.path, plugins, &files), before);
    ASSERT_EQ(files.size(), 3u);
    EXPECT_EQ(listed({files[2]}), listed({told(package / "widen.py")}));
    EXPECT_NE(files[2].stamp, expected[2].stamp);
}

}  // namespace build_cache_test

namespace build_cache_test {

// What the features include from beside the source (a family's shared layout files) is given
// to the compiler, and so is in the key: a save of one builds again, as a save in a UFO does.
// A font read from no folder has its absolute includes taken in all the same.
TEST(BuildCache, TheFilesTheFeaturesIncludeFromElsewhereAreInTheKey) {
    CountingCompiler compiler;
    const fs::path family = compiler.tmp.path / "family";
    const fs::path shared = family / "otl" / "main.fea";
    fs::create_directories(shared.parent_path());
    fs::create_directories(family / "sources");
    const struct Case {
        const char* what;
        std::string features;
        std::string folder;
    } cases[] = {
        {"relative to the folder holding the UFO", "include(../otl/main.fea);\n", (family / "sources").string()},
        {"absolute, in a font of no folder", "include(" + shared.string() + ");\n", ""},
    };
    std::size_t runs = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Each case's own text: the expanded code of one would be the other's build.
        std::ofstream(shared) << "@one" << runs << " = [f];\n";
        Font font = one_master_font();
        font.features = c.features;
        font.features_folder = c.folder;
        font.features_file = c.folder.empty() ? "" : c.folder + "/A.ufo/features.fea";
        compiles_silently(font);
        EXPECT_EQ(compiler.run_count(), ++runs);
        compiles_silently(font);
        EXPECT_EQ(compiler.run_count(), runs);
        std::ofstream(shared) << "@two" << runs << " = [i];\n";  // the same length
        compiles_silently(font);
        EXPECT_EQ(compiler.run_count(), ++runs);
    }
}

}  // namespace build_cache_test
