// The frame length SCC files count in, shared by the SCC reader and writer.
#pragma once

#include "vellumrig_time/time.h"

namespace vellumrig_captions::detail {

/// One frame at 30000/1001 frames per second, in ticks.
inline constexpr vellumrig_time::Tick SCC_FRAME_TICKS = 8'475'667'200;

}  // namespace vellumrig_captions::detail
