// The video frame reader: the picture of one clip at any time, upright, as RGBA at a chosen output size, its
// colours read in the space its tags and size give (`yuv::read_as`).
// It decides when to seek and when to decode forward, keeps the last two decoded frames and converts only
// the frame asked for.
#pragma once

#include "kavro_media/error.h"
#include "kavro_media/yuv.h"

#include <tl/expected.hpp>

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <utility>
#include <vector>

namespace kavro_media::decode {

/// One converted picture.
struct Frame {
    std::vector<std::uint8_t> rgba;  ///< RGBA, rows packed, top row first, already upright
    double time = 0;                 ///< seconds from the stream's start
    std::uint64_t serial = 0;        ///< number of pictures converted by the reader so far (1 for the first)
    std::uint32_t width = 0;
    std::uint32_t height = 0;
    bool operator==(const Frame&) const = default;
};

/// A decoded picture as 8-bit 4:2:0 planes, in the space they were asked in: the Y plane (width × height bytes),
/// then U and V ((width + 1) / 2 × (height + 1) / 2 bytes each), rows packed.
struct Planes {
    std::vector<std::uint8_t> bytes;
    double time = 0;  ///< seconds from the stream's start
    std::uint32_t width = 0;
    std::uint32_t height = 0;
    bool operator==(const Planes&) const = default;
};

/// How a reader decodes: hardware first where the platform has a decoder device (software otherwise), or
/// software only (small pictures: first frames, probing, thumbnails).
enum class Decoding { Preferred, SoftwareOnly };

/// How a reader scales a picture to its output size: each pixel with its own chroma, interpolated (`Full`), or each
/// chroma sample shared by two neighbouring pixels of a row (`Preview`: the picture of a player, far cheaper to make
/// and hard to tell apart at the sizes a player shows; a 1080p frame read at 848 × 477 in 1.9 ms against 7.7).
enum class Scaling : std::uint8_t { Full, Preview };

/// Pictures decoded from one video file, kept by their time so that another look at a stretch of the clip already
/// decoded (a seek back near the last one, scrubbing over it, a pause after playback) is answered without decoding
/// from the key frame again. Shared by the readers of that file that decode alike (thread-safe). The least recently
/// used pictures go first when the byte budget is exceeded, and everything goes while the machine is short of memory.
/// A picture is answered only when the reader that decoded it also decoded the one after it with nothing skipped in
/// between, so an answer is always the picture the file shows at that time.
class DecodedFrames {
  public:
    /// A cache of at most `budget_bytes` of decoded pictures (0 keeps nothing).
    explicit DecodedFrames(std::size_t budget_bytes);
    ~DecodedFrames();
    DecodedFrames(const DecodedFrames&) = delete;
    DecodedFrames& operator=(const DecodedFrames&) = delete;

    /// Changes the budget; a smaller one lets the least recently used pictures go now.
    void set_budget(std::size_t budget_bytes);
    /// Lets every picture go.
    void clear();
    [[nodiscard]] std::size_t bytes() const;
    [[nodiscard]] std::size_t size() const;
    /// Times answered from the cache so far.
    [[nodiscard]] std::uint64_t hits() const;

    struct Impl;
    [[nodiscard]] Impl& impl() { return *impl_; }

  private:
    std::unique_ptr<Impl> impl_;
};

/// Reads the pictures of one video file. Used by one thread at a time; owners that share one guard it.
class VideoReader {
  public:
    /// Opens the file's best video stream. The output size is the upright picture fitted into
    /// `max_width` × `max_height`, never enlarged. FFmpeg's error when the file cannot be read.
    [[nodiscard]] static tl::expected<VideoReader, MediaError> open(const std::filesystem::path& path,
                                                                    std::uint32_t max_width, std::uint32_t max_height,
                                                                    Decoding decoding);

    VideoReader(VideoReader&&) noexcept;
    VideoReader& operator=(VideoReader&&) noexcept;
    ~VideoReader();

    /// The picture shown at `t` seconds (negative and NaN count as 0): the last frame whose time is at most
    /// t + 1 ms, or the first frame when none is that early. Valid until the next call on the reader; none
    /// when no picture could be produced.
    [[nodiscard]] const Frame* frame_at(double t);

    /// The picture `frame_at(t)` gives, handed over to the caller instead of kept by the reader: converted into
    /// `buffer` (reused when it has the picture's size), or moved out when the reader holds that picture already.
    /// Saves a copy for a caller that keeps the picture. None when no picture could be produced.
    [[nodiscard]] std::optional<Frame> take_at(double t, std::vector<std::uint8_t> buffer = {});

    /// A picture to show at once while the one at `t` still has to be decoded (after a seek, or far ahead of the
    /// current one): the nearest picture ready before `t` since the key frame before it (the current one, or one kept),
    /// else that key frame, decoded alone on a decoder of its own, with the reader left standing there so that
    /// `frame_at(t)` decodes on from it with no second seek. Converted into `buffer` like `take_at`. None when the
    /// exact picture comes as quickly (decoded or kept already, or a few frames ahead) or when no stand-in can be had
    /// (the file's first packet there is no key frame): the caller asks `frame_at`.
    [[nodiscard]] std::optional<Frame> stand_in(double t, std::vector<std::uint8_t> buffer = {});

    /// Decoding towards a time gives up once `stop` answers true (it is asked before each picture is decoded): that
    /// call gives no picture, and the reader stays where it stopped, ready for any time. Null: never.
    void stop_when(std::function<bool()> stop);

    /// The picture `frame_at(t)` would give, as the decoder's own 4:2:0 planes, when that is the same picture in
    /// `space`: a software-decoded 8-bit 4:2:0 stream read in that space (`yuv::read_as` of its tags and size),
    /// upright, decoded at exactly the output size. None otherwise (the caller takes `frame_at`). Skips both
    /// colour conversions of an unchanged frame. The planes are copied into `buffer` (its memory reused when it is
    /// large enough: no fresh pages to clear and fault in for each frame), which is left as it was when none come.
    [[nodiscard]] std::optional<Planes> planes_at(double t, const yuv::Space& space,
                                                  std::vector<std::uint8_t>&& buffer = {});

    /// The picture at `t` and, when decoded, the frame after it (copies), for frame blending.
    [[nodiscard]] std::optional<std::pair<Frame, std::optional<Frame>>> pair_at(double t);

    /// Keeps the pictures this reader decodes in `kept` and answers times from it when it can (null: stop keeping).
    /// The readers sharing one cache must read the same file the same way.
    void keep_in(std::shared_ptr<DecodedFrames> kept);

    /// Whether decoding towards a later time may pass over the frames on the way that nothing refers to (it may
    /// unless told otherwise). A reader that keeps its pictures for reading a stretch backwards decodes them all: the
    /// later reads of the frames before are then answered from the kept ones instead of decoding again.
    void skip_on_the_way(bool skip);

    /// Changes the size of later pictures; each side is clamped to [1, display side].
    void set_out_size(std::uint32_t width, std::uint32_t height);
    /// Changes how later pictures are scaled (`Full` when never set).
    void set_scaling(Scaling scaling);
    /// Decodes later pictures without the codec's in-loop deblocking, for about a tenth less processor time: for
    /// pictures analysed at a small size (scene changes), where the block edges it smooths do not show. Not for a
    /// reader whose pictures are shown, written or kept (`keep_in`).
    void skip_deblocking();

    [[nodiscard]] double fps() const;
    /// Pictures the decoder has given this reader so far (those answered from kept pictures not counted).
    [[nodiscard]] std::uint64_t decoded() const;
    [[nodiscard]] double duration() const;   ///< seconds
    [[nodiscard]] double start() const;      ///< seconds: the stream's start time
    [[nodiscard]] double time_base() const;  ///< seconds per stream tick
    [[nodiscard]] std::uint32_t display_width() const;
    [[nodiscard]] std::uint32_t display_height() const;
    [[nodiscard]] std::uint32_t out_width() const;
    [[nodiscard]] std::uint32_t out_height() const;
    [[nodiscard]] std::uint16_t rotation() const;  ///< 0, 90, 180 or 270 degrees

    struct Impl;
    /// The reader's state, for the library's own code that hands decoded pictures between reader and writer.
    [[nodiscard]] Impl& impl() { return *impl_; }

  private:
    explicit VideoReader(std::unique_ptr<Impl> impl);
    std::unique_ptr<Impl> impl_;
};

}  // namespace kavro_media::decode
