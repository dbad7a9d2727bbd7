// Notes typed in the window, through scripted keys under a virtual X server: however the note
// field or a mark's note field is left (Escape, a click elsewhere, Enter), the review file keeps
// what was typed. Skipped without a virtual X server.
#include <gtest/gtest.h>

#include <cstdlib>

#include "record/review_file.h"
#include "control/temp_folder.h"
#include "test_files.h"
#include "control/virtual_display.h"

namespace control {
namespace {

using testutil::ProgramRun;
using testutil::shell;
using testutil::TempFolder;
using testutil::VirtualDisplay;

// The one review the run saved under the data folder.
std::optional<Review> saved_review(const std::filesystem::path& data) {
    std::error_code ec;
    for (const auto& entry : std::filesystem::recursive_directory_iterator(data / "revues", ec)) {
        if (!entry.is_regular_file() || entry.path().extension() != ".json") continue;
        core::Result<Review> review = parse_review(testutil::read_text(entry.path()));
        if (review) return std::move(*review);
    }
    return std::nullopt;
}

// Shell lines that wait until a review under the data folder holds the note, a minute at most.
std::string saved_note_wait(const std::string& note) {
    return "i=0\nuntil grep -rqs '\"n\": \"" + note + "\"' \"$VELLUMAR_CONTROL_DATA/revues\" || [ $i -ge 1200 ]; do\n" +
           "  sleep 0.05; i=$((i + 1))\ndone\n";
}

TEST(WindowNotes, ATypedNoteIsKeptHoweverItsFieldIsLeft) {
    const std::string font = testfiles::fixture("fonts/TestTTF.ttf");
    ASSERT_TRUE(std::filesystem::exists(font)) << font;
    VirtualDisplay x;
    if (x.display().empty()) GTEST_SKIP() << "no virtual X server";
    // A 1200 x 760 window: (450, 400) lies on the drawing, (600, 748) on the status bar. "wait"
    // names no key: it holds the next entry back while the dropped mark's field comes up.
    struct Case {
        const char* left_by;
        const char* keys;
        bool mark;  ///< typed in the note field of a mark dropped in mark mode
    };
    const Case cases[] = {
        {"Escape", "n,text:stem too thin,escape", false},
        {"a click elsewhere", "n,text:stem too thin,click:600;748", false},
        {"Enter", "n,text:stem too thin,enter", false},
        {"Escape", "r,click:450;400,wait,text:too heavy,escape", true},
        {"a click elsewhere", "r,click:450;400,wait,text:too heavy,click:600;748", true},
        {"Enter", "r,click:450;400,wait,text:too heavy,enter", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.mark ? "a mark's note" : "the item's note") + " left by " + c.left_by);
        TempFolder data;
        const auto shot = data / "shot.png";
        const ProgramRun run = shell("DISPLAY=" + x.display() + " " + testfiles::control_program() + " '" + font +
                                         "' --size=1200x760 '--keys=" + c.keys + "' --screenshot='" + shot.string() + "'",
                                     data.path());
        ASSERT_EQ(run.status, 0) << run.err;
        const std::optional<Review> review = saved_review(data.path());
        ASSERT_TRUE(review) << "no review saved";
        const Pass& pass = review->passes.at(review->current);
        ASSERT_EQ(pass.st.size(), 1u) << review_json(*review);
        const Entry& entry = pass.st.begin()->second;
        EXPECT_EQ(entry.s, "fix");
        if (c.mark) {
            ASSERT_EQ(entry.m.size(), 1u) << review_json(*review);
            EXPECT_EQ(entry.m[0].n, "too heavy") << review_json(*review);
        } else {
            EXPECT_EQ(entry.n, "stem too thin") << review_json(*review);
        }
    }
}

// Typed at the window as a person types, 20 ms a key, through the window system: the letters
// that follow N, or a click that drops a mark (the first at once after the click), are the
// note's, none of them runs as a shortcut, the field's own Ctrl chords (select all, copy,
// paste) act as typed, and the review file holds the note once the program has ended. Ctrl+Q closes the window right after the letters of the first two cases (an x
// reaching the field with Ctrl already down would cut the whole note); in the others, once
// the autosave has written the note (or after a minute without it). The window is found
// once it shows. Skipped without a virtual X server or xdotool.
TEST(WindowNotes, LettersTypedRightAfterAFieldOpensAreAllItsOwn) {
    const std::string font = testfiles::fixture("fonts/TestTTF.ttf");
    ASSERT_TRUE(std::filesystem::exists(font)) << font;
    if (std::system("command -v xdotool >/dev/null 2>&1") != 0) GTEST_SKIP() << "no xdotool";
    VirtualDisplay x;
    if (x.display().empty()) GTEST_SKIP() << "no virtual X server";
    struct Case {
        const char* what;
        const char* typing;  ///< xdotool commands, $w the window
        const char* note;    ///< the note the first item keeps, or its mark
        bool mark;
        bool quit_at_once;  ///< Ctrl+Q right after the letters, not once the note is saved
    };
    // A 1200 x 760 window: (450, 400) lies on the drawing. A chord as a hurried person types it:
    // Ctrl down, the letter down, Ctrl let go before the letter, however close together they
    // reach the window. Each step waits until the review shows what the one before typed.
    const auto chord = [](char letter) {
        const std::string key(1, letter);
        return " keydown ctrl keydown " + key + " keyup ctrl keyup " + key;
    };
    const std::string copied_and_pasted = "type --delay 20 nab\n" + saved_note_wait("ab") + "xdotool" + chord('a') +
                                          chord('c') + " key Right" + chord('v') + "\n" + saved_note_wait("abab") +
                                          "xdotool type --delay 20 z";
    const Case cases[] = {
        {"a note at once, then Ctrl+Q", "type --delay 20 'ncab note'", "cab note", false, true},
        {"an x first and last, then Ctrl+Q", "type --delay 20 'nx apex'", "x apex", false, true},
        {"a note after a space and an x", "type --delay 20 'nx apex'", "x apex", false, false},
        {"a dropped mark then its note",
         "type --delay 20 r; xdotool mousemove --window $w 450 400 click 1 type --delay 20 apex", "apex", true, false},
        // The note selected, copied and pasted after itself, then a letter typed at once.
        {"a note copied and pasted back", copied_and_pasted.c_str(), "ababz", false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TempFolder data;
        const std::string script = "DISPLAY=" + x.display() + "; export DISPLAY\n" + testfiles::control_program() + " '" +
                                   font + "' --size=1200x760 & program=$!\n" +
                                   "w=$(xdotool search --sync --onlyvisible --name 'Vellumar')\n" +
                                   "xdotool windowfocus --sync $w\n" + "xdotool " + c.typing + "\n" +
                                   (c.quit_at_once ? std::string() : saved_note_wait(c.note)) +
                                   "xdotool key --delay 20 ctrl+q\n" + "wait $program\n";
        testutil::write_text(data / "type.sh", script);
        const ProgramRun run = shell("sh '" + (data / "type.sh").string() + "'", data.path());
        ASSERT_EQ(run.status, 0) << run.err;
        const std::optional<Review> review = saved_review(data.path());
        ASSERT_TRUE(review) << "no review saved";
        const Pass& pass = review->passes.at(review->current);
        // The item stays the one typed on, flagged by its note or mark, and nothing else changed.
        ASSERT_EQ(pass.st.size(), 1u) << review_json(*review);
        const auto& [name, entry] = *pass.st.begin();
        EXPECT_EQ(pass.pos, name) << review_json(*review);
        EXPECT_EQ(entry.s, "fix") << review_json(*review);
        if (c.mark) {
            ASSERT_EQ(entry.m.size(), 1u) << review_json(*review);
            EXPECT_EQ(entry.m[0].n, c.note) << review_json(*review);
        } else {
            EXPECT_EQ(entry.n, c.note) << review_json(*review);
        }
        const std::string settings = testutil::read_text(data / "settings.json");
        EXPECT_EQ(settings.find("\"points\": true"), std::string::npos) << settings;
    }
}

}  // namespace
}  // namespace control
