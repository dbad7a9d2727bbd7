// The keyboard's way into the program, from the window system to the frame and to the toolkit.
//
// The toolkit (Dear ImGui 1.86) has no input queue: it reads one state of the keys a frame,
// types the frame's texts before it acts on the keys, and drops the texts it gets while Ctrl is
// down. A text field takes the keyboard a frame or two after it was asked to. So typed input
// goes through one queue, in the order it was typed, and three things may make part of it wait:
//
//   window system ──► ToolkitFeed::arrive_* (the shell's queue, in arrival order)
//     ──► raw-input hook ──► KeyFeed::take_frame
//           waits: what follows a field's opener until the field has the keyboard, and what
//           follows a click of the window until the drawing knows what the click opened;
//           waits: what one frame cannot show as typed, and what follows a key or a click
//           that may take the keyboard from a field (events_for_one_frame)
//     ──► the frame: FrameContext::events() is what the shortcuts see, with keys_down_before
//           from KeyFeed::begin_frame; a press or a text they consume is withdrawn from the
//           toolkit too
//     ──► ToolkitFeed::give: the toolkit's key states and the text it types this frame
//           waits: a key change the toolkit cannot show in this frame (apply_toolkit_keys)
//
// KeyFeed is the application's side (its frame knows what opens a field), ToolkitFeed the
// shell's (it owns the toolkit's key state). Nothing typed is lost or reordered on the way: what
// waits goes first into a later frame, and the pointer's presses and releases keep their place
// among the keys (the release of a click under way alone goes on ahead of the keys typed since
// its press, which wait for what the click opens).
#pragma once

#include <cstdint>
#include <deque>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "platform/app_interface.h"

struct ImGuiIO;

namespace control {

/// Frames a text field asked to take the keyboard may take before what was held for it is
/// given back as ordinary input (a field that never came up); it needs two. So many frames
/// too, at most, for what a click of the window opens.
inline constexpr std::uint32_t k_field_wait_frames = 12;

// ---- the application's side ---------------------------------------------------------------

/// What each frame's events are: the frame's share of what was typed, in order, with what waits
/// for a text field on its way to the keyboard held back.
class KeyFeed {
public:
    /// Before the frame, with its raw input: while a field is awaited, a click of the window is
    /// under way, or a field may be losing the keyboard, every key and text is held, and the
    /// pointer's events go on only while nothing is held before them, a press only while no
    /// field is awaited or leaving (the release of a click under way goes on ahead of the keys
    /// typed since its press); else what was held comes back ahead of the new input, and the
    /// frame keeps as much as events_for_one_frame allows, the rest held for the next frame.
    void take_frame(std::vector<InputEvent>& events);
    /// At the frame's start, with the events that reached it: gives it the keys down before
    /// them, and notes whether a field has the keyboard, whether the toolkit is behind, and
    /// where the window's button stands.
    void begin_frame(FrameContext& frame);
    /// At the frame's end: counts the frame, and asks for the next at once while anything waits.
    void end_frame(FrameContext& frame);

    /// A text field was asked to take the keyboard: until it has, keys and texts are held for it.
    void await_field();
    /// Holds these events, typed after a key that opened a field in the current frame, ahead of
    /// what is held already (which came after the frame's events).
    void hold(std::vector<InputEvent> events);
    /// A dialog held the frame: every key down after the last frame's events (Ctrl of the
    /// Ctrl+O that opened it above all) is let go at the head of `events`, unless they let it go
    /// already. A dialog that takes the keyboard without the window losing its focus keeps the
    /// releases typed meanwhile from the window, and the toolkit, which drops what is typed
    /// while Ctrl is down, would hold them down until they are pressed again.
    void let_go_keys_down(std::vector<InputEvent>& events) const;
    /// Forgets the field awaited and what was held for it (another font came: it means nothing
    /// there).
    void drop_held();

    bool awaiting_field() const { return m_awaiting; }
    const std::vector<InputEvent>& held() const { return m_held; }
    /// A field is awaited or something is held: the frames to come still have input to give.
    bool busy() const { return m_awaiting || !m_held.empty(); }

private:
    bool m_awaiting = false;  ///< a field was asked to take the keyboard and has not yet
    /// Frames run since the request. A frame's start tells whether a text field had the
    /// keyboard in the frame before it, so only from the second frame after the request does
    /// it tell of the field asked for, not of one the request took the keyboard from (Enter
    /// in the go-to field lets it go and asks for it again).
    std::uint32_t m_frames_asked = 0;
    bool m_field_ready = false;  ///< a frame's start since then found a text field with the keyboard
    std::uint32_t m_frames_held = 0;
    /// A click of the window's pointer is under way: from its press until the drawing has seen
    /// its release (the frame after the one it came in, at the latest), what it opens is not
    /// known yet.
    bool m_button_down = false;
    bool m_released = false;  ///< in the frame under way
    bool m_release_unseen = false;
    std::uint32_t m_click_frames = 0;  ///< frames held for the click
    /// A frame has run: the toolkit has laid out what a click of the window lands on.
    bool m_frame_run = false;
    bool m_field_has_keyboard = false;  ///< at the last frame's start
    /// A key or a click that may take the keyboard from the field went to a frame: what follows
    /// it is held until a frame's start shows whether the field kept the keyboard.
    bool m_leaving = false;
    std::uint32_t m_frames_shown = 0;    ///< frame starts since the toolkit acted on it
    std::uint32_t m_frames_leaving = 0;  ///< frames held for it
    std::vector<InputEvent> m_held;    ///< in the order they came
    KeySet m_keys_down;              ///< after the last frame's events
};

/// The keys that are down after the events, starting from those down before them.
KeySet keys_down_after(const std::vector<InputEvent>& events, KeySet down);

/// What one frame's share of the events depends on besides them.
struct FrameShare {
    bool first = false;               ///< no frame has run yet
    bool field_has_keyboard = false;  ///< a text field had the keyboard at the last frame's start
};

/// How many of the events, from the first, one frame takes. The toolkit sees one state of each
/// modifier a frame and reads each of the frame's presses and texts with it, so the frame's
/// events end before a modifier that changes after a text or a press of another key, or
/// changes again: a text typed before Ctrl went down would be read as a Ctrl shortcut and lost,
/// and V pressed before Ctrl is let go would be seen without Ctrl, pasting nothing. At least one
/// event is taken, except that before any frame has run they end before a press of the
/// window's pointer: the toolkit lands a click on what an earlier frame laid out, and there is
/// none yet. While a text field has the keyboard they end after a press of Escape or Enter, or
/// of the window's pointer, each of which may take the keyboard from it: what follows is the
/// field's if it keeps the keyboard, and the shortcuts' if it does not, which only the next
/// frame tells. While none has it they end before a second press of a key other than a
/// modifier: the shortcuts count each key once a frame and run in an order of their own, so
/// two presses in a frame would act once, or out of the order typed.
std::size_t events_for_one_frame(const std::vector<InputEvent>& events, FrameShare share = {});

/// The first press of the frame, without Ctrl, of a key that opens a text field (N, slash), or
/// of the window's pointer button (a click on the drawing may open a mark's note); its
/// position among the frame's events, none when there is none.
std::optional<std::size_t> first_field_opener(const FrameContext& frame);

/// Takes the keys and texts that follow the opener at `opener` out of the frame, also from the
/// toolkit: they are typed into the field it opens, which takes the keyboard only in a later
/// frame (KeyFeed::hold keeps them). The opener's own character is left out. After a click that
/// opens nothing, they are given back as ordinary input.
std::vector<InputEvent> take_keys_for_opened_field(FrameContext& frame, std::size_t opener);

// ---- the shell's side ---------------------------------------------------------------------

/// A change of one of the toolkit's keys (a window system's key code below 512), or, when
/// `text` is not empty, a piece of typed text.
struct ToolkitKey {
    int code = 0;
    bool down = false;
    bool repeat = false;
    std::string text;
};

/// What one frame gives the toolkit: its keys were changed in place, `text` is typed, and
/// `waiting` goes first into the next frame.
struct ToolkitFrame {
    std::string text;
    std::deque<ToolkitKey> waiting;
};

/// Applies to `keys_down` (indexed by code) the changes of `pending`, in order, up to the first
/// that this frame cannot show as typed; that one and every key change after it wait for the
/// next frame. A change waits when
/// - its key changed already in the frame (the release of a quick tap);
/// - it is a modifier's and a key was pressed, or a text typed, before it in the frame: the
///   press is seen with the modifiers it was typed with (Ctrl down, V down, Ctrl up in one
///   frame would show V without Ctrl, and nothing is pasted), the text with Ctrl as it was.
/// A text waits behind a waiting modifier or editing key (Backspace, Enter, the arrows…), or
/// any waiting change while Ctrl, Alt or Super is down, and after an editing key pressed in the
/// frame (the toolkit types first); otherwise it is typed at once, ahead of the releases and
/// presses of letters still waiting. Repeats are dropped.
ToolkitFrame apply_toolkit_keys(std::span<bool> keys_down, std::deque<ToolkitKey> pending);

/// The window system's keys (GLFW's codes and modifier bits) as the program names them, and
/// back. The keypad's own keys act as their main-keyboard twins.
int window_key_code(Key key);
std::optional<Key> key_of_window_code(int code);
unsigned mods_of_window(int mods);

/// The shell's queue of what the window system reports, and the toolkit's view of it.
class ToolkitFeed {
public:
    /// A key went down (`repeat`: again, held) or up, with the window system's modifier bits. A
    /// key the program has no name for goes to the toolkit alone, after the frame's events.
    void arrive_key(int code, bool down, bool repeat, int mods);
    /// A character typed.
    void arrive_text(char32_t codepoint);
    /// The window's primary button went down or up with the pointer at (x, y).
    void arrive_button(bool pressed, float x, float y);
    /// What arrived since the last frame, in order: the next frame's raw input.
    RawInput take_arrived();

    /// Gives the toolkit what waited and then the keys and texts of the frame's events (as the
    /// raw-input hook left them), as much as apply_toolkit_keys lets through: its key states
    /// and modifier flags, and the text it types in this frame. A key repeats for the toolkit
    /// as the window system repeats it, never by the toolkit's own clock: each repeat of a key
    /// still down is a press again. Pointer events are not the feed's.
    void give(ImGuiIO& toolkit, const std::vector<InputEvent>& events);
    /// Something waits for the next frame.
    bool waiting() const { return !m_waiting.empty(); }

    /// A press the frame consumed: no widget sees it, in this frame or, when it still waits, a
    /// later one.
    void withdraw_press(ImGuiIO& toolkit, Key key);
    /// A text the frame consumed: the toolkit never types it.
    void withdraw_text(ImGuiIO& toolkit, const std::string& text);

private:
    std::vector<InputEvent> m_arrived;
    std::vector<ToolkitKey> m_unnamed;  ///< keys with no name, since the last frame
    std::deque<ToolkitKey> m_waiting;
};

}  // namespace control
