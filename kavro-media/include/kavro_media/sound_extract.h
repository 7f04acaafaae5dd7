// Taking the sound of a video as a WAV file: the refusals with their sentences, the 16-bit WAV writer and the
// title of the taken sound.
//
// The sound-processing library has no extraction module yet; this is the part of it the media layer needs,
// written to move there unchanged.
#pragma once

#include <tl/expected.hpp>

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace kavro_media::sound_extract {

/// Why sound cannot be taken from a video.
enum class Why : std::uint8_t { NotVideo, NoSound, Unreadable, TooShort, TooLong };

/// The sentence of a refusal ("Too long — at most 15 minutes of sound").
[[nodiscard]] std::string words(Why why);

/// Longest sound taken, in seconds (15 minutes).
inline constexpr double MAX_SECONDS = 900;

/// True when the name's extension (ASCII case ignored) is mp4, m4v, mov, mkv, avi or webm.
[[nodiscard]] bool is_video_name(std::string_view name);

/// A taken sound.
struct TakenSound {
    std::string wav;  ///< a complete 16-bit PCM WAV file
    double seconds = 0;
    std::uint16_t channels = 0;
    std::uint32_t rate = 0;  ///< at most 48,000
};

/// Checks the length and writes the first two channels as a WAV, bringing rates above 48,000 down to 48,000.
[[nodiscard]] tl::expected<TakenSound, Why> take(std::vector<std::vector<float>> channels, std::uint32_t rate,
                                                 std::optional<double> known_duration);

/// The bytes of a canonical 44-byte-header 16-bit PCM WAV of the channels (all as long as the first).
[[nodiscard]] std::string wav16(const std::vector<std::vector<float>>& channels, std::uint32_t rate);

/// "{stem} (audio)", the stem cut to 180 UTF-16 units (the whole name when the stem is empty).
[[nodiscard]] std::string title_of(std::string_view name);

}  // namespace kavro_media::sound_extract
