// Clip trimming by packet copy. The source is opened with a fixed list of containers and, for a local file, the
// file protocol only, so a crafted file can never make the demuxer reach a network address or another file; a web
// file is read over https through the guard proxy only.
#include "kavro_media/trim.h"

#include "detail/av.h"
#include "kavro_media/probe.h"

#include <fmt/format.h>

#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <system_error>

namespace kavro_media::trim {

namespace {

namespace fs = std::filesystem;
using detail::DictFree;
using detail::InputPtr;
using detail::OutputPtr;
using detail::PacketPtr;
using Failed = tl::unexpected<TrimError>;

constexpr const char* FORMATS = "mov,mp4,m4a,3gp,3g2,mj2,matroska,webm,mpegts";

// Seconds to ticks of `base`, halves away from zero.
std::int64_t ticks(double seconds, AVRational base) { return std::llround(seconds / av_q2d(base)); }

struct Opened {
    InputPtr input;
    int stream = -1;
};

// Asked by the demuxer while it waits on the network: a set cancel flag ends the wait.
int trim_interrupted(void* flag) { return static_cast<const std::atomic<bool>*>(flag)->load() ? 1 : 0; }

// The source opened with its whitelists and its stream facts read, and its best video stream. A web source may
// reach only https through the proxy it names, so a redirect cannot lead the demuxer to a file or a plain address.
tl::expected<Opened, TrimError> open_source(const TrimSource& source, const std::atomic<bool>& cancel) {
    AVDictionary* raw = nullptr;
    av_dict_set(&raw, "format_whitelist", FORMATS, 0);
    std::string address;
    if (const auto* file = std::get_if<TrimFile>(&source)) {
        // A FIFO or a device would block the demuxer for good: only regular files are read.
        std::error_code ec;
        if (!fs::is_regular_file(file->path, ec)) {
            av_dict_free(&raw);
            return Failed(TrimError::Unreadable);
        }
        av_dict_set(&raw, "protocol_whitelist", "file", 0);
        address = file->path.string();
    } else {
        const auto& web = std::get<TrimWeb>(source);
        if (!web.url.starts_with("https://") || !web.proxy.starts_with("http://127.0.0.1:")) {
            av_dict_free(&raw);
            return Failed(TrimError::Unreadable);
        }
        av_dict_set(&raw, "protocol_whitelist", "https,tls,tcp,httpproxy", 0);
        av_dict_set(&raw, "http_proxy", web.proxy.c_str(), 0);
        av_dict_set(&raw, "tls_verify", "1", 0);
        if (!web.ca_file.empty()) av_dict_set(&raw, "ca_file", web.ca_file.c_str(), 0);
        av_dict_set(&raw, "rw_timeout", "20000000", 0);
        av_dict_set(&raw, "icy", "0", 0);
        std::string headers;
        for (const auto& [name, value] : web.headers) {
            // One header a line: a name or value that could end it is never sent.
            if (name.find_first_of("\r\n:") != std::string::npos || value.find_first_of("\r\n") != std::string::npos) {
                continue;
            }
            headers += name + ": " + value + "\r\n";
        }
        if (!headers.empty()) av_dict_set(&raw, "headers", headers.c_str(), 0);
        address = web.url;
    }
    std::unique_ptr<AVDictionary, DictFree> options(raw);
    AVFormatContext* ctx = avformat_alloc_context();
    if (ctx == nullptr) return Failed(TrimError::Unreadable);
    ctx->interrupt_callback = {trim_interrupted, const_cast<std::atomic<bool>*>(&cancel)};
    raw = options.release();
    const int opened = avformat_open_input(&ctx, address.c_str(), nullptr, &raw);
    options.reset(raw);
    if (opened < 0) return Failed(cancel.load() ? TrimError::Aborted : TrimError::Unreadable);
    Opened out{InputPtr(ctx), -1};
    if (avformat_find_stream_info(ctx, nullptr) < 0) return Failed(TrimError::Unreadable);
    out.stream = av_find_best_stream(ctx, AVMEDIA_TYPE_VIDEO, -1, -1, nullptr, 0);
    if (out.stream < 0) return Failed(TrimError::Unreadable);
    return out;
}

// The muxer on the temporary file with one stream taking the source stream's codec parameters, header written.
tl::expected<OutputPtr, TrimError> open_output(const fs::path& temporary, const AVStream& from) {
    AVFormatContext* raw = nullptr;
    if (avformat_alloc_output_context2(&raw, nullptr, "mp4", temporary.c_str()) < 0 || raw == nullptr)
        return Failed(TrimError::CannotCopy);
    OutputPtr out(raw);
    if (avio_open(&out->pb, temporary.c_str(), AVIO_FLAG_WRITE) < 0) return Failed(TrimError::CannotCopy);
    AVStream* stream = avformat_new_stream(out.get(), nullptr);
    if (stream == nullptr || avcodec_parameters_copy(stream->codecpar, from.codecpar) < 0)
        return Failed(TrimError::CannotCopy);
    stream->codecpar->codec_tag = 0;
    AVDictionary* options = nullptr;
    av_dict_set(&options, "movflags", "+faststart", 0);
    const int header = avformat_write_header(out.get(), &options);
    av_dict_free(&options);
    if (header < 0) return Failed(TrimError::CannotCopy);
    return out;
}

struct Window {
    std::int64_t end_ticks = 0;     ///< input stream ticks: packets from here on are past the window
    std::int64_t offset_ticks = 0;  ///< output stream ticks taken off every time
    std::int64_t start_ticks = 0;   ///< input stream ticks of the window's start
};

// Copies the stream's packets from the seek point until the window's end; true when at least one was written.
tl::expected<bool, TrimError> copy_packets(AVFormatContext* input, int index, AVFormatContext* output,
                                           const Window& window, const std::atomic<bool>& cancel,
                                           std::atomic<float>* progress) {
    PacketPtr packet(av_packet_alloc());
    if (!packet) return Failed(TrimError::CannotCopy);
    const AVRational in_base = input->streams[index]->time_base;
    const AVRational out_base = output->streams[0]->time_base;
    bool written = false;
    int damaged = 0;
    for (;;) {
        const int read = av_read_frame(input, packet.get());
        if (read == AVERROR_INVALIDDATA) {
            // Damaged data is stepped over; a file made only of it still ends.
            if (++damaged > detail::MAX_BAD_READS) break;
            continue;
        }
        if (read < 0) break;
        damaged = 0;
        if (cancel.load()) return Failed(TrimError::Aborted);
        AVPacket& p = *packet;
        if (p.stream_index != index || (!written && (p.flags & AV_PKT_FLAG_KEY) == 0)) {
            av_packet_unref(&p);
            continue;
        }
        const std::int64_t t = p.dts != AV_NOPTS_VALUE ? p.dts : p.pts != AV_NOPTS_VALUE ? p.pts : 0;
        if (t >= window.end_ticks) {
            av_packet_unref(&p);
            break;
        }
        if (p.size == 0 && p.side_data_elems == 0) return Failed(TrimError::CannotCopy);
        p.pos = -1;
        p.stream_index = 0;
        av_packet_rescale_ts(&p, in_base, out_base);
        if (p.pts != AV_NOPTS_VALUE) p.pts -= window.offset_ticks;
        if (p.dts != AV_NOPTS_VALUE) p.dts -= window.offset_ticks;
        // The muxer takes the packet's reference, success or not.
        if (av_interleaved_write_frame(output, &p) < 0) return Failed(TrimError::CannotCopy);
        written = true;
        if (progress != nullptr && window.end_ticks > window.start_ticks) {
            const double share = static_cast<double>(t - window.start_ticks) /
                                 static_cast<double>(window.end_ticks - window.start_ticks);
            progress->store(static_cast<float>(std::clamp(share, 0.0, 1.0)));
        }
    }
    return written;
}

}  // namespace

std::string_view code_of(TrimError error) {
    switch (error) {
        case TrimError::CannotCopy:
            return "cannot-copy";
        case TrimError::Unreadable:
            return "unreadable";
        case TrimError::TooShort:
            return "too-short";
        case TrimError::Aborted:
            return "aborted";
    }
    return "unreadable";
}

tl::expected<Trimmed, TrimError> trim_clip(const TrimSource& source, const fs::path& output,
                                           const std::atomic<bool>& cancel, double start, double end,
                                           std::atomic<float>* progress) {
    if (cancel.load()) return Failed(TrimError::Aborted);
    probe::init();
    auto opened = open_source(source, cancel);
    if (!opened) return Failed(opened.error());
    AVFormatContext* input = opened->input.get();
    const AVStream& stream = *input->streams[opened->stream];

    const double length = input->duration >= 1 ? static_cast<double>(input->duration) / AV_TIME_BASE : 0;
    const double s = std::max(std::min(start, length), 0.0);
    const double e = std::max(std::min(end, length), 0.0);
    // Written so that a window of a non-finite start or end is refused too.
    if (!(e - s >= SHORTEST_SECONDS)) return Failed(TrimError::TooShort);
    Window window;
    window.end_ticks = ticks(e, stream.time_base);
    window.start_ticks = ticks(s, stream.time_base);

    const auto seek_us = static_cast<std::int64_t>(s * 1'000'000);
    if (avformat_seek_file(input, -1, INT64_MIN, seek_us, seek_us, 0) < 0) return Failed(TrimError::Unreadable);

    fs::path temporary = output;
    temporary.replace_extension(fmt::format(".{}.part", ::getpid()));
    const auto fail = [&](TrimError error) {
        std::error_code ignored;
        fs::remove(temporary, ignored);
        return Failed(error);
    };
    auto muxer = open_output(temporary, stream);
    if (!muxer) return fail(muxer.error());
    window.offset_ticks = ticks(s, (*muxer)->streams[0]->time_base);

    const auto copied = copy_packets(input, opened->stream, muxer->get(), window, cancel, progress);
    if (!copied) return fail(copied.error());
    if (!*copied) return fail(TrimError::Unreadable);
    if (av_write_trailer(muxer->get()) < 0) return fail(TrimError::CannotCopy);
    if (avio_closep(&(*muxer)->pb) < 0) return fail(TrimError::CannotCopy);
    muxer->reset();

    std::error_code ec;
    fs::rename(temporary, output, ec);
    if (ec) return Failed(TrimError::CannotCopy);
    const auto bytes = fs::file_size(output, ec);
    return Trimmed{s, e, ec ? 0 : static_cast<std::uint64_t>(bytes)};
}

}  // namespace kavro_media::trim
