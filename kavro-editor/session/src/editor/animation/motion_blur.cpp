// A clip's motion blur kept under its "motionBlur" key, written through the session's kept-value edit.
#include <fmt/format.h>

#include <variant>

#include "kavro_core/looks.h"
#include "kavro_core/looks/edit.h"
#include "kavro_editor/editor/animation_tab.h"
#include "kavro_editor/editor/session.h"

namespace kavro_editor::editor::animation_tab {

namespace mb = kavro_core::motion_blur;

std::optional<mb::MotionBlur> motion_blur_of_target(const Session& s, const details::Target& target) {
    const auto values = s.target_extra(target);
    if (!values) return std::nullopt;
    return kavro_core::looks::item_motion_blur(*values);
}

bool set_motion_blur(Session& s, const details::Target& target, const std::optional<mb::MotionBlur>& blur,
                     std::optional<std::string_view> merge_key) {
    // The target is checked first because a missing one also reads as no blur; without that test,
    // setting a blur on it would look like a real change and go on to the write.
    if (!s.target_extra(target) || motion_blur_of_target(s, target) == blur) return false;
    // An effect clip gets the plain label, with no track name asked for.
    const std::string label = std::holds_alternative<details::Effect>(target)
                                  ? std::string("Motion blur")
                                  : fmt::format("Motion blur of {}", s.track_what(target));
    // An empty blur goes through the same step, so removing the blur is labelled and merged like
    // setting it.
    return s.change_extra(target, label, merge_key, [&blur](kavro_core::json::Object& values) {
        kavro_core::looks::set_motion_blur(values, blur);
    });
}

}  // namespace kavro_editor::editor::animation_tab
