/*
 * Copies one frame's pointer state straight into ImGui's input fields; it must run before
 * ImGui::NewFrame, which reads them.
 */
#include "gui_pointer.h"

#include <imgui.h>

#include <cfloat>

namespace kavro_os::window {

void apply_pointer(const PointerState& pointer) {
    ImGuiIO& io = ImGui::GetIO();
    io.MousePos = pointer.at ? ImVec2(pointer.at->first, pointer.at->second) : ImVec2(-FLT_MAX, -FLT_MAX);
    for (std::size_t b = 0; b < pointer.down.size(); ++b) {
        io.MouseDown[b] = pointer.down[b];
    }
}

}  // namespace kavro_os::window
