#pragma once
// The small waveform pictures of the Audio tab's rows: a library item's own preview strip when the library has
// one, else a strip drawn from the sound file itself. Both are made on a job, a few at a time, and kept as textures
// for as long as the tab's state lives, so scrolling a long list never decodes on the UI thread.

#include <cstdint>
#include <filesystem>
#include <string_view>

#include "kavro_editor/editor/tile_shelf.h"
#include "kavro_media/peaks.h"

namespace kavro_editor::editor::audio::waves {

/// The strip's size in pixels: drawn at twice its 160 × 12 points for sharp edges.
inline constexpr std::uint32_t STRIP_W = 320;
inline constexpr std::uint32_t STRIP_H = 24;

/// What a strip is made from: a picture file of the library's previews, or a sound file.
struct WaveOf {
    enum class From : std::uint8_t { Picture, Sound };
    std::filesystem::path path;
    From from = From::Sound;
};

/// White bars over a clear ground, one per pixel column, each as tall as the loudest sample under it relative to
/// the loudest of the whole sound (at least one pixel where anything sounds). No pixels for empty peaks.
[[nodiscard]] tile_shelf::Picture strip_of(const kavro_media::peaks::Peaks& peaks, std::uint32_t width,
                                           std::uint32_t height);

/// The strip of `of`: the picture file decoded, or the sound decoded at a low rate and drawn with `strip_of`; no
/// pixels when it cannot be read. Any thread.
[[nodiscard]] tile_shelf::Picture strip(const WaveOf& of);

/// The rows' strips by key, made on the shelf's job as textures "ed-wave-{key}".
class Waves : public tile_shelf::Shelf<WaveOf> {
  public:
    Waves();
};

}  // namespace kavro_editor::editor::audio::waves
