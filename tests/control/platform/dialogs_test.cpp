/*
 * These tests cover the process runner, file URIs, the zenity-backed desktop dialogs and the
 * report given when the display cannot start. run_process gets its argument vector as it is, with
 * no shell in between, and reports whether the program started and its exit status. The dialog
 * tests put a script named zenity alone on PATH to act out each outcome. The display-failure tests
 * use a Dialogs subclass that records the message it receives, and they also run the shell program
 * with no display.
 */
#include "platform/dialogs.h"

#include <gtest/gtest.h>

#include <csignal>
#include <string>

#include "../temp_folder.h"
#include "platform/backend.h"
#include "test_files.h"

namespace control {
namespace {

TEST(RunProcess, ArgumentsReachTheProgramUntouched) {
    // printf reuses "%s|" for each argument. The space, the $HOME, the semicolon and the quotes
    // all come back literally, so no shell expanded them.
    ProcessOutput out = run_process({"printf", "%s|", "a b", "$HOME;ls", "'q'"});
    ASSERT_TRUE(out.started);
    EXPECT_EQ(out.status, 0);
    EXPECT_EQ(out.out, "a b|$HOME;ls|'q'|");
    EXPECT_EQ(run_process({"false"}).status, 1);
    // A program that cannot be found, or an empty argument vector, is reported as not started
    // rather than as a failing status.
    EXPECT_FALSE(run_process({"vellumar-no-such-program"}).started);
    EXPECT_FALSE(run_process({}).started);
}

// The program ignores SIGPIPE; the tools it starts must not inherit that: a dialog tool
// whose reader went away would write on into the void instead of ending.
TEST(RunProcess, TheProgramStartsWithEverySignalAtItsDefault) {
    // SIGPIPE is ignored in this process only while the child starts. The previous handler is
    // saved and put back right after.
    struct sigaction ignore{}, before{};
    ignore.sa_handler = SIG_IGN;
    ::sigaction(SIGPIPE, &ignore, &before);
    ProcessOutput out = run_process({"sh", "-c", "grep '^SigIgn:' /proc/self/status"});
    ::sigaction(SIGPIPE, &before, nullptr);
    ASSERT_TRUE(out.started);
    ASSERT_EQ(out.status, 0) << out.out;
    // The ignored set, in hexadecimal: SIGPIPE (13) is bit 12. The shell itself ignores none.
    const unsigned long long ignored = std::stoull(out.out.substr(out.out.find(':') + 1), nullptr, 16);
    // SIGPIPE is 13, so its bit in the mask is 1 << 12, which is 0x1000.
    EXPECT_EQ(ignored & (1ull << (SIGPIPE - 1)), 0u) << out.out;
}

TEST(FileUri, PercentEncodesEverythingButUnreservedBytes) {
    // The space becomes %20 and the apostrophe becomes %27. The é is two bytes in UTF-8, so it
    // becomes %C3%A9.
    EXPECT_EQ(file_uri("/tmp/Mon fichier'é.ufo"), "file:///tmp/Mon%20fichier%27%C3%A9.ufo");
    // Slashes and the unreserved - _ ~ . pass through unchanged.
    EXPECT_EQ(file_uri("/a/b-c_d~e.f"), "file:///a/b-c_d~e.f");
}

// The dialog program as the desktop may have it: missing, failing, cancelled, answering.
TEST(DesktopDialogs, ADialogThatCouldNotBeShownSaysWhy) {
    struct Case {
        const char* name;
        const char* script;  ///< the body of a stand-in zenity; none: no zenity at all
        std::optional<DialogTrouble> unavailable;
        bool chooses;
    };
    // A missing program is NotInstalled with status 0. Exit 255 is Failed and carries the status.
    // Exit 1 counts as a cancel: no trouble and no choice. Printing "Yes" counts as an answer.
    const Case cases[] = {
        {"missing", nullptr, DialogTrouble{DialogTrouble::Kind::NotInstalled, "zenity", 0}, false},
        {"failing", "exit 255", DialogTrouble{DialogTrouble::Kind::Failed, "zenity", 255}, false},
        {"cancelled", "exit 1", std::nullopt, false},
        {"answering", "echo Yes", std::nullopt, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        testutil::TempFolder programs;
        if (c.script) {
            testutil::write_text(programs / "zenity", std::string("#!/bin/sh\n") + c.script + "\n");
            // owner_all makes the script executable, so it can be run from PATH.
            std::filesystem::permissions(programs / "zenity", std::filesystem::perms::owner_all);
        }
        // PATH holds only the temporary folder, so the "missing" case has no zenity to find.
        testutil::ScopedEnv path{"PATH", programs.path().c_str()};
        auto dialogs = make_desktop_dialogs();

        const FilesAnswer files = dialogs->pick_files("t", {}, true);
        EXPECT_EQ(files.unavailable, c.unavailable);
        EXPECT_EQ(files.chosen.empty(), !c.chooses);
        const FolderAnswer folder = dialogs->pick_folder("t");
        EXPECT_EQ(folder.unavailable, c.unavailable);
        EXPECT_EQ(folder.chosen.has_value(), c.chooses);
        // message only reports whether the dialog could be shown. A cancel still returns true.
        EXPECT_EQ(dialogs->message("t", "x", MessageLevel::Error), !c.unavailable);
        const ButtonAnswer button = dialogs->ask("t", "x", MessageLevel::Warning, {"No", "Yes"});
        EXPECT_EQ(button.unavailable, c.unavailable);
        // The answer "Yes" is expected to come back as index 1, its place among the buttons.
        EXPECT_EQ(button.chosen, c.chooses ? std::optional<std::size_t>(1) : std::nullopt);
        EXPECT_EQ(dialogs->save_file("t", "a.json", {}).unavailable, c.unavailable);
    }
}

// Only message stores its arguments. Every other call returns an empty answer or false.
struct RecordingDialogs final : Dialogs {
    std::string title, text;
    MessageLevel level = MessageLevel::Info;
    FilesAnswer pick_files(const std::string&, const std::vector<FileFilter>&, bool) override { return {}; }
    FolderAnswer pick_folder(const std::string&) override { return {}; }
    SaveAnswer save_file(const std::string&, const std::string&,
                         const std::vector<FileFilter>&) override {
        return {};
    }
    bool message(const std::string& t, const std::string& x, MessageLevel l) override {
        title = t;
        text = x;
        level = l;
        return true;
    }
    ButtonAnswer ask(const std::string&, const std::string&, MessageLevel, const std::vector<std::string>&) override {
        return {};
    }
    bool open_url(const std::string&) override { return false; }
    bool show_in_file_manager(const std::filesystem::path&) override { return false; }
};

TEST(DisplayFailure, ShowsTheSentenceInTheSettingsLanguageThenReportsOnStderr) {
    RecordingDialogs dialogs;
    ::testing::internal::CaptureStderr();
    int status = report_display_failure(dialogs, Lang::En, "X11: The DISPLAY environment variable is missing");
    std::string err = ::testing::internal::GetCapturedStderr();
    EXPECT_EQ(status, 1);
    // The detail is also written to stderr after "Error: ", even though the dialog accepted the
    // message.
    EXPECT_EQ(err, "Error: X11: The DISPLAY environment variable is missing\n");
    EXPECT_EQ(dialogs.title, "Vellumar Dizuduz");
    EXPECT_EQ(dialogs.level, MessageLevel::Error);
    // The translated sentence comes first, then a blank line, then the detail as given.
    EXPECT_EQ(dialogs.text,
              "Could not initialise the display (a Metal, Vulkan or DirectX 12 capable graphics card is required)."
              "\n\nX11: The DISPLAY environment variable is missing");
    EXPECT_EQ(display_failure_text(Lang::Fr, "x").substr(0, 40), "Impossible d'initialiser l'affichage (ca");
}

TEST(DisplayFailure, TheShellWithoutADisplayExitsAtOnceWithStatusOne) {
    // The shell opens no window here: no display, so the message box cannot show either.
    std::string command = "env -u DISPLAY -u WAYLAND_DISPLAY " + testfiles::shell_program() + " 2>&1";
    FILE* pipe = popen(command.c_str(), "r");
    ASSERT_NE(pipe, nullptr);
    std::string output;
    char buffer[512];
    while (std::fgets(buffer, sizeof buffer, pipe)) output += buffer;
    int status = pclose(pipe);
    // The status comes from pclose, so WEXITSTATUS is needed to extract the program's exit code.
    EXPECT_EQ(WEXITSTATUS(status), 1);
    EXPECT_NE(output.find("Error: "), std::string::npos) << output;
}

}  // namespace
}  // namespace control
