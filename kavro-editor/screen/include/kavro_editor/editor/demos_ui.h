#pragma once
// What a running library preview keeps (an effect, a transition or a title tried in the player), held by the
// panel that started it. Starting, ending and drawing the previews is `demos.h`'s.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "kavro_core/overlays.h"
#include "kavro_editor/editor/edit/editing.h"

namespace kavro_editor::editor {
using edit::Instant;
using edit::Pick;
}  // namespace kavro_editor::editor

namespace kavro_editor::editor::effects {

/// One effect tried in the player, started by a click on its tile.
struct EffectDemo {
    Pick pick;  ///< the selection when it started
    std::string id;
    std::string group;
    std::string name;
    std::optional<Instant> started;  ///< while it moves; cleared after `DEMO_LENGTH`
    double at = 0;                   ///< the playhead when it started
};

}  // namespace kavro_editor::editor::effects

namespace kavro_editor::editor::transitions {

/// One transition tried in the player: a pass holds side A for `HOLD_A` s, runs the transition over `length`
/// and holds side B for `HOLD_B` s, then rests on side A.
struct TransitionDemo {
    Pick pick;
    std::string id;
    std::string name;
    std::optional<Instant> started;  ///< while the pass runs
    double length = 0.5;             ///< the transition's own length, seconds
    double playhead = 0;             ///< the playhead when it started

    static constexpr double HOLD_A = 0.4;
    static constexpr double HOLD_B = 0.6;
    /// Seconds into the running pass at `now`; 0 once it is over, which also clears `started`.
    [[nodiscard]] double time(Instant now);
    /// The transition's raw progress (0 … 1, before its easing) `t` seconds into a pass.
    [[nodiscard]] double progress(double t) const;
};

}  // namespace kavro_editor::editor::transitions

namespace kavro_editor::editor::text::demo {

/// A new title in a style or look played once in the player before it is added.
struct TextDemo {
    Pick pick;
    std::string key;    ///< what it shows ("default", "look:{id}", "style:{id}" …); the same key again stops it
    std::string label;  ///< its name in the player's title
    std::vector<kavro_core::overlays::Overlay> layers;  ///< timed from 0, on lanes from 0
    std::optional<Instant> started;                     ///< while it plays; cleared once it played through
    double length = 3;
    double at = 0;

    /// The layers moved onto the lanes from `top` up and in time to `at`.
    [[nodiscard]] std::vector<kavro_core::overlays::Overlay> placed(std::uint64_t top) const;
};

}  // namespace kavro_editor::editor::text::demo
