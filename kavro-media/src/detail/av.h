// FFmpeg handles as owning pointers, the one mapping of FFmpeg error codes, and the guarded opening of inputs.
// Private to kavro-media: FFmpeg's headers never reach a public header.
#pragma once

#include "kavro_media/error.h"

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/avutil.h>
#include <libavutil/buffer.h>
#include <libavutil/dict.h>
#include <libavutil/frame.h>
#include <libswresample/swresample.h>
#include <libswscale/swscale.h>
}

#include <tl/expected.hpp>

#include <atomic>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string_view>

namespace kavro_media::detail {

struct InputCloser {
    void operator()(AVFormatContext* c) const { avformat_close_input(&c); }
};
struct OutputCloser {
    void operator()(AVFormatContext* c) const;
};
struct CodecFree {
    void operator()(AVCodecContext* c) const { avcodec_free_context(&c); }
};
struct FrameFree {
    void operator()(AVFrame* f) const { av_frame_free(&f); }
};
struct PacketFree {
    void operator()(AVPacket* p) const { av_packet_free(&p); }
};
struct SwsFree {
    void operator()(SwsContext* c) const { sws_freeContext(c); }
};
struct SwrFree {
    void operator()(SwrContext* c) const { swr_free(&c); }
};
struct DictFree {
    void operator()(AVDictionary* d) const { av_dict_free(&d); }
};
struct BufferUnref {
    void operator()(AVBufferRef* b) const { av_buffer_unref(&b); }
};

using InputPtr = std::unique_ptr<AVFormatContext, InputCloser>;
using OutputPtr = std::unique_ptr<AVFormatContext, OutputCloser>;
using CodecPtr = std::unique_ptr<AVCodecContext, CodecFree>;
using FramePtr = std::unique_ptr<AVFrame, FrameFree>;
using PacketPtr = std::unique_ptr<AVPacket, PacketFree>;
using SwsPtr = std::unique_ptr<SwsContext, SwsFree>;
using SwrPtr = std::unique_ptr<SwrContext, SwrFree>;
using BufferPtr = std::unique_ptr<AVBufferRef, BufferUnref>;

/// A fresh frame or packet; the allocation failing is reported as ENOMEM.
[[nodiscard]] tl::expected<FramePtr, MediaError> new_frame();
[[nodiscard]] tl::expected<PacketPtr, MediaError> new_packet();

/// The one place an FFmpeg error code becomes our error value: the code and FFmpeg's description of it.
[[nodiscard]] MediaError av_error(int code);

/// What one of FFmpeg's reading, sending or receiving calls answered, told apart.
enum class Answer {
    Done,     ///< a packet or frame was read, taken or given
    Again,    ///< "needs more input" (EAGAIN): send another packet, or take the frames out before sending again
    End,      ///< the end of the stream (EOF), or reading stopped by the stall watch of `Input`
    Damaged,  ///< the file's data was refused: that packet or frame is skipped. Demuxers and decoders refuse damaged
              ///< data with many codes (INVALIDDATA, PATCHWELCOME, EINVAL, EPERM …), so every code but those below is
              ///< damage.
    Failed,   ///< the machine failed (ENOMEM, EIO, a library bug or an external library's failure): the work stops
              ///< and the error is reported
};
[[nodiscard]] Answer answer_of(int code);

/// Damaged packets and frames in a row that are skipped before the input counts as broken: a broken file can
/// never keep a reader busy for good.
inline constexpr int MAX_BAD_READS = 10'000;

/// The damage met while reading one stream: how much came in a row (a good packet or frame ends the run) and the
/// error of the last.
struct Damage {
    int in_a_row = 0;
    std::optional<MediaError> last;
    /// Records damage of FFmpeg code `code`; false once MAX_BAD_READS came in a row.
    bool note(int code);
};

/// Reads the next packet of stream `stream` into `packet`, skipping the packets of other streams and damaged reads
/// (noted in `damage`), calling `read` after every packet read. 0 for a packet, AVERROR_EOF at the end of the input
/// (or when the stall watch stopped reading), otherwise the error that ended reading: a failure, or the damage
/// once too much came in a row.
[[nodiscard]] int next_packet(AVFormatContext* input, AVPacket* packet, int stream, Damage& damage,
                              const std::function<void()>& read);

/// What `decode_stream` calls on the way.
struct StreamHooks {
    /// After every packet read, of any stream (the stall watch's progress).
    std::function<void()> read;
    /// Before each packet of the stream is sent to the decoder.
    std::function<void(const AVPacket&)> sending;
    /// Takes each decoded frame (unreferenced afterwards): true stops decoding, an error ends it.
    std::function<tl::expected<bool, MediaError>(AVFrame*)> take;
};

/// Decodes stream `stream` of `input` with `decoder` until the stream ends or `take` stops it. "Needs more input"
/// reads the next packet, the end of the input flushes the decoder for the frames it still holds, and damaged
/// packets and frames are skipped. Any other failure of reading or decoding is returned, and so is the damage when
/// the stream gave nothing else: a real error is never taken for the end of the stream.
[[nodiscard]] tl::expected<void, MediaError> decode_stream(AVFormatContext* input, int stream, AVCodecContext* decoder,
                                                           const StreamHooks& hooks);

/// Which demuxers an input may be read with. Local media are read with the file protocol only, so that a
/// crafted file can never make the demuxer open a network address or another file.
enum class Formats {
    Media,     ///< video and sound containers
    Pictures,  ///< still and animated picture formats
};

/// How much `open_input` reads of the streams before it returns.
enum class StreamFacts {
    Decoded,  ///< the container's header and what decoding the first packets tells (FFmpeg's stream info)
    Header,   ///< the container's header only: nothing decoded, the sizes and rates the header states
};

/// How long reading may go on without a packet before it is stopped (milliseconds). Some demuxers crawl through
/// long stretches of damaged data (a sound file padded with zeros takes FFmpeg minutes); they are cut off
/// instead. Tests shorten it.
extern std::atomic<std::int64_t> STALL_LIMIT_MS;

/// An opened input with its stall watch. `progress()` marks the start of an operation or a packet read.
class Input {
  public:
    Input() = default;
    Input(Input&&) noexcept = default;
    Input& operator=(Input&&) noexcept = default;

    [[nodiscard]] AVFormatContext* get() const { return ctx_.get(); }
    AVFormatContext* operator->() const { return ctx_.get(); }
    void progress();

    struct Watch {
        std::atomic<std::int64_t> last_ms{0};
    };

  private:
    friend tl::expected<Input, MediaError> open_input(const std::filesystem::path&, Formats, StreamFacts);
    // The watch is referenced by the context's interrupt callback: it is declared first, so it is freed last.
    std::unique_ptr<Watch> watch_;
    InputPtr ctx_;
};

/// Opens a local file for reading and reads its stream facts (`facts`): file protocol only, the demuxers of
/// `formats` only, bounded probing, reading stopped after STALL_LIMIT_MS without progress. A file that is gone,
/// not allowed, a folder or on a failing disk is said in `file_error`'s words, naming it.
[[nodiscard]] tl::expected<Input, MediaError> open_input(const std::filesystem::path& path,
                                                         Formats formats = Formats::Media,
                                                         StreamFacts facts = StreamFacts::Decoded);

/// The display rotation of a stream: 0, 90, 180 or 270 degrees (clockwise quarter turns to show it upright).
[[nodiscard]] unsigned rotation_of(const AVFormatContext* input, int stream_index);

/// Seeks to the last key frame at or before `seconds` (a time of the file's clock) for every stream. An input
/// whose I/O context holds the "exit" state is cleared for the seek and put back when the seek fails.
void seek_to(AVFormatContext* input, double seconds);

/// A decoded frame's time in stream ticks: its best-effort time, else its pts, else 0.
[[nodiscard]] std::int64_t frame_ticks(const AVFrame* frame);

/// Largest picture a decoder may produce, in pixels; bounds the memory a lying header can claim.
inline constexpr std::int64_t MAX_PIXELS = 8192LL * 8192LL;

}  // namespace kavro_media::detail
