#include "gui_keys.h"

#include <imgui.h>

#include "kavro_os/key_names.h"

namespace kavro_os::window {

namespace {
std::function<std::string(std::string_view)>& typed_text_filter() {
    static std::function<std::string(std::string_view)> filter;
    return filter;
}
}  // namespace

void set_typed_text_filter(std::function<std::string(std::string_view)> filter) {
    typed_text_filter() = std::move(filter);
}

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

void apply_keys(const std::vector<KeyEvent>& events) {
    ImGuiIO& io = ImGui::GetIO();
    constexpr int KEYS = static_cast<int>(sizeof(io.KeysDown) / sizeof(io.KeysDown[0]));
    for (const KeyEvent& e : events) {
        if (e.kind == KeyEvent::Kind::Text) {
            if (const auto& filter = typed_text_filter()) {
                io.AddInputCharactersUTF8(filter(e.text).c_str());
            } else {
                io.AddInputCharactersUTF8(e.text.c_str());
            }
            continue;
        }
        if (e.key >= 0 && e.key < KEYS) {
            const bool down = e.kind == KeyEvent::Kind::Down;
            if (down && io.KeysDown[e.key]) {
                // The frame start turns a held key whose time reads "not held" into a press of this frame.
                io.KeysDownDuration[e.key] = -1.0f;
            }
            io.KeysDown[e.key] = down;
        }
        io.KeyCtrl = e.ctrl;
        io.KeyShift = e.shift;
        io.KeyAlt = e.alt;
        io.KeySuper = e.super;
    }
}

}  // namespace kavro_os::window
