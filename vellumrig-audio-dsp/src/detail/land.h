// Setting a smoothed parameter's target, at once or over its ramp, shared by the effects.
#pragma once

#include "vellumrig_audio_dsp/smooth.h"

namespace vellumrig_audio_dsp::detail {

/// Aims `s` at `target`; with `snap`, it is there at once instead of ramping.
inline void land(smooth::Smoothed& s, double target, bool snap) {
    s.set_target(target);
    if (snap) s.snap();
}

}  // namespace vellumrig_audio_dsp::detail
