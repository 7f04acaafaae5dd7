#pragma once
// Keyed values: the values map a property edit works on, and the time rule that says where the playhead lies on a
// record. `EditorState::key_item`, `shown_extra`, `write_values`, `box_now` and `write_box` build on these.

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "kavro_core/frame_grid.h"
#include "kavro_core/json.h"
#include "kavro_core/key_values/graphic.h"

namespace kavro_editor::editor::keyframes {

/// What the editor says when a keyframe would be set on a record the playhead is not on.
inline constexpr std::string_view OFF_RECORD = "Move the playhead onto it to set a keyframe.";

/// The values a keyed operation works on, with the record's span in project seconds. A layer whose visual holds a
/// drawn text or shape graphic carries a copy of it under `GRAPHIC`.
struct KeyItem {
    kavro_core::json::Object values;
    double start = 0;
    double end = 0;
};

/// The key of the drawn graphic inside a layer's key item.
inline constexpr std::string_view GRAPHIC = kavro_core::key_values::GRAPHIC;
/// The frame rate of the time rule when the project sets none.
inline constexpr double DEFAULT_FPS = kavro_core::frame_grid::DEFAULT_RATE;

/// Where the playhead lies on a record.
struct Moment {
    bool on = false;      ///< from the record's first frame up to, not including, its end frame
    double local = 0;     ///< the playhead's frame in record seconds, in [0, length]
    double viewing = 0;   ///< `local` when on, else 0 before the record and its length after it
    bool before = false;  ///< the playhead lies before the record's start
    double length = 0;    ///< max(end − start, 0)
};

/// What a row's keyframe controls show for a group of properties.
struct GroupState {
    std::size_t times = 0;  ///< distinct key times of the group's members within the record
    int state = 0;          ///< 0 unkeyed, 1 keyed with no key at the playhead, 2 a key at the playhead
    bool on = false;        ///< the playhead is on the record
    bool operator==(const GroupState&) const = default;
};

/// The keyed properties of a values map: the entries of "keys" holding a non-empty list, in the map's order.
[[nodiscard]] std::vector<std::string> keyed_names(const kavro_core::json::Object& values);

/// The properties a control standing for `group` keys together: "scale" (with "scaleY" when the transform holds
/// one or it is keyed), "position" (x and y), "mask.size" (by the mask's shape), "mask.position"; any other name
/// alone.
[[nodiscard]] std::vector<std::string> group_props(std::string_view group, const kavro_core::json::Object& values);

/// Times written into keys are whole microseconds: floor(x × 10⁶ + 0.5) / 10⁶.
[[nodiscard]] double micro(double x);

/// The playhead's place on the record [start, end] at `fps` frames per second (a non-positive or not-a-number
/// rate counts as `DEFAULT_FPS`). A record shorter than a frame still has one frame.
[[nodiscard]] Moment moment(double playhead, double start, double end, double fps);

}  // namespace kavro_editor::editor::keyframes
