#pragma once
// A clip's animation as editing actions of the session: an In, Out or Loop part (or one Combo over the whole clip)
// chosen from the catalogue, a part's length within the room the clip leaves, the loop's speed, and one cut's
// animation copied to every cut; and its motion blur. Each change is one undoable step; a false answer means nothing
// changed.

#include <optional>
#include <string_view>
#include <utility>

#include "kavro_core/animation.h"
#include "kavro_core/motion_blur.h"
#include "kavro_editor/editor/target.h"

namespace kavro_editor::editor {
class Session;
}

namespace kavro_editor::editor::animation_tab {

using kavro_core::animation::AnimSide;
using kavro_core::animation::ClipAnimation;

/// Length a newly chosen In or Out part takes when the clip has room for it, in seconds.
inline constexpr double NEW_PART_SECONDS = 0.5;

/// The target's animation; none when it or its key is missing.
[[nodiscard]] std::optional<ClipAnimation> animation_of_target(const Session& s, const details::Target& target);
/// Where the target is on screen, in seconds (a cut's span with its transitions); none for an effect or a clip gone.
[[nodiscard]] std::optional<std::pair<double, double>> on_screen(const Session& s, const details::Target& target);
/// The longest part `side` can have: the span less the other side's part, in whole tenths, at least 0.1 s.
[[nodiscard]] double animation_room(const Session& s, const details::Target& target, AnimSide side);

/// Writes (or, with none, removes) the target's animation as one step; repeats with `merge_key` fold together.
bool set_animation(Session& s, const details::Target& target, const std::optional<ClipAnimation>& animation,
                   std::optional<std::string_view> merge_key);
/// The stretch of the timeline to play after a choice: from, to (seconds).
using Stretch = std::pair<double, double>;
/// Puts animation `id` on `side` (none takes the side off). The stretch the new animation plays over when an id was
/// given and either the step was made or the side had that very id already; none otherwise. `changed` tells
/// whether a step was made.
std::optional<Stretch> choose_animation(Session& s, const details::Target& target, AnimSide side,
                                        std::optional<std::string_view> id, bool* changed = nullptr);
/// Changes the length of the In (side In), Out (side Out) or Combo part, within the room.
bool set_animation_length(Session& s, const details::Target& target, AnimSide side, double seconds);
/// Changes the loop's speed (cycles per 2 s, 0.25 … 4).
bool set_loop_speed(Session& s, const details::Target& target, double speed);
/// Copies cut `index`'s animation (or its absence) to every cut with a picture as one step.
bool apply_animation_to_all(Session& s, std::size_t index);

/// The motion blur switched on: amount 50, both directions, 4 samples.
inline constexpr kavro_core::motion_blur::MotionBlur MOTION_BLUR_ON{};

/// The target's motion blur; none when it, its key or a readable setting is missing.
[[nodiscard]] std::optional<kavro_core::motion_blur::MotionBlur> motion_blur_of_target(const Session& s,
                                                                                       const details::Target& target);
/// Writes (or, with none, removes) the target's motion blur as one step; repeats with `merge_key` fold together.
/// False when nothing changed.
bool set_motion_blur(Session& s, const details::Target& target,
                     const std::optional<kavro_core::motion_blur::MotionBlur>& blur,
                     std::optional<std::string_view> merge_key);

}  // namespace kavro_editor::editor::animation_tab
