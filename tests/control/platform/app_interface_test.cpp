/*
 * These tests check how a frame's key presses and text events are taken away from the widgets, and
 * that every key can be found by name. A FakeShell records each press or text the FrameContext
 * removes. The test can then compare what was taken with what is left in frame.events(). The
 * key-name test builds the full list of spellings and requires that together they reach exactly
 * Key::Count distinct keys.
 */
#include "platform/app_interface.h"

#include <set>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "fake_shell.h"

namespace control {
namespace app_interface_test {

// The braces fill KeyEvent in order: key, pressed, repeat, modifiers. A release is never a repeat
// and carries no modifiers.
KeyEvent press(Key key, unsigned mods = 0, bool repeat = false) { return {key, true, repeat, mods}; }
KeyEvent release(Key key) { return {key, false, false, 0}; }

TEST(ConsumeKeyPress, CommandShortcutsNeedCtrlAndToleratePlusModifiers) {
    testing::FakeShell shell;
    FrameContext frame(shell, nullptr);
    frame.set_events({press(Key::O, k_mod_ctrl | k_mod_shift), press(Key::C, k_mod_ctrl), press(Key::E)});
    // Ctrl is required and the extra Shift is allowed, so Ctrl+Shift+O matches.
    EXPECT_TRUE(frame.consume_key_press(Key::O, k_mod_ctrl));
    EXPECT_FALSE(frame.consume_key_press(Key::C, k_mod_ctrl | k_mod_shift));  // the copy needs Shift
    // E was pressed without Ctrl, so it fails here even though its key matches.
    EXPECT_FALSE(frame.consume_key_press(Key::E, k_mod_ctrl));
    EXPECT_EQ(frame.events().size(), 2u);  // what was not matched stays for the widgets
    EXPECT_EQ(shell.withdrawn_keys, std::vector<Key>{Key::O});
}

TEST(ConsumeKeyPress, SingleKeysRefuseCtrlAndTakeEveryPressOfTheFrame) {
    testing::FakeShell shell;
    FrameContext frame(shell, nullptr);
    frame.set_events({press(Key::Space), release(Key::Space), press(Key::Space, 0, true), press(Key::X, k_mod_ctrl),
                      press(Key::N, k_mod_shift)});
    // The third argument names modifiers that block a match. The first press and the repeated
    // press of Space are both removed; the release between them stays.
    EXPECT_TRUE(frame.consume_key_press(Key::Space, 0, k_mod_ctrl));
    EXPECT_FALSE(frame.consume_key_press(Key::Space, 0, k_mod_ctrl));  // both presses went at once
    EXPECT_FALSE(frame.consume_key_press(Key::X, 0, k_mod_ctrl));
    // Shift is neither required nor refused, so Shift+N still counts.
    EXPECT_TRUE(frame.consume_key_press(Key::N, 0, k_mod_ctrl));
    // What is left is the Space release and Ctrl+X, in their original order.
    ASSERT_EQ(frame.events().size(), 2u);
    EXPECT_EQ(std::get<KeyEvent>(frame.events()[0]), release(Key::Space));
}

TEST(ConsumeTexts, RemovesOnlyWholeMatchingTexts) {
    testing::FakeShell shell;
    FrameContext frame(shell, nullptr);
    frame.set_events({TextEvent{"n"}, TextEvent{"/"}, TextEvent{"nn"}, TextEvent{"a"}, press(Key::N)});
    // "N" matches nothing, because the match is case-sensitive. "nn" contains "n" but is not equal
    // to it, so it stays. The key press of N is not a text, so it is untouched.
    frame.consume_texts({"/", "N", "n"});
    ASSERT_EQ(frame.events().size(), 3u);
    EXPECT_EQ(std::get<TextEvent>(frame.events()[0]).text, "nn");
    // Withdrawn texts follow the order of the events, not the order of the list given to
    // consume_texts.
    EXPECT_EQ(shell.withdrawn_texts, (std::vector<std::string>{"n", "/"}));
}

TEST(KeyNames, EveryKeyHasANameThatReadsBack) {
    std::vector<std::string> names;
    for (char c = 'A'; c <= 'Z'; ++c) names.emplace_back(1, c);
    for (char c = '0'; c <= '9'; ++c) names.emplace_back(1, c);
    for (int f = 1; f <= 12; ++f) names.push_back("F" + std::to_string(f));
    for (const char* word : {"SPACE", "ENTER", "ESCAPE", "TAB", "BACKSPACE", "DELETE", "INSERT", "HOME", "END",
                             "PAGEUP", "PAGEDOWN", "LEFT", "RIGHT", "UP", "DOWN", "MINUS", "PLUS", "EQUALS",
                             "SLASH", "BACKSLASH", "COMMA", "PERIOD", "SEMICOLON", "APOSTROPHE", "BACKTICK",
                             "OPENBRACKET", "CLOSEBRACKET", "LEFTSHIFT", "RIGHTSHIFT", "LEFTCTRL", "RIGHTCTRL",
                             "LEFTALT", "RIGHTALT", "LEFTSUPER", "RIGHTSUPER"})
        names.emplace_back(word);
    // The list holds 83 names: 26 letters, 10 digits, 12 function keys and 35 words.
    std::set<Key> keys;
    for (const std::string& name : names) {
        const std::optional<Key> key = key_from_name(name);
        ASSERT_TRUE(key) << name;
        keys.insert(*key);
    }
    EXPECT_EQ(keys.size(), std::size_t(Key::Count));  // every key has a name, each name its own key
    EXPECT_EQ(key_from_name("X"), Key::X);
    EXPECT_EQ(key_from_name("7"), Key::Num7);
    EXPECT_EQ(key_from_name("F11"), Key::F11);
    EXPECT_FALSE(key_from_name("x"));  // callers upper-case first
    EXPECT_FALSE(key_from_name("NOPE"));
    EXPECT_FALSE(key_from_name(""));
}

}  // namespace app_interface_test
}  // namespace control
