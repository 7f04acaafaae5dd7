// What drawing frames cost: the seconds each step took and how the frames were drawn.
#pragma once

#include <cstdint>

namespace kavro_render::frames {

/// Where drawn frames spent their time, in seconds of each step, and which way they were drawn.
struct Timing {
    std::int64_t frames = 0;               ///< frames drawn
    double read = 0;                       ///< decoding and fetching pictures
    double plan = 0;                       ///< planning frames
    double draw = 0;                       ///< composing frames (without waiting for pictures)
    double upload = 0, gpu = 0, copy = 0;  ///< the GPU renderer's own counters
    std::int64_t cpu_frames = 0;           ///< frames drawn on the CPU
    std::int64_t plane_frames = 0;         ///< of those, frames passed in 4:2:0 without colour conversion
    /// Frames split between the two: the picture at the bottom passed in 4:2:0 without colour conversion, only the
    /// layers over it drawn on the GPU.
    std::int64_t split_frames = 0;
    /// Of the frames drawn on the CPU, those laid around or into the corners of a scaled or framed picture over a
    /// ground (and the layers under it) that the GPU drew for them: a frame of the ground kept from before counts
    /// with the frames drawn on the CPU alone.
    std::int64_t ground_frames = 0;

    /// Adds the seconds and frames of other drawn frames.
    Timing& operator+=(const Timing& o) {
        frames += o.frames;
        read += o.read;
        plan += o.plan;
        draw += o.draw;
        upload += o.upload;
        gpu += o.gpu;
        copy += o.copy;
        cpu_frames += o.cpu_frames;
        plane_frames += o.plane_frames;
        split_frames += o.split_frames;
        ground_frames += o.ground_frames;
        return *this;
    }
};

}  // namespace kavro_render::frames
