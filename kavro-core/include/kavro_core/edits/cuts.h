// Edits of main-track cuts: splitting a cut on the frame grid, rolling the edit point between two cuts, taking,
// applying and swapping what a cut shows, and keeping a video cut's footage offset inside its media.
//
// Every operation takes its list or cut by value and returns the changed value; the caller's own copy is never
// changed (move the list in to spare the copy). An operation that cannot apply (an index out of range, a gap, a
// piece too short, nothing to change) returns the list unchanged; the caller compares and chooses its message.
#pragma once

#include "kavro_core/json.h"
#include "kavro_core/model.h"

#include <array>
#include <cstddef>
#include <optional>
#include <string_view>
#include <vector>

namespace kavro_core::edits::cuts {

/// The kept keys that make up what a cut shows and how, in the order content writes them.
inline constexpr std::array<std::string_view, 16> CONTENT_KEYS = {
    "speed", "pitch",  "curve",  "transform", "adjust", "animation", "opacity", "crop",
    "flip",  "filter", "chroma", "mask",      "grade",  "keys",      "weak",    "sound"};

/// How much of its neighbour a roll must leave a cut, in seconds.
inline constexpr double GAP_SHORTEST = 1.0 / 30;
inline constexpr double ITEM_SHORTEST = 0.05;  ///< a cut that keeps "item"
inline constexpr double CUT_SHORTEST = 0.5;

/// What a cut shows and how, free of its place on the timeline. Held by the clipboard and by paste pieces.
struct CutContent {
    json::Object keys;  ///< the content keys the cut has, copied, in `CONTENT_KEYS` order
    std::optional<model::Visual> visual;
    json::Value motion;
    double video_offset = 0;

    bool operator==(const CutContent&) const = default;
};

/// The cut can be split at the grid time `t`: it is no gap and keeps at least a frame on each side. The one test
/// behind both the split and the editor's "can this be split".
[[nodiscard]] bool splittable(const model::Item& cut, double t, double fps);

/// Splits the cut at `index` at `time` snapped to the frame grid of `fps` frames per second. The first piece
/// keeps the transition into the cut; footage continues on the second piece at the source time reached (a speed
/// curve is divided between the pieces); a still picture's zoom is divided so the picture matches at the split;
/// animation, looks and keyframes are divided by `split_looks`; a link tag on the cut is carried to the second
/// piece with its old start moved on. Every cut's "index" is renumbered. Unchanged when the index is out of
/// range, the cut is a gap, `fps` is not a positive finite number, or either piece would be shorter than a frame.
[[nodiscard]] lists::List<model::Item> split_at_frame(lists::List<model::Item> cuts, std::size_t index, double time,
                                                      double fps);

/// The pieces made from `cut` (in timeline order) with its animation divided ("in" on the first, "out" on the
/// last, "loop" or "combo" on all), "adjust" and "filter" dropped from pieces without a visual, and its keyframes
/// moved so each stays at its time on the timeline.
[[nodiscard]] lists::List<model::Item> split_looks(const model::Item& cut, lists::List<model::Item> pieces);

/// The content of a cut.
[[nodiscard]] CutContent cut_content(const model::Item& cut);

/// The cut showing `content`: its content keys, "weakReason" and "replaced" removed, then the content's visual,
/// motion, video offset and keys put in, and the footage offset fitted. Times, transition and other keys stay.
[[nodiscard]] model::Item with_content(model::Item cut, const CutContent& content);

/// The cuts at `a` and `b` exchange their content and are marked "chosen". Unchanged unless both are in range,
/// different, not gaps, and show different visuals.
[[nodiscard]] lists::List<model::Item> swap_cut_content(lists::List<model::Item> cuts, std::size_t a, std::size_t b);

/// The times an edit point may roll to.
struct RollRange {
    double lowest = 0;
    double highest = 0;

    bool operator==(const RollRange&) const = default;
};

/// How far the edit point after cut `index` may roll, leaving each side its shortest length; none when there is
/// no next cut or no room.
[[nodiscard]] std::optional<RollRange> roll_range(const lists::List<model::Item>& cuts, std::size_t index);

/// Moves the edit point after cut `index` to `time`, kept within `roll_range`: that cut's end and the next cut's
/// start move together, and both keep their footage offsets (fitted). Unchanged when there is no room, `time` is
/// not a number, or the point would move by less than 1e-9 s.
[[nodiscard]] lists::List<model::Item> roll_cut(lists::List<model::Item> cuts, std::size_t index, double time);

/// The cut with its "videoOffset" lowered so its footage ends at least 0.6 s before the media's end; only for a
/// video cut whose visual keeps a "durationSeconds" other than 0 (a negative duration allows offset 0 only).
[[nodiscard]] model::Item fit_video_offset(model::Item cut);

}  // namespace kavro_core::edits::cuts
