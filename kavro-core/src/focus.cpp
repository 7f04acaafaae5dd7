/*
 * Reads the focus box nested two objects deep in a visual, giving none when either object is
 * missing.
 */
#include "kavro_core/focus.h"

#include "kavro_core/look_num.h"

namespace kavro_core::focus {

std::optional<FocusBox> focus_of(const json::Object& visual) {
    const json::Object* vision = look_num::object_at(visual, VISION);
    const json::Object* f = vision != nullptr ? look_num::object_at(*vision, FOCUS) : nullptr;
    if (f == nullptr) return std::nullopt;
    const auto x = json::num_of(*f, "x"), y = json::num_of(*f, "y"), w = json::num_of(*f, "w"),
               h = json::num_of(*f, "h");
    // All four numbers are needed, so a box is never partly filled; their ranges are not checked
    // here.
    if (!x || !y || !w || !h) return std::nullopt;
    return FocusBox{*x, *y, *w, *h};
}

const std::optional<FocusBox>& focus_of(const json::Kept& visual) {
    return visual.view<std::optional<FocusBox>>([](const json::Object& o) { return focus_of(o); });
}

}  // namespace kavro_core::focus
