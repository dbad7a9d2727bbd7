#include "platform/key_feed.h"

#include <GLFW/glfw3.h>
#include <imgui.h>
#include <imgui_internal.h>

#include <algorithm>
#include <array>
#include <iterator>
#include <limits>
#include <utility>

namespace control {

namespace {

std::size_t bit(Key key) { return static_cast<std::size_t>(key); }

// A press that may take the keyboard from the text field that has it.
bool may_take_the_keyboard(const InputEvent& event) {
    if (const auto* p = std::get_if<PointerEvent>(&event)) return p->pressed && p->from_window;
    const auto* k = std::get_if<KeyEvent>(&event);
    return k && k->pressed && !k->repeat && (k->key == Key::Escape || k->key == Key::Enter);
}

}  // namespace

// ---- the application's side ---------------------------------------------------------------

void KeyFeed::take_frame(std::vector<InputEvent>& events) {
    const bool for_field = m_awaiting && !m_field_ready && m_frames_held < k_field_wait_frames;
    const bool for_click = (m_button_down || m_release_unseen) && m_click_frames < k_field_wait_frames;
    const bool for_leaving = m_leaving && m_frames_shown < 2 && m_frames_leaving < k_field_wait_frames;
    if (for_field) ++m_frames_held;
    if (for_click) ++m_click_frames;
    if (for_leaving) ++m_frames_leaving;
    // What waits comes first, then the new input, in order.
    std::vector<InputEvent> all = std::move(m_held);
    all.insert(all.end(), std::make_move_iterator(events.begin()), std::make_move_iterator(events.end()));
    events.clear();
    m_held.clear();
    if (for_field || for_click || for_leaving) {
        // Keys and texts wait. The pointer's events go on while nothing waits before them, but
        // a press waits for a field on its way in or out, which would take the click from
        // what it lands on. The release of a click under way goes on ahead of the keys typed
        // since its press, which wait for what the click opens; never ahead of another pointer
        // event.
        bool waiting = false, pointer_waiting = false, click_under_way = m_button_down;
        for (InputEvent& event : all) {
            const auto* p = std::get_if<PointerEvent>(&event);
            const bool goes = p && ((!waiting && (!p->pressed || !(for_field || for_leaving))) ||
                                    (click_under_way && !p->pressed && p->from_window && !pointer_waiting));
            if (p && goes && p->from_window) click_under_way = p->pressed;
            if (goes) {
                events.push_back(std::move(event));
                continue;
            }
            waiting = true;
            pointer_waiting = pointer_waiting || p;
            m_held.push_back(std::move(event));
        }
        return;
    }
    m_awaiting = false;
    m_leaving = false;
    // What waits beyond this frame's share stays held, in order, for the next frame.
    const std::size_t count = events_for_one_frame(all, {!m_frame_run, m_field_has_keyboard});
    if (m_field_has_keyboard && count > 0 && may_take_the_keyboard(all[count - 1])) {
        // What follows, now or later, waits until a frame's start tells whether the field kept
        // the keyboard.
        m_leaving = true;
        m_frames_shown = 0;
        m_frames_leaving = 0;
    }
    const auto taken = static_cast<std::ptrdiff_t>(count);
    events.assign(std::make_move_iterator(all.begin()), std::make_move_iterator(all.begin() + taken));
    m_held.assign(std::make_move_iterator(all.begin() + taken), std::make_move_iterator(all.end()));
}

void KeyFeed::begin_frame(FrameContext& frame) {
    frame.keys_down_before = m_keys_down;
    m_keys_down = keys_down_after(frame.events(), m_keys_down);
    m_field_has_keyboard = frame.widget_has_keyboard;
    if (m_leaving) {
        // The toolkit shows a field's leaving at the start of the second frame after it acted
        // on the key or the click; with no field left, that is known at once.
        if (!frame.widget_has_keyboard) m_frames_shown = 2;
        else if (!frame.toolkit_keys_waiting) ++m_frames_shown;
    }
    if (m_awaiting && m_frames_asked >= 2 && frame.widget_has_keyboard) m_field_ready = true;
    m_released = false;
    for (const InputEvent& event : frame.events()) {
        const auto* p = std::get_if<PointerEvent>(&event);
        if (!p || !p->from_window) continue;
        if (p->pressed && !m_button_down) m_click_frames = 0;
        m_button_down = p->pressed;
        m_released = m_released || !p->pressed;
    }
}

void KeyFeed::end_frame(FrameContext& frame) {
    m_frame_run = true;
    m_release_unseen = m_released;
    if (m_awaiting) ++m_frames_asked;
    if (busy()) frame.services().request_repaint_after(0);
}

void KeyFeed::await_field() {
    m_awaiting = true;
    m_frames_asked = 0;
    m_field_ready = false;
    m_frames_held = 0;
}

void KeyFeed::hold(std::vector<InputEvent> events) {
    // Anything held already came after this frame's events.
    m_held.insert(m_held.begin(), std::make_move_iterator(events.begin()), std::make_move_iterator(events.end()));
}

void KeyFeed::let_go_keys_down(std::vector<InputEvent>& events) const {
    KeySet down = m_keys_down;
    for (const InputEvent& event : events) {
        if (const auto* k = std::get_if<KeyEvent>(&event); k && !k->pressed) down.reset(static_cast<std::size_t>(k->key));
    }
    std::vector<InputEvent> releases;
    for (std::size_t key = 0; key < down.size(); ++key) {
        if (down.test(key)) releases.emplace_back(KeyEvent{static_cast<Key>(key), false, false, 0});
    }
    events.insert(events.begin(), releases.begin(), releases.end());
}

void KeyFeed::drop_held() {
    // Everything but what the window has: the keys down, the field with the keyboard, and the
    // frame under way's release.
    const KeySet down = m_keys_down;
    const bool released = m_released, field = m_field_has_keyboard;
    *this = KeyFeed{};
    m_keys_down = down;
    m_released = released;
    m_field_has_keyboard = field;
}

KeySet keys_down_after(const std::vector<InputEvent>& events, KeySet down) {
    for (const InputEvent& event : events) {
        if (const auto* k = std::get_if<KeyEvent>(&event)) down.set(bit(k->key), k->pressed);
    }
    return down;
}

std::size_t events_for_one_frame(const std::vector<InputEvent>& events, FrameShare share) {
    bool text_seen = false;
    bool press_seen = false;
    KeySet changed;
    for (std::size_t i = 0; i < events.size(); ++i) {
        const auto* p = std::get_if<PointerEvent>(&events[i]);
        if (share.first && p && p->pressed && p->from_window) return i;
        if (share.field_has_keyboard && may_take_the_keyboard(events[i])) return i + 1;
        if (std::holds_alternative<TextEvent>(events[i])) text_seen = true;
        const auto* k = std::get_if<KeyEvent>(&events[i]);
        if (!k || k->repeat) continue;
        if (!is_modifier(k->key)) {
            // The shortcuts count a key once a frame and run in an order of their own.
            if (k->pressed && press_seen && !share.field_has_keyboard) return i;
            press_seen = press_seen || k->pressed;
            continue;
        }
        if (i > 0 && (text_seen || press_seen || changed[bit(k->key)])) return i;
        changed.set(bit(k->key));
    }
    return events.size();
}

std::optional<std::size_t> first_field_opener(const FrameContext& frame) {
    const std::vector<InputEvent>& events = frame.events();
    for (std::size_t i = 0; i < events.size(); ++i) {
        const auto* k = std::get_if<KeyEvent>(&events[i]);
        if (k && k->pressed && (k->mods & k_mod_ctrl) == 0 && (k->key == Key::N || k->key == Key::Slash)) return i;
        const auto* p = std::get_if<PointerEvent>(&events[i]);
        if (p && p->pressed && p->from_window) return i;
    }
    return std::nullopt;
}

std::vector<InputEvent> take_keys_for_opened_field(FrameContext& frame, std::size_t opener) {
    const auto* opener_key = std::get_if<KeyEvent>(&frame.events().at(opener));
    const std::optional<Key> key_opening = opener_key ? std::optional(opener_key->key) : std::nullopt;
    std::vector<InputEvent> taken = frame.take_keyboard_after(opener);
    if (!key_opening) return taken;
    const Key key = *key_opening;
    // The opener's character comes after its press, before any other key goes down.
    for (auto it = taken.begin(); it != taken.end(); ++it) {
        if (const auto* k = std::get_if<KeyEvent>(&*it)) {
            if (k->pressed) break;
            continue;
        }
        const std::string& text = std::get<TextEvent>(*it).text;
        if (key == Key::Slash ? text == "/" : (text == "n" || text == "N")) taken.erase(it);
        break;
    }
    return taken;
}

// ---- the shell's side ---------------------------------------------------------------------

namespace {

bool is_modifier_code(int code) { return code >= GLFW_KEY_LEFT_SHIFT && code <= GLFW_KEY_RIGHT_SUPER; }

// Keys a text field acts on by themselves, whose order against the typed text matters.
bool is_editing_code(int code) {
    switch (code) {
        case GLFW_KEY_TAB: case GLFW_KEY_LEFT: case GLFW_KEY_RIGHT: case GLFW_KEY_UP: case GLFW_KEY_DOWN:
        case GLFW_KEY_PAGE_UP: case GLFW_KEY_PAGE_DOWN: case GLFW_KEY_HOME: case GLFW_KEY_END:
        case GLFW_KEY_INSERT: case GLFW_KEY_DELETE: case GLFW_KEY_BACKSPACE: case GLFW_KEY_ENTER:
        case GLFW_KEY_KP_ENTER: case GLFW_KEY_ESCAPE: return true;
        default: return false;
    }
}

// Ctrl, Alt or Super down: letters are chords, and texts are dropped or mean something else.
bool chord_modifier_down(std::span<const bool> down) {
    for (int code : {GLFW_KEY_LEFT_CONTROL, GLFW_KEY_RIGHT_CONTROL, GLFW_KEY_LEFT_ALT, GLFW_KEY_RIGHT_ALT,
                     GLFW_KEY_LEFT_SUPER, GLFW_KEY_RIGHT_SUPER}) {
        if (static_cast<std::size_t>(code) < down.size() && down[static_cast<std::size_t>(code)]) return true;
    }
    return false;
}

}  // namespace

ToolkitFrame apply_toolkit_keys(std::span<bool> keys_down, std::deque<ToolkitKey> pending) {
    ToolkitFrame frame;
    std::vector<bool> changed(keys_down.size(), false);
    bool keys_wait = false;      // a key change waits, and every one after it
    bool texts_wait = false;     // a text waits, and every one after it
    bool pressed = false;        // a key other than a modifier went down in this frame
    bool typed = false;          // a text was given in this frame
    bool editing_pressed = false;
    for (ToolkitKey& t : pending) {
        if (!t.text.empty()) {
            if (texts_wait || editing_pressed) {
                texts_wait = keys_wait = true;
                frame.waiting.push_back(std::move(t));
                continue;
            }
            frame.text += t.text;
            typed = true;
            continue;
        }
        if (t.code < 0 || static_cast<std::size_t>(t.code) >= keys_down.size() || t.repeat) continue;
        const auto code = static_cast<std::size_t>(t.code);
        const bool modifier = is_modifier_code(t.code);
        const bool changes = keys_down[code] != t.down;
        if (!keys_wait && (changed[code] || (modifier && changes && (pressed || typed)))) keys_wait = true;
        if (keys_wait) {
            if (modifier || is_editing_code(t.code) || chord_modifier_down(keys_down)) texts_wait = true;
            frame.waiting.push_back(std::move(t));
            continue;
        }
        if (!changes) continue;
        changed[code] = true;
        keys_down[code] = t.down;
        if (t.down && !modifier) pressed = true;
        if (t.down && is_editing_code(t.code)) editing_pressed = true;
    }
    return frame;
}

namespace {

constexpr std::array<int, static_cast<std::size_t>(Key::Count)> k_window_keys = {
    GLFW_KEY_A, GLFW_KEY_B, GLFW_KEY_C, GLFW_KEY_D, GLFW_KEY_E, GLFW_KEY_F, GLFW_KEY_G, GLFW_KEY_H,
    GLFW_KEY_I, GLFW_KEY_J, GLFW_KEY_K, GLFW_KEY_L, GLFW_KEY_M, GLFW_KEY_N, GLFW_KEY_O, GLFW_KEY_P,
    GLFW_KEY_Q, GLFW_KEY_R, GLFW_KEY_S, GLFW_KEY_T, GLFW_KEY_U, GLFW_KEY_V, GLFW_KEY_W, GLFW_KEY_X,
    GLFW_KEY_Y, GLFW_KEY_Z,
    GLFW_KEY_0, GLFW_KEY_1, GLFW_KEY_2, GLFW_KEY_3, GLFW_KEY_4, GLFW_KEY_5, GLFW_KEY_6, GLFW_KEY_7,
    GLFW_KEY_8, GLFW_KEY_9,
    GLFW_KEY_SPACE, GLFW_KEY_ENTER, GLFW_KEY_ESCAPE, GLFW_KEY_TAB, GLFW_KEY_BACKSPACE, GLFW_KEY_DELETE,
    GLFW_KEY_INSERT, GLFW_KEY_HOME, GLFW_KEY_END, GLFW_KEY_PAGE_UP, GLFW_KEY_PAGE_DOWN,
    GLFW_KEY_LEFT, GLFW_KEY_RIGHT, GLFW_KEY_UP, GLFW_KEY_DOWN,
    GLFW_KEY_MINUS, GLFW_KEY_KP_ADD, GLFW_KEY_EQUAL, GLFW_KEY_SLASH, GLFW_KEY_BACKSLASH,
    GLFW_KEY_COMMA, GLFW_KEY_PERIOD, GLFW_KEY_SEMICOLON, GLFW_KEY_APOSTROPHE, GLFW_KEY_GRAVE_ACCENT,
    GLFW_KEY_LEFT_BRACKET, GLFW_KEY_RIGHT_BRACKET,
    GLFW_KEY_F1, GLFW_KEY_F2, GLFW_KEY_F3, GLFW_KEY_F4, GLFW_KEY_F5, GLFW_KEY_F6, GLFW_KEY_F7,
    GLFW_KEY_F8, GLFW_KEY_F9, GLFW_KEY_F10, GLFW_KEY_F11, GLFW_KEY_F12,
    GLFW_KEY_LEFT_SHIFT, GLFW_KEY_RIGHT_SHIFT, GLFW_KEY_LEFT_CONTROL, GLFW_KEY_RIGHT_CONTROL,
    GLFW_KEY_LEFT_ALT, GLFW_KEY_RIGHT_ALT, GLFW_KEY_LEFT_SUPER, GLFW_KEY_RIGHT_SUPER};

constexpr int k_toolkit_key_count = 512;

void set_modifier_flags(ImGuiIO& io) {
    io.KeyCtrl = io.KeysDown[GLFW_KEY_LEFT_CONTROL] || io.KeysDown[GLFW_KEY_RIGHT_CONTROL];
    io.KeyShift = io.KeysDown[GLFW_KEY_LEFT_SHIFT] || io.KeysDown[GLFW_KEY_RIGHT_SHIFT];
    io.KeyAlt = io.KeysDown[GLFW_KEY_LEFT_ALT] || io.KeysDown[GLFW_KEY_RIGHT_ALT];
    io.KeySuper = io.KeysDown[GLFW_KEY_LEFT_SUPER] || io.KeysDown[GLFW_KEY_RIGHT_SUPER];
}

void append_utf8(std::string& out, char32_t cp) {
    if (cp < 0x80) {
        out += char(cp);
    } else if (cp < 0x800) {
        out += char(0xC0 | (cp >> 6));
        out += char(0x80 | (cp & 0x3F));
    } else if (cp < 0x10000) {
        out += char(0xE0 | (cp >> 12));
        out += char(0x80 | ((cp >> 6) & 0x3F));
        out += char(0x80 | (cp & 0x3F));
    } else if (cp < 0x110000) {
        out += char(0xF0 | (cp >> 18));
        out += char(0x80 | ((cp >> 12) & 0x3F));
        out += char(0x80 | ((cp >> 6) & 0x3F));
        out += char(0x80 | (cp & 0x3F));
    }
}

}  // namespace

int window_key_code(Key key) { return k_window_keys[static_cast<std::size_t>(key)]; }

std::optional<Key> key_of_window_code(int code) {
    switch (code) {
        case GLFW_KEY_KP_ENTER: return Key::Enter;
        case GLFW_KEY_KP_SUBTRACT: return Key::Minus;
        case GLFW_KEY_KP_DIVIDE: return Key::Slash;
        case GLFW_KEY_KP_EQUAL: return Key::Equals;
        default: break;
    }
    if (code >= GLFW_KEY_KP_0 && code <= GLFW_KEY_KP_9) return static_cast<Key>(int(Key::Num0) + code - GLFW_KEY_KP_0);
    for (std::size_t i = 0; i < k_window_keys.size(); ++i) {
        if (k_window_keys[i] == code) return static_cast<Key>(i);
    }
    return std::nullopt;
}

unsigned mods_of_window(int mods) {
    unsigned out = 0;
    if (mods & GLFW_MOD_SHIFT) out |= k_mod_shift;
    if (mods & GLFW_MOD_CONTROL) out |= k_mod_ctrl;
    if (mods & GLFW_MOD_ALT) out |= k_mod_alt;
    if (mods & GLFW_MOD_SUPER) out |= k_mod_super;
    return out;
}

void ToolkitFeed::arrive_key(int code, bool down, bool repeat, int mods) {
    if (const std::optional<Key> key = key_of_window_code(code)) {
        m_arrived.emplace_back(KeyEvent{*key, down, repeat, mods_of_window(mods)});
    } else if (code >= 0 && code < k_toolkit_key_count) {
        m_unnamed.push_back({code, down, repeat, {}});
    }
}

void ToolkitFeed::arrive_text(char32_t codepoint) {
    std::string text;
    append_utf8(text, codepoint);
    if (!text.empty()) m_arrived.emplace_back(TextEvent{std::move(text)});
}

void ToolkitFeed::arrive_button(bool pressed, float x, float y) {
    m_arrived.emplace_back(PointerEvent{x, y, pressed, true});
}

RawInput ToolkitFeed::take_arrived() { return RawInput{std::exchange(m_arrived, {})}; }

void ToolkitFeed::give(ImGuiIO& toolkit, const std::vector<InputEvent>& events) {
    // The toolkit repeats a key by its own clock once it has been down past its repeat delay,
    // and a key whose release waits for a field (Enter in the go-to field) stays down for as
    // long as the frames take: on a loaded machine one frame outlasts the delay, and Enter
    // would jump again, or approve, and take the keyboard from what a click lands on. A key
    // repeats as the window system repeats it instead: each of its repeats is a press again.
    toolkit.KeyRepeatDelay = std::numeric_limits<float>::max();
    std::vector<int> repeated;
    for (const InputEvent& event : events) {
        if (const auto* k = std::get_if<KeyEvent>(&event); k && k->pressed && k->repeat)
            repeated.push_back(window_key_code(k->key));
    }
    std::deque<ToolkitKey> pending = std::exchange(m_waiting, {});
    for (const InputEvent& event : events) {
        if (const auto* k = std::get_if<KeyEvent>(&event)) {
            pending.push_back({window_key_code(k->key), k->pressed, k->repeat, {}});
        } else if (const auto* t = std::get_if<TextEvent>(&event); t && !t->text.empty()) {
            pending.push_back({0, false, false, t->text});
        }
    }
    pending.insert(pending.end(), m_unnamed.begin(), m_unnamed.end());
    m_unnamed.clear();
    ToolkitFrame frame = apply_toolkit_keys(toolkit.KeysDown, std::move(pending));
    m_waiting = std::move(frame.waiting);
    for (const int code : repeated) {
        // Still down and not pressed in this frame already: seen as pressed once more.
        if (code >= 0 && code < int(std::size(toolkit.KeysDown)) && toolkit.KeysDown[code] &&
            toolkit.KeysDownDuration[code] >= 0)
            toolkit.KeysDownDuration[code] = -1.0f;
    }
    if (!frame.text.empty()) toolkit.AddInputCharactersUTF8(frame.text.c_str());
    set_modifier_flags(toolkit);
}

void ToolkitFeed::withdraw_press(ImGuiIO& toolkit, Key key) {
    const int code = window_key_code(key);
    toolkit.KeysDown[code] = false;
    toolkit.KeysDownDuration[code] = -1.0f;
    toolkit.KeysDownDurationPrev[code] = -1.0f;
    // A press of this frame may still wait for the next: it is the toolkit's no more.
    const auto waiting = std::find_if(m_waiting.rbegin(), m_waiting.rend(),
                                      [&](const ToolkitKey& t) { return t.text.empty() && t.code == code && t.down; });
    if (waiting != m_waiting.rend()) m_waiting.erase(std::next(waiting).base());
    if (is_modifier(key)) {
        // The toolkit reads the modifiers from its flags, in this frame already.
        set_modifier_flags(toolkit);
        toolkit.KeyMods = ImGui::GetMergedKeyModFlags();
    }
}

void ToolkitFeed::withdraw_text(ImGuiIO& toolkit, const std::string& text) {
    ImVector<ImWchar>& queue = toolkit.InputQueueCharacters;
    // The text was queued as one character or more; drop the first run that matches it.
    std::vector<ImWchar> wanted;
    for (std::size_t i = 0; i < text.size();) {
        unsigned c = 0;
        i += static_cast<std::size_t>(ImTextCharFromUtf8(&c, text.c_str() + i, text.c_str() + text.size()));
        wanted.push_back(c <= 0xFFFF ? ImWchar(c) : ImWchar(0xFFFD));
    }
    for (int start = 0; start + int(wanted.size()) <= queue.Size; ++start) {
        if (std::equal(wanted.begin(), wanted.end(), queue.Data + start)) {
            queue.erase(queue.Data + start, queue.Data + start + wanted.size());
            return;
        }
    }
    // Not typed yet: it waits behind a key change of this frame.
    const auto waiting =
        std::find_if(m_waiting.rbegin(), m_waiting.rend(), [&](const ToolkitKey& t) { return t.text == text; });
    if (waiting != m_waiting.rend()) m_waiting.erase(std::next(waiting).base());
}

}  // namespace control
