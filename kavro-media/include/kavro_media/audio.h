// Sound of media files: decoding to float samples at a rate over a span, stream facts, track labels,
// language names and the beats of a music file.
#pragma once

#include "kavro_media/error.h"

#include <tl/expected.hpp>

#include "kavro_media/peaks.h"

#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace kavro_media::audio {

/// Decoded sound: one list of 32-bit float samples per channel (1 mono, or 2: left, right).
struct Sound {
    std::vector<std::vector<float>> channels;
    std::uint32_t rate = 0;  ///< samples per second
    bool operator==(const Sound&) const = default;
};

/// A stream's sample rate, length and the channels it decodes to.
struct SoundInfo {
    std::uint32_t rate = 0;
    std::optional<double> duration;  ///< seconds; absent when neither the stream nor the file knows it
    std::uint16_t channels = 1;      ///< as `decode_sound_track` gives them: 1, or 2 for two or more
    bool operator==(const SoundInfo&) const = default;
};

/// Seconds from the start of the sound stream: (start, end).
using Span = std::pair<double, double>;

/// Decodes the sound of a file to planar float at `rate`, mono or stereo. With a span the result covers
/// exactly that span (zeros where the stream has no sound); without one the whole stream. `track` picks the
/// k-th sound stream (counted from 0), else the best one. None when the file has no sound stream.
[[nodiscard]] tl::expected<std::optional<Sound>, MediaError> decode_sound_track(const std::filesystem::path& path,
                                                                                std::optional<Span> span,
                                                                                std::uint32_t rate,
                                                                                std::optional<std::size_t> track);

/// Receives decoded sound block by block: one span per channel, all of one length, valid during the call.
using BlockSink = std::function<void(std::span<const std::span<const float>> channels)>;

/// Decodes the whole sound stream as `decode_sound_track` does without a span, but hands the samples to
/// `sink` in blocks instead of keeping them (long files in little memory). The channel count (1 or 2), or
/// none when the file has no sound stream.
[[nodiscard]] tl::expected<std::optional<std::uint16_t>, MediaError> stream_sound_track(
    const std::filesystem::path& path, std::uint32_t rate, std::optional<std::size_t> track, const BlockSink& sink);

/// The peaks of the whole sound stream at `rate`, buckets of `bucket_seconds`: what `compute_peaks` gives of
/// `decode_sound_track` without a span, read block by block, so that an hour of sound costs its peaks, not its
/// samples. None when the file has no sound stream.
[[nodiscard]] tl::expected<std::optional<peaks::Peaks>, MediaError> file_peaks(
    const std::filesystem::path& path, std::uint32_t rate, double bucket_seconds,
    std::optional<std::size_t> track = std::nullopt);

/// Facts of the best sound stream (or of the `track`-th, as `decode_sound_track` picks it); none when there is none
/// or its rate is 0.
[[nodiscard]] tl::expected<std::optional<SoundInfo>, MediaError> sound_info(
    const std::filesystem::path& path, std::optional<std::size_t> track = std::nullopt);

/// One label per sound stream in stream order ("Track 2 · Director · German · Stereo"); empty when the file
/// cannot be opened or has no sound.
[[nodiscard]] std::vector<std::string> sound_tracks(const std::filesystem::path& path);

/// The English name of a lower-case ISO 639-1 or 639-2 code of the common languages; none for others.
[[nodiscard]] std::optional<std::string_view> language_name(std::string_view code);

/// The beat grid of a music file (seconds); none when it has no decodable sound.
[[nodiscard]] std::optional<std::vector<double>> file_beats(const std::filesystem::path& path);

}  // namespace kavro_media::audio
