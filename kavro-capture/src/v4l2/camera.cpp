/*
 * Finds the V4L2 cameras, and runs one by reading it through FFmpeg on a thread of its own.
 * `CameraRun::open` checks the device path, `open_input` sets up the demuxer and decoder and
 * starts `run`, which turns decoded pictures into RGBA, keeps a square preview and hands them to
 * `write`. Pictures reach a file only between `begin` and `finish`, while the preview goes on with
 * or without a recording. The caller's methods share `Impl` with that thread through mutexes and
 * atomics, and `close` must join the thread before `Impl` goes.
 */
#include "kavro_capture/camera.h"

#include "detail/av.h"
#include "kavro_media/encode.h"
#include "kavro_media/error.h"
#include "kavro_os/shared_library.h"

extern "C" {
#include <libavdevice/version.h>
#include <libavutil/imgutils.h>
}

#include <fcntl.h>
#include <linux/videodev2.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <fmt/format.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <charconv>
#include <cmath>
#include <cstring>
#include <mutex>
#include <system_error>
#include <thread>

namespace kavro_capture {

// FFmpeg's device library is loaded here, when a recording first needs a device, not linked: with the filter library
// it brings it pulls in about 80 libraries of its own, which cost every start of the program (an export among them)
// their loading. Without it no device input is found and the recording says its source is not supported.
void detail::register_devices() {
    // The flag is spent even when `symbol` gives null, so a library that wasn't found is not
    // looked for again in this process.
    static std::once_flag registered;
    std::call_once(registered, [] {
        const std::string soname = fmt::format("libavdevice.so.{}", LIBAVDEVICE_VERSION_MAJOR);
        using RegisterAll = void (*)();
        if (auto* call =
                reinterpret_cast<RegisterAll>(kavro_os::shared_library::symbol(soname, "avdevice_register_all")))
            call();
    });
}

namespace camera {

namespace {

constexpr std::string_view DEVICE_HEAD = "/dev/video";

// The number of a "videoN" device name; none for any other name.
std::optional<unsigned> video_number(std::string_view name) {
    constexpr std::string_view HEAD = "video";
    // Four digits at most, so the number can't overflow: "video12" gives 12, while "video" and
    // "video12345" give none.
    if (!name.starts_with(HEAD) || name.size() == HEAD.size() || name.size() > HEAD.size() + 4) return std::nullopt;
    unsigned n = 0;
    const auto digits = name.substr(HEAD.size());
    const auto [end, ec] = std::from_chars(digits.data(), digits.data() + digits.size(), n);
    // `from_chars` stops at the first non-digit without an error, so the end is compared too;
    // otherwise "video1a" would pass as 1.
    if (ec != std::errc() || end != digits.data() + digits.size()) return std::nullopt;
    return n;
}

struct Capability {
    bool captures = false;  // pictures, not only a capture device's metadata
    std::string card;       // empty when the device could not be asked
};

// What the driver says of a device; none when it is no video device. A device this user may not open is listed
// nameless: opening it then says so.
std::optional<Capability> query(const std::filesystem::path& path) {
    const int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) {
        if (errno == EACCES || errno == EPERM) return Capability{true, {}};
        return std::nullopt;
    }
    v4l2_capability cap{};
    const int asked = ::ioctl(fd, VIDIOC_QUERYCAP, &cap);
    ::close(fd);
    if (asked != 0) return std::nullopt;
    // `capabilities` covers the whole physical device, `device_caps` just this node. A webcam's
    // separate metadata node would look like a camera by the first field alone.
    const std::uint32_t caps = (cap.capabilities & V4L2_CAP_DEVICE_CAPS) != 0 ? cap.device_caps : cap.capabilities;
    Capability out;
    out.captures = (caps & (V4L2_CAP_VIDEO_CAPTURE | V4L2_CAP_VIDEO_CAPTURE_MPLANE)) != 0;
    const auto* card = reinterpret_cast<const char*>(cap.card);
    out.card.assign(card, ::strnlen(card, sizeof cap.card));
    return out;
}

CaptureError couldnt_start(std::string_view why) {
    return CaptureError::failed(fmt::format("The camera couldn't start ({})", why));
}

}  // namespace

std::vector<Camera> list_cameras(const std::filesystem::path& dev) {
    std::vector<std::pair<unsigned, Camera>> found;
    std::error_code ec;
    for (const auto& entry : std::filesystem::directory_iterator(dev, ec)) {
        const auto n = video_number(entry.path().filename().native());
        if (!n || !entry.is_character_file(ec)) continue;
        const auto cap = query(entry.path());
        if (!cap || !cap->captures) continue;
        Camera c;
        c.id = entry.path().native();
        c.name = !cap->card.empty() ? cap->card : fmt::format("Camera {}", *n + 1);
        found.emplace_back(*n, std::move(c));
    }
    // The folder's order is arbitrary. Sorting by number and not by path puts video2 before
    // video10.
    std::sort(found.begin(), found.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
    std::vector<Camera> out;
    for (auto& [n, c] : found) out.push_back(std::move(c));
    return out;
}

// Cuts out the centred square and takes one source pixel for each output pixel, without blending.
// For a picture of 640 by 480 and a side of 4, m is 480 and the columns start at 80, so k = 1
// reads column 80 + 1 * 480 / 4 = 200. An empty picture gives a plain white square.
std::vector<std::uint8_t> square_preview(std::span<const std::uint8_t> rgba, std::uint32_t width, std::uint32_t height,
                                         std::size_t stride, std::uint32_t side) {
    // The fill also sets the alpha, as the loop writes just the three colours; a pixel past the
    // end of `rgba` stays white.
    std::vector<std::uint8_t> out(std::size_t{side} * side * 4, 255);
    const std::uint64_t m = std::min(width, height);
    if (m == 0 || side == 0) return out;
    for (std::uint64_t i = 0; i < side; ++i) {
        const std::uint64_t row = (height - m) / 2 + m * i / side;
        for (std::uint64_t k = 0; k < side; ++k) {
            const std::uint64_t col = (width - m) / 2 + k * m / side;
            const std::uint64_t at = row * stride + col * 4;
            if (at + 4 > rgba.size()) continue;
            std::uint8_t* o = out.data() + (i * side + k) * 4;
            o[0] = rgba[at];
            o[1] = rgba[at + 1];
            o[2] = rgba[at + 2];
        }
    }
    return out;
}

struct CameraRun::Impl {
    detail::InputPtr input;
    detail::CodecPtr decoder;
    int stream = 0;
    std::thread thread;
    // Set by `close` and read in two places: the loop in `run`, and FFmpeg's interrupt callback,
    // which holds this field's address.
    std::atomic<bool> closed{false};
    std::atomic<std::uint64_t> frames{0};

    mutable std::mutex preview_mutex;
    std::optional<Preview> latest;

    mutable std::mutex error_mutex;
    std::optional<std::string> error;

    // The camera file: its path and clock between `begin` and `finish`, its writer made at the first frame.
    std::mutex file_mutex;
    std::optional<std::filesystem::path> path;
    std::shared_ptr<clock::SharedClock> clock;
    std::optional<kavro_media::encode::VideoWriter> writer;
    std::uint32_t file_width = 0;
    std::uint32_t file_height = 0;
    std::optional<double> first;
    // The first slot not written yet; it moves on only after a successful push.
    std::int64_t next_slot = 0;
    bool file_failed = false;

    // A later failure does not replace the first. `write` calls this with `file_mutex` held, so
    // `file_mutex` must not be taken while holding `error_mutex`, or the two threads could
    // deadlock.
    void fail(std::string text) {
        std::lock_guard lock(error_mutex);
        if (!error) error = std::move(text);
    }

    // Writes one picture into the camera file at the frame slot of its timeline time; the slots a slow camera
    // left empty repeat this picture. Under `file_mutex`.
    void write(const std::vector<std::uint8_t>& rgba, std::uint32_t width, std::uint32_t height, double host) {
        if (!path || !clock || file_failed) return;
        const auto e = clock->snapshot().timeline_time(host);
        if (!e || !std::isfinite(*e)) return;
        if (!writer) {
            kavro_media::encode::EncodeSpec spec;
            // Clearing the lowest bit makes the size even: 641 becomes 640. A side of 1 becomes 0,
            // which the check before `create` turns into an error.
            spec.width = std::min(width, 65'534u) & ~1u;
            spec.height = std::min(height, 65'534u) & ~1u;
            spec.fps_num = static_cast<std::int32_t>(CAMERA_FPS);
            spec.keyframe_seconds = 0.5;
            spec.fragmented = true;
            // A tenth of a bit per pixel, held between 1 and 20 million bits a second. At 30
            // frames a second, 1920 by 1080 would give 6,220,800, while 640 by 480 would give
            // 921,600 and be raised to 1,000,000.
            spec.bitrate = std::clamp<std::int64_t>(
                static_cast<std::int64_t>(double(spec.width) * spec.height * CAMERA_FPS * 0.1), 1'000'000, 20'000'000);
            tl::expected<kavro_media::encode::VideoWriter, kavro_media::MediaError> made =
                tl::unexpected(kavro_media::plain("the camera's pictures have no size"));
            if (spec.width >= 2 && spec.height >= 2) made = kavro_media::encode::VideoWriter::create(*path, spec);
            if (!made) {
                file_failed = true;
                fail(fmt::format("The camera's file couldn't be made ({})", made.error().text));
                return;
            }
            writer.emplace(std::move(*made));
            file_width = spec.width;
            file_height = spec.height;
            first = *e;
            next_slot = 0;
        }
        // The time since the first picture, counted in frames and rounded to the nearest slot. At
        // 30 frames a second, a picture 0.1 s in belongs to slot 3; if slot 0 was the last one
        // written, it fills 1, 2 and 3.
        const auto slot = static_cast<std::int64_t>(std::llround((*e - *first) * CAMERA_FPS));
        // This slot already has a picture, as when the camera is faster than the file's rate, so
        // this one is dropped and the file keeps its steady rate.
        if (slot < next_slot) return;
        // An odd camera size loses its last row or column: the file's rows are packed.
        std::vector<std::uint8_t> packed;
        std::span<const std::uint8_t> picture(rgba);
        if (file_width != width || file_height != height) {
            packed.resize(std::size_t{file_width} * file_height * 4);
            for (std::uint32_t y = 0; y < file_height; ++y) {
                std::memcpy(packed.data() + std::size_t{y} * file_width * 4, rgba.data() + std::size_t{y} * width * 4,
                            std::size_t{file_width} * 4);
            }
            picture = packed;
        }
        for (; next_slot <= slot; ++next_slot) {
            if (auto pushed = writer->push_frame(picture); !pushed) {
                file_failed = true;
                fail(fmt::format("The camera's file couldn't be written ({})", pushed.error().text));
                return;
            }
        }
    }

    void run() {
        detail::PacketPtr packet(av_packet_alloc());
        detail::FramePtr frame(av_frame_alloc());
        detail::ScalePtr scale;
        std::vector<std::uint8_t> rgba;
        while (!closed.load()) {
            const int got = av_read_frame(input.get(), packet.get());
            if (got == AVERROR(EAGAIN)) {
                // No packet is ready yet. The short sleep keeps the loop from spinning, and
                // `closed` is looked at again after it.
                std::this_thread::sleep_for(std::chrono::milliseconds(5));
                continue;
            }
            if (got < 0) {
                // A read interrupted by `close` ends up here too, and a stop that was asked for is
                // not reported as a failure.
                if (!closed.load()) fail(fmt::format("The camera stopped ({})", detail::av_text(got)));
                return;
            }
            // Taken before decoding, so the time spent on decoding and scaling doesn't shift the
            // picture on the timeline.
            const double host = clock::host_now();
            if (packet->stream_index != stream) {
                av_packet_unref(packet.get());
                continue;
            }
            const int sent = avcodec_send_packet(decoder.get(), packet.get());
            av_packet_unref(packet.get());
            if (sent < 0) continue;
            // One packet may yield no picture or several, so the decoder is drained before the
            // next read.
            while (avcodec_receive_frame(decoder.get(), frame.get()) == 0) {
                const auto w = static_cast<std::uint32_t>(frame->width);
                const auto h = static_cast<std::uint32_t>(frame->height);
                // The call returns the old context if size and format still match, and otherwise
                // frees it and makes another. Ownership is released to it first; a pointer kept in
                // `scale` would be freed twice.
                scale.reset(sws_getCachedContext(scale.release(), frame->width, frame->height,
                                                 static_cast<AVPixelFormat>(frame->format), frame->width, frame->height,
                                                 AV_PIX_FMT_RGBA, SWS_POINT, nullptr, nullptr, nullptr));
                if (!scale || w == 0 || h == 0) {
                    av_frame_unref(frame.get());
                    continue;
                }
                rgba.resize(std::size_t{w} * h * 4);
                std::uint8_t* dst[4] = {rgba.data(), nullptr, nullptr, nullptr};
                int dst_stride[4] = {static_cast<int>(w) * 4, 0, 0, 0};
                sws_scale(scale.get(), frame->data, frame->linesize, 0, frame->height, dst, dst_stride);
                av_frame_unref(frame.get());
                const std::uint64_t serial = frames.fetch_add(1);
                Preview p{square_preview(rgba, w, h, std::size_t{w} * 4, PREVIEW_SIDE), serial, PREVIEW_SIDE};
                {
                    // The inner block ends this lock before `write` starts encoding, so `preview`
                    // doesn't wait for the file.
                    std::lock_guard lock(preview_mutex);
                    latest = std::move(p);
                }
                std::lock_guard lock(file_mutex);
                write(rgba, w, h, host);
            }
        }
    }
};

CameraRun::CameraRun(std::unique_ptr<Impl> impl) : impl_(std::move(impl)) {}

CameraRun::~CameraRun() { close(); }

tl::expected<std::shared_ptr<CameraRun>, CaptureError> CameraRun::open(const std::string& id) {
    // The `min` keeps `substr` from throwing on an id shorter than the head. "/dev/video2" leaves
    // "2", and putting "video" before it lets `video_number` refuse whatever isn't a plain number,
    // such as a longer path.
    const std::string_view tail = std::string_view(id).substr(std::min(id.size(), DEVICE_HEAD.size()));
    if (!id.starts_with(DEVICE_HEAD) || !video_number(fmt::format("video{}", tail))) {
        return tl::unexpected(couldnt_start("it isn't connected"));
    }
    struct stat st {};
    if (::stat(id.c_str(), &st) != 0 || !S_ISCHR(st.st_mode))
        return tl::unexpected(couldnt_start("it isn't connected"));
    // Linux asks nobody: a camera this user may not read (not in the device's group) is the not-allowed case.
    if (::access(id.c_str(), R_OK) != 0) {
        if (errno == EACCES || errno == EPERM) return tl::unexpected(CaptureError::camera_not_allowed());
        return tl::unexpected(couldnt_start(std::strerror(errno)));
    }
    return open_input({"video4linux2", id, {}});
}

tl::expected<std::shared_ptr<CameraRun>, CaptureError> CameraRun::open_input(const Input& in) {
    detail::register_devices();
    const AVInputFormat* format = av_find_input_format(in.format.c_str());
    if (format == nullptr) return tl::unexpected(couldnt_start("this computer can't read cameras"));
    AVDictionary* options = nullptr;
    for (const auto& [key, value] : in.options) av_dict_set(&options, key.c_str(), value.c_str(), 0);
    auto impl = std::make_unique<Impl>();
    // A camera that stops answering must not hold `close` up: every blocking read asks whether to give up.
    AVFormatContext* raw = avformat_alloc_context();
    if (raw == nullptr) return tl::unexpected(couldnt_start("out of memory"));
    raw->interrupt_callback.callback = [](void* closed) -> int {
        return static_cast<std::atomic<bool>*>(closed)->load() ? 1 : 0;
    };
    // `Impl` lives on the heap and stays put when its `unique_ptr` moves into the run, so this
    // address remains valid after the move.
    raw->interrupt_callback.opaque = &impl->closed;
    // On failure this call frees `raw` itself, so `input` takes ownership only after the check.
    const int opened = avformat_open_input(&raw, in.url.c_str(), format, &options);
    av_dict_free(&options);
    if (opened < 0) {
        if (opened == AVERROR(EACCES) || opened == AVERROR(EPERM)) {
            return tl::unexpected(CaptureError::camera_not_allowed());
        }
        return tl::unexpected(couldnt_start(detail::av_text(opened)));
    }
    impl->input.reset(raw);
    if (const int found = avformat_find_stream_info(raw, nullptr); found < 0) {
        return tl::unexpected(couldnt_start(detail::av_text(found)));
    }
    impl->stream = av_find_best_stream(raw, AVMEDIA_TYPE_VIDEO, -1, -1, nullptr, 0);
    if (impl->stream < 0) return tl::unexpected(couldnt_start("it gives no pictures"));
    const AVCodecParameters* par = raw->streams[impl->stream]->codecpar;
    const AVCodec* codec = avcodec_find_decoder(par->codec_id);
    if (codec == nullptr) return tl::unexpected(couldnt_start("its pictures can't be read"));
    impl->decoder.reset(avcodec_alloc_context3(codec));
    if (!impl->decoder || avcodec_parameters_to_context(impl->decoder.get(), par) < 0 ||
        avcodec_open2(impl->decoder.get(), codec, nullptr) < 0) {
        return tl::unexpected(couldnt_start("its pictures can't be read"));
    }
    auto run = std::make_shared<CameraRun>(std::move(impl));
    Impl* r = run->impl_.get();
    // Started last, when all that `run` uses is set. The bare pointer holds because the destructor
    // joins the thread before `impl_` is released.
    r->thread = std::thread([r] { r->run(); });
    return run;
}

void CameraRun::begin(const std::filesystem::path& file, std::shared_ptr<clock::SharedClock> clock) {
    std::error_code ec;
    std::filesystem::remove(file, ec);
    std::lock_guard lock(impl_->file_mutex);
    // Only the old state is cleared here: `write` makes the new file at the next picture that has
    // a timeline time, and sets `next_slot` back to 0 then.
    impl_->writer.reset();
    impl_->first.reset();
    impl_->file_failed = false;
    impl_->path = file;
    impl_->clock = std::move(clock);
}

tl::expected<std::optional<Finished>, CaptureError> CameraRun::finish() {
    // Waits for a picture being written to end; the ones after it find no path and are skipped.
    std::lock_guard lock(impl_->file_mutex);
    auto path = std::move(impl_->path);
    // Moving from an optional leaves it engaged with a moved-from value, so without the reset
    // `write` would still take a file to be open.
    impl_->path.reset();
    impl_->clock.reset();
    auto writer = std::move(impl_->writer);
    impl_->writer.reset();
    // Nothing was begun, or no picture got as far as a writer: an empty result, not an error.
    if (!path || !writer) return std::optional<Finished>{};
    if (auto done = writer->finish(); !done) {
        return tl::unexpected(
            CaptureError::failed(fmt::format("The camera's file couldn't be finished ({})", done.error().text)));
    }
    return std::optional<Finished>(Finished{*path, impl_->first.value_or(0.0)});
}

void CameraRun::close() {
    if (!impl_) return;
    // Must come before the join, which would otherwise wait for as long as the camera keeps
    // delivering. A second call does nothing more, since a joined thread is no longer joinable;
    // the destructor relies on that after an explicit close.
    impl_->closed.store(true);
    if (impl_->thread.joinable()) impl_->thread.join();
}

std::optional<Preview> CameraRun::preview() const {
    std::lock_guard lock(impl_->preview_mutex);
    return impl_->latest;
}

std::optional<std::string> CameraRun::error() const {
    std::lock_guard lock(impl_->error_mutex);
    return impl_->error;
}

std::uint64_t CameraRun::frames() const { return impl_->frames.load(); }

}  // namespace camera
}  // namespace kavro_capture
