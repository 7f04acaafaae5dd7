// A 1080p screen recording for the benchmarks, made once in the temporary folder: a test picture, a pointer gliding
// about and clicking every 2 s, and a key pressed every second.
#pragma once

#include "kavro_os/process.h"
#include "kavro_test/ffmpeg.h"

#include <fmt/format.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <string>
#include <string_view>

namespace kavro_render::bench {

/// The folder holding `media/rec.mp4` and its pointer track, `seconds` long at `rate`; empty when ffmpeg failed.
inline std::filesystem::path screen_recording(std::string_view name, int seconds, int rate) {
    namespace fs = std::filesystem;
    const fs::path folder = fs::temp_directory_path() / std::string(name);
    fs::create_directories(folder / "media");
    if (!fs::exists(folder / "media" / "rec.mp4")) {
        const auto done = kavro_os::process::run_output(
            kavro_test::ffmpeg::reproducible(
                {"ffmpeg", "-hide_banner", "-loglevel", "error", "-nostdin", "-y", "-f", "lavfi", "-i",
                 fmt::format("testsrc2=size=1920x1080:rate={}:duration={}", rate, seconds), "-c:v", "libx264",
                 "-preset", "ultrafast", "-pix_fmt", "yuv420p", (folder / "media" / "rec.mp4").string()}),
            1 << 16);
        if (!done || done->exit_code != 0) return {};
    }
    std::string samples, keys;
    for (int i = 0; i <= seconds * 60; ++i) {
        const double t = i / 60.0;
        const bool down = std::fmod(t, 2.0) > 1.9;
        samples += fmt::format("{}[{:.4f},{:.1f},{:.1f},{}]", i ? "," : "", t, 960 + 700 * std::sin(t * 0.9),
                               540 + 380 * std::cos(t * 1.3), down ? 1 : 0);
    }
    for (int s = 0; s < seconds; ++s) keys += fmt::format("{}[{}.2,\"K\",1]", s ? "," : "", s);
    std::ofstream(folder / "media" / "rec.pointer.json", std::ios::trunc)
        << fmt::format(R"({{"v":2,"hz":60,"size":[1920,1080],"scale":1,"samples":[{}],"keys":[{}]}})", samples, keys);
    return folder;
}

}  // namespace kavro_render::bench
