// The edits of a screen recording's camera layer, the bubble over the screen: its shape, size and place in the
// frame, its margin, mirror and shrinking while the screen zooms, its border and its shadow. Each is one undoable
// step of the layer's kept keys; a slider's repeats within 1.5 s fold into one.
#pragma once

#include "kavro_editor/editor/session_clips.h"
#include "kavro_editor/editor/target.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

namespace kavro_editor::editor::camera_look {

/// The nine places of the bubble, in grid order (row × 3 + column).
inline constexpr std::array<std::string_view, 9> PLACES{"top-left", "top",         "top-right", "left",        "centre",
                                                        "right",    "bottom-left", "bottom",    "bottom-right"};

/// The bubble's shape chips.
enum class Shape : std::uint8_t { Circle = 0, Rounded = 1, Square = 2 };

/// What the camera page shows of a camera layer.
struct CameraState {
    Shape shape = Shape::Square;
    double scale = 1;        ///< 1 without a transform
    bool placed = false;     ///< the layer has a transform of its own
    double margin = 4;       ///< percent, 4 without a "camera" object
    bool shrink = false;     ///< smaller while the screen zooms; off without a "camera" object
    bool mirror = false;     ///< flipped left to right
    bool border = false;     ///< the layer has a readable mask stroke
    std::string border_hex;  ///< "#RRGGBB" of the stroke ("#FFFFFF" without one)
    double border_width = 30;
    bool shadow = false;
    std::optional<std::size_t> place;  ///< the nearest place; none without a transform
    double frame_ratio = 16.0 / 9.0;   ///< the project frame's width over its height
};

/// The state of layer `target`; none for another target or a layer that is gone.
[[nodiscard]] std::optional<CameraState> camera_state(const SessionClips& session, const details::Target& target);
/// Where the layer's centre goes for place `place` (an index of `PLACES`) with `margin` percent: the transform's
/// "x" and "y", the crop's offset allowed for. None for a layer that is gone or an index past the places.
[[nodiscard]] std::optional<std::pair<double, double>> place_position(const SessionClips& session,
                                                                      const details::Target& target, std::size_t place,
                                                                      double margin);

/// "Camera shape": the mask rewritten whole for the shape.
bool set_shape(SessionClips& session, const details::Target& target, Shape shape);
/// "Camera size": the transform's scale, `percent` ÷ 100; the centre stays.
bool set_size(SessionClips& session, const details::Target& target, double percent);
/// "Camera place": the layer moved to a place at its margin; each place folds its repeats under its own key.
bool set_place(SessionClips& session, const details::Target& target, std::size_t place);
/// "Camera margin": the margin, the layer moved to its nearest place (bottom left without one) at that margin.
bool set_margin(SessionClips& session, const details::Target& target, double margin);
/// "Camera mirror": the left-to-right mirror turned over, a vertical flip cleared.
bool toggle_mirror(SessionClips& session, const details::Target& target);
/// "Camera while zoomed": shrinking while the screen zooms turned over, the margin kept.
bool toggle_shrink(SessionClips& session, const details::Target& target);
/// "Camera border": a white 12-point border on (a square mask first when the layer has none), or off.
bool set_border(SessionClips& session, const details::Target& target, bool on);
/// "Border colour": the border's colour text as given; nothing without a border.
bool set_border_colour(SessionClips& session, const details::Target& target, std::string_view colour);
/// "Border width": the border's width, a whole number; nothing without a border.
bool set_border_width(SessionClips& session, const details::Target& target, double width);
/// "Camera shadow": the standard shadow of the masked picture on (a square mask first when the layer has none),
/// or off.
bool set_shadow(SessionClips& session, const details::Target& target, bool on);

}  // namespace kavro_editor::editor::camera_look
