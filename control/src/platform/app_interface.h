// The window shell's contract with the application object: the three calls the shell makes
// and the per-frame services it hands over. No toolkit or window-system header is needed here.
#pragma once

#include <bitset>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

struct ImGuiContext;

namespace control {

/// The keys the program knows by name. The shell maps the window system's key codes onto these.
enum class Key : std::uint8_t {
    A, B, C, D, E, F, G, H, I, J, K, L, M, N, O, P, Q, R, S, T, U, V, W, X, Y, Z,
    Num0, Num1, Num2, Num3, Num4, Num5, Num6, Num7, Num8, Num9,
    Space, Enter, Escape, Tab, Backspace, Delete, Insert, Home, End, PageUp, PageDown,
    Left, Right, Up, Down,
    Minus, Plus, Equals, Slash, Backslash, Comma, Period, Semicolon, Apostrophe, Backtick,
    OpenBracket, CloseBracket,
    F1, F2, F3, F4, F5, F6, F7, F8, F9, F10, F11, F12,
    LeftShift, RightShift, LeftCtrl, RightCtrl, LeftAlt, RightAlt, LeftSuper, RightSuper,
    Count
};

/// Shift, Ctrl, Alt or Super, on either side.
constexpr bool is_modifier(Key key) { return key >= Key::LeftShift && key <= Key::RightSuper; }

/// A set of keys, one bit per Key.
using KeySet = std::bitset<static_cast<std::size_t>(Key::Count)>;

/// Modifier bits of a key event.
enum KeyMod : unsigned { k_mod_shift = 1, k_mod_ctrl = 2, k_mod_alt = 4, k_mod_super = 8 };

/// A key going down (also an auto-repeat) or up.
struct KeyEvent {
    Key key = Key::Space;
    bool pressed = true;
    bool repeat = false;
    unsigned mods = 0;
    bool operator==(const KeyEvent&) const = default;
};

/// Typed text (usually one character), as the text fields receive it.
struct TextEvent {
    std::string text;
    bool operator==(const TextEvent&) const = default;
};

/// The pointer at (x, y), in window points, with the primary button down or up: scripted
/// input, which takes the place of the real pointer from its first event on. The toolkit sees
/// one such event per frame, so that a move, a press and a release make a click.
/// With `from_window`, the real pointer's primary button went down or up there: the shell
/// records it in order with the keys (the toolkit has it already), so that what is typed
/// right after a click can wait for what the click opens.
struct PointerEvent {
    float x = 0;
    float y = 0;
    bool pressed = false;
    bool from_window = false;
    bool operator==(const PointerEvent&) const = default;
};

using InputEvent = std::variant<KeyEvent, TextEvent, PointerEvent>;

/// The keyboard (and pointer button) input of one frame, in arrival order, before anything has seen it. The
/// raw-input hook may append to it (scripted input goes through the same path as typing).
struct RawInput {
    std::vector<InputEvent> events;
};

/// The key of an upper-case name: a letter "A".."Z", a digit "0".."9", "F1".."F12" or one of
/// "SPACE", "ENTER", "ESCAPE", "TAB", "BACKSPACE", "DELETE", "INSERT", "HOME", "END", "PAGEUP",
/// "PAGEDOWN", "LEFT", "RIGHT", "UP", "DOWN", "MINUS", "PLUS", "EQUALS", "SLASH", "BACKSLASH",
/// "COMMA", "PERIOD", "SEMICOLON", and the modifiers "LEFTSHIFT", "RIGHTSHIFT", "LEFTCTRL",
/// "RIGHTCTRL", "LEFTALT", "RIGHTALT", "LEFTSUPER", "RIGHTSUPER". None for any other name.
std::optional<Key> key_from_name(std::string_view name);

/// A picture of the window, rows from the top, 8-bit RGBA.
struct RgbaImage {
    int width = 0;
    int height = 0;
    std::vector<std::uint8_t> pixels;
};

/// What the shell lets the application do to it during a frame. The window shell implements
/// it; tests use their own.
class ShellServices {
public:
    virtual ~ShellServices() = default;
    /// Puts text on the system clipboard.
    virtual void set_clipboard(const std::string& text) = 0;
    /// Asks for another frame within this many seconds even without input (0: at once).
    virtual void request_repaint_after(double seconds) = 0;
    /// Closes the window after this frame; the shell then calls on_exit.
    virtual void request_close() = 0;
    /// Captures the window after this frame is drawn; the picture arrives in a later frame's
    /// FrameContext::screenshot.
    virtual void request_screenshot() = 0;
    /// Takes a consumed key press out of the toolkit's view of this frame.
    virtual void withdraw_key(Key key) = 0;
    /// Takes a consumed piece of typed text out of the toolkit's view of this frame.
    virtual void withdraw_text(const std::string& text) = 0;
};

/// Handed to create_app once the window and its GL context exist.
struct CreationContext {
    ImGuiContext* toolkit = nullptr;
    float window_w = 0;  ///< content area, in points
    float window_h = 0;
    /// A window whose first frame is still to come: what that frame does not show waits for
    /// it to be on screen (from the frame numbered 2 on).
    bool first_frame_to_come = false;
};

/// Everything one frame of the application gets from the shell.
class FrameContext {
public:
    FrameContext(ShellServices& services, ImGuiContext* toolkit) : toolkit(toolkit), m_services(&services) {}

    /// This frame's key and text events, after the raw-input hook, minus what was consumed.
    const std::vector<InputEvent>& events() const { return m_events; }
    void set_events(std::vector<InputEvent> events) { m_events = std::move(events); }

    /// Consumes every press (auto-repeats included) of the key whose modifiers hold all of
    /// `required` and none of `forbidden`; true when there was one. Consumed presses are gone
    /// from events() and from what the toolkit's widgets see later in the frame.
    bool consume_key_press(Key key, unsigned required = 0, unsigned forbidden = 0);

    /// Removes every text event whose text is exactly one of `texts`, also from the toolkit.
    void consume_texts(const std::vector<std::string_view>& texts);

    /// Takes every key and text event after events()[index] out of the frame, also from the
    /// toolkit, and returns them in order (pointer events stay).
    std::vector<InputEvent> take_keyboard_after(std::size_t index);

    ShellServices& services() { return *m_services; }

    ImGuiContext* toolkit = nullptr;
    std::uint64_t frame_number = 0;    ///< 1 for the first frame
    double time = 0;                   ///< seconds since the window opened
    float window_w = 0;                ///< content area, in points
    float window_h = 0;
    bool widget_has_keyboard = false;  ///< a text field or an open menu holds the keyboard
    /// Key changes given to the toolkit in earlier frames still wait to be shown to it: it has
    /// not yet acted on all that came before this frame's events.
    bool toolkit_keys_waiting = false;
    /// The keys held down before this frame's first event: a press while another key is
    /// down is part of a chord.
    KeySet keys_down_before;
    /// Files dropped on the window since the previous frame.
    std::vector<std::filesystem::path> dropped_files;
    /// The picture asked for with request_screenshot, in the frame after it was taken.
    std::shared_ptr<const RgbaImage> screenshot;

private:
    ShellServices* m_services;
    std::vector<InputEvent> m_events;
};

/// The application object as the window shell sees it.
class AppInterface {
public:
    virtual ~AppInterface() = default;
    /// Before each frame, with the frame's raw input open for changes.
    virtual void raw_input_hook(RawInput& input) = 0;
    /// Once per frame, between the toolkit's frame start and its rendering.
    virtual void update(FrameContext& frame) = 0;
    /// Once, when the window is closing, after the last frame.
    virtual void on_exit() = 0;
};

}  // namespace control
