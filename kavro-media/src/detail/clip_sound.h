// The sound a clip tool copies into the new file it writes from a clip: the clip's sound at 48 kHz, at most two
// channels, brought to a fixed length, and pushed to the writer a second at a time.
#pragma once

#include <atomic>
#include <cstddef>
#include <filesystem>
#include <optional>
#include <vector>

#include <tl/expected.hpp>

#include "kavro_media/encode.h"
#include "kavro_media/error.h"

namespace kavro_media::detail {

inline constexpr std::int32_t CLIP_SOUND_RATE = 48'000;

/// How a clip tool writes its new file: `width` × `height` at `fps` (as its fraction), `bits_per_pixel` bits per
/// pixel and frame within [`min_bitrate`, `max_bitrate`], a key frame every `key_seconds`.
struct CopyVideo {
    std::uint32_t width = 2;
    std::uint32_t height = 2;
    double fps = 30;
    double bits_per_pixel = 0.2;
    double min_bitrate = 0;
    double max_bitrate = 0;
    double key_seconds = 0.5;
};
[[nodiscard]] encode::EncodeSpec copy_spec(const CopyVideo& video);

/// The sound of `source`, each channel cut or filled with silence to `samples`, reversed when `backwards`; none
/// when the clip has no readable sound.
[[nodiscard]] std::optional<std::vector<std::vector<float>>> clip_sound(const std::filesystem::path& source,
                                                                        std::size_t samples, bool backwards);

/// Pushes `sound` in one-second blocks, all channels of a block together: its samples [`from`, `to`) (to its end at
/// most). `stop`, when given, is read before each block and ends the push with `stopped`.
[[nodiscard]] tl::expected<void, MediaError> push_clip_sound(encode::VideoWriter& writer,
                                                             const std::vector<std::vector<float>>& sound,
                                                             const std::atomic<bool>* stop, const MediaError& stopped,
                                                             std::size_t from = 0,
                                                             std::size_t to = static_cast<std::size_t>(-1));

}  // namespace kavro_media::detail
