// The export window driven to the end from a GUI test, and the level of the sound it wrote, decoded back.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "kavro_editor/app/app.h"
#include "kavro_editor/editor/export_window.h"
#include "kavro_editor/editor/state.h"
#include "kavro_os/process.h"
#include "support/frames_until.h"

namespace support {

/// Exports the open project into `dir` through the export window (`frame` draws a frame, `click` presses the
/// labelled button and draws one) and gives back the written video; empty when none was written. A test that reads
/// only the sound gives a small `resolution` ("480p"): the pictures' size changes nothing it checks, and encoding
/// them at the project's is most of an export's time under the sanitizers.
template <class Frame, class Click>
std::filesystem::path export_into(kavro_editor::app::KavroApp& app, const std::filesystem::path& dir, Frame frame,
                                  Click click, std::string_view resolution = {}) {
    std::filesystem::create_directories(dir);
    kavro_editor::editor::export_window::open(app.editor_services());
    frame();
    app.editor()->export_win->folder = dir;
    if (!resolution.empty()) app.editor()->export_win->settings.resolution = std::string(resolution);
    frame();
    click("Export");
    EXPECT_TRUE(frames_until(
        frame, [&] { return !app.editor()->export_win->running; }, std::chrono::minutes(5)))
        << "the export ended";
    frame();
    auto& result = app.editor()->export_win->result;
    EXPECT_TRUE(result && result->has_value()) << (result && !result->has_value() ? result->error().message : "");
    click("Done");
    std::error_code ec;
    for (const auto& e : std::filesystem::directory_iterator(dir, ec)) {
        if (e.path().extension() == ".mp4") return e.path();
    }
    return {};
}

/// The root mean square of each channel of a file's sound over the middle half of the file, decoded to 48 kHz
/// stereo.
inline std::pair<double, double> channel_rms(const std::filesystem::path& file) {
    const auto out =
        kavro_os::process::run_output({"ffmpeg", "-hide_banner", "-loglevel", "error", "-nostdin", "-i", file.string(),
                                       "-vn", "-ac", "2", "-ar", "48000", "-f", "f32le", "-"},
                                      16 << 20);
    EXPECT_TRUE(out && out->exit_code == 0) << "ffmpeg could not decode " << file;
    if (!out) return {0, 0};
    std::vector<float> samples(out->out.size() / sizeof(float));
    std::memcpy(samples.data(), out->out.data(), samples.size() * sizeof(float));
    const std::size_t frames = samples.size() / 2;
    const std::size_t from = frames / 4, to = frames * 3 / 4;
    double l = 0, r = 0;
    for (std::size_t i = from; i < to; ++i) {
        l += double(samples[2 * i]) * samples[2 * i];
        r += double(samples[2 * i + 1]) * samples[2 * i + 1];
    }
    const double n = std::max<double>(1, double(to - from));
    return {std::sqrt(l / n), std::sqrt(r / n)};
}

/// A level ratio in decibels (at least -240).
inline double db(double ratio) { return 20 * std::log10(std::max(ratio, 1e-12)); }

}  // namespace support
