// Clip animations: the built-in catalogue, a clip's stored animation (its kept key "animation") and the pose of
// an animated clip at a frame. Everything here is pure; the pose allocates nothing, since the planner asks it for
// every animated layer of every drawn frame.
#pragma once

#include "kavro_core/json.h"

#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace kavro_core::animation {

/// The side an animation plays on.
enum class AnimSide : std::uint8_t { In = 0, Out = 1, Combo = 2, Loop = 3 };

/// One catalogue entry. `combo` is false for an entrance or exit, true for a whole-clip animation.
struct AnimEntry {
    std::string_view id;
    std::string_view name;
    bool combo = false;
};

/// The edge or shape a reveal (wipe) opens from.
enum class RevealFrom : std::uint8_t { Left, Right, Top, Bottom, HCentre, VCentre, Circle };

/// One timed part: `length` in seconds, 0.1 to 60, rounded to 0.01.
struct AnimPart {
    std::string id;
    double length = 0;
    bool operator==(const AnimPart&) const = default;
};

/// The loop: `speed` is the number of cycles per 2 seconds of clip time, 0.25 to 4, rounded to 0.01.
struct LoopPart {
    std::string id;
    double speed = 1;
    bool operator==(const LoopPart&) const = default;
};

/// A clip's animation. With `combo` set the other three are unset; at least one field is set.
struct ClipAnimation {
    std::optional<AnimPart> in;
    std::optional<AnimPart> out;
    std::optional<AnimPart> combo;
    std::optional<LoopPart> loop;
    bool operator==(const ClipAnimation&) const = default;
};

inline constexpr double MIN_PART_LENGTH = 0.1, MAX_PART_LENGTH = 60;
inline constexpr double MIN_LOOP_SPEED = 0.25, MAX_LOOP_SPEED = 4;

// ---- Catalogue ----

/// The built-in table in catalogue order.
[[nodiscard]] std::span<const AnimEntry> builtin_entries();
/// The built-in entry of an id, or null.
[[nodiscard]] const AnimEntry* builtin_entry(std::string_view id);
/// The category key of a built-in id ("zoom", "slide", …), "basic" for every other id.
[[nodiscard]] std::string_view builtin_category(std::string_view id);
/// Whether a whole-clip built-in id may also be used as a loop.
[[nodiscard]] bool builtin_loops(std::string_view id);
/// A content-library animation id: "kv-" and 1 to 77 lower-case letters, digits or hyphens.
[[nodiscard]] bool is_library_id(std::string_view id);
/// Whether the id may stand on the side.
[[nodiscard]] bool is_anim_id(std::string_view id, AnimSide side);
/// The category key of an id.
[[nodiscard]] std::string_view category_of(std::string_view id);
/// The entries offered for a side, in catalogue order.
[[nodiscard]] std::vector<const AnimEntry*> side_list(AnimSide side);

// ---- Stored form ----

/// One part object ("type", "length"), or none when it does not read for the side.
[[nodiscard]] std::optional<AnimPart> part_of(const json::Value& value, AnimSide side);
/// A clip's animation from the value of its key "animation" (null when the clip has none).
[[nodiscard]] std::optional<ClipAnimation> animation_of(const json::Value* value);
/// The clip's key of its animation.
inline constexpr std::string_view KEY = "animation";
/// A clip's animation read from its kept keys (or a copy of them).
[[nodiscard]] std::optional<ClipAnimation> clip_animation(const json::Kept& kept);
[[nodiscard]] std::optional<ClipAnimation> clip_animation(const json::Object& values);
/// Whether the clip's kept keys hold "animation" at all, whatever its value.
[[nodiscard]] bool holds_animation(const json::Kept& kept);
/// Stores the clip's animation in its kept keys; none removes "animation".
void set_clip_animation(json::Kept& kept, const std::optional<ClipAnimation>& animation);
[[nodiscard]] json::Object part_value(const AnimPart& part);
/// The stored form of a whole animation.
[[nodiscard]] json::Object animation_value(const ClipAnimation& animation);
/// Sets (or clears, with no part) one side; Combo replaces everything, In and Out drop a combo.
[[nodiscard]] std::optional<ClipAnimation> with_part(const std::optional<ClipAnimation>& current, AnimSide side,
                                                     const std::optional<AnimPart>& part);
/// Sets (or clears) the loop, dropping a combo.
[[nodiscard]] std::optional<ClipAnimation> with_loop(const std::optional<ClipAnimation>& current,
                                                     const std::optional<LoopPart>& loop);

// ---- Pose ----

/// How an animated clip differs from rest at one frame. Offsets are fractions of the frame (x to the right, y
/// downwards), `rotate` in degrees, `blur` a fraction of the frame height; `reveal` is the wipe's edge and the
/// revealed fraction (0 nothing, 1 all).
struct ClipPose {
    double alpha = 1;
    double dx = 0;
    double dy = 0;
    double scale = 1;
    double rotate = 0;
    double sx = 1;
    double sy = 1;
    double blur = 0;
    std::optional<std::pair<RevealFrom, double>> reveal;
    bool operator==(const ClipPose&) const = default;
};

/// The clip's bounding box in the frame as fractions: left, top, right, bottom. A full-frame clip is (0, 0, 1, 1).
struct PoseBox {
    double left = 0, top = 0, right = 1, bottom = 1;
};

/// Whether an animation id may be drawn now.
using Ready = std::function<bool(std::string_view)>;

/// The pose of one id at progress `t` (clamped to 0..1), or none for an id with no formula.
[[nodiscard]] std::optional<ClipPose> pose(std::string_view id, const PoseBox& box, double t);
/// Stacks two poses: products multiply, sums add, the reveal is `a`'s when it has one.
[[nodiscard]] ClipPose compose_pose(const ClipPose& a, const ClipPose& b);
/// Blends a pose towards rest by `w` (1 or more keeps it, with its reveal; below 1 drops the reveal).
[[nodiscard]] ClipPose weighted(const ClipPose& p, double w);

/// The entrance and exit frame counts of a clip of `frames` frames, shrunk in proportion when they do not fit.
[[nodiscard]] std::pair<std::int64_t, std::int64_t> in_out_frames(const ClipAnimation& animation, std::int64_t frames,
                                                                  double fps);

/// The pose of a clip spanning frames [first, end) at frame `f` (progress taken at the middle of each frame), or
/// none when nothing animates there. A part whose id `ready` refuses adds nothing.
[[nodiscard]] std::optional<ClipPose> animation_pose(const std::optional<ClipAnimation>& animation, std::int64_t first,
                                                     std::int64_t end, const PoseBox& box, const Ready& ready, double f,
                                                     double fps);

[[nodiscard]] double ease_out_back(double x);
[[nodiscard]] double ease_out_bounce(double x);
[[nodiscard]] double ease_out_elastic(double x);
[[nodiscard]] double ease_in_out_cubic(double x);

}  // namespace kavro_core::animation
