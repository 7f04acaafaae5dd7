/*
 * Tells whether a file is a picture or video the editor takes, reads its facts and makes a small
 * JPEG of it. probe and shown_size both start at taken_kind, which goes by name and then by file
 * size; pictures then go through header_size and videos through libav. probe decodes a frame
 * before it accepts a video, while shown_size stops at the streams' parameters. The MediaFacts
 * that probe fills tell thumbnail_data_url which way to go. The one shared state is the once flag
 * behind init.
 */
#include "kavro_media/probe.h"

#include "detail/av.h"
#include "detail/image.h"
#include "detail/text.h"
#include "kavro_core/base64.h"
#include "kavro_core/text.h"
#include "kavro_media/decode.h"

#include <algorithm>
#include <cmath>
#include <mutex>
#include <system_error>
#include <tuple>
#include <utility>

namespace kavro_media::probe {

using namespace kavro_media::detail;

namespace {
std::once_flag ONCE;
}

// The first call sets the level and a call on another thread meanwhile waits for it. The level
// holds for the whole process, so libav messages less grave than fatal, such as errors on a
// damaged file, are not printed.
void init() {
    // Devices (screen, camera) are registered by the recorder that opens them, which loads their library then.
    std::call_once(ONCE, [] { av_log_set_level(AV_LOG_FATAL); });
}

// The name is an encoder's own, such as libx264, not a codec's. True means that the libav in use
// was built with it, not that it will open on this machine.
bool has_encoder(const std::string& name) {
    init();
    return avcodec_find_encoder_by_name(name.c_str()) != nullptr;
}

bool has_decoder(const std::string& name) {
    init();
    return avcodec_find_decoder_by_name(name.c_str()) != nullptr;
}

std::optional<FileKind> kind_by_name(const std::filesystem::path& path) {
    auto ext = detail::extension_of(path);
    if (!ext) return std::nullopt;
    std::string e = detail::ascii_lower(*ext);
    // Spellings of one format are folded into one ext, so "photo.JPEG" gives "jpg" and "clip.m4v"
    // gives "mp4". Later steps look the format up by this ext, not by the file's own ending.
    if (e == "jpg" || e == "jpeg") return FileKind{false, "jpg"};
    if (e == "png") return FileKind{false, "png"};
    if (e == "webp") return FileKind{false, "webp"};
    if (e == "mp4" || e == "m4v") return FileKind{true, "mp4"};
    if (e == "mov") return FileKind{true, "mov"};
    if (e == "webm") return FileKind{true, "webm"};
    return std::nullopt;
}

std::string_view sentence(ProbeError e) {
    switch (e) {
        case ProbeError::Unsupported:
            return "Use a JPEG, PNG or WebP picture, or an MP4, MOV or WebM video.";
        case ProbeError::TooLarge:
            // The limit is written out in words here, while taken_kind tests MAX_MEDIA_BYTES: a
            // change to one needs the other changed too.
            return "Files up to 250 MB can be used.";
        case ProbeError::UnreadableVideo:
            return "This video could not be read. Use an MP4 (H.264) or WebM file.";
        case ProbeError::UnreadablePicture:
            return "This picture could not be read. Use a JPEG, PNG or WebP file.";
    }
    // Reached only by a value outside the enum. The switch has no default, so a compiler can warn
    // when a new ProbeError has no sentence.
    return {};
}

namespace {

// The sides a video stream is shown at: its coded size, exchanged when it is turned by 90 or 270 degrees.
std::pair<std::uint32_t, std::uint32_t> upright_size(AVFormatContext* in, int v, int width, int height) {
    // Clamped before the cast: a width of -1 would otherwise become 4294967295.
    auto w = static_cast<std::uint32_t>(std::max(width, 0));
    auto h = static_cast<std::uint32_t>(std::max(height, 0));
    if (const unsigned rotation = rotation_of(in, v); rotation == 90 || rotation == 270) std::swap(w, h);
    return {w, h};
}

// The kind of a file the editor takes, by its name, when it is not too large.
tl::expected<FileKind, ProbeError> taken_kind(const std::filesystem::path& path) {
    auto kind = kind_by_name(path);
    if (!kind) return tl::make_unexpected(ProbeError::Unsupported);
    std::error_code ec;
    const std::uint64_t size = std::filesystem::file_size(path, ec);
    // Tested before the size, because file_size returns the largest possible value on failure and
    // a missing file would be reported as too large.
    if (ec) return tl::make_unexpected(kind->video ? ProbeError::UnreadableVideo : ProbeError::UnreadablePicture);
    if (size > MAX_MEDIA_BYTES) return tl::make_unexpected(ProbeError::TooLarge);
    return *kind;
}

tl::expected<MediaFacts, ProbeError> probe_video(const std::filesystem::path& path, std::string_view ext) {
    const auto bad = tl::make_unexpected(ProbeError::UnreadableVideo);
    init();
    auto input = open_input(path);
    if (!input) return bad;
    AVFormatContext* in = input->get();
    // The two -1 values ask for no particular stream and no related one. A negative result means
    // the file has no video stream.
    int v = av_find_best_stream(in, AVMEDIA_TYPE_VIDEO, -1, -1, nullptr, 0);
    if (v < 0) return bad;
    MediaFacts facts;
    facts.ext = ext;
    facts.video = true;
    facts.audio = av_find_best_stream(in, AVMEDIA_TYPE_AUDIO, -1, -1, nullptr, 0) >= 0;
    const AVStream* st = in->streams[v];
    // The file's duration is in microseconds, so 12500000 gives 12.5 s. When it is unknown it is
    // negative, and the stream's own ticks are used: 90000 ticks of 1/30000 s give 3 s. A stream
    // length that is unknown too is clamped to 0.
    facts.duration = in->duration >= 1
                         ? static_cast<double>(in->duration) / 1'000'000.0
                         : static_cast<double>(std::max<std::int64_t>(st->duration, 0)) * av_q2d(st->time_base);
    const AVCodec* codec = avcodec_find_decoder(st->codecpar->codec_id);
    if (codec == nullptr) return bad;
    CodecPtr ctx(avcodec_alloc_context3(codec));
    if (!ctx || avcodec_parameters_to_context(ctx.get(), st->codecpar) < 0) return bad;
    // Has to be set before the decoder is opened and used, so that it refuses larger pictures
    // instead of allocating them.
    ctx->max_pixels = MAX_PIXELS;
    if (avcodec_open2(ctx.get(), codec, nullptr) < 0) return bad;
    std::tie(facts.width, facts.height) = upright_size(in, v, ctx->width, ctx->height);
    // Opens the file a second time and drops the picture: this only proves that a frame can be
    // decoded, since a file may have a sound header and no readable frame.
    if (!first_frame(path, 64)) return bad;
    AVRational r = st->avg_frame_rate;
    // An unknown rate is 0/0, which this keeps from being divided. 30000/1001 gives about 29.97; a
    // rate of 0 or above 1000 is passed over and facts.fps keeps its initial value.
    if (r.den > 0) {
        double fps = static_cast<double>(r.num) / r.den;
        if (std::isfinite(fps) && fps > 0 && fps <= 1000) facts.fps = fps;
    }
    return facts;
}

}  // namespace

tl::expected<MediaFacts, ProbeError> probe(const std::filesystem::path& path) {
    const auto kind = taken_kind(path);
    if (!kind) return tl::make_unexpected(kind.error());
    if (kind->video) return probe_video(path, kind->ext);
    auto format = format_of_ext(kind->ext);
    // An ext without a format and a header that can't be read both end as no dims, and so as the
    // same error.
    auto dims = format ? header_size(path, *format) : std::nullopt;
    if (!dims) return tl::make_unexpected(ProbeError::UnreadablePicture);
    MediaFacts facts;
    facts.ext = kind->ext;
    facts.width = dims->width;
    facts.height = dims->height;
    return facts;
}

// The lighter way to a size: no decoder is opened and no frame decoded, so a video that probe
// refuses may still get a size here. The reason for a failure is dropped.
std::optional<std::pair<std::uint32_t, std::uint32_t>> shown_size(const std::filesystem::path& path) {
    const auto kind = taken_kind(path);
    if (!kind) return std::nullopt;
    if (!kind->video) {
        const auto format = format_of_ext(kind->ext);
        const auto dims = format ? header_size(path, *format) : std::nullopt;
        if (!dims) return std::nullopt;
        return std::make_pair(dims->width, dims->height);
    }
    init();
    auto input = open_input(path, Formats::Media, StreamFacts::Header);
    if (!input) return std::nullopt;
    AVFormatContext* in = input->get();
    // The header gives the size of a file with one picture stream (MP4, MOV and WebM state it); a file with
    // several, or whose header leaves it out, has its streams' facts read as the probe reads them, so that the
    // stream chosen is the probe's.
    const auto pictures = std::count_if(in->streams, in->streams + in->nb_streams, [](const AVStream* st) {
        // Cover art counts as well, since libav lists it as a video stream; such a file takes the
        // longer way below.
        return st->codecpar->codec_type == AVMEDIA_TYPE_VIDEO;
    });
    const auto stated = [&](int v) {
        // The index is tested first, as v is negative when no stream was found.
        return v >= 0 && in->streams[v]->codecpar->width > 0 && in->streams[v]->codecpar->height > 0;
    };
    int v = av_find_best_stream(in, AVMEDIA_TYPE_VIDEO, -1, -1, nullptr, 0);
    if (pictures != 1 || !stated(v)) {
        input->progress();
        if (avformat_find_stream_info(in, nullptr) < 0) return std::nullopt;
        // Chosen again, because av_find_best_stream weighs facts such as bit rate and frames seen,
        // which the call above has just filled in.
        v = av_find_best_stream(in, AVMEDIA_TYPE_VIDEO, -1, -1, nullptr, 0);
        if (!stated(v)) return std::nullopt;
    }
    const AVCodecParameters* par = in->streams[v]->codecpar;
    return upright_size(in, v, par->width, par->height);
}

std::optional<picture::Picture> first_frame(const std::filesystem::path& path, std::uint32_t box) {
    auto reader = decode::VideoReader::open(path, box, box, decode::Decoding::SoftwareOnly);
    if (!reader) return std::nullopt;
    const decode::Frame* f = reader->frame_at(0);
    // A buffer shorter than four bytes per pixel would be read past its end by the copy below. The
    // product starts as size_t so that it is not computed in 32 bits; 320 by 180 needs 230400
    // bytes.
    if (f == nullptr || f->rgba.size() < std::size_t{f->width} * f->height * 4) return std::nullopt;
    picture::Picture p;
    p.width = f->width;
    p.height = f->height;
    // Copied, because the frame was lent by the reader, which ends with this call.
    p.rgba.assign(f->rgba.begin(),
                  f->rgba.begin() + static_cast<std::ptrdiff_t>(std::size_t{f->width} * f->height * 4));
    return p;
}

std::optional<std::string> thumbnail_data_url(const std::filesystem::path& path, const MediaFacts& facts) {
    if (facts.video) {
        auto frame = first_frame(path, 320);
        if (!frame) return std::nullopt;
        return jpeg_data_url(*frame);
    }
    auto format = format_of_ext(facts.ext);
    if (!format) return std::nullopt;
    auto bytes = read_file(path, MAX_MEDIA_BYTES);
    if (!bytes) return std::nullopt;
    // A picture is decoded at its full size and scaled afterwards, while a video frame already
    // comes from the reader within the box of 320.
    auto pic = decode_image(*bytes, *format);
    if (!pic) return std::nullopt;
    Size s = fit_box(pic->width, pic->height, 320);
    return jpeg_data_url(resize_triangle(*pic, s.width, s.height));
}

// Takes only the base64 form: "data:image/png;base64,AAAA" has the meta "image/png;base64" and the
// payload "AAAA", which gives three zero bytes. Any other form gives none.
std::optional<std::vector<std::uint8_t>> data_url_bytes(std::string_view text) {
    constexpr std::string_view head = "data:";
    if (text.substr(0, head.size()) != head) return std::nullopt;
    std::size_t comma = text.find(',', head.size());
    if (comma == std::string_view::npos) return std::nullopt;
    std::string_view meta = text.substr(head.size(), comma - head.size());
    constexpr std::string_view b64 = ";base64";
    // The length is compared first, since the subtraction would wrap around for a shorter meta and
    // substr would throw.
    if (meta.size() < b64.size() || meta.substr(meta.size() - b64.size()) != b64) return std::nullopt;
    const std::string_view payload = kavro_core::text::trim_ascii(text.substr(comma + 1));
    // An empty payload is a valid URL of no bytes, which callers can tell from a malformed one.
    if (payload.empty()) return std::vector<std::uint8_t>{};
    const auto bytes = kavro_core::base64::decode(payload);
    if (!bytes) return std::nullopt;
    return std::vector<std::uint8_t>(bytes->begin(), bytes->end());
}

}  // namespace kavro_media::probe
