// The media cache of frame drawing: one frame reader per clip file at the picture size, decoded still pictures,
// and the planner's questions about files (which file shows a visual, how large it is). Owned by one frame drawer,
// or by an export's source stage, and used by one thread at a time.
#pragma once

#include "kavro_media/decode.h"
#include "kavro_media/yuv.h"
#include "kavro_render/plan.h"
#include "kavro_render/read_paths.h"

#include <array>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <span>
#include <string>
#include <vector>

namespace kavro_render::sources {

/// Pixels of one picture: packed RGBA (straight alpha) or 8-bit 4:2:0 planes (Y, U, V) in the space they were asked
/// in (see `pixels`).
struct Pixels {
    enum class Format : std::uint8_t { Rgba, Yuv420 };
    Format format = Format::Rgba;
    std::shared_ptr<const std::vector<std::uint8_t>> bytes;
    std::uint32_t width = 0;
    std::uint32_t height = 0;
    /// Where the top-left pixel sits in the frame, for pictures drawn already laid out in frame pixels (live
    /// layers: titles, shapes, charts).
    std::optional<std::array<std::int32_t, 2>> origin;
};

/// Bytes of a 4:2:0 picture of this size.
[[nodiscard]] std::size_t yuv420_bytes(std::uint32_t width, std::uint32_t height);

/// One decoded clip frame as the frame mix takes it.
struct MixFrame {
    std::span<const std::uint8_t> rgba;  ///< width × height × 4 bytes
    double time = 0;                     ///< seconds into the clip
    std::uint64_t id = 0;                ///< the decoder's number of the picture
    std::uint32_t width = 0;
    std::uint32_t height = 0;
};

/// A clip frame prepared by its mix, with a key that changes with the frames, the blend position, the applied
/// cut-out level and the cut-out generation.
struct MixedPicture {
    std::vector<std::uint8_t> rgba;
    std::uint64_t key = 0;
    std::uint32_t width = 0;
    std::uint32_t height = 0;
};

/// Frame `a` at time `t` mixed as `mix` says: blended towards the following frame `b` (when given, of the same size,
/// and the mix blends), denoised (with `b` taking part when not blending), then cut out through the installed
/// cut-out function at the mix's level.
[[nodiscard]] MixedPicture mixed(double t, const MixFrame& a, const MixFrame* b, const kavro_render::plan::Mix& mix);

/// Whether clip pictures are also decoded ahead of playback, by a worker per clip with its own reader (the player),
/// or only when asked (export, stills).
enum class Ahead : std::uint8_t { No, Yes };

/// Which picture of a clip is given: the exact one at its time, or, while that one still has to be decoded (after a
/// seek), the nearest picture ready at once in its place (a stand-in).
enum class Pictures : std::uint8_t { Exact, Ready };

class FrameSources final : public kavro_render::plan::Media {
  public:
    /// Sources for pictures of `width` × `height` of the project in `folder`.
    FrameSources(std::filesystem::path folder, std::uint32_t width, std::uint32_t height, Ahead ahead = Ahead::No);
    ~FrameSources() override;
    FrameSources(const FrameSources&) = delete;
    FrameSources& operator=(const FrameSources&) = delete;

    std::optional<std::filesystem::path> file(const kavro_core::model::Visual& visual) override;
    std::optional<kavro_render::plan::Pair> size(const std::filesystem::path& path,
                                                 const kavro_core::model::Visual& visual) override;
    std::shared_ptr<const kavro_render::colour::lut::Lut> lut(std::string_view filter) override;

    /// The pixels a source shows at its time: a clip's frame (as planes when planes in a space are asked and the
    /// reader can give them unchanged in that space, else RGBA), a still picture as RGBA, a live layer's picture
    /// with its frame origin (drawn again only when its record changed). None when the file cannot be read or a
    /// live layer shows nothing.
    [[nodiscard]] std::optional<Pixels> pixels(const kavro_render::plan::Source& source,
                                               const std::optional<kavro_media::yuv::Space>& planes);

    /// Drops readers and pictures not used within the last `uses` calls of `pixels`.
    void forget_older(std::uint64_t uses);

    /// Closes the clip readers whose source key (`plan::Source::key`) is not in `kept`, with their decoders and
    /// pictures: an export that has planned its next frames knows the clips it reads no more. Other sources stay
    /// until `forget_older` drops them.
    void close_readers_except(const std::set<std::string>& kept);

    /// The project frame the next calls of `pixels` are for: the read-ahead follows playback by it.
    void set_frame(std::int64_t frame) { frame_ = frame; }

    /// Which clip pictures the next calls of `pixels` give; `stood_in` then says whether one was a stand-in.
    void set_pictures(Pictures pictures) {
        pictures_ = pictures;
        stood_in_ = false;
    }
    [[nodiscard]] bool stood_in() const { return stood_in_; }

    /// Reading a clip's picture gives up, and gives none, once `stop` answers true (asked between decoded
    /// pictures, from the calling thread); null: never.
    void set_stop(std::function<bool()> stop) { stop_ = std::move(stop); }

    /// Clip files are opened where `paths` says (null: the files themselves); a reader opened before a copy became
    /// ready is opened again on the copy.
    void set_read_paths(std::shared_ptr<ReadPaths> paths) { read_paths_ = std::move(paths); }

    /// How the clip readers opened from now on scale their pictures to the sources' size (`Full` unless set).
    void set_scaling(kavro_media::decode::Scaling scaling) { scaling_ = scaling; }
    /// How the clip readers opened from now on decode (`Preferred` unless set).
    void set_decoding(kavro_media::decode::Decoding decoding) { decoding_ = decoding; }

  private:
    struct Entry;
    // A clip's picture prepared by its frame mix (blend, denoise, cut-out), as RGBA.
    std::optional<Pixels> mixed_pixels(Entry& entry, const kavro_render::plan::ClipSource& clip);
    // The picture of each kind of source: a clip's frame (exact, or standing in while only ready pictures are
    // wanted), a still picture, a live layer's drawing and a sticker's frame, each read or drawn once and kept.
    std::optional<Pixels> clip_pixels(Entry& entry, const kavro_render::plan::ClipSource& clip,
                                      const std::optional<kavro_media::yuv::Space>& planes);
    std::optional<Pixels> still_pixels(Entry& entry, const kavro_render::plan::PictureSource& picture);
    std::optional<Pixels> live_pixels(Entry& entry, const kavro_render::plan::LiveSource& live);
    std::optional<Pixels> sticker_pixels(Entry& entry, const kavro_render::plan::StickerSource& sticker);
    // Drops the readers whose file `read_paths_` now answers differently (a copy became ready).
    void follow_read_paths();
    std::filesystem::path folder_;
    std::uint32_t width_, height_;
    Ahead ahead_;
    kavro_media::decode::Scaling scaling_ = kavro_media::decode::Scaling::Full;
    kavro_media::decode::Decoding decoding_ = kavro_media::decode::Decoding::Preferred;
    std::int64_t frame_ = 0;
    Pictures pictures_ = Pictures::Exact;
    bool stood_in_ = false;
    std::function<bool()> stop_;
    std::shared_ptr<ReadPaths> read_paths_;
    std::optional<std::uint64_t> paths_seen_;  // the generation of `read_paths_` the open readers follow
    std::uint64_t uses_ = 0;
    std::map<std::string, std::unique_ptr<Entry>> entries_;
    std::map<std::string, std::optional<kavro_render::plan::Pair>> sizes_;
};

}  // namespace kavro_render::sources
