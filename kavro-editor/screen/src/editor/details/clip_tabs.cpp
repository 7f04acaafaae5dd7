/*
 * Builds a clip's tab list from its stored values and kind; order and wording both matter, because
 * clip_panel remembers a tab by position and page picks by name.
 */
#include "kavro_editor/editor/details/clip_tabs.h"

#include <variant>

#include "kavro_core/looks/edit.h"

namespace kavro_editor::editor::details {

std::vector<std::string_view> clip_tabs(const Target& target, const kavro_core::json::Object& values, bool video) {
    std::vector<std::string_view> tabs;
    if (kavro_core::looks::is_screen_recording(values)) {
        tabs.emplace_back("Screen");
    }
    // A cut doesn't get this tab, even when its values hold a camera.
    if (std::holds_alternative<Layer>(target) && kavro_core::looks::has_camera(values)) {
        tabs.emplace_back("Camera");
    }
    tabs.emplace_back("Picture");
    tabs.emplace_back("Mask");
    if (video) {
        tabs.emplace_back("Speed");
    }
    tabs.emplace_back("Motion");
    tabs.emplace_back("Colour");
    if (video) {
        tabs.emplace_back("Sound");
    }
    return tabs;
}

}  // namespace kavro_editor::editor::details
