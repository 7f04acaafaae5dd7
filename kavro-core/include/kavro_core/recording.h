// What ties the clips of one screen recording together, and the first look of its camera layer: the camera
// picture cut to a square and put where the camera bubble sat over the screen while recording.
#pragma once

#include "kavro_core/json.h"

#include <string_view>

namespace kavro_core::recording {

/// Where the bubble was over the recorded picture: its centre as fractions of the picture (0 at the left or top
/// edge) and its side as a fraction of the picture's width.
struct BubblePlace {
    double x = 0.5;
    double y = 0.5;
    double side = 0.2;
};

/// The first keys of a camera layer, in this order: "crop" (a centred square of the camera picture), "transform"
/// (the layer scaled and moved to the bubble in a frame of aspect `frame_aspect` where the recording of aspect
/// `screen_aspect` is fitted), "mask" for the shapes "circle" and "rounded" (none for any other), and "flip" when
/// mirrored. A number that comes out non-finite is written as null.
[[nodiscard]] json::Object camera_look(const BubblePlace& bubble, std::string_view shape, bool mirror,
                                       double screen_aspect, double frame_aspect, double camera_width,
                                       double camera_height);

/// Sets the clip's "recording" key to `name`, in its place when it is there, else at the end.
void mark(json::Object& clip, std::string_view name);
void mark(json::Kept& clip, std::string_view name);

}  // namespace kavro_core::recording
