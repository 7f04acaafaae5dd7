#pragma once
// Hides a key press of this frame from the GUI toolkit, for the windows' `take_key`.

#include <string_view>

namespace kavro_os::window {

/// Makes the toolkit's key `key_index` (its own key array's index; negative: none) no new press for the rest of
/// this frame, and drops the first character the combination `combo` typed from the toolkit's text input. Call
/// between the toolkit's frame start and end.
void hide_from_gui(int key_index, std::string_view combo);

}  // namespace kavro_os::window
