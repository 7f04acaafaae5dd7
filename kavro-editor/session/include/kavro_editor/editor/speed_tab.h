#pragma once
// How one clip plays its footage, as editing actions of the session: its constant speed, a preset speed curve, the
// "Change audio pitch" switch, where a cut starts in its source, a velocity ramp with a hit effect, and the freeze
// frame. Each call is one undoable step through the session's edit transaction (none in a lyric video) and answers
// whether the project changed; refusals that the person should hear are said through the session.

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

#include "kavro_editor/editor/target.h"

namespace kavro_editor::editor {
class Session;
class SessionCore;
}  // namespace kavro_editor::editor

namespace kavro_editor::editor::speed_tab {

/// The constant speeds offered as chips.
inline constexpr double SPEED_CHIPS[] = {0.5, 1, 1.5, 2};
/// The ends of the five equal sections of the speed slider.
inline constexpr double SPEED_KNOTS[] = {0.1, 1, 2, 5, 10, 100};
/// Sections of the speed slider.
inline constexpr double SLIDER_SECTIONS = 5;

/// A preset curve's id and the name the editor shows for it.
struct CurveName {
    std::string_view id;
    std::string_view shown;
};
/// The six preset curves, in the order the Speed page offers them.
inline constexpr CurveName CURVES[] = {{"montage", "Montage"},  {"hero", "Hero"},        {"bullet", "Bullet"},
                                       {"jumpCut", "Jump cut"}, {"flashIn", "Flash in"}, {"flashOut", "Flash out"}};
/// The velocity ramps: preset id and shown name.
inline constexpr CurveName RAMPS[] = {{"flash", "Flash"}, {"blur", "Blur"}, {"shake", "Shake"}};

/// Said when the playhead is on no video cut.
inline constexpr std::string_view FREEZE_OFF_CLIP = "Freeze frame works on a video clip — put the playhead on one.";
/// Said for a cut that is a screen of a lyric video.
inline constexpr std::string_view FREEZE_LYRIC = "A lyric video’s screens keep their clip.";
/// Said when the frame could not be read or stored.
inline constexpr std::string_view FREEZE_UNREAD = "The frame couldn't be read, so nothing was changed.";

/// The shown name of preset curve `id`; none for a name that is no preset.
[[nodiscard]] std::optional<std::string_view> curve_shown(std::string_view id);

/// The slider position (0 to 5) showing `speed` (clamped to 0.1 … 100).
[[nodiscard]] double slider_position(double speed);
/// The speed at slider position `p` (clamped to 0 … 5, rounded to hundredths of the scale), rounded half up to
/// hundredths.
[[nodiscard]] double speed_at_position(double p);

/// The text the merge keys of a clip's speed controls are built from: "cut-{index}" or "layer-{id}".
[[nodiscard]] std::string speed_key(const details::Target& target);

/// Twelve lowercase hexadecimal digits from the clock and a process-wide counter: names of media made from a clip.
[[nodiscard]] std::string hex12();

/// The clip at a constant `speed` (clamped to 0.1 … 100, hundredths; 1 takes speed, curve and pitch off). In an
/// own project a cut takes the length that plays the same source; elsewhere it keeps its length. With `merge_key`
/// quick repeats fold into one step (a dragged slider). Not a number, an effect or a picture: false.
bool set_clip_speed(Session& s, const details::Target& target, std::optional<std::string_view> merge_key, double speed);
/// The preset curve `preset` on the clip; none or a name that is no preset takes its curve off.
bool set_clip_curve(Session& s, const details::Target& target, std::optional<std::string_view> preset);
/// The clip's sound changes pitch with its speed (`on`) or keeps it.
bool set_clip_pitch(Session& s, const details::Target& target, bool on);
/// Cut `index` plays its footage from `start` seconds (within 0 and its room); repeats on one cut fold into one
/// step.
bool set_cut_start(Session& s, std::size_t index, double start);

/// The velocity ramp `preset` ("flash", "blur", "shake") on cut `index`: its curve and a hit effect where the curve
/// slows hardest, moved onto a music beat within half a second. Says why when there is no room for the effect.
bool start_velocity(Session& s, std::size_t index, std::string_view preset);

/// The clip the speed commands act on: the picked layer, else the picked cut; none with neither.
[[nodiscard]] std::optional<details::Target> speed_target(const SessionCore& s);

}  // namespace kavro_editor::editor::speed_tab
