// Where a write lands when the target is not a plain file: the program's own files refuse
// a pipe or a device and write nothing there; a file the user named is opened without
// waiting, so that a pipe nobody reads is an error and never a hang, while a pipe that
// is read still gets every byte. Each write runs in a child under an alarm, so that a
// write that blocks fails its case instead of holding the suite.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <functional>
#include <set>

#include "app/exports.h"
#include "base/file_io.h"
#include "record/review.h"
#include "record/review_file.h"
#include "record/settings.h"
#include "control/app/app_fixture.h"
#include "control/in_child.h"
#include "control/links/report_run.h"
#include "control/scripted_dialogs.h"
#include "control/temp_folder.h"
#include "test_files.h"

namespace control {
namespace {

namespace fs = std::filesystem;

const fs::path k_no_pairs = testfiles::fixture("fonts/MutatorSans.ttf");  // capitals only: the header alone
const std::string k_header = "paire\tgroupe\tstyle\tglyphes\ttouche\tecart\tangle\tnoeud\tcroisements\tsuspecte\tou\n";

std::set<std::string> names_in(const fs::path& folder) {
    std::set<std::string> names;
    for (const auto& entry : fs::directory_iterator(folder)) names.insert(entry.path().filename().string());
    return names;
}

/// A socket file at `path`, a file that is neither regular nor a pipe.
void make_socket(const fs::path& path) {
    const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
    ASSERT_GE(fd, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    ASSERT_LT(path.native().size(), sizeof address.sun_path);
    std::memcpy(address.sun_path, path.c_str(), path.native().size());
    EXPECT_EQ(::bind(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address), 0);
    ::close(fd);
}

/// Whether `text` holds `part`; else says what it was, for the child's failure output.
bool holds(const std::string& text, const std::string& part) {
    if (text.find(part) != std::string::npos) return true;
    std::fprintf(stderr, "got \"%s\", expected it to hold \"%s\"\n", text.c_str(), part.c_str());
    return false;
}

using testutil::ReportRun;

ReportRun run_report(const fs::path& font, const fs::path& report) { return testutil::run_report({font}, report); }

TEST(WriteTargets, TheProgramsOwnFilesRefuseAPipeOrADeviceAndWriteNothingThere) {
    testutil::ScopedDataDir data;
    const fs::path review_file = data / "revues" / "essai-0123456789abcdef.json";
    fs::create_directories(review_file.parent_path());
    struct Case {
        const char* label;
        fs::path target;
        bool socket;  ///< a link to a socket rather than a pipe
        std::function<std::string()> write;  ///< the error text
    };
    const auto error_of = [](const core::Result<void>& r) { return r ? std::string() : r.error(); };
    const Case cases[] = {
        {"the settings", settings_path(), false, [&] { return error_of(save_settings(default_settings())); }},
        {"a review file", review_file, false,
         [&] { return error_of(write_review_file(new_review("Essai", {}), review_file)); }},
        {"any file of the program's", data / "other.json", false,
         [&] { return error_of(write_file_whole(data / "other.json", "{}")); }},
        {"the settings linked to a socket", settings_path(), true,
         [&] { return error_of(save_settings(default_settings())); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        // Never a link to a real device such as /dev/null: a faulty write, run as root,
        // would replace the system's own file.
        if (c.socket) {
            make_socket(data / "socket");
            fs::create_symlink(data / "socket", c.target);
        } else {
            ASSERT_EQ(::mkfifo(c.target.c_str(), 0644), 0);
        }
        const std::set<std::string> before = names_in(c.target.parent_path());
        testutil::expect_in_child([&] { return holds(c.write(), "not a regular file"); });
        EXPECT_EQ(names_in(c.target.parent_path()), before);
        EXPECT_TRUE(c.socket ? fs::is_symlink(c.target) && fs::is_socket(c.target) : fs::is_fifo(c.target));
        fs::remove(c.target);
    }
}

TEST(WriteTargets, AKeptExportThatIsAPipeDoesNotStopTheExport) {
    testutil::TempFolder dir;
    const fs::path exports = dir / "exports";
    fs::create_directories(exports);
    const std::string name = "sans-review-pass1-2026-01-02.json";
    ASSERT_EQ(::mkfifo((exports / name).c_str(), 0644), 0);
    testutil::expect_in_child([&] {
        control::testing::ScriptedDialogs dialogs;
        dialogs.saved.push_back(dir / "mine.json");
        const Notice notice = export_through_dialog(dialogs, ExportRequest{exports, name, "{}", Lang::En, 4242});
        return holds(notice.text, "Review exported: mine.json") && testutil::read_text(dir / "mine.json") == "{}";
    });
    EXPECT_TRUE(fs::is_fifo(exports / name));
    EXPECT_EQ(names_in(exports), std::set<std::string>{name});
}

TEST(WriteTargets, AUserNamedPipeWithoutAReaderIsAnErrorAtOnce) {
    testutil::TempFolder dir;
    const fs::path fifo = dir / "report.fifo";
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0644), 0);
    testutil::expect_in_child([&] {
        const ReportRun r = run_report(k_no_pairs, fifo);
        return r.status == 1 && r.out.empty() && holds(r.err, "no reader\n");
    });
    testutil::expect_in_child([&] {
        const Notice notice = write_export_file(fifo, "{}", Lang::En);
        return notice.kind == Notice::Kind::Error && holds(notice.text, fifo.string() + " : no reader");
    });
    EXPECT_TRUE(fs::is_fifo(fifo));
    EXPECT_EQ(names_in(dir.path()), std::set<std::string>{"report.fifo"});
}

TEST(WriteTargets, AUserNamedPipeThatIsReadGetsTheWholeText) {
    testutil::TempFolder dir;
    const fs::path fifo = dir / "report.fifo";
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0644), 0);
    testutil::expect_in_child([&] {
        // The reader is there first, as a shell's `cat <report.fifo &` would be.
        const int reader = ::open(fifo.c_str(), O_RDONLY | O_NONBLOCK);
        if (reader < 0) return false;
        const ReportRun r = run_report(k_no_pairs, fifo);
        char buffer[512] = {};
        const ssize_t n = ::read(reader, buffer, sizeof buffer);
        ::close(reader);
        return r.status == 0 && r.err.empty() && holds(std::string(buffer, n > 0 ? std::size_t(n) : 0), k_header) &&
               holds(r.out, "0 mesures écrites dans " + fifo.string());
    });
    EXPECT_TRUE(fs::is_fifo(fifo));
}

// A shell's `>` refuses a file without write permission; a whole write must too, though
// its rename would only need the folder's.
TEST(WriteTargets, ATargetTheUserMayNotWriteIsRefusedAndKept) {
    testutil::TempFolder dir, fixtures;
    fs::permissions(dir.path(), fs::perms::all);  // the folder takes new files from anyone
    fs::permissions(fixtures.path(), fs::perms::all);
    const fs::path font = testutil::readable_copy(k_no_pairs, fixtures.path());
    const fs::path report = dir / "report.tsv";
    const fs::path exported = dir / "export.json";
    for (const fs::path& file : {report, exported}) {
        testutil::write_text(file, "before");
        fs::permissions(file, fs::perms::owner_read | fs::perms::group_read | fs::perms::others_read);
    }
    testutil::expect_in_child([&] {
        if (!testutil::become_ordinary_user()) return false;
        const ReportRun r = run_report({font}, report);
        const Notice notice = write_export_file(exported, "{}", Lang::En);
        return r.status == 1 && r.out.empty() && holds(r.err, report.string() + " : Permission denied\n") &&
               notice.kind == Notice::Kind::Error && holds(notice.text, exported.string() + " : Permission denied");
    });
    for (const fs::path& file : {report, exported}) {
        EXPECT_EQ(testutil::read_text(file), "before") << file;
        EXPECT_EQ(fs::status(file).permissions() & fs::perms::all,
                  fs::perms::owner_read | fs::perms::group_read | fs::perms::others_read);
    }
    EXPECT_EQ(names_in(dir.path()), (std::set<std::string>{"export.json", "report.tsv"}));
}

}  // namespace

namespace testing {
namespace {

class SettingsFilePipe : public AppFixture {};

// The settings file is written when a font opens: a pipe there must neither hold the
// window nor be written into; the error stream says why the settings were not kept.
TEST_F(SettingsFilePipe, OpeningAFontGoesOnAndTheErrorStreamSaysWhy) {
    // A compiled font: nothing is compiled in the background, so the child leaves nothing running.
    const fs::path font = k_no_pairs;
    ASSERT_EQ(::mkfifo(settings_path().c_str(), 0644), 0);
    testutil::expect_in_child([&] {
        StartOptions start;
        start.fonts = {font};
        auto app = make_app(start);
        app->on_exit();
        const std::string said = desktop.error_lines.empty() ? std::string() : desktop.error_lines.front();
        return app->font && desktop.error_lines.size() == 1 &&
               holds(said, "réglages non enregistrés : " + settings_path().string() + " : not a regular file");
    });
    EXPECT_TRUE(fs::is_fifo(settings_path()));
}

}  // namespace
}  // namespace testing
}  // namespace control
