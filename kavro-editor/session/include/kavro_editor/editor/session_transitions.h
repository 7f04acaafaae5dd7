#pragma once
// `SessionTransitions`: the transitions on the main track's cut points — putting one on from the library, changing
// its type, copying it to every cut point or every line start, and the cut point the library's tiles go to. Built
// on `SessionBin`; `SessionProject` (session_project.h) adds the project's media and settings, `Session` (session.h)
// the other editing actions, among them removing a transition and changing its length.

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

#include "kavro_core/json.h"
#include "kavro_editor/editor/session_bin.h"

namespace kavro_editor::editor {

class SessionTransitions : public SessionBin {
  public:
    using SessionBin::SessionBin;

    // ---- Transitions (see actions/transitions.cpp) ----

    /// Puts transition `id` on the cut point before cut `index` (1 … n − 1) as one step: a cut with a transition
    /// keeps its length, one without takes the id's own length. The transition becomes the pick whether or not
    /// anything changed; true when a step was made. Beside a black gap it is refused, saying why (`gap_beside`), and
    /// the pick stays.
    bool apply_transition_tile(std::size_t index, std::string_view id);
    /// The "+" at a cut point: the default transition with its own length, on a cut point without one.
    bool add_default_transition(std::size_t index);
    /// Another type for the transition into cut `index`, keeping its length and dropping its settings.
    bool change_transition_type(std::size_t index, std::string_view id);
    /// Sets settings of the transition into cut `index` as one step "Transition settings at {cut point}": each key
    /// of `params` takes its value (keys already there keep their place, new ones follow in the given order); none
    /// clears every setting, so the transition's defaults apply. Repeats with `key` fold into one step. False when
    /// nothing changed or the cut has no transition.
    bool change_transition_params(std::size_t index, const std::optional<kavro_core::json::Object>& params,
                                  std::optional<std::string_view> key);
    /// The transition into cut `index` copied to every cut point ("Apply to all") as one step.
    bool apply_transition_everywhere(std::size_t index);
    /// The transition into cut `index` copied to every cut that starts a script line as one step.
    bool apply_transition_at_line_starts(std::size_t index);
    /// The cut point a transition from the library goes to: the picked transition's, else the single picked cut's,
    /// else (with two cuts or more) the one nearest the playhead, the earlier on a tie. None with fewer than two cuts.
    [[nodiscard]] std::optional<std::size_t> transition_target() const;
    /// Whether cut `index` has a transition to spread.
    [[nodiscard]] bool can_spread_transition(std::size_t index) const;
    /// Why the cut point before cut `index` takes no transition, when a black gap lies on one side of it: "Cut point
    /// 1 → 2 has a black gap on one side (cut 2): a transition goes between two cuts with pictures" (no full stop:
    /// each way in ends it with what to do there). None when both sides hold pictures or `index` is no cut point.
    [[nodiscard]] std::optional<std::string> gap_beside(std::size_t index) const;
};

}  // namespace kavro_editor::editor
