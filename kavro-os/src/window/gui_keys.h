#pragma once
// Key input of the GUI toolkit shared by the real and the headless window: one frame's key events given to it,
// and a key press of this frame hidden from it (for the windows' `take_key`).

#include <string_view>
#include <vector>

#include "kavro_os/key_queue.h"

namespace kavro_os::window {

/// Makes the toolkit's key `key_index` (its own key array's index; negative: none) no new press for the rest of
/// this frame, and drops the first character the combination `combo` typed from the toolkit's text input. Call
/// between the toolkit's frame start and end.
void hide_from_gui(int key_index, std::string_view combo);

/// Puts one frame's key events (`KeyQueue::next_frame`) into the toolkit's input: held keys, modifiers and typed
/// text. A repeat, or a press of a key the toolkit still holds, counts as a new press. Call before the frame starts.
void apply_keys(const std::vector<KeyEvent>& events);

}  // namespace kavro_os::window
