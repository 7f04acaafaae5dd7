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

std::vector<KeyEvent> KeyQueue::next_frame(std::optional<std::uint64_t> before) {
    std::vector<KeyEvent> out;
    std::vector<int> changed;
    bool pressed = false;
    bool typed = false;
    while (!events_.empty()) {
        if (before && events_.front().arrival >= *before) {
            break;
        }
        const KeyEvent& e = events_.front().event;
        if (e.kind == KeyEvent::Kind::Text) {
            typed = true;
        } else {
            const bool again = e.key >= 0 && std::find(changed.begin(), changed.end(), e.key) != changed.end();
            // The toolkit applies typed characters before the keys of the same frame: a key pressed after text
            // (Backspace after a letter) waits for the next frame, as does a second press.
            const bool second_press = e.kind == KeyEvent::Kind::Down && !e.modifier && (pressed || typed);
            // The toolkit reads the modifiers once per frame: a modifier let go (or pressed) after a key's press
            // would change what that press combines with (Ctrl+A read as a plain A), so it waits for the next.
            const bool changes_press = e.modifier && pressed;
            if (again || second_press || changes_press) {
                break;
            }
            if (e.key >= 0) {
                changed.push_back(e.key);
            }
            if (e.kind == KeyEvent::Kind::Down && !e.modifier) {
                pressed = true;
            }
        }
        out.push_back(std::move(events_.front().event));
        events_.pop_front();
    }
    return out;
}

}  // namespace kavro_os::window
