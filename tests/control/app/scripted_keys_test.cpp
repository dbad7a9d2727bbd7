/*
 * Checks the scripted keys: how a script entry string is read into a zoom, mark, text, click, key
 * or skip, and when entries are replayed. Frames are counted only while a font is open; an entry
 * is due every fourth counted frame from 20, then the export path at 40. Finally it checks how
 * entries become raw input events.
 */
#include "app/scripted_keys.h"

#include <gtest/gtest.h>

namespace control {
namespace {

TEST(ScriptEntry, EachFormReadsAsItsRowSays) {
    struct Case {
        const char* entry;
        ScriptEntry expected;
    };
    // A zoom is clamped to 40, and anything below 1 or unreadable becomes 1 with the recentre flag
    // set. A pan needs two finite numbers. A mark needs five fields, and its last field keeps its
    // semicolons. Unreadable mark numbers become 0, while 2e1 reads as 20. A click needs two
    // numbers, and unknown names are skipped.
    const Case cases[] = {
        {"zoom:2.5@10;-20", ScriptZoom{2.5f, false, std::pair{10.0, -20.0}}},
        {"zoom:abc", ScriptZoom{1, true, std::nullopt}},
        {"zoom:0.5", ScriptZoom{1, true, std::nullopt}},
        {"zoom:99", ScriptZoom{40, false, std::nullopt}},
        {"zoom:+3", ScriptZoom{3, false, std::nullopt}},
        {"zoom:1@5;6", ScriptZoom{1, true, std::pair{5.0, 6.0}}},   // recentred, then placed
        {"zoom:2@5", ScriptZoom{2, false, std::nullopt}},           // a pan needs both numbers
        {"zoom:2@5;y", ScriptZoom{2, false, std::nullopt}},
        {"zoom:nan", ScriptZoom{1, true, std::nullopt}},            // never a NaN zoom
        {"zoom:2@inf;0", ScriptZoom{2, false, std::nullopt}},       // never an infinite offset
        {"zoom: 2", ScriptZoom{1, true, std::nullopt}},             // the number is the whole rest
        {"mark:1;2;Bold", ScriptSkip{}},
        {"mark:1;2;Bold;a;b", ScriptMark{1, 2, "Bold", "a;b"}},
        {"mark:x;2e1;;", ScriptMark{0, 20, "", ""}},
        {"text:n/", ScriptText{"n/"}},
        {"text:", ScriptText{""}},
        {"click:310;25.5", ScriptClick{310, 25.5f}},
        {"click:310", ScriptSkip{}},
        {"click:x;25", ScriptSkip{}},
        {"space", ScriptKey{Key::Space}},
        {"left", ScriptKey{Key::Left}},
        {"escape", ScriptKey{Key::Escape}},
        {"x", ScriptKey{Key::X}},
        {"7", ScriptKey{Key::Num7}},
        {"f5", ScriptKey{Key::F5}},
        {"Enter", ScriptKey{Key::Enter}},   // not one of the six, but a key name once upper-cased
        {"nope", ScriptSkip{}},
        {"Mark:1;2;S;n", ScriptSkip{}},    // prefixes are exact
        {"", ScriptSkip{}},
    };
    for (const Case& c : cases) EXPECT_EQ(parse_script_entry(c.entry), c.expected) << c.entry;
}

TEST(ScriptReplay, FiveEntriesAtTheirFramesThenTheExportAtTheFortieth) {
    std::vector<std::string> keys{"space", "x", "text:a", "nope", "left"};
    std::optional<std::filesystem::path> export_path = "/tmp/out.json";
    std::uint32_t frames = 0;
    // Frames without a font are not counted.
    for (int i = 0; i < 50; ++i) EXPECT_FALSE(script_frame_due(frames, false));
    EXPECT_EQ(frames, 0u);

    std::vector<std::pair<std::uint32_t, ScriptStep>> steps;
    for (int i = 0; i < 60; ++i) {
        if (!script_frame_due(frames, true)) continue;
        ScriptStep step = take_script_step(keys, export_path);
        // Frames where nothing is due answer monostate and are left out.
        if (!std::holds_alternative<std::monostate>(step)) steps.emplace_back(frames, step);
    }
    // The unknown entry still takes its slot, so the entries land at 20, 24, 28, 32 and 36 and the
    // export at 40. All entries are consumed and the export path is cleared.
    const std::vector<std::pair<std::uint32_t, ScriptStep>> expected = {
        {20, ScriptEntry{ScriptKey{Key::Space}}},  {24, ScriptEntry{ScriptKey{Key::X}}},
        {28, ScriptEntry{ScriptText{"a"}}},        {32, ScriptEntry{ScriptSkip{}}},
        {36, ScriptEntry{ScriptKey{Key::Left}}},   {40, ScriptExport{"/tmp/out.json"}},
    };
    EXPECT_EQ(steps, expected);
    EXPECT_TRUE(keys.empty());
    EXPECT_FALSE(export_path);
}

TEST(ScriptReplay, KeysBecomeAPressAndAReleaseWithoutModifiers) {
    RawInput input;
    input.events.push_back(TextEvent{"typed"});
    // Keys, texts and clicks answer true and add events after those already queued. A click
    // becomes up, down, up at one point. Zoom and skip add nothing and answer false.
    EXPECT_TRUE(append_script_input(ScriptKey{Key::X}, input));
    EXPECT_TRUE(append_script_input(ScriptText{"/"}, input));
    EXPECT_TRUE(append_script_input(ScriptClick{5, 6}, input));
    EXPECT_FALSE(append_script_input(ScriptZoom{}, input));
    EXPECT_FALSE(append_script_input(ScriptSkip{}, input));
    const std::vector<InputEvent> expected = {TextEvent{"typed"},
                                              KeyEvent{Key::X, true, false, 0},
                                              KeyEvent{Key::X, false, false, 0},
                                              TextEvent{"/"},
                                              PointerEvent{5, 6, false},
                                              PointerEvent{5, 6, true},
                                              PointerEvent{5, 6, false}};
    EXPECT_EQ(input.events, expected);
}

}  // namespace
}  // namespace control
