#include "kavro_os/key_queue.h"

#include <algorithm>

#include "kavro_os/input_arrival.h"

namespace kavro_os::window {

void KeyQueue::push(KeyEvent event) { events_.push_back({std::move(event), next_arrival()}); }

std::optional<std::uint64_t> KeyQueue::first_arrival() const {
    if (events_.empty()) {
        return std::nullopt;
    }
    return events_.front().arrival;
}

// What the events of one frame so far have changed in the toolkit's input.
struct KeyQueue::FrameSoFar {
    std::vector<int> changed;  // keys pressed or let go, other than typing
    bool pressed = false;      // a key other than a modifier was pressed, not only to type
    bool typed = false;
};

bool KeyQueue::joins(const Queued& q, FrameSoFar& f, std::optional<std::uint64_t> before) {
    const KeyEvent& e = q.event;
    const bool again = e.key >= 0 && std::find(f.changed.begin(), f.changed.end(), e.key) != f.changed.end();
    const auto typing = std::find(typing_.begin(), typing_.end(), e.key);
    if (e.kind == KeyEvent::Kind::Text) {
        f.typed = true;
        return true;
    }
    if (typing_press(before)) {
        // Another character typed: it joins the text of this frame unless a key of its own came first (the
        // toolkit would apply the character before that key) or the same key changed otherwise.
        if (f.pressed || again) return false;
        if (typing == typing_.end() && e.key >= 0) typing_.push_back(e.key);
        others_held_ = false;
        return true;
    }
    if (e.kind == KeyEvent::Kind::Up && e.key >= 0 && typing != typing_.end()) {
        // The release of a key that only typed: nothing reads it.
        typing_.erase(typing);
        return true;
    }
    const bool others_held = e.ctrl || e.alt || e.super;
    if (e.modifier && f.typed && !f.pressed && !others_held && !others_held_) {
        // Shift alone going down or up between typed characters (capitals): it changes no character and no press.
        return true;
    }
    // The toolkit applies typed characters before the keys of the same frame: a key pressed after text
    // (Backspace after a letter) waits for the next frame, as does a second press.
    const bool second_press = e.kind == KeyEvent::Kind::Down && !e.modifier && (f.pressed || f.typed);
    // The toolkit reads the modifiers once per frame: a modifier let go (or pressed) after a key's press would
    // change what that press combines with (Ctrl+A read as a plain A), so it waits for the next. After typed text
    // Control, Alt or Super wait too: the toolkit drops the characters of a frame that ends with one held.
    const bool changes_press = e.modifier && (f.pressed || f.typed);
    if (again || second_press || changes_press) return false;
    others_held_ = others_held;
    if (e.key >= 0) {
        f.changed.push_back(e.key);
        if (typing != typing_.end()) typing_.erase(typing);
    }
    if (e.kind == KeyEvent::Kind::Down && !e.modifier) f.pressed = true;
    return true;
}

std::vector<KeyEvent> KeyQueue::next_frame(std::optional<std::uint64_t> before) {
    std::vector<KeyEvent> out;
    FrameSoFar so_far;
    while (!events_.empty()) {
        if (before && events_.front().arrival >= *before) break;
        if (!joins(events_.front(), so_far, before)) break;
        out.push_back(std::move(events_.front().event));
        events_.pop_front();
    }
    return out;
}

// A plain press that types its character (the text event follows it): the toolkit needs only the character, so
// such presses, their releases and their repeats may share a frame, however many arrive before it.
bool KeyQueue::typing_press(std::optional<std::uint64_t> before) const {
    const KeyEvent& e = events_[0].event;
    if (e.kind != KeyEvent::Kind::Down || e.modifier || e.ctrl || e.alt || e.super || events_.size() < 2) {
        return false;
    }
    return events_[1].event.kind == KeyEvent::Kind::Text && (!before || events_[1].arrival < *before);
}

}  // namespace kavro_os::window
