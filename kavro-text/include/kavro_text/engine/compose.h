// The motion plan of a text at one local time: which motions run, how far, and the pose of every piece.
#pragma once

#include "kavro_text/engine/motion.h"
#include "kavro_text/layout.h"
#include "kavro_text/model.h"

#include <cstddef>
#include <optional>
#include <vector>

namespace kavro_text::engine::compose {

using layout::Rect;

struct PhaseClock {
    std::optional<double> in_progress;
    std::optional<double> out_progress;
    std::optional<double> loop_time;
    double local = 0;
    double loop_fade = 0;
    double in_length = 0;
    double out_length = 0;
    bool live = false;  ///< the time lies within the item's span
    bool operator==(const PhaseClock&) const = default;
};

using motion::Pose;
using motion::Reveal;

/// One motion applied to a group, the whole text or a shape.
struct Application {
    Rect rect;
    Pose pose;
    double origin_x = 0;  ///< layout units
    double origin_y = 0;
    std::optional<Reveal> reveal;
    bool mask = false;  ///< clip to the group's box
    bool operator==(const Application&) const = default;
};

struct PiecePlan {
    std::vector<Application> applications;  ///< out, loop, in
    std::size_t piece = 0;
    double opacity = 1;
    std::optional<char32_t> scramble;  ///< shown in place of the piece's text
    bool operator==(const PiecePlan&) const = default;
};

struct Caret {
    double x = 0, y = 0, height = 0, alpha = 1;
    bool operator==(const Caret&) const = default;
};

struct TextPlan {
    PhaseClock clock;
    std::optional<Caret> caret;
    std::vector<PiecePlan> pieces;
    std::vector<Application> whole;
    double opacity = 1;
    double glitch = 0;
    double rgb = 0;
    bool operator==(const TextPlan&) const = default;
};

/// The plan of a shape at one time.
struct ShapePlan {
    PhaseClock clock;
    std::vector<Application> applications;  ///< out, loop, in
    Rect box;                               ///< (0, 0, width, height)
    double opacity = 1;
    bool operator==(const ShapePlan&) const = default;
};

/// The three motion slots of an item over its span; a null slot, or one without id, names no motion.
struct MotionSlots {
    const model::PhaseSlot* in_slot = nullptr;
    const model::LoopSlot* loop_slot = nullptr;
    const model::PhaseSlot* out_slot = nullptr;
    double start = 0;
    double end = 0;
};

/// The groups of a motion target with the group of every piece and the stagger rank of every group.
struct GroupIndex {
    std::vector<const layout::LayoutGroup*> groups;
    std::vector<std::size_t> piece_group;  ///< per piece: position in `groups`
    std::vector<std::size_t> ranks;        ///< per group
    std::size_t top = 0;
};

/// The poses of a phase motion, one per group of its target.
struct Phase {
    GroupIndex index;
    std::vector<Pose> poses;
};

using motion::FindMotion;

/// The plan of a text without motions: every piece at rest, live while 0 ≤ t ≤ duration and duration > 0.
[[nodiscard]] TextPlan plan_at_rest(const layout::Layout& layout, double t, double duration);
[[nodiscard]] PhaseClock phase_clock(const MotionSlots& slots, const FindMotion& find_motion, double t);
[[nodiscard]] std::vector<const layout::LayoutGroup*> groups_for(const layout::Layout& layout,
                                                                 model::MotionTarget target);
[[nodiscard]] GroupIndex group_index(const layout::Layout& layout, model::MotionTarget target,
                                     model::StaggerOrder order);
[[nodiscard]] Phase phase_poses(const layout::Layout& layout, const motion::PhaseMotion& motion,
                                const model::PhaseSlot& slot, double progress);
/// Which motions run at `t` and the pose of every piece.
[[nodiscard]] TextPlan plan_text(const MotionSlots& slots, const layout::Layout& layout, const FindMotion& find_motion,
                                 double t);
/// The plan of a shape of `width` × `height`; `seed` picks its random value.
[[nodiscard]] ShapePlan plan_shape(const MotionSlots& slots, std::size_t seed, const FindMotion& find_motion,
                                   double width, double height, double t);

}  // namespace kavro_text::engine::compose
