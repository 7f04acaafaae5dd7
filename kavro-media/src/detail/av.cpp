/*
 * Sorts FFmpeg's return codes into a few answers and builds the opening, reading, decoding and
 * seeking of inputs on them. open_input ties a stall watch to the context, which FFmpeg polls
 * through stalled while it reads; unless progress is called as packets arrive, reading ends as if
 * the stream were over. decode_stream pulls packets with next_packet and hands each to
 * send_packet, which drains the decoder through receive_frames into `hooks.take`. One Damage value
 * runs through all of them, so bad reads, refused packets and refused frames add up until a
 * decoded frame sets the run back to zero.
 */
#include "detail/av.h"

#include "detail/files.h"

#include <fmt/format.h>

extern "C" {
#include <libavutil/display.h>
#include <libavutil/error.h>
}

#include <array>
#include <chrono>
#include <cmath>
#include <limits>

namespace kavro_media {

MediaError plain(std::string text) { return MediaError{0, std::move(text)}; }

// Puts the stage in front of the text and keeps the code, so callers can still test it: stage
// "open" and text "no space" give "open: no space".
MediaError err(std::string_view stage, const MediaError& e) {
    return MediaError{e.code, fmt::format("{}: {}", stage, e.text)};
}

namespace detail {

void OutputCloser::operator()(AVFormatContext* c) const {
    if (c == nullptr) return;
    // Formats flagged AVFMT_NOFILE do their own input and output, so there is no `pb` to close for
    // them. The file has to be closed first, because `pb` is reached through the context that is
    // freed next.
    if (c->oformat != nullptr && (c->oformat->flags & AVFMT_NOFILE) == 0) avio_closep(&c->pb);
    avformat_free_context(c);
}

MediaError av_error(int code) {
    std::array<char, AV_ERROR_MAX_STRING_SIZE> buf{};
    if (av_strerror(code, buf.data(), buf.size()) < 0) {
        return MediaError{code, fmt::format("Error number {} occurred", code)};
    }
    return MediaError{code, std::string(buf.data())};
}

// The order matters: everything not picked out by an earlier test falls through to Damaged.
// AVERROR_EXIT counts as End because that is what FFmpeg returns once the interrupt callback has
// stopped a read.
Answer answer_of(int code) {
    if (code >= 0) return Answer::Done;
    if (code == AVERROR(EAGAIN)) return Answer::Again;
    if (code == AVERROR_EOF || code == AVERROR_EXIT) return Answer::End;
    if (code == AVERROR(ENOMEM) || code == AVERROR(EIO) || code == AVERROR_BUG || code == AVERROR_BUG2 ||
        code == AVERROR_EXTERNAL) {
        return Answer::Failed;
    }
    return Answer::Damaged;
}

bool Damage::note(int code) {
    last = av_error(code);
    // Counts first, then compares: the 9,999th bad result in a row still returns true, the
    // 10,000th returns false.
    return ++in_a_row < MAX_BAD_READS;
}

int next_packet(AVFormatContext* input, AVPacket* packet, int stream, Damage& damage,
                const std::function<void()>& read) {
    for (;;) {
        const int r = av_read_frame(input, packet);
        switch (answer_of(r)) {
            case Answer::Done:
                // Called before the stream is compared, so a long run of packets from other
                // streams still counts as progress.
                if (read) read();
                if (packet->stream_index == stream) return 0;
                // The packet is reused for the next read, so its data has to be released first.
                av_packet_unref(packet);
                break;
            case Answer::End:
                // Both the real end and a stalled read come out as AVERROR_EOF, so callers have a
                // single code to test for.
                return AVERROR_EOF;
            case Answer::Again:  // only inputs opened without blocking say so; counted, so it cannot go on for good
            case Answer::Damaged:
                if (!damage.note(r)) return r;
                break;
            case Answer::Failed:
                return r;
        }
    }
}

namespace {

// How decoding goes on after a call: with the next packet, or not at all (the decoder ended or `take` stopped it).
enum class Flow { More, Stop };

// Takes out every frame the decoder holds now.
tl::expected<Flow, MediaError> receive_frames(AVCodecContext* decoder, AVFrame* frame, const StreamHooks& hooks,
                                              Damage& damage, bool& any) {
    for (;;) {
        const int r = avcodec_receive_frame(decoder, frame);
        switch (answer_of(r)) {
            case Answer::Done: {
                any = true;
                damage.in_a_row = 0;
                auto taken = hooks.take(frame);
                // Released before the result is looked at, so the frame is blank on every way out
                // and for the next receive. `take` must make its own reference to keep the
                // picture.
                av_frame_unref(frame);
                if (!taken) return tl::make_unexpected(taken.error());
                if (*taken) return Flow::Stop;
                break;
            }
            case Answer::Again:
                return Flow::More;
            case Answer::End:
                return Flow::Stop;
            case Answer::Damaged:
                if (!damage.note(r)) return tl::make_unexpected(*damage.last);
                break;
            case Answer::Failed:
                return tl::make_unexpected(av_error(r));
        }
    }
}

// Sends one packet (null: the end of the stream) and takes out the frames it gives.
tl::expected<Flow, MediaError> send_packet(AVCodecContext* decoder, const AVPacket* packet, AVFrame* frame,
                                           const StreamHooks& hooks, Damage& damage, bool& any) {
    for (;;) {
        const int r = avcodec_send_packet(decoder, packet);
        switch (answer_of(r)) {
            case Answer::Done:
                // For a null packet this runs until the decoder reports its end, which comes back
                // as Stop.
                return receive_frames(decoder, frame, hooks, damage, any);
            case Answer::Again: {
                // The decoder holds frames to take out first; then the same packet goes again.
                auto flow = receive_frames(decoder, frame, hooks, damage, any);
                // Flow::More means the decoder is drained and wants input, so the loop offers the
                // same packet again; it was not consumed the first time.
                if (!flow || *flow == Flow::Stop) return flow;
                break;
            }
            case Answer::End:
                return Flow::Stop;
            case Answer::Damaged:
                if (!damage.note(r)) return tl::make_unexpected(*damage.last);
                // Only this packet is lost; More lets the caller go on with the next one.
                return Flow::More;
            case Answer::Failed:
                return tl::make_unexpected(av_error(r));
        }
    }
}

}  // namespace

tl::expected<void, MediaError> decode_stream(AVFormatContext* input, int stream, AVCodecContext* decoder,
                                             const StreamHooks& hooks) {
    auto packet = new_packet();
    if (!packet) return tl::make_unexpected(packet.error());
    auto frame = new_frame();
    if (!frame) return tl::make_unexpected(frame.error());
    Damage damage;
    bool any = false;
    for (;;) {
        const int r = next_packet(input, packet->get(), stream, damage, hooks.read);
        // Leaves the loop rather than the function, so the decoder is still flushed below.
        if (r == AVERROR_EOF) break;
        if (r < 0) return tl::make_unexpected(av_error(r));
        if (hooks.sending) hooks.sending(**packet);
        auto flow = send_packet(decoder, packet->get(), frame->get(), hooks, damage, any);
        // Released before the flow is checked; the same packet object is filled again by the next
        // read.
        av_packet_unref(packet->get());
        if (!flow) return tl::make_unexpected(flow.error());
        if (*flow == Flow::Stop) return {};
    }
    // The end of the input: the decoder gives out the frames it still holds.
    if (auto flushed = send_packet(decoder, nullptr, frame->get(), hooks, damage, any); !flushed) {
        return tl::make_unexpected(flushed.error());
    }
    // Damage is forgiven once a single frame came out. With no frame at all, the last damage is
    // the reason to report.
    if (!any && damage.last) return tl::make_unexpected(*damage.last);
    return {};
}

tl::expected<FramePtr, MediaError> new_frame() {
    FramePtr f(av_frame_alloc());
    if (!f) return tl::make_unexpected(av_error(AVERROR(ENOMEM)));
    return f;
}

tl::expected<PacketPtr, MediaError> new_packet() {
    PacketPtr p(av_packet_alloc());
    if (!p) return tl::make_unexpected(av_error(AVERROR(ENOMEM)));
    return p;
}

namespace {

// Demuxer names as FFmpeg lists them; a demuxer is allowed when one of its names is here.
constexpr const char* MEDIA_FORMATS =
    "mov,mp4,m4a,3gp,3g2,mj2,matroska,webm,avi,mpegts,mpeg,flv,ogg,mp3,wav,aac,flac,w64,aiff,caf,gif";
// `gif` stands in both lists, so such a file opens under either choice of Formats.
constexpr const char* PICTURE_FORMATS = "gif,apng,jpeg_pipe,png_pipe,webp_pipe,bmp_pipe,tiff_pipe";

}  // namespace

std::atomic<std::int64_t> STALL_LIMIT_MS{10'000};

namespace {

std::int64_t now_ms() {
    return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

// FFmpeg calls this during blocking work and gives up when it returns nonzero. With a limit of
// 10,000 and the last progress at 5,000, a call at 15,000 goes on and one at 15,001 stops. Relaxed
// order is enough, since each value is read by itself and guards no other data.
int stalled(void* opaque) {
    auto* w = static_cast<Input::Watch*>(opaque);
    return now_ms() - w->last_ms.load(std::memory_order_relaxed) > STALL_LIMIT_MS.load(std::memory_order_relaxed);
}

// A failure of opening or first reading a file: what the system said of the file itself (gone, not allowed, a
// folder, its disk) in `file_error`'s words, anything else in FFmpeg's.
MediaError open_error(const std::filesystem::path& path, int code) {
    switch (code) {
        case AVERROR(ENOENT):
        case AVERROR(ENOTDIR):
        case AVERROR(EACCES):
        case AVERROR(EPERM):
        case AVERROR(EISDIR):
        case AVERROR(ELOOP):
        case AVERROR(ENAMETOOLONG):
        case AVERROR(EIO):
            // FFmpeg's codes for system errors are negated errno values; AVUNERROR turns them back
            // into the errno that `file_error` is given.
            return file_error(path, AVUNERROR(code), Access::Read);
        default:
            return av_error(code);
    }
}

}  // namespace

void Input::progress() {
    // An Input that was made by default has no watch, and then there is nothing to mark.
    if (watch_) watch_->last_ms.store(now_ms(), std::memory_order_relaxed);
}

tl::expected<Input, MediaError> open_input(const std::filesystem::path& path, Formats formats, StreamFacts facts) {
    Input in;
    in.watch_ = std::make_unique<Input::Watch>();
    // Must come before FFmpeg can poll the watch: `last_ms` starts at 0, which would look like a
    // stall as old as the clock itself.
    in.progress();
    AVFormatContext* raw = avformat_alloc_context();
    if (raw == nullptr) return tl::make_unexpected(av_error(AVERROR(ENOMEM)));
    raw->interrupt_callback.callback = stalled;
    // Points at the heap object rather than at `in`, so the address stays valid when the Input is
    // moved to the caller.
    raw->interrupt_callback.opaque = in.watch_.get();
    AVDictionary* opts = nullptr;
    av_dict_set(&opts, "protocol_whitelist", "file", 0);
    av_dict_set(&opts, "format_whitelist", formats == Formats::Media ? MEDIA_FORMATS : PICTURE_FORMATS, 0);
    std::unique_ptr<AVDictionary, DictFree> guard_opts(opts);
    // avformat_open_input frees the context itself when it fails.
    std::string name = "file:" + path.string();
    // avformat_open_input frees the dictionary it gets and leaves one with the options it did not
    // use. The guard therefore lets go before the call and takes over whatever comes back, on
    // success and failure alike.
    AVDictionary* o = guard_opts.release();
    // The "file:" prefix keeps a name with a colon, such as "a:b.mp4", from being read as a
    // protocol and its address.
    int r = avformat_open_input(&raw, name.c_str(), nullptr, &o);
    guard_opts.reset(o);
    if (r < 0) return tl::make_unexpected(open_error(path, r));
    in.ctx_.reset(raw);
    if (facts == StreamFacts::Header) return in;
    r = avformat_find_stream_info(raw, nullptr);
    if (r < 0) return tl::make_unexpected(open_error(path, r));
    return in;
}

unsigned rotation_of(const AVFormatContext* input, int stream_index) {
    if (stream_index < 0 || static_cast<unsigned>(stream_index) >= input->nb_streams) return 0;
    std::size_t size = 0;
    const std::uint8_t* data = av_stream_get_side_data(input->streams[stream_index], AV_PKT_DATA_DISPLAYMATRIX, &size);
    // A display matrix is nine 32-bit integers, 36 bytes; anything shorter cannot be read as one.
    if (data == nullptr || size < 36) return 0;
    double angle = av_display_rotation_get(reinterpret_cast<const std::int32_t*>(data));
    if (!std::isfinite(angle)) return 0;
    // FFmpeg gives the angle counterclockwise, so the sign is turned, and the next step brings the
    // result into one turn. An angle of 90 becomes -90; floor(-0.25 + 0.0025) is -1, which adds
    // 360 and gives 270. Angles that are not quarter turns, such as 45, end as 0.
    double theta = -std::round(angle);
    theta -= 360.0 * std::floor(theta / 360.0 + 0.0025);
    double whole = std::round(theta);
    if (whole == 90.0) return 90;
    if (whole == 180.0) return 180;
    if (whole == 270.0) return 270;
    return 0;
}

void seek_to(AVFormatContext* input, double seconds) {
    double us = std::max(seconds, 0.0) * 1'000'000.0;
    // Seconds become microseconds, FFmpeg's unit when no stream is named (-1 below): 2.5 gives
    // 2,500,000. Values near the top of the 64-bit range are pinned, because casting a double that
    // does not fit is undefined.
    std::int64_t target = us >= 9.2e18 ? std::numeric_limits<std::int64_t>::max() : static_cast<std::int64_t>(us);
    AVIOContext* pb = input->pb;
    bool exit_state = pb != nullptr && pb->error == AVERROR_EXIT;
    int old_eof = 0;
    // An I/O context that still carries the exit error from an interrupted read would refuse the
    // reads a seek needs.
    if (exit_state) {
        old_eof = pb->eof_reached;
        pb->eof_reached = 0;
        pb->error = 0;
    }
    // The target is also the upper bound, so the seek cannot land after the wanted time; there is
    // no lower bound.
    int r = avformat_seek_file(input, -1, std::numeric_limits<std::int64_t>::min(), target, target, 0);
    if (r < 0 && exit_state) {
        pb->eof_reached = old_eof;
        pb->error = AVERROR_EXIT;
    }
}

std::int64_t frame_ticks(const AVFrame* frame) {
    if (frame->best_effort_timestamp != AV_NOPTS_VALUE) return frame->best_effort_timestamp;
    if (frame->pts != AV_NOPTS_VALUE) return frame->pts;
    return 0;
}

}  // namespace detail
}  // namespace kavro_media
