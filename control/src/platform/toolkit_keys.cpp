#include "platform/toolkit_keys.h"

#include <GLFW/glfw3.h>

#include <vector>

namespace control {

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

}  // namespace control
