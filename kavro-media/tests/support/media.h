// Media made at test time: short clips, sounds and pictures written by the ffmpeg tool into a cache folder of
// the build (made once, shared by every test process), and fresh scratch folders.
#pragma once

#include <atomic>
#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

namespace media_test {

/// A cancel flag that is never set, for the tools that take one.
inline std::atomic<bool> NOT_CANCELLED{false};

/// The file `name` in the cache, made by `ffmpeg <args> <file>` when missing, its encoders on one thread (the same
/// bytes on any machine). Fails the test when it cannot be made.
std::filesystem::path make(std::string_view name, const std::vector<std::string>& args);

/// A new empty folder under the system's temporary folder, removed when the process ends.
std::filesystem::path scratch();

/// Writes bytes to a file.
void write(const std::filesystem::path& path, std::string_view bytes);
/// The bytes of a file; empty when it cannot be read.
std::string read(const std::filesystem::path& path);

/// A copy of `source` whose video stream carries a display matrix for `degrees` (the upright turn).
std::filesystem::path rotated(const std::filesystem::path& source, int degrees);

// The common clips.
std::filesystem::path h264_aac();    ///< 320x240, 30 fps, 2 s, GOP 15, stereo 440/660 Hz sines at 48 kHz
std::filesystem::path vp9_opus();    ///< 321x241, 25 fps, 1 s, WebM
std::filesystem::path hevc();        ///< 320x240, 1 s, hvc1, no sound
std::filesystem::path prores_pcm();  ///< 320x240, 1 s, MOV, PCM sound
std::filesystem::path av1();         ///< 160x120, 0.5 s
std::filesystem::path vfr();         ///< irregular frame times
std::filesystem::path silent();      ///< video without sound
std::filesystem::path two_tracks();  ///< two sound streams; the second titled "Director", German
std::filesystem::path tone_wav();    ///< 2 s stereo 48 kHz
std::filesystem::path picture(std::string_view name, int width, int height);  ///< by extension png/jpg/webp
std::filesystem::path gif();                                                  ///< animated, 64x48, 10 frames

}  // namespace media_test
