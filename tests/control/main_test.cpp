/*
 * Checks the program's command line with no display: --version and --help print their text and end
 * with status 0, --data makes the data folder, and --links-report writes its report or fails
 * without a font. run() builds a shell command, reads the program's standard output through a
 * pipe, and returns the exit status with that output. Each test judges the program only by this
 * status and output, and by the files it leaves in a temporary folder.
 */
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <cstdio>

#include "test_files.h"
#include "temp_folder.h"

namespace {

struct ProgramRun {
    int status;
    std::string out;
};

/// Runs the program with the arguments (each single-quoted) and no display.
ProgramRun run(const std::vector<std::string>& args) {
    // DISPLAY and WAYLAND_DISPLAY are removed from the environment so no window can open; the
    // program path is a string literal joined at compile time.
    std::string cmd = "env -u DISPLAY -u WAYLAND_DISPLAY " VELLUMAR_CONTROL_BIN;
    for (const auto& a : args) cmd += " '" + a + "'";
    // Standard error is thrown away, so out holds standard output alone and can be compared whole.
    cmd += " 2>/dev/null";
    FILE* pipe = ::popen(cmd.c_str(), "r");
    std::string out;
    char buf[4096];
    for (std::size_t n; (n = std::fread(buf, 1, sizeof buf, pipe)) > 0;) out.append(buf, n);
    const int status = ::pclose(pipe);
    // A run ended by a signal gives -1, which no exit status can equal.
    return {WIFEXITED(status) ? WEXITSTATUS(status) : -1, out};
}

const std::string k_version = "Vellumar Dizuduz 1.2.0\n";
// The help text starts with the version line, so it holds both.
const std::string k_help =
    k_version +
    "usage : vellumar-control [fonte…] [--lang=fr|en] [--theme=dark|light] [--compare=fichier] "
    "[--import=revue.json]\n"
    "        [--pass=N] [--new-pass] [--glyph=nom] [--mode=todo|fix|ok|changed] [--points] "
    "[--show-old]\n"
    "        [--size=LxH] [--data=dossier] [--screenshot=capture.png]\n";

}  // namespace

TEST(ProgramEntry, VersionAndHelpEndAtOnce) {
    control::testutil::TempFolder tmp;
    const std::string never = (tmp / "never").string();
    struct Case {
        std::vector<std::string> args;
        std::string out;
    };
    const Case cases[] = {
        {{"--version"}, k_version},
        {{"--help"}, k_help},
        {{"-h"}, k_help},
        {{"a.ufo", "--help", "b.ufo"}, k_help},
        {{"--version", "--links-report=" + never, testfiles::fixture("fonts/MutatorSans.ttf")}, k_version},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.args.front());
        const ProgramRun r = run(c.args);
        EXPECT_EQ(r.status, 0);
        EXPECT_EQ(r.out, c.out);
    }
    // Nothing after --version is examined: the same report request alone writes the file.
    EXPECT_FALSE(std::filesystem::exists(never));
    EXPECT_EQ(run({"--links-report=" + never, testfiles::fixture("fonts/MutatorSans.ttf")}).status, 0);
    EXPECT_TRUE(std::filesystem::exists(never));
}

TEST(ProgramEntry, DataOptionRedirectsTheDataFolder) {
    control::testutil::TempFolder tmp;
    const auto data = tmp / "nested" / "data";
    EXPECT_EQ(run({"--data=" + data.string(), "--version"}).status, 0);
    // Without a window the start-up still reads the settings from the data folder.
    run({"--data=" + data.string()});
    // The folder sits two levels deep, so at least one of the two runs created its missing
    // parents.
    EXPECT_TRUE(std::filesystem::is_directory(data));
}

TEST(ProgramEntry, LinksReportRunsWithoutWindow) {
    control::testutil::TempFolder tmp;
    const std::string report = (tmp / "r.tsv").string();
    const ProgramRun ok = run({"--links-report=" + report, testfiles::fixture("fonts/MutatorSans.ttf")});
    EXPECT_EQ(ok.status, 0);
    EXPECT_EQ(ok.out, "0 mesures écrites dans " + report + "\n");
    EXPECT_TRUE(std::filesystem::exists(report));
    // The same option without a font ends with status 1.
    EXPECT_EQ(run({"--links-report=" + report}).status, 1);  // no font
}
