#pragma once
// The keyboard's events as they arrive between frames, handed to the GUI toolkit one frame's worth at a time. The
// toolkit only sees which keys are held at each frame's start, so a press and its release that arrive before the
// same frame would cancel out (fast typing on a busy frame loses keys), a key repeat of a held key would not count
// as a press, and two presses in one frame reach a text field in the wrong order (typed characters before keys).
// Here every press, repeat and release gets a frame of its own where it needs one, in arrival order.

#include <cstddef>
#include <cstdint>
#include <deque>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace kavro_os::window {

/// Typed text passes through this before the GUI toolkit takes it, in every window (the interface kit turns the
/// characters the toolkit's 16-bit text cannot hold into the stand-ins of the field being edited); none: the text
/// is taken as it is. Set on the interface thread.
void set_typed_text_filter(std::function<std::string(std::string_view)> filter);

/// One event of the keyboard.
struct KeyEvent {
    enum class Kind { Down, Up, Text };
    Kind kind = Kind::Down;
    /// The toolkit's key index (negative: a key it does not know)
    int key = -1;
    /// The key is Shift, Control, Alt or Super: held with others, never a press of its own
    bool modifier = false;
    /// A Down sent by the system's key repeat while the key stays held
    bool repeat = false;
    /// The modifiers held once the event happened
    bool ctrl = false;
    bool shift = false;
    bool alt = false;
    bool super = false;
    /// Text: the characters typed (UTF-8)
    std::string text;
    /// Down: the combination it makes ("Mod+KeyA", see `Context::pressed_keys`); none for keys without a name
    std::optional<std::string> combo;
};

class KeyQueue {
  public:
    /// Queues an event, numbered as it arrives (see `next_arrival`).
    void push(KeyEvent event);
    /// The events the next frame takes: those in arrival order up to the first that would undo or hide a change
    /// this frame already made (a second change of the same key, a second press of a key other than a modifier,
    /// a press after typed text, a modifier's change after a press), or that arrived at or after `before` (the
    /// pointer's first waiting button change, which must reach the toolkit first). The rest wait for the
    /// following frames. Plain presses that only type a character, and their releases, are not changes of their
    /// own: every character typed before a frame reaches it, unless a key that must be seen pressed comes first.
    std::vector<KeyEvent> next_frame(std::optional<std::uint64_t> before = std::nullopt);
    /// Whether events wait for a later frame (the loop draws one without waiting for input).
    [[nodiscard]] bool pending() const { return !events_.empty(); }
    /// The arrival number of the first waiting event; none while nothing waits.
    [[nodiscard]] std::optional<std::uint64_t> first_arrival() const;

  private:
    struct Queued {
        KeyEvent event;
        std::uint64_t arrival = 0;
    };
    struct FrameSoFar;
    // Whether the first waiting event `q` joins the frame whose events so far are `f` (updated when it does).
    [[nodiscard]] bool joins(const Queued& q, FrameSoFar& f, std::optional<std::uint64_t> before);
    [[nodiscard]] bool typing_press(std::optional<std::uint64_t> before) const;

    std::deque<Queued> events_;
    std::vector<int> typing_;   // keys held whose press only typed a character
    bool others_held_ = false;  // Control, Alt or Super held after the last key event taken
};

}  // namespace kavro_os::window
