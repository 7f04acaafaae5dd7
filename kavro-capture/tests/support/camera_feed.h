// A stand-in camera for tests: a lavfi graph of one colour at 30 pictures a second, paced like a real camera,
// opened through the same input path a V4L2 device takes (no camera exists on the test machines).
#pragma once

#include "kavro_capture/camera.h"

#include <fmt/format.h>

#include <cstdint>
#include <string_view>

namespace kavro_capture_testing {

inline kavro_capture::camera::Input camera_feed(std::string_view colour, std::uint32_t width, std::uint32_t height) {
    return {"lavfi", fmt::format("color=c={}:size={}x{}:rate=30,format=yuv420p,realtime", colour, width, height), {}};
}

}  // namespace kavro_capture_testing
