// The entry of the media back end: the one-time FFmpeg set-up, which files are accepted as pictures or
// videos, the probe that turns an accepted file into its facts, first frames and thumbnail data URLs.
#pragma once

#include "kavro_media/picture.h"

#include <tl/expected.hpp>

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace kavro_media::probe {

/// The one-time set-up (quiet logging, devices registered). Safe from any thread, any number of times;
/// every operation that opens an FFmpeg context runs it first.
void init();

/// Whether this build of FFmpeg has an encoder (or a decoder) of this name ("libx264", "aac", "h264"); runs `init`.
[[nodiscard]] bool has_encoder(const std::string& name);
[[nodiscard]] bool has_decoder(const std::string& name);

/// What a file name says about a file: a video or a picture, and the canonical extension
/// ("jpg", "png", "webp", "mp4", "mov" or "webm").
struct FileKind {
    bool video = false;
    std::string_view ext;
    bool operator==(const FileKind&) const = default;
};

/// The kind by the extension of the last path component (ASCII case ignored); none for other extensions,
/// names without one (".png", "archive") and paths without a file name.
[[nodiscard]] std::optional<FileKind> kind_by_name(const std::filesystem::path& path);

/// The facts of an accepted picture or video.
struct MediaFacts {
    std::optional<double> duration;  ///< seconds; videos only
    std::optional<double> fps;       ///< average frame rate; videos only, absent when unknown or out of range
    std::string_view ext;            ///< canonical extension
    std::uint32_t width = 0;         ///< upright width (a video rotated by 90 or 270 has its sides exchanged)
    std::uint32_t height = 0;
    bool video = false;
    bool audio = false;  ///< videos only: the file has a sound stream
    bool operator==(const MediaFacts&) const = default;
};

/// Why a file is refused.
enum class ProbeError { Unsupported, TooLarge, UnreadableVideo, UnreadablePicture };

/// The sentence shown for a refusal.
[[nodiscard]] std::string_view sentence(ProbeError e);

/// Largest file the editor takes as a picture or video, in bytes (250 MiB).
inline constexpr std::uint64_t MAX_MEDIA_BYTES = 262'144'000;

/// Checks and probes a picked file. Pictures are read by header only; a video must decode its first frame.
[[nodiscard]] tl::expected<MediaFacts, ProbeError> probe(const std::filesystem::path& path);

/// The (width, height) a picture or video is shown at, a video's turn applied, from its header alone: nothing is
/// decoded, so this is far cheaper than `probe` (for a 1080p H.264 clip it skips a second opening and a decoded
/// frame) and a video whose frames do not decode may still have a size. None for a file `probe` would refuse
/// before decoding (kind, size, unreadable header).
[[nodiscard]] std::optional<std::pair<std::uint32_t, std::uint32_t>> shown_size(const std::filesystem::path& path);

/// The frame at time 0 of a video, upright, fitted into a `box` × `box` square without enlarging
/// (software decoding). None on any failure.
[[nodiscard]] std::optional<picture::Picture> first_frame(const std::filesystem::path& path, std::uint32_t box);

/// "data:image/jpeg;base64,…" of a JPEG (quality 70) fitted into 320 × 320; none on any failure.
[[nodiscard]] std::optional<std::string> thumbnail_data_url(const std::filesystem::path& path, const MediaFacts& facts);

/// The bytes of a "data:…;base64," URL (standard alphabet, canonical padding, white space around the payload
/// trimmed); none for anything else.
[[nodiscard]] std::optional<std::vector<std::uint8_t>> data_url_bytes(std::string_view text);

}  // namespace kavro_media::probe
