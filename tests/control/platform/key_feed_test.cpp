#include "platform/key_feed.h"

#include <gtest/gtest.h>
#include <imgui.h>

#include <algorithm>
#include <array>
#include <iterator>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "../ui/toolkit_fixture.h"
#include "fake_shell.h"

namespace control {
namespace {

// The window system's codes of the keys the cases type.
constexpr int k_a = 65, k_c = 67, k_n = 78, k_q = 81, k_v = 86, k_x = 88, k_y = 89, k_z = 90;
constexpr int k_backspace = 259, k_shift = 340, k_ctrl = 341, k_alt = 342, k_super = 343;
constexpr int k_f13 = 302, k_keypad_enter = 335, k_window_ctrl_bit = 2;

using Keys = std::array<bool, 512>;

ToolkitKey down(int code) { return {code, true, false, {}}; }
ToolkitKey up(int code) { return {code, false, false, {}}; }
ToolkitKey text(const char* typed) { return {0, false, false, typed}; }

// What the toolkit is shown each frame: its keys, and the text it types in that frame.
struct Shown {
    Keys keys{};
    std::string text;
};

// As the window gives it to the frame: a key by its name, or a text.
InputEvent as_typed(const ToolkitKey& t) {
    if (!t.text.empty()) return TextEvent{t.text};
    return KeyEvent{key_of_window_code(t.code).value(), t.down, t.repeat, 0};
}

// A toolkit context of a test's own, for the feed to give its keys and texts to.
class ToolkitContext {
public:
    ToolkitContext() : m_context(ImGui::CreateContext()) {}
    ~ToolkitContext() { ImGui::DestroyContext(m_context); }
    ToolkitContext(const ToolkitContext&) = delete;
    ToolkitContext& operator=(const ToolkitContext&) = delete;

    ImGuiIO& io() { return ImGui::GetIO(); }
    Keys keys() const {
        Keys keys{};
        std::copy(std::begin(ImGui::GetIO().KeysDown), std::begin(ImGui::GetIO().KeysDown) + keys.size(), keys.begin());
        return keys;
    }
    /// The text queued for typing since the last call (the toolkit types it in its frame).
    std::string take_typed() {
        ImVector<ImWchar>& queue = ImGui::GetIO().InputQueueCharacters;
        std::string typed;
        for (ImWchar c : queue) typed += char(c);  // the cases type ASCII
        queue.clear();
        return typed;
    }

private:
    ImGuiContext* m_context;
};

// The frames shown, each after the next arrival of typed input (one a frame) went through the
// shell's feed, until nothing waits.
std::vector<Shown> frames_shown(const std::vector<std::deque<ToolkitKey>>& arrivals) {
    ToolkitContext toolkit;
    std::vector<Shown> shown;
    ToolkitFeed feed;
    for (std::size_t f = 0; f < 100 && (f < arrivals.size() || feed.waiting()); ++f) {
        std::vector<InputEvent> events;
        if (f < arrivals.size()) {
            for (const ToolkitKey& t : arrivals[f]) events.push_back(as_typed(t));
        }
        feed.give(toolkit.io(), events);
        shown.push_back({toolkit.keys(), toolkit.take_typed()});
    }
    return shown;
}

unsigned modifiers(const Keys& keys) {
    return (keys[k_shift] ? 1u : 0u) | (keys[k_ctrl] ? 2u : 0u) | (keys[k_alt] ? 4u : 0u) | (keys[k_super] ? 8u : 0u);
}

// A text field as the toolkit runs one: a frame's texts first, dropped while Ctrl is down, then
// the keys pressed in it, Backspace and the Ctrl chords, with the modifiers of the frame. The
// chords leave a mark of their own: A (select all) "[A]", V "[V]", and so on.
void edit(std::string& field, const std::string& typed, int pressed, unsigned mods) {
    if (pressed < 0) {
        if ((mods & 2u) == 0) field += typed;
        return;
    }
    if (pressed == k_backspace && mods == 0 && !field.empty()) field.pop_back();
    for (int chord : {k_a, k_c, k_v, k_x, k_y, k_z}) {
        if (pressed == chord && mods == 2u) field += std::string("[") + char(chord) + "]";
    }
}

// Typed on a loaded machine, several keys to a poll: every state the toolkit is shown is one the
// typing went through, in its order (no chord that was never typed); each press is seen down in
// a frame of its own, with the modifiers it was typed with; each text is typed with Ctrl as it
// was; and a text field given the frames ends as the typing left it.
TEST(ToolkitKeys, FramesShowTheTypingsStatesInOrderAndEveryPress) {
    struct Case {
        std::string what;
        std::vector<std::deque<ToolkitKey>> arrivals;  ///< one a frame
    };
    std::vector<Case> cases = {
        // The end of "apex" then Ctrl+Q: an X held back past Ctrl would be a cut.
        {"two taps of x then Ctrl+Q",
         {{down(k_x), up(k_x), down(k_x), up(k_x), down(k_ctrl), down(k_q), up(k_ctrl), up(k_q)}}},
        {"a tap of n then a tap of x", {{down(k_n), up(k_n), down(k_x), up(k_x)}}},
        {"a repeat is dropped", {{down(k_x), {k_x, true, true, {}}, up(k_x)}}},
        // Ctrl+V: Ctrl seen down a frame before, V pressed, Ctrl let go while V is still down.
        {"Ctrl+V with Ctrl let go before V, a frame after Ctrl", {{down(k_ctrl)}, {down(k_v), up(k_ctrl), up(k_v)}}},
        {"Ctrl+V in one poll, Ctrl let go first", {{down(k_ctrl), down(k_v), up(k_ctrl), up(k_v)}}},
        {"Ctrl+V with V let go first", {{down(k_ctrl)}, {down(k_v), up(k_v), up(k_ctrl)}}},
        {"a letter typed right after Ctrl+V",
         {{down(k_ctrl)}, {down(k_v), up(k_ctrl), up(k_v), down(k_z), text("z"), up(k_z)}}},
        {"a letter, then Ctrl+A in one poll", {{down(k_n), text("n"), up(k_n), down(k_ctrl), down(k_a), up(k_a), up(k_ctrl)}}},
        {"Backspace between letters in one poll",
         {{down(k_n), text("n"), up(k_n), down(k_backspace), up(k_backspace), down(k_x), text("x"), up(k_x)}}},
        {"a letter rolled over Backspace", {{down(k_backspace), down(k_x), text("x"), up(k_backspace), up(k_x)}}},
        // An input method gives its text with no press of a key in the frame.
        {"an input method's text, then Ctrl+V in one poll", {{text("e"), down(k_ctrl), down(k_v), up(k_v), up(k_ctrl)}}},
        {"an input method's text after Ctrl went down, then Ctrl let go", {{down(k_ctrl)}, {text("e"), up(k_ctrl)}}},
    };
    for (int chord : {k_a, k_c, k_x, k_z, k_y}) {
        cases.push_back({std::string("Ctrl+") + char(chord) + " with Ctrl let go first",
                         {{down(k_ctrl)}, {down(chord), up(k_ctrl), up(chord)}}});
    }
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // As typed: the states gone through, the modifiers of each press and of each text, and
        // the field the typing leaves.
        std::vector<Keys> went_through{Keys{}};
        std::vector<std::pair<int, unsigned>> presses;  // code, modifiers
        std::vector<std::pair<std::string, unsigned>> texts;
        std::string typed_field;
        for (const auto& arrival : c.arrivals) {
            for (const ToolkitKey& t : arrival) {
                const unsigned mods = modifiers(went_through.back());
                if (!t.text.empty()) {
                    texts.emplace_back(t.text, mods);
                    edit(typed_field, t.text, -1, mods);
                    continue;
                }
                if (t.repeat) continue;
                if (t.down && !went_through.back()[t.code]) {
                    presses.emplace_back(t.code, mods);
                    edit(typed_field, "", t.code, mods);
                }
                went_through.push_back(went_through.back());
                went_through.back()[t.code] = t.down;
            }
        }
        const std::vector<Shown> shown = frames_shown(c.arrivals);
        std::size_t at = 0, next_text = 0;
        std::vector<bool> matched(presses.size(), false);
        std::string field;
        for (std::size_t f = 0; f < shown.size(); ++f) {
            SCOPED_TRACE("frame " + std::to_string(f));
            const Keys& keys = shown[f].keys;
            while (at < went_through.size() && went_through[at] != keys) ++at;
            ASSERT_LT(at, went_through.size()) << "a state never typed, or out of order";
            const unsigned mods = modifiers(keys);
            if (!shown[f].text.empty()) {
                std::string expected;
                for (; next_text < texts.size() && expected.size() < shown[f].text.size(); ++next_text) {
                    EXPECT_EQ(texts[next_text].second & 2u, mods & 2u) << "\"" << texts[next_text].first << "\" typed with Ctrl changed";
                    expected += texts[next_text].first;
                }
                EXPECT_EQ(shown[f].text, expected);
                edit(field, shown[f].text, -1, mods);
            }
            for (int code = 0; code < 512; ++code) {
                if (!keys[code] || (f > 0 && shown[f - 1].keys[code]) || code == k_shift || code == k_ctrl) continue;
                std::size_t p = 0;
                while (p < presses.size() && (matched[p] || presses[p].first != code)) ++p;
                ASSERT_LT(p, presses.size()) << "key " << code << " seen pressed more often than typed";
                EXPECT_EQ(mods, presses[p].second) << "key " << code << " seen with other modifiers than typed";
                matched[p] = true;
                edit(field, "", code, mods);
            }
        }
        EXPECT_EQ(shown.back().keys, went_through.back());
        EXPECT_EQ(next_text, texts.size()) << "texts never typed";
        EXPECT_EQ(field, typed_field);
        for (const auto& [code, mods] : presses) {
            if (code == k_shift || code == k_ctrl) continue;
            std::size_t typed = 0, seen = 0;
            for (const auto& p : presses) typed += p.first == code;
            for (std::size_t f = 0; f < shown.size(); ++f) seen += shown[f].keys[code] && (f == 0 || !shown[f - 1].keys[code]);
            EXPECT_EQ(seen, typed) << "key " << code;
        }
    }
}

// What the window system reports comes out in its order, by the program's names (the keypad's
// Enter as Enter); a key with no name reaches the toolkit alone; and a press or a text that the
// frame consumed while it still waited for the toolkit never reaches it.
TEST(ToolkitFeed, ArrivalsKeepTheirOrderAndWhatTheFrameConsumedNeverReachesTheToolkit) {
    ToolkitFeed feed;
    feed.arrive_key(k_n, true, false, 0);
    feed.arrive_text(U'n');
    feed.arrive_button(true, 3, 4);
    feed.arrive_key(k_keypad_enter, true, false, k_window_ctrl_bit);
    feed.arrive_text(U'\U0001F600');
    feed.arrive_key(k_f13, true, false, 0);
    EXPECT_EQ(feed.take_arrived().events,
              (std::vector<InputEvent>{KeyEvent{Key::N, true, false, 0}, TextEvent{"n"}, PointerEvent{3, 4, true, true},
                                       KeyEvent{Key::Enter, true, false, k_mod_ctrl}, TextEvent{"\xF0\x9F\x98\x80"}}));
    EXPECT_TRUE(feed.take_arrived().events.empty());

    ToolkitContext toolkit;
    feed.give(toolkit.io(), {KeyEvent{Key::A, true, false, 0}});
    EXPECT_TRUE(toolkit.keys()[k_a]);
    EXPECT_TRUE(toolkit.keys()[k_f13]) << "a key with no name";
    feed.give(toolkit.io(), {KeyEvent{Key::A, false, false, 0}, KeyEvent{Key::Z, true, false, 0}, TextEvent{"z"}});
    feed.withdraw_press(toolkit.io(), Key::Z);
    feed.withdraw_text(toolkit.io(), "z");
    EXPECT_FALSE(toolkit.keys()[k_z]) << "a press consumed in its frame";
    EXPECT_EQ(toolkit.take_typed(), "") << "a text consumed in its frame";

    // A second tap of x waits behind its first; Backspace's text waits behind Backspace.
    const std::vector<InputEvent> typed = {KeyEvent{Key::X, true, false, 0}, KeyEvent{Key::X, false, false, 0},
                                           KeyEvent{Key::X, true, false, 0}, KeyEvent{Key::Backspace, true, false, 0},
                                           TextEvent{"b"}};
    feed.give(toolkit.io(), typed);
    EXPECT_EQ(toolkit.take_typed(), "");
    ASSERT_TRUE(feed.waiting());
    feed.withdraw_press(toolkit.io(), Key::X);
    feed.withdraw_text(toolkit.io(), "b");
    std::string given;
    bool x_down_again = false;
    for (int f = 0; f < 4; ++f) {
        feed.give(toolkit.io(), {});
        given += toolkit.take_typed();
        x_down_again = x_down_again || toolkit.keys()[k_x];
    }
    EXPECT_FALSE(feed.waiting());
    EXPECT_FALSE(x_down_again) << "the withdrawn press that waited";
    EXPECT_EQ(given, "") << "the withdrawn text that waited";
    EXPECT_TRUE(toolkit.keys()[k_backspace]);
}


// ---- the application's side ---------------------------------------------------------------

// The events of a line such as "+Enter -Enter 'x +B -B": a key's press (+) or release (-) by
// its name, a typed text ('), the window's button pressed (+B) or let go (-B); "|" ends a
// frame's events.
std::vector<std::vector<InputEvent>> frames_of(std::string_view line) {
    const std::pair<const char*, Key> names[] = {{"Enter", Key::Enter}, {"Escape", Key::Escape}, {"Space", Key::Space},
                                                 {"Ctrl", Key::LeftCtrl}, {"N", Key::N},         {"V", Key::V},
                                                 {"X", Key::X}};
    std::vector<std::vector<InputEvent>> frames(1);
    std::istringstream words{std::string(line)};
    for (std::string word; words >> word;) {
        if (word == "|") {
            frames.emplace_back();
        } else if (word[0] == '\'') {
            frames.back().push_back(TextEvent{word.substr(1)});
        } else if (word.substr(1) == "B") {
            frames.back().push_back(PointerEvent{10, 20, word[0] == '+', true});
        } else {
            const auto named = std::ranges::find_if(names, [&](const auto& n) { return word.substr(1) == n.first; });
            EXPECT_NE(named, std::end(names)) << word;
            if (named != std::end(names)) frames.back().push_back(KeyEvent{named->second, word[0] == '+', false, 0});
        }
    }
    return frames;
}

std::string line_of(const std::vector<std::vector<InputEvent>>& frames) {
    std::string line;
    for (const auto& events : frames) {
        if (&events != &frames.front()) line += " |";
        for (const InputEvent& e : events) {
            line += ' ';
            if (const auto* t = std::get_if<TextEvent>(&e)) line += "'" + t->text;
            if (const auto* p = std::get_if<PointerEvent>(&e)) line += p->pressed ? "+B" : "-B";
            if (const auto* k = std::get_if<KeyEvent>(&e)) {
                line += k->pressed ? '+' : '-';
                switch (k->key) {
                    case Key::Enter: line += "Enter"; break;
                    case Key::Escape: line += "Escape"; break;
                    case Key::Space: line += "Space"; break;
                    case Key::LeftCtrl: line += "Ctrl"; break;
                    case Key::N: line += "N"; break;
                    case Key::V: line += "V"; break;
                    case Key::X: line += "X"; break;
                    default: line += "?"; break;
                }
            }
        }
    }
    return line;
}

// Frames of the feed as the application runs them, `arrivals[n]` coming before frame n: a text
// field has the keyboard at frame n's start when `field[n]` is 'K' (and as the last letter says
// past its end), and frame n asks a field to take it when `asks[n]` is 'A'. Runs until nothing
// waits; answers the events each frame was given.
std::vector<std::vector<InputEvent>> feed_frames(const std::vector<std::vector<InputEvent>>& arrivals,
                                                 std::string_view field, std::string_view asks = {}) {
    testing::FakeShell shell;
    KeyFeed feed;
    std::vector<std::vector<InputEvent>> given;
    for (std::size_t n = 0; n < 200 && (n < arrivals.size() || feed.busy() || n < field.size()); ++n) {
        std::vector<InputEvent> events = n < arrivals.size() ? arrivals[n] : std::vector<InputEvent>{};
        feed.take_frame(events);
        FrameContext frame(shell, nullptr);
        frame.set_events(events);
        frame.widget_has_keyboard = !field.empty() && field[std::min(n, field.size() - 1)] == 'K';
        feed.begin_frame(frame);
        if (n < asks.size() && asks[n] == 'A') feed.await_field();
        feed.end_frame(frame);
        given.push_back(std::move(events));
    }
    while (given.size() > 1 && given.back().empty()) given.pop_back();
    return given;
}

// The frames' share of what was typed, as a field comes and goes: nothing lost or reordered,
// the pointer's press and release as made beside the keys; what follows Enter or a click in a
// field waits until a frame's start shows whether the field kept the keyboard; a click made
// while a field takes the keyboard waits until it has; a press of a key pressed already in the
// frame, or of another key, is the next frame's while no field has the keyboard.
// A key held down is pressed again as the window system repeats it, and only then, however long
// the toolkit's frames take: its own repeat, by its clock, would repeat Enter held back for a
// field through two frames of a loaded machine.
TEST(ToolkitFeed, AHeldKeyRepeatsAsTheWindowSystemRepeatsIt) {
    testing::Toolkit toolkit;
    ImGuiIO& io = ImGui::GetIO();
    io.DeltaTime = 0.3f;  // a few frames a second
    ToolkitFeed feed;
    const auto pressed_in_frame = [&](const std::vector<InputEvent>& events) {
        bool pressed = false;
        feed.give(io, events);
        toolkit.frame([&] { pressed = ImGui::IsKeyPressed(window_key_code(Key::Enter), true); });
        return pressed;
    };
    std::string seen;
    for (const std::vector<InputEvent>& events :
         {std::vector<InputEvent>{KeyEvent{Key::Enter, true, false, 0}}, std::vector<InputEvent>{},
          std::vector<InputEvent>{}, std::vector<InputEvent>{KeyEvent{Key::Enter, true, true, 0}},
          std::vector<InputEvent>{}, std::vector<InputEvent>{KeyEvent{Key::Enter, false, false, 0}}})
        seen += pressed_in_frame(events) ? "P" : ".";
    EXPECT_EQ(seen, "P..P..");
}

TEST(KeyFeed, FramesShareTheTypingInItsOrder) {
    struct Case {
        const char* what;
        const char* typed;  ///< one frame's arrivals between bars
        const char* field;  ///< 'K': a field has the keyboard at the frame's start
        const char* asks;   ///< 'A': the frame asks a field to take the keyboard
        const char* given;  ///< what each frame is given
    };
    const Case cases[] = {
        {"Enter and a click's press as the note field is left, the release a poll later",
         "| +Enter -Enter +B | -B | +X 'x -X", "KK-", "", "| +Enter | | -Enter +B -B +X 'x -X"},
        {"a click in the poll after Enter in the go-to field, which takes the keyboard back",
         "| +Enter -Enter | +B | -B", "KKK-K", "-A", "| +Enter | | | | -Enter +B | -B"},
        {"a click as a field is asked for, with nothing typed before it", "| | +B -B", "---K", "-A", "| | | | +B | -B"},
        {"the go-to field given the click at once", "| +Enter -Enter +B -B", "KKK-K", "-A", "| +Enter | | | | -Enter +B | -B"},
        {"a click's release while the keys typed after its press wait", "| +B | +X 'x -X -B", "-", "", "| +B | -B | | +X 'x -X"},
        {"Space, Space and X in one poll", "+Space -Space +Space -Space +X 'x -X", "-", "",
         "+Space -Space | +Space -Space | +X 'x -X"},
        {"letters in a field", "| +N 'n -N +X 'x -X +X 'x -X", "K", "", "| +N 'n -N +X 'x -X +X 'x -X"},
        {"Ctrl+V twice", "+Ctrl +V -V +V -V -Ctrl", "-", "", "+Ctrl +V -V | +V -V | -Ctrl"},
        {"an input method's text, then Ctrl+V", "'x +Ctrl +V -V -Ctrl", "-", "", "'x | +Ctrl +V -V | -Ctrl"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(line_of(feed_frames(frames_of(c.typed), c.field, c.asks)), line_of(frames_of(c.given)));
    }
}

// Random typings of keys, texts and clicks, several to a poll, with a field that comes and goes
// and asks for the keyboard: every event reaches a frame once and in the order it came, but for
// the release of a click, and while no field has the keyboard no frame has two presses of keys.
TEST(KeyFeed, RandomTypingsLoseAndReorderNothing) {
    std::mt19937 random(67);
    const std::vector<InputEvent> kinds = {KeyEvent{Key::Enter, true, false, 0}, KeyEvent{Key::Escape, true, false, 0},
                                           KeyEvent{Key::Space, true, false, 0}, KeyEvent{Key::X, true, false, 0},
                                           KeyEvent{Key::LeftCtrl, true, false, 0}, TextEvent{"x"},
                                           PointerEvent{5, 5, true, true}};
    for (int typing = 0; typing < 3000; ++typing) {
        SCOPED_TRACE("typing " + std::to_string(typing));
        std::vector<std::vector<InputEvent>> arrivals(1 + random() % 8);
        std::string field, asks;
        KeySet down;
        bool button = false;
        std::vector<InputEvent> typed;
        for (auto& poll : arrivals) {
            for (unsigned k = random() % 6; k > 0; --k) {
                InputEvent e = kinds[random() % kinds.size()];
                if (auto* key = std::get_if<KeyEvent>(&e)) {
                    key->pressed = !down[std::size_t(key->key)];
                    down.set(std::size_t(key->key), key->pressed);
                } else if (auto* p = std::get_if<PointerEvent>(&e)) {
                    p->pressed = button = !button;
                }
                poll.push_back(e);
                typed.push_back(e);
            }
        }
        for (std::size_t n = 0; n < arrivals.size() + 4; ++n) {
            field += random() % 3 ? 'K' : '-';
            asks += random() % 4 ? '-' : 'A';
        }
        field += '-';  // the field goes in the end, and what waits for it comes back
        const auto given = feed_frames(arrivals, field, asks);
        std::vector<InputEvent> all;
        for (std::size_t n = 0; n < given.size(); ++n) {
            all.insert(all.end(), given[n].begin(), given[n].end());
            // The feed knows of the field from the frame before's start.
            const bool no_field = n == 0 || field[std::min(n - 1, field.size() - 1)] != 'K';
            const auto presses = std::ranges::count_if(given[n], [](const InputEvent& e) {
                const auto* k = std::get_if<KeyEvent>(&e);
                return k && k->pressed && !is_modifier(k->key);
            });
            if (no_field) {
                EXPECT_LE(presses, 1) << "frame " << n << ": " << line_of(given);
            }
        }
        // The keys and texts in their order, the pointer's events in theirs, and each press of
        // the pointer after the keys it came after. A release may go on ahead of the keys typed
        // since its press, which wait for what the click opens.
        const auto only = [](const std::vector<InputEvent>& events, bool pointer) {
            std::vector<InputEvent> out;
            std::ranges::copy_if(events, std::back_inserter(out),
                                 [&](const InputEvent& e) { return std::holds_alternative<PointerEvent>(e) == pointer; });
            return out;
        };
        const auto keys_before_presses = [](const std::vector<InputEvent>& events) {
            std::vector<std::size_t> counts;
            std::size_t keys = 0;
            for (const InputEvent& e : events) {
                const auto* p = std::get_if<PointerEvent>(&e);
                if (!p) {
                    ++keys;
                } else if (p->pressed) {
                    counts.push_back(keys);
                }
            }
            return counts;
        };
        ASSERT_EQ(line_of({only(all, false)}), line_of({only(typed, false)})) << line_of(given);
        ASSERT_EQ(line_of({only(all, true)}), line_of({only(typed, true)})) << line_of(given);
        ASSERT_EQ(keys_before_presses(all), keys_before_presses(typed)) << line_of(given);
    }
}

}  // namespace
}  // namespace control
