#include "gui_keys.h"

#include <imgui.h>

#include "kavro_os/key_names.h"

namespace kavro_os::window {

void hide_from_gui(int key_index, std::string_view combo) {
    ImGuiIO& io = ImGui::GetIO();
    constexpr int KEYS = static_cast<int>(sizeof(io.KeysDownDuration) / sizeof(io.KeysDownDuration[0]));
    if (key_index >= 0 && key_index < KEYS && io.KeysDownDuration[key_index] == 0.0f) {
        // Held, but not since this frame: no widget reads a press, and the next frame counts on from here
        // instead of starting a new press.
        io.KeysDownDuration[key_index] = 1e-6f;
    }
    if (const auto typed = keys::typed_char(combo)) {
        auto& queue = io.InputQueueCharacters;
        for (int i = 0; i < queue.Size; ++i) {
            if (static_cast<char32_t>(queue[i]) == *typed) {
                queue.erase(queue.Data + i);
                break;
            }
        }
    }
}

}  // namespace kavro_os::window
