#include "platform/dialogs.h"

#include <gtest/gtest.h>

#include "platform/backend.h"

namespace control {
namespace {

TEST(RunProcess, ArgumentsReachTheProgramUntouched) {
    ProcessOutput out = run_process({"printf", "%s|", "a b", "$HOME;ls", "'q'"});
    ASSERT_TRUE(out.started);
    EXPECT_EQ(out.status, 0);
    EXPECT_EQ(out.out, "a b|$HOME;ls|'q'|");
    EXPECT_EQ(run_process({"false"}).status, 1);
    EXPECT_FALSE(run_process({"vellumar-no-such-program"}).started);
    EXPECT_FALSE(run_process({}).started);
}

TEST(FileUri, PercentEncodesEverythingButUnreservedBytes) {
    EXPECT_EQ(file_uri("/tmp/Mon fichier'é.ufo"), "file:///tmp/Mon%20fichier%27%C3%A9.ufo");
    EXPECT_EQ(file_uri("/a/b-c_d~e.f"), "file:///a/b-c_d~e.f");
}

struct RecordingDialogs final : Dialogs {
    std::string title, text;
    MessageLevel level = MessageLevel::Info;
    std::vector<std::filesystem::path> pick_files(const std::string&, const std::vector<FileFilter>&, bool) override {
        return {};
    }
    std::optional<std::filesystem::path> pick_folder(const std::string&) override { return {}; }
    SaveAnswer save_file(const std::string&, const std::string&,
                         const std::vector<FileFilter>&) override {
        return {};
    }
    void message(const std::string& t, const std::string& x, MessageLevel l) override {
        title = t;
        text = x;
        level = l;
    }
    std::optional<std::size_t> ask(const std::string&, const std::string&, MessageLevel,
                                   const std::vector<std::string>&) override {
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
    EXPECT_EQ(err, "Error: X11: The DISPLAY environment variable is missing\n");
    EXPECT_EQ(dialogs.title, "Vellumar Dizuduz");
    EXPECT_EQ(dialogs.level, MessageLevel::Error);
    EXPECT_EQ(dialogs.text,
              "Could not initialise the display (a Metal, Vulkan or DirectX 12 capable graphics card is required)."
              "\n\nX11: The DISPLAY environment variable is missing");
    EXPECT_EQ(display_failure_text(Lang::Fr, "x").substr(0, 40), "Impossible d'initialiser l'affichage (ca");
}

TEST(DisplayFailure, TheShellWithoutADisplayExitsAtOnceWithStatusOne) {
    // The shell opens no window here: no display, so the message box cannot show either.
    std::string command = "env -u DISPLAY -u WAYLAND_DISPLAY " VELLUMAR_SHELL_BIN " 2>&1";
    FILE* pipe = popen(command.c_str(), "r");
    ASSERT_NE(pipe, nullptr);
    std::string output;
    char buffer[512];
    while (std::fgets(buffer, sizeof buffer, pipe)) output += buffer;
    int status = pclose(pipe);
    EXPECT_EQ(WEXITSTATUS(status), 1);
    EXPECT_NE(output.find("Error: "), std::string::npos) << output;
}

}  // namespace
}  // namespace control
