// Writing media files: `VideoWriter` makes MP4, MOV or WebM files from RGBA frames with an optional mixed
// sound stream, named extra sound tracks and a cover; `Sound` encodes one sound stream; `write_sound` writes
// sound-only files (WAV, M4A, MP3, FLAC).
//
// Every failure is one sentence: "{stage}: {FFmpeg's description}" (`err`) or a plain sentence.
#pragma once

#include "kavro_media/error.h"
#include "kavro_media/yuv.h"

#include <tl/expected.hpp>

#include <atomic>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace kavro_media::encode {

/// The video encoder of an export.
struct VideoCodec {
    enum Value : std::uint8_t { H264, Hevc, Hevc10, Vp9, Av1, ProRes, ProResHq, ProRes4444 };
    Value value = H264;

    /// The codec of an export codec id: "hevc", "hevc10", "vp9", "av1", "prores", "prores_hq",
    /// "prores_4444"; any other id (the export uses "avc") is H.264.
    [[nodiscard]] static VideoCodec from_id(std::string_view id);
    /// FFmpeg's name of the encoder this codec asks for ("h264_videotoolbox", "libvpx-vp9", …).
    [[nodiscard]] std::string_view encoder_name() const;
    bool operator==(const VideoCodec&) const = default;
};

/// The frame rate of a file written from a clip or a project of `fps` frames per second, as a fraction:
/// 24000/1001, 30000/1001 or 60000/1001 within 0.001 of those rates, else the rate in thousandths.
[[nodiscard]] std::pair<std::int32_t, std::int32_t> rate_fraction(double fps);

/// Whether a video writer of this codec can be made on this computer: FFmpeg has its encoder, or, for H.264 and
/// HEVC, the software encoder the writer falls back to. Only a lookup in FFmpeg's encoder registry.
[[nodiscard]] bool can_encode(VideoCodec codec);

/// The encoder preference: 0 automatic, 1 hardware, 2 software. Written by the preferences, read when a
/// writer is created.
extern std::atomic<std::uint8_t> ENCODER_PREFERENCE;

/// The preference byte of the preference text: "hardware" 1, "software" 2, anything else 0.
[[nodiscard]] std::uint8_t encoder_preference_of(std::string_view text);

/// How a hardware-capable encoder is set up.
enum class EncoderMode : std::uint8_t { Automatic, HardwareOnly, SoftwareOnly };

enum class Container : std::uint8_t { Mp4, Mov, WebM };

/// The mixed sound stream of a video.
struct SoundSpec {
    std::int32_t rate = 48'000;
    std::uint16_t channels = 2;
};

/// What a video writer is asked for.
struct EncodeSpec {
    std::vector<std::string> track_names;  ///< extra named sound tracks (stems); used only with `sound`
    std::optional<std::string> cover;      ///< JPEG bytes of a cover picture (not in WebM)
    std::uint32_t cover_width = 0;
    std::uint32_t cover_height = 0;
    std::int32_t fps_num = 30;
    std::int32_t fps_den = 1;
    std::int64_t bitrate = 8'000'000;  ///< video bits per second
    double keyframe_seconds = 2.0;
    std::optional<SoundSpec> sound;  ///< absent for a silent file
    std::uint32_t width = 0;
    std::uint32_t height = 0;
    bool constant_bitrate = false;
    bool alpha = false;  ///< keep transparency (HEVC, VP9 and ProRes 4444 only)
    Container container = Container::Mp4;
    VideoCodec codec;
    /// Constant-quality factor for the software encoders (libx264, libx265, libvpx-vp9); replaces `bitrate`.
    std::optional<int> crf;
    /// The encoder's threads (0: the encoder's own choice); FFmpeg's one when none. Recordings use them so that a
    /// frame is encoded while the next ones come.
    std::optional<int> threads;
    /// MP4 or MOV written as a run of self-contained fragments, one from each keyframe, each on the disk once it
    /// is complete: a file cut short (the program killed, the disk full) still plays up to its last whole
    /// fragment. For recordings; an export writes one index at the end.
    bool fragmented = false;
    /// Pictures encoded to be decoded fast rather than small, at the same bit rate: where the platform encodes in
    /// software, its encoder's fast-decoding tuning (no CABAC, no deblocking, no weighted prediction). For the
    /// playback copies, which exist to be decoded by the preview.
    bool fast_decode = false;
};

/// Where encoded packets go: one opened output file. Owned by a writer or by `write_sound`.
class Output;

/// Global headers: MP4 and MOV want the codec set-up in the file header, not in the stream.
enum class Headers : std::uint8_t { InStream, Global };

/// One sound stream encoder. Samples are planar 32-bit floats in −1…1.
class Sound {
  public:
    /// Adds a stream to `out` and opens its encoder by format name: "aac", "mp3", "flac", "opus", anything
    /// else 16-bit PCM.
    [[nodiscard]] static tl::expected<Sound, MediaError> open(Output& out, std::int32_t rate, std::uint16_t channels,
                                                              Headers headers, std::string_view format);
    Sound(Sound&&) noexcept;
    Sound& operator=(Sound&&) noexcept;
    ~Sound();

    /// Queues one slice per channel (the first slice feeds channels without one) and encodes every whole frame.
    [[nodiscard]] tl::expected<void, MediaError> push(Output& out, std::span<const std::span<const float>> channels);
    /// Encodes what is queued as one last, shorter frame and drains the encoder.
    [[nodiscard]] tl::expected<void, MediaError> finish(Output& out);

    [[nodiscard]] int frame_size() const;
    /// Sets the stream's "title" and "handler_name".
    void set_title(std::string_view title);

    struct Impl;

  private:
    explicit Sound(std::unique_ptr<Impl> impl);
    std::unique_ptr<Impl> impl_;
};

/// The byte order of the pixels `VideoWriter::push_pixels` takes: RGBA, or the blue-green-red-unused of the X
/// server's and PipeWire's screen pictures.
enum class PixelOrder : std::uint8_t { Rgba, Bgrx };

/// Writes one video file. Used by one thread, but for its sound streams: each may be pushed on a thread of its own
/// while frames are pushed (their packets reach the file in turn). `finish` once every push has returned; it must
/// succeed for the file to be complete.
class VideoWriter {
  public:
    /// Creates the file, sets up the encoders and writes the header.
    [[nodiscard]] static tl::expected<VideoWriter, MediaError> create(const std::filesystem::path& path,
                                                                      const EncodeSpec& spec);
    VideoWriter(VideoWriter&&) noexcept;
    VideoWriter& operator=(VideoWriter&&) noexcept;
    ~VideoWriter();

    /// Encodes one frame: exactly `width` × `height` × 4 RGBA bytes, rows packed. Frames get consecutive times.
    [[nodiscard]] tl::expected<void, MediaError> push_frame(std::span<const std::uint8_t> rgba);
    /// Encodes one frame of `width` × `height` pixels in `order`, `stride` bytes a row (at least `width` × 4):
    /// a grabbed screen picture as it came, converted once into the encoder's format.
    [[nodiscard]] tl::expected<void, MediaError> push_pixels(std::span<const std::uint8_t> pixels, std::size_t stride,
                                                             PixelOrder order);

    /// Whether `push_planes` takes frames: the encoder itself reads 8-bit 4:2:0 (H.264, VP9, AV1 software encoders).
    [[nodiscard]] bool takes_planes() const;
    /// Encodes one frame given as 8-bit 4:2:0 planes in `space()` (Y, then U, then V, rows packed, as
    /// `decode::Planes` holds them), skipping the RGBA conversion. Only when `takes_planes()`.
    [[nodiscard]] tl::expected<void, MediaError> push_planes(std::span<const std::uint8_t> yuv);
    /// `push_planes` of bytes the writer may hold: an encoder reading 4:2:0 planes as they are reads them in place, and
    /// lets them go once it is done (the bytes are not copied first).
    [[nodiscard]] tl::expected<void, MediaError> push_planes(std::shared_ptr<const std::vector<std::uint8_t>> yuv);
    /// The Y'CbCr space the file is written in and tagged with: `yuv::read_as` of its size with nothing named, so
    /// that a reader ignoring the tags reads the same colours. `push_frame` converts into it.
    [[nodiscard]] const yuv::Space& space() const;

    /// Flushes every encoder and writes the trailer. The writer is spent afterwards, whatever the result.
    [[nodiscard]] tl::expected<void, MediaError> finish();

    /// The output that `sound` and `tracks` push into.
    [[nodiscard]] Output& output();
    /// The mixed sound stream, when `EncodeSpec::sound` asked for one.
    [[nodiscard]] Sound* sound();
    /// One stream per name of `track_names`, in that order.
    [[nodiscard]] std::span<Sound> tracks();
    /// FFmpeg's name of the video encoder in use.
    [[nodiscard]] const std::string& encoder_name() const;

    struct Impl;
    /// The writer's state, for the library's own code that hands decoded pictures between reader and writer.
    [[nodiscard]] Impl& impl() { return *impl_; }

  private:
    explicit VideoWriter(std::unique_ptr<Impl> impl);
    std::unique_ptr<Impl> impl_;
};

/// Writes a sound-only file: kind "wav", "m4a", "mp3" or "flac" (any other kind gives WAV); at most the first
/// two channel lists are used.
[[nodiscard]] tl::expected<void, MediaError> write_sound(const std::filesystem::path& path, std::string_view kind,
                                                         const std::vector<std::vector<float>>& channels,
                                                         std::int32_t rate);

}  // namespace kavro_media::encode
