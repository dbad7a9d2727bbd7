/*
 * Maps upper-case key names to Key values by their position in a name table, and removes consumed
 * keyboard input from a FrameContext's event list. Each removal is also passed to the shell
 * services, so the toolkit's widgets never see what the application consumed.
 */
#include "platform/app_interface.h"

#include <algorithm>
#include <array>

namespace control {

namespace {

// Position is the Key value, so this order must follow the Key enum: "ESCAPE" is entry 38, as
// Key::Escape is.
constexpr std::array<std::string_view, static_cast<std::size_t>(Key::Count)> k_key_names = {
    "A", "B", "C", "D", "E", "F", "G", "H", "I", "J", "K", "L", "M", "N", "O", "P", "Q", "R", "S",
    "T", "U", "V", "W", "X", "Y", "Z",
    "0", "1", "2", "3", "4", "5", "6", "7", "8", "9",
    "SPACE", "ENTER", "ESCAPE", "TAB", "BACKSPACE", "DELETE", "INSERT", "HOME", "END", "PAGEUP",
    "PAGEDOWN", "LEFT", "RIGHT", "UP", "DOWN",
    "MINUS", "PLUS", "EQUALS", "SLASH", "BACKSLASH", "COMMA", "PERIOD", "SEMICOLON", "APOSTROPHE",
    "BACKTICK", "OPENBRACKET", "CLOSEBRACKET",
    "F1", "F2", "F3", "F4", "F5", "F6", "F7", "F8", "F9", "F10", "F11", "F12",
    "LEFTSHIFT", "RIGHTSHIFT", "LEFTCTRL", "RIGHTCTRL", "LEFTALT", "RIGHTALT", "LEFTSUPER", "RIGHTSUPER"};

}  // namespace

std::optional<Key> key_from_name(std::string_view name) {
    auto it = std::find(k_key_names.begin(), k_key_names.end(), name);
    if (it == k_key_names.end()) return std::nullopt;
    return static_cast<Key>(it - k_key_names.begin());
}

// Modifier test: with required ctrl (2) and forbidden shift (1), mods 2 or 6 match and mods 3 does
// not. The toolkit is told only once, however many presses were removed.
bool FrameContext::consume_key_press(Key key, unsigned required, unsigned forbidden) {
    bool found = false;
    std::erase_if(m_events, [&](const InputEvent& event) {
        const auto* k = std::get_if<KeyEvent>(&event);
        if (!k || k->key != key || !k->pressed) return false;
        if ((k->mods & required) != required || (k->mods & forbidden) != 0) return false;
        found = true;
        return true;
    });
    if (found) m_services->withdraw_key(key);
    return found;
}

// Unlike key presses, each removed text event is withdrawn on its own, so two identical texts are
// withdrawn twice.
void FrameContext::consume_texts(const std::vector<std::string_view>& texts) {
    std::erase_if(m_events, [&](const InputEvent& event) {
        const auto* t = std::get_if<TextEvent>(&event);
        if (!t || std::find(texts.begin(), texts.end(), t->text) == texts.end()) return false;
        m_services->withdraw_text(t->text);
        return true;
    });
}

// Events up to and including `index`, and every pointer event, stay in their order. Key releases
// are taken but not withdrawn; only presses are.
std::vector<InputEvent> FrameContext::take_keyboard_after(std::size_t index) {
    std::vector<InputEvent> taken;
    std::vector<InputEvent> kept;
    for (std::size_t i = 0; i < m_events.size(); ++i) {
        InputEvent& event = m_events[i];
        if (i <= index || std::holds_alternative<PointerEvent>(event)) {
            kept.push_back(std::move(event));
            continue;
        }
        if (const auto* k = std::get_if<KeyEvent>(&event)) {
            if (k->pressed) m_services->withdraw_key(k->key);
        } else if (const auto* t = std::get_if<TextEvent>(&event)) {
            m_services->withdraw_text(t->text);
        }
        taken.push_back(std::move(event));
    }
    m_events = std::move(kept);
    return taken;
}

}  // namespace control
