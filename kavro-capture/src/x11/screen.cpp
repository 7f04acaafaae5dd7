#include "kavro_capture/screen.h"

#include "detail/av.h"
#include "detail/own_areas.h"
#include "detail/slots.h"
#include "kavro_capture/keys.h"
#include "kavro_capture/pointer.h"
#include "kavro_media/encode.h"
#include "kavro_os/x11.h"
#include "wayland/pipewire.h"

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/imgutils.h>
#include <libswscale/swscale.h>
}

#include <fmt/format.h>

#include <sched.h>
#include <sys/prctl.h>
#include <sys/resource.h>
#include <sys/syscall.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <condition_variable>
#include <cstring>
#include <deque>
#include <mutex>
#include <span>
#include <system_error>
#include <thread>
#include <tuple>
#include <vector>

namespace kavro_capture::screen {

using detail::av_text;
using detail::CodecDeleter;
using detail::FrameDeleter;
using detail::InputDeleter;
using detail::PacketDeleter;
using detail::PacketPtr;
using detail::ScaleDeleter;

namespace {

/// The key that stops a recording (`StopKey`): Control+Shift+2.
constexpr std::uint32_t STOP_KEYSYM = '2';
constexpr std::uint16_t STOP_MODIFIERS = kavro_os::x11::CONTROL_MASK | kavro_os::x11::SHIFT_MASK;

/// Whether a key press is the stop key: its symbol with exactly its modifiers among the four the track knows.
bool is_stop_key(const kavro_os::x11::KeyPress& press) {
    constexpr std::uint16_t KNOWN =
        kavro_os::x11::SHIFT_MASK | kavro_os::x11::CONTROL_MASK | kavro_os::x11::ALT_MASK | kavro_os::x11::SUPER_MASK;
    return press.keysym == STOP_KEYSYM && (press.modifiers & KNOWN) == STOP_MODIFIERS;
}

/// How long the grabber may answer without a picture before the recording counts as stopped.
constexpr double NO_PICTURE_SECONDS = 2.0;
/// How often the writing thread asks the display whether it (and the recorded window) is still there: the grabber
/// itself keeps handing out its last picture once the server has gone.
constexpr double WATCH_SECONDS = 0.25;
/// How long the portal's stream is waited on at a time: a screen that doesn't change sends no pictures, and its
/// last picture fills the frames meanwhile.
constexpr double FEED_WAIT_SECONDS = 0.05;
/// How far behind now the last picture of a still screen is repeated: pictures are placed by the time the desktop
/// made them, and one may still be on its way that long after.
constexpr double STILL_SECONDS = 0.25;

/// At most this many bytes of grabbed pictures wait for the writing thread (half a second of 1080p pictures); a
/// picture that comes when they are all taken is left out, and its slot repeats the picture before it.
constexpr std::size_t QUEUE_BYTES = std::size_t{128} << 20;
/// The queue holds at least this many pictures, whatever their size.
constexpr std::size_t QUEUE_LEAST = 2;

/// The queue's length for pictures of `bytes` each.
std::size_t queue_length(std::size_t bytes) {
    return std::max(QUEUE_LEAST, QUEUE_BYTES / std::max<std::size_t>(bytes, 1));
}

/// Processor seconds the calling thread has used.
double thread_cpu_seconds() {
    timespec t{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return double(t.tv_sec) + double(t.tv_nsec) / 1e9;
}

/// The grab thread asks to be woken on time: the timer's slack is cut to a microsecond, and it runs a little
/// ahead of the program's other threads where the system lets a user raise a thread's priority (it often does not;
/// then it stays as it is).
void favour_this_thread() {
    prctl(PR_SET_TIMERSLACK, 1000UL, 0UL, 0UL, 0UL);
    // Only what the limits grant a user: a program that runs with more rights takes no more.
    rlimit allowed{};
    if (getrlimit(RLIMIT_RTPRIO, &allowed) == 0 && allowed.rlim_cur >= 1 && allowed.rlim_cur != RLIM_INFINITY) {
        sched_param p{};
        p.sched_priority = 1;
        if (pthread_setschedparam(pthread_self(), SCHED_RR | SCHED_RESET_ON_FORK, &p) == 0) return;
    }
    if (getrlimit(RLIMIT_NICE, &allowed) == 0 && allowed.rlim_cur > 20 && allowed.rlim_cur != RLIM_INFINITY) {
        const int least = 20 - static_cast<int>(std::min<rlim_t>(allowed.rlim_cur, 40));
        setpriority(PRIO_PROCESS, static_cast<id_t>(::syscall(SYS_gettid)), std::max(least, -5));
    }
}

/// The encoder's threads: as many as this process may run on, at most four (each holds another frame in the
/// encoder).
int encoder_threads() {
    cpu_set_t set;
    CPU_ZERO(&set);
    const int cores = sched_getaffinity(0, sizeof set, &set) == 0 ? CPU_COUNT(&set) : 1;
    return std::clamp(cores, 1, 4);
}

/// The token of the portal's last answer while this program runs: the next recording asks for the same source.
std::mutex restore_mutex;
std::string restore_token;

}  // namespace

struct Recording::Impl {
    Spec spec;
    std::filesystem::path video;
    std::unique_ptr<AVFormatContext, InputDeleter> input;
    std::unique_ptr<AVCodecContext, CodecDeleter> decoder;
    int stream = 0;
    std::atomic<std::uint32_t> width{0};
    std::atomic<std::uint32_t> height{0};
    std::uint32_t fps = 30;
    kavro_media::encode::EncodeSpec encode;  // the file's settings; its size comes with the first picture on Wayland
    // The portal's path: its exchange runs on the grab thread, which then reads the cast's stream.
    bool portal = false;
    portal::Ask ask;
    std::optional<portal::Cast> cast;
    std::unique_ptr<pipewire::Feed> feed;
    std::shared_ptr<clock::SharedClock> clock = std::make_shared<clock::SharedClock>();
    std::optional<kavro_media::encode::VideoWriter> writer;  // used by the writing thread only until it ends
    std::atomic<bool> stopping{false};
    std::atomic<std::uint64_t> written{0};
    std::uint64_t dropped = 0;
    std::optional<double> last;
    detail::Slots slots{30};  // set again with the frame rate
    double started = 0.0;
    mutable std::mutex error_mutex;
    std::optional<std::string> error;
    std::thread thread;
    std::optional<kavro_os::x11::Connection> watch;  // used by the writing thread only
    Counts counts;                                   // the writing thread's, until it ends

    // The X11 path's grab thread hands its pictures to the writing thread (`thread`) through this queue.
    struct Grabbed {
        PacketPtr packet;            // none: the grabber failed with `code`
        std::optional<double> time;  // the picture's timeline time; none when paused
        double host = 0.0;           // when it was taken
        int code = 0;
    };
    std::mutex queue_mutex;
    std::condition_variable queue_changed;
    std::deque<Grabbed> queue;
    std::size_t queue_limit = QUEUE_LEAST;
    bool grab_ended = false;
    std::uint64_t queue_full = 0;  // with the queue's lock
    std::uint64_t queue_peak = 0;  // with the queue's lock
    std::atomic<std::uint64_t> grabbed{0};
    double grab_cpu = 0.0;  // written by the grab thread as it ends
    std::atomic<bool> grab_stop{false};
    std::thread grab_thread;
    // A screen recording leaves this program's own windows out (the recording bar, the camera bubble): their
    // part of each picture shows what lies under them. Looked up again at every watch.
    bool hide_own = false;
    std::vector<std::uint32_t> own;
    detail::OwnAreas own_areas;  // where they have been lately
    std::shared_ptr<std::atomic<bool>> sampler_stop = std::make_shared<std::atomic<bool>>(false);
    std::optional<pointer::Sampler> sampler;
    std::shared_ptr<camera::CameraRun> camera;
    bool camera_shared = false;  // the recorder's camera: it keeps running after the stop

    void fail(std::string text) {
        std::lock_guard lock(error_mutex);
        error = std::move(text);
    }

    /// Why the recording can't go on: its display or its window has gone; none while both are there.
    void find_own() {
        own.clear();
        if (!hide_own || !watch) return;
        for (const auto& w : watch->windows_of(static_cast<std::uint32_t>(::getpid()))) own.push_back(w.id);
        own_areas.keep_only(own);
    }

    /// Paints over this program's windows in a picture grabbed at host time `grabbed`, wherever they were then
    /// or have been since: one that moved or changed its size after the grab still shows there in the picture.
    void paint_own(std::uint8_t* pixels, std::size_t stride, std::uint32_t width, std::uint32_t height,
                   kavro_os::x11::PixelBytes bytes, double grabbed) {
        for (const std::uint32_t id : own) {
            if (const auto w = watch->window(id))
                own_areas.seen(id, {w->x, w->y, w->width, w->height}, clock::host_now());
            for (const auto& area : own_areas.to_cover(id, grabbed)) {
                watch->paint_under(id, area, pixels, stride, width, height, bytes);
            }
        }
    }

    std::optional<std::string> watched_gone() {
        if (!watch) return std::nullopt;
        if (!watch->alive()) return std::string("The recording stopped (the display went away)");
        if (spec.kind == Source::Kind::Window && !watch->window(spec.id)) return CaptureError::source_gone().text();
        return std::nullopt;
    }

    /// The recording begins now: its clock starts and the camera's file with it.
    void begin() {
        started = clock::host_now();
        clock->start(started);
        if (camera) camera->begin(spec.folder / (spec.name + "-camera.mp4"), clock);
    }

    /// Opens the file for pictures of `w` × `h`.
    bool open_writer(std::uint32_t w, std::uint32_t h) {
        encode.width = w;
        encode.height = h;
        encode.bitrate = std::clamp<std::int64_t>(static_cast<std::int64_t>(double(w) * double(h) * fps * 0.1),
                                                  2'000'000, 60'000'000);
        auto made = kavro_media::encode::VideoWriter::create(video, encode);
        if (!made) {
            fail(fmt::format("The recording's file couldn't be made ({})", made.error().text));
            return false;
        }
        writer.emplace(std::move(*made));
        width.store(w);
        height.store(h);
        return true;
    }

    /// Writes `pixels` (`stride` bytes a row, in `order`) into every slot up to `slot`; the slots before it count
    /// as dropped when `dropping`.
    bool write_slots(std::span<const std::uint8_t> pixels, std::size_t stride, kavro_media::encode::PixelOrder order,
                     std::int64_t slot, bool dropping) {
        for (; slots.next() <= slot; slots.written()) {
            if (slots.next() < slot && dropping) ++dropped;
            if (auto pushed = writer->push_pixels(pixels, stride, order); !pushed) {
                fail(fmt::format("The recording's file couldn't be written ({})", pushed.error().text));
                return false;
            }
            written.fetch_add(1);
        }
        last = slots.time_of(slot);
        return true;
    }

    /// The portal's path: asks the desktop, then writes the pictures of the stream it gives. A screen that
    /// doesn't change sends none: its last picture stays in the frames until the next comes.
    void grab_portal() {
        write_portal();
        counts.write_cpu = thread_cpu_seconds();
        if (feed) {
            const auto fed = feed->counts();
            grabbed.store(fed.arrived);
            counts.timed = fed.timed;
            counts.skipped = fed.skipped;
            std::lock_guard lock(queue_mutex);
            queue_full = fed.queue_full;
            queue_peak = fed.queue_peak;
        }
    }

    void write_portal() {
        auto granted = portal::ask(ask, [this] { return stopping.load(); });
        if (!granted) {
            fail(granted.error().text());
            return;
        }
        if (!granted->restore_token().empty()) {
            std::lock_guard lock(restore_mutex);
            restore_token = granted->restore_token();
        }
        const std::uint32_t node = granted->streams().front().node;
        auto opened = pipewire::Feed::open(granted->take_pipewire_fd(), node, QUEUE_BYTES);
        cast.emplace(std::move(*granted));
        if (!opened) {
            fail(opened.error().text());
            return;
        }
        feed = std::move(*opened);
        // The recording, its clock and its camera begin with the stream: the time the user took to choose is
        // not part of it (until then the clock stands at 0 and sound read meanwhile is left out).
        begin();
        std::unique_ptr<SwsContext, ScaleDeleter> scale;
        // The picture last written, repeated while the screen stays still.
        std::vector<std::uint8_t> held;
        auto held_order = kavro_media::encode::PixelOrder::Rgba;
        while (!stopping.load()) {
            if (auto gone = feed->error()) {
                fail(std::move(*gone));
                return;
            }
            auto picture = feed->next(FEED_WAIT_SECONDS);
            if (!picture) {
                const auto e = clock->snapshot().timeline_time(clock::host_now() - STILL_SECONDS);
                if (held.empty() || !e) continue;
                if (const auto slot = slots.at(*e); slot && *slot > slots.next()) {
                    counts.still += std::uint64_t(*slot - slots.next());
                    if (!write_slots(held, std::size_t{width.load()} * 4, held_order, *slot - 1, false)) return;
                }
                continue;
            }
            const auto e = clock->snapshot().timeline_time(picture->host_time);
            if (!e || !std::isfinite(*e)) {
                feed->give_back(std::move(picture->pixels));
                continue;
            }
            if (!writer) {
                const auto [w, h] = even_size(picture->width, picture->height, RECORD_CAP_WIDTH, RECORD_CAP_HEIGHT);
                if (!open_writer(w, h)) return;
            }
            const auto slot = slots.place(*e);
            if (!slot) {
                feed->give_back(std::move(picture->pixels));
                continue;
            }
            const std::uint32_t w = width.load();
            const std::uint32_t h = height.load();
            if (picture->width == w && picture->height == h) {
                if (!held.empty()) feed->give_back(std::move(held));
                held = std::move(picture->pixels);
                held_order = picture->order;
            } else {  // the shared window or screen changed its size: the file keeps its own
                const bool bgrx = picture->order == kavro_media::encode::PixelOrder::Bgrx;
                scale.reset(sws_getCachedContext(
                    scale.release(), static_cast<int>(picture->width), static_cast<int>(picture->height),
                    bgrx ? AV_PIX_FMT_BGR0 : AV_PIX_FMT_RGBA, static_cast<int>(w), static_cast<int>(h), AV_PIX_FMT_RGBA,
                    SWS_BILINEAR, nullptr, nullptr, nullptr));
                if (!scale) {
                    fail("The recording stopped (its pictures couldn't be converted)");
                    return;
                }
                held.resize(std::size_t{w} * h * 4);
                held_order = kavro_media::encode::PixelOrder::Rgba;
                const std::uint8_t* src[4] = {picture->pixels.data(), nullptr, nullptr, nullptr};
                const int src_stride[4] = {static_cast<int>(picture->width) * 4, 0, 0, 0};
                std::uint8_t* dst[4] = {held.data(), nullptr, nullptr, nullptr};
                const int dst_stride[4] = {static_cast<int>(w) * 4, 0, 0, 0};
                sws_scale(scale.get(), src, src_stride, 0, static_cast<int>(picture->height), dst, dst_stride);
                feed->give_back(std::move(picture->pixels));
            }
            if (!write_slots(held, std::size_t{w} * 4, held_order, *slot, true)) return;
        }
    }

    /// Hands a picture (or the grabber's failure) to the writing thread; left out when the queue is full.
    void hand_over(Grabbed g) {
        {
            std::lock_guard lock(queue_mutex);
            if (g.packet && queue.size() >= queue_limit) {
                ++queue_full;
                return;
            }
            queue.push_back(std::move(g));
            queue_peak = std::max<std::uint64_t>(queue_peak, queue.size());
        }
        queue_changed.notify_one();
    }

    /// The grab thread: it only takes the pictures and their times, at the grabber's pace, so that neither the
    /// conversion nor the encoder can hold it up; the writing thread takes them from the queue.
    void grab_pictures() {
        favour_this_thread();
        double last_picture = clock::host_now();
        // A recording stopped at once still takes its first picture: a stop never leaves it empty.
        while (!grab_stop.load() && (!stopping.load() || grabbed.load() == 0)) {
            PacketPtr packet(av_packet_alloc());
            if (!packet) {
                hand_over({nullptr, std::nullopt, 0.0, AVERROR(ENOMEM)});
                break;
            }
            const int got = av_read_frame(input.get(), packet.get());
            const double now = clock::host_now();
            if (got < 0) {
                if (got == AVERROR(EAGAIN) && now - last_picture <= NO_PICTURE_SECONDS) continue;
                hand_over({nullptr, std::nullopt, now, got});
                break;
            }
            if (packet->stream_index != stream) continue;
            last_picture = now;
            grabbed.fetch_add(1);
            hand_over({std::move(packet), clock->snapshot().timeline_time(now), now, 0});
        }
        grab_cpu = thread_cpu_seconds();
        {
            std::lock_guard lock(queue_mutex);
            grab_ended = true;
        }
        queue_changed.notify_one();
    }

    /// The writing thread of the X11 path: each picture from the grab thread placed in the frame slot of its
    /// timeline time, converted once and encoded; a slot left empty because no picture came in time is filled with
    /// the next picture. It also watches the display and the recorded window.
    void write_pictures() {
        write_loop();
        grab_stop.store(true);
        counts.write_cpu = thread_cpu_seconds();
    }

    void write_loop() {
        std::unique_ptr<AVFrame, FrameDeleter> frame(av_frame_alloc());
        std::unique_ptr<SwsContext, ScaleDeleter> scale;
        const std::uint32_t width = this->width.load();
        const std::uint32_t height = this->height.load();
        std::vector<std::uint8_t> rgba;
        std::vector<std::uint8_t> painted;  // a grabbed picture with this program's windows painted over
        // The grabber keeps answering without pictures once its display has gone away.
        double last_picture = clock::host_now();
        double last_watch = last_picture;
        for (;;) {
            std::optional<Grabbed> g;
            {
                std::unique_lock lock(queue_mutex);
                queue_changed.wait_for(lock, std::chrono::duration<double>(WATCH_SECONDS),
                                       [&] { return !queue.empty() || grab_ended; });
                if (!queue.empty()) {
                    g = std::move(queue.front());
                    queue.pop_front();
                } else if (grab_ended) {
                    return;
                }
            }
            const double now = clock::host_now();
            if (now - last_watch >= WATCH_SECONDS || (g && !g->packet)) {
                last_watch = now;
                if (auto gone = watched_gone()) {
                    fail(std::move(*gone));
                    return;
                }
                find_own();
            }
            if (!g) continue;
            if (!g->packet) {
                fail(fmt::format("The recording stopped ({})", av_text(g->code)));
                return;
            }
            const int sent =
                g->packet->size > 0 ? avcodec_send_packet(decoder.get(), g->packet.get()) : AVERROR(EAGAIN);
            g->packet.reset();
            if (sent < 0) {
                if (g->host - last_picture > NO_PICTURE_SECONDS) {
                    fail("The recording stopped (the screen sent no pictures)");
                    return;
                }
                continue;
            }
            while (avcodec_receive_frame(decoder.get(), frame.get()) == 0) {
                last_picture = g->host;
                const auto slot = g->time && std::isfinite(*g->time) ? slots.place(*g->time) : std::nullopt;
                if (!slot) {  // paused, or a second picture for a slot already written
                    av_frame_unref(frame.get());
                    continue;
                }
                const std::size_t size =
                    static_cast<std::size_t>(frame->linesize[0]) * static_cast<std::size_t>(frame->height);
                // The grabber's own pixels go to the encoder as they are (copied first when this program's windows
                // are to be painted over: the grabber's buffer is its own); through RGBA only when the file's size
                // differs (odd sides).
                if (frame->format == AV_PIX_FMT_BGR0 && frame->linesize[0] > 0 &&
                    std::uint32_t(frame->width) == width && std::uint32_t(frame->height) == height) {
                    std::span<const std::uint8_t> pixels{frame->data[0], size};
                    std::size_t stride = std::size_t(frame->linesize[0]);
                    if (!own.empty()) {
                        const std::size_t row = std::size_t{width} * 4;
                        painted.resize(row * height);
                        for (std::uint32_t y = 0; y < height; ++y)
                            std::memcpy(painted.data() + row * y, frame->data[0] + stride * y, row);
                        paint_own(painted.data(), row, width, height, kavro_os::x11::PixelBytes::Bgrx, g->host);
                        pixels = painted;
                        stride = row;
                    }
                    const bool written =
                        write_slots(pixels, stride, kavro_media::encode::PixelOrder::Bgrx, *slot, true);
                    av_frame_unref(frame.get());
                    if (!written) return;
                    continue;
                }
                scale.reset(sws_getCachedContext(scale.release(), frame->width, frame->height,
                                                 static_cast<AVPixelFormat>(frame->format), static_cast<int>(width),
                                                 static_cast<int>(height), AV_PIX_FMT_RGBA, SWS_BILINEAR, nullptr,
                                                 nullptr, nullptr));
                if (!scale) {
                    fail("The recording stopped (its pictures couldn't be converted)");
                    return;
                }
                rgba.resize(std::size_t{width} * height * 4);
                std::uint8_t* dst[4] = {rgba.data(), nullptr, nullptr, nullptr};
                int dst_stride[4] = {static_cast<int>(width) * 4, 0, 0, 0};
                sws_scale(scale.get(), frame->data, frame->linesize, 0, frame->height, dst, dst_stride);
                av_frame_unref(frame.get());
                paint_own(rgba.data(), std::size_t{width} * 4, width, height, kavro_os::x11::PixelBytes::Rgba, g->host);
                if (!write_slots(rgba, std::size_t{width} * 4, kavro_media::encode::PixelOrder::Rgba, *slot, true))
                    return;
            }
        }
    }
};

Recording::Recording(std::unique_ptr<Impl> impl) : impl_(std::move(impl)) {}
Recording::Recording(Recording&&) noexcept = default;
Recording& Recording::operator=(Recording&&) noexcept = default;

Recording::~Recording() {
    if (!impl_) return;
    impl_->stopping.store(true);
    if (impl_->grab_thread.joinable()) impl_->grab_thread.join();
    if (impl_->thread.joinable()) impl_->thread.join();
}

std::optional<std::string> Recording::error() const {
    {
        std::lock_guard lock(impl_->error_mutex);
        if (impl_->error) return impl_->error;
    }
    if (impl_->camera) return impl_->camera->error();
    return std::nullopt;
}
void Recording::pause() { impl_->clock->pause(); }
void Recording::resume() { impl_->clock->resume(); }
double Recording::elapsed() const { return impl_->clock->elapsed(); }
bool Recording::is_paused() const { return impl_->clock->is_paused(); }
std::uint64_t Recording::frames() const { return impl_->written.load(); }
std::shared_ptr<clock::SharedClock> Recording::clock() const { return impl_->clock; }
std::pair<std::uint32_t, std::uint32_t> Recording::size() const { return {impl_->width.load(), impl_->height.load()}; }

tl::expected<Recorded, CaptureError> Recording::stop() {
    Impl& r = *impl_;
    r.stopping.store(true);
    // The grab thread ends after its current picture; the writing thread then writes what is queued.
    if (r.grab_thread.joinable()) r.grab_thread.join();
    if (r.thread.joinable()) r.thread.join();
    r.queue.clear();  // what a failed writing thread left: the grabber's buffers go back before it closes
    r.input.reset();
    r.feed.reset();
    r.cast.reset();
    std::optional<pointer::Track> track;
    if (r.sampler) {
        r.sampler_stop->store(true);
        track = r.sampler->join();
        r.sampler.reset();
    }
    std::optional<tl::expected<std::optional<camera::Finished>, CaptureError>> camera_done;
    if (r.camera) {
        camera_done = r.camera->finish();
        if (!r.camera_shared) r.camera->close();
        r.camera.reset();
    }
    const std::uint64_t frames = r.written.load();
    if (!r.writer) {  // the portal's path opens its file with the first picture
        std::lock_guard lock(r.error_mutex);
        return tl::unexpected(r.error ? CaptureError::failed(*r.error)
                                      : CaptureError::failed("Nothing was recorded \u2014 no picture came"));
    }
    auto finished = r.writer->finish();
    r.writer.reset();
    if (!finished) {
        return tl::unexpected(
            CaptureError::failed(fmt::format("The recording's file couldn't be finished ({})", finished.error().text)));
    }
    if (frames == 0) return tl::unexpected(CaptureError::failed("Nothing was recorded \u2014 no picture came"));
    Recorded out;
    out.video = r.video;
    out.width = r.width.load();
    out.height = r.height.load();
    out.started = r.started;
    out.first_frame = r.slots.first().value_or(0.0);
    out.duration = std::max(r.last.value_or(0.0) - out.first_frame, 0.0);
    out.length = double(frames) / r.fps;
    out.frames = frames;
    out.dropped = r.dropped;
    out.counts = r.counts;
    out.counts.late = r.slots.late();
    out.counts.worst_late = r.slots.worst_late();
    out.counts.doubled = r.slots.doubled();
    out.counts.grabbed = r.grabbed.load();
    out.counts.grab_cpu = r.grab_cpu;
    {
        std::lock_guard lock(r.queue_mutex);
        out.counts.queue_full = r.queue_full;
        out.counts.queue_peak = r.queue_peak;
    }
    if (track) {
        track->samples = pointer::from_first_frame(track->samples, out.first_frame);
        const auto path = pointer::track_path_of(r.video);
        // A track that can't be written leaves the video as it is: the recording is placed without it.
        if (track->write(path)) out.pointer = path;
    }
    if (camera_done) {
        if (!*camera_done) return tl::unexpected(camera_done->error());
        if (const auto& cam = **camera_done) out.camera.emplace(cam->file, cam->first_frame - out.first_frame);
    }
    return out;
}

namespace {

// The pointer sampler reads through a connection of its own (one thread per connection); the recorded area is
// the grabbed picture's, which for a window starts at the window's corner.
void start_sampler(Recording::Impl& r, int grabbed_width, int grabbed_height) {
    auto opened = kavro_os::x11::Connection::open(r.spec.display);
    if (!opened) return;  // recorded without a track
    pointer::Frame frame{0.0, 0.0, double(grabbed_width), double(grabbed_height)};
    if (r.spec.kind == Source::Kind::Window) {
        if (const auto w = opened->window(r.spec.id)) {
            frame.x = w->x;
            frame.y = w->y;
        }
    }
    auto x = std::make_shared<kavro_os::x11::Connection>(std::move(*opened));
    pointer::Readers readers;
    readers.pointer = [x] {
        const auto p = x->pointer();
        std::uint8_t buttons = 0;
        if ((p.buttons & kavro_os::x11::LEFT) != 0) buttons |= pointer::LEFT_BUTTON;
        if ((p.buttons & kavro_os::x11::RIGHT) != 0) buttons |= pointer::RIGHT_BUTTON;
        if ((p.buttons & kavro_os::x11::MIDDLE) != 0) buttons |= pointer::CENTRE_BUTTON;
        return pointer::PointerState{p.x, p.y, buttons};
    };
    // Clicks come as events of the input extension too: a click shorter than a tick is seen nowhere else (a
    // touchpad's tap gives its press and release at once). Without the extension the held buttons still show.
    if (x->watch_buttons()) {
        readers.buttons = [x] {
            std::vector<pointer::ButtonChange> out;
            for (const auto& change : x->button_changes()) {
                const std::uint8_t bit = change.button == kavro_os::x11::LEFT    ? pointer::LEFT_BUTTON
                                         : change.button == kavro_os::x11::RIGHT ? pointer::RIGHT_BUTTON
                                                                                 : pointer::CENTRE_BUTTON;
                out.push_back({bit, change.down});
            }
            return out;
        };
    }
    // Keys come as events of the input extension; a server without it records no keys.
    if (r.spec.keys && x->watch_keys()) {
        readers.presses = [x] {
            std::vector<pointer::KeyPress> out;
            for (const auto& press : x->key_presses()) {
                // The stop key is pressed for this program, whichever window has the focus.
                if (is_stop_key(press)) continue;
                if (const auto name = keys::key_name(press.keysym)) {
                    out.push_back({std::string(*name), 0.0, keys::track_modifiers(press.modifiers)});
                }
            }
            return out;
        };
    }
    // Keys typed into this program's own windows (the recording bar, the editor) go to this program, not to what
    // is recorded, in a window's recording as in the screen's: the windows are those the picture leaves out.
    if (readers.presses) {
        readers.focus_own = [x] {
            const auto focus = x->focus();
            if (!focus) return false;
            const auto own = x->windows_of(static_cast<std::uint32_t>(::getpid()));
            return std::any_of(own.begin(), own.end(), [&](const auto& w) { return w.id == *focus; });
        };
    }
    // This program's windows are left out of the picture, and so are the clicks on them (the bar's Stop).
    if (r.hide_own) {
        readers.own = [x](double px, double py) {
            for (const auto& w : x->windows_of(static_cast<std::uint32_t>(::getpid()))) {
                if (px >= w.x && py >= w.y && px < double(w.x) + w.width && py < double(w.y) + w.height) return true;
            }
            return false;
        };
    }
    readers.shape = [x] {
        const auto c = x->cursor();
        if (!c) return std::string("arrow");
        if (c->name == "xterm" || c->name == "text") return std::string("text");
        if (c->name == "hand2" || c->name == "hand1" || c->name == "pointer") return std::string("pointer");
        return std::string("arrow");
    };
    r.sampler.emplace(std::move(readers), frame, r.width.load(), r.height.load(), r.clock, r.spec.auto_zoom,
                      r.spec.draw_pointer, r.sampler_stop);
}

}  // namespace

struct StopKey::Impl {
    kavro_os::x11::Connection x;
};

StopKey::StopKey(std::unique_ptr<Impl> impl) : impl_(std::move(impl)) {}
StopKey::StopKey(StopKey&&) noexcept = default;
StopKey& StopKey::operator=(StopKey&&) noexcept = default;
StopKey::~StopKey() = default;

std::optional<StopKey> StopKey::take(const std::string& display) {
    auto x = kavro_os::x11::Connection::open(display);
    if (!x) return std::nullopt;
    if (!x->grab_key(STOP_KEYSYM, STOP_MODIFIERS)) return std::nullopt;
    return StopKey(std::make_unique<Impl>(Impl{std::move(*x)}));
}

bool StopKey::pressed() { return impl_->x.grabbed_key_pressed(); }

/// The smallest window the picker offers, in pixels.
constexpr std::uint32_t MIN_WINDOW_WIDTH = 120;
constexpr std::uint32_t MIN_WINDOW_HEIGHT = 80;

tl::expected<std::vector<Source>, CaptureError> list_sources(const std::string& display) {
    if (const portal::Choice choice = path_now(); choice.path == portal::Path::Portal) {
        Source screen;
        screen.name = "Main screen";
        Source window;
        window.name = "A window";
        window.kind = Source::Kind::Window;
        return std::vector<Source>{screen, window};
    } else if (!choice.possible) {
        return tl::unexpected(CaptureError::failed(*choice.note));
    }
    auto x = kavro_os::x11::Connection::open(display);
    if (!x) return tl::unexpected(CaptureError::failed(x.error().message));
    std::vector<Source> out;
    for (const auto& s : x->screens()) {
        Source source;
        source.name = s.index == 0 ? "Main screen" : fmt::format("Screen {}", s.index + 1);
        std::tie(source.width, source.height) = even_size(s.width, s.height, NO_CAP, NO_CAP);
        source.frame_width = s.width;
        source.frame_height = s.height;
        source.id = s.index;
        out.push_back(std::move(source));
    }
    // This program's own windows (the editor, its recording bar, the camera bubble) are never offered, nor a
    // window too small to be worth recording; the rest come largest first, equal ones in the server's order.
    std::vector<std::uint32_t> own;
    for (const auto& w : x->windows_of(static_cast<std::uint32_t>(::getpid()))) own.push_back(w.id);
    const std::size_t screens = out.size();
    for (const auto& w : x->windows()) {
        if (w.width < MIN_WINDOW_WIDTH || w.height < MIN_WINDOW_HEIGHT) continue;
        if (std::find(own.begin(), own.end(), w.id) != own.end()) continue;
        Source source;
        source.kind = Source::Kind::Window;
        const bool blank = std::all_of(w.title.begin(), w.title.end(),
                                       [](char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; });
        source.name = blank ? w.app : w.title;
        source.app = w.app;
        std::tie(source.width, source.height) = even_size(w.width, w.height, NO_CAP, NO_CAP);
        source.x = w.x;
        source.y = w.y;
        source.frame_width = w.width;
        source.frame_height = w.height;
        source.id = w.id;
        out.push_back(std::move(source));
    }
    const auto area = [](const Source& a) { return std::uint64_t{a.width} * a.height; };
    std::stable_sort(out.begin() + static_cast<std::ptrdiff_t>(screens), out.end(),
                     [&](const Source& a, const Source& b) { return area(a) > area(b); });
    return out;
}

namespace {

/// What both paths do before their grab thread starts: the folder, the file's settings and the camera.
tl::expected<void, CaptureError> prepare(Recording::Impl& r, std::shared_ptr<camera::CameraRun> camera) {
    std::error_code ec;
    std::filesystem::create_directories(r.spec.folder, ec);
    if (ec) {
        return tl::unexpected(
            CaptureError::failed(fmt::format("The recording's folder couldn't be made ({})", ec.message())));
    }
    r.video = r.spec.folder / (r.spec.name + ".mp4");
    std::filesystem::remove(r.video, ec);
    r.encode.fps_num = static_cast<std::int32_t>(r.fps);
    r.encode.fps_den = 1;
    r.encode.keyframe_seconds = 0.5;
    r.encode.fragmented = true;
    r.encode.threads = encoder_threads();
    if (camera) {
        r.camera = std::move(camera);
        r.camera_shared = true;
    } else if (r.spec.camera) {
        auto opened = kavro_capture::camera::CameraRun::open(*r.spec.camera);
        if (!opened) return tl::unexpected(opened.error());
        r.camera = std::move(*opened);
    }
    return {};
}

/// The portal's path: the exchange and the stream run on the grab thread, so nothing here waits for the user.
/// The pointer is drawn into the pictures by the desktop (this program can't sample it on Wayland).
tl::expected<Recording, CaptureError> start_portal(std::unique_ptr<Recording::Impl> impl,
                                                   std::shared_ptr<camera::CameraRun> camera) {
    impl->portal = true;
    impl->ask.window = impl->spec.kind == Source::Kind::Window;
    impl->ask.embed_pointer = true;
    {
        std::lock_guard lock(restore_mutex);
        impl->ask.restore_token = restore_token;
    }
    if (auto ready = prepare(*impl, std::move(camera)); !ready) return tl::unexpected(ready.error());
    Recording::Impl* raw = impl.get();
    impl->thread = std::thread([raw] { raw->grab_portal(); });
    return Recording(std::move(impl));
}

}  // namespace

portal::Choice path_now() { return portal::choose_now(); }

tl::expected<Recording, CaptureError> start(Spec spec, std::shared_ptr<camera::CameraRun> camera) {
    if (const auto free = free_bytes(spec.folder); free && *free < MIN_START_BYTES) {
        return tl::unexpected(CaptureError::no_storage());
    }
    auto impl = std::make_unique<Recording::Impl>();
    impl->fps = std::clamp<std::uint32_t>(spec.fps, 15, 60);
    impl->slots = detail::Slots(impl->fps);
    const portal::Choice choice = path_now();
    if (!choice.possible) return tl::unexpected(CaptureError::failed(*choice.note));
    if (choice.path == portal::Path::Portal) {
        impl->spec = std::move(spec);
        return start_portal(std::move(impl), std::move(camera));
    }

    detail::register_devices();
    const AVInputFormat* grab = av_find_input_format("x11grab");
    if (grab == nullptr) return tl::unexpected(CaptureError::unsupported());
    AVDictionary* options = nullptr;
    av_dict_set(&options, "framerate", std::to_string(impl->fps).c_str(), 0);
    av_dict_set(&options, "draw_mouse", spec.draw_pointer ? "0" : "1", 0);
    if (spec.kind == Source::Kind::Window) av_dict_set(&options, "window_id", std::to_string(spec.id).c_str(), 0);
    auto watch = kavro_os::x11::Connection::open(spec.display);
    if (!watch) {
        av_dict_free(&options);
        return tl::unexpected(
            CaptureError::failed(fmt::format("The recording couldn't start ({})", watch.error().message)));
    }
    if (spec.kind == Source::Kind::Window && !watch->window(spec.id)) {
        av_dict_free(&options);
        return tl::unexpected(CaptureError::source_gone());
    }
    impl->watch.emplace(std::move(*watch));
    // Without the composite extension this program's windows stay in the picture.
    impl->hide_own = spec.kind == Source::Kind::Screen && impl->watch->keep_window_pictures();
    AVFormatContext* input = nullptr;
    const int opened = avformat_open_input(&input, spec.display.c_str(), grab, &options);
    av_dict_free(&options);
    if (opened < 0) {
        return tl::unexpected(CaptureError::failed(fmt::format("The recording couldn't start ({})", av_text(opened))));
    }
    impl->input.reset(input);
    if (const int found = avformat_find_stream_info(input, nullptr); found < 0) {
        return tl::unexpected(CaptureError::failed(fmt::format("The recording couldn't start ({})", av_text(found))));
    }
    impl->stream = av_find_best_stream(input, AVMEDIA_TYPE_VIDEO, -1, -1, nullptr, 0);
    if (impl->stream < 0) return tl::unexpected(CaptureError::source_gone());
    const AVCodecParameters* par = input->streams[impl->stream]->codecpar;
    const AVCodec* codec = avcodec_find_decoder(par->codec_id);
    if (codec == nullptr) return tl::unexpected(CaptureError::unsupported());
    impl->decoder.reset(avcodec_alloc_context3(codec));
    if (!impl->decoder || avcodec_parameters_to_context(impl->decoder.get(), par) < 0 ||
        avcodec_open2(impl->decoder.get(), codec, nullptr) < 0) {
        return tl::unexpected(CaptureError::failed("The recording couldn't start (its pictures can't be read)"));
    }
    const auto [w, h] = even_size(par->width, par->height, RECORD_CAP_WIDTH, RECORD_CAP_HEIGHT);
    impl->spec = std::move(spec);
    if (auto ready = prepare(*impl, std::move(camera)); !ready) return tl::unexpected(ready.error());
    if (!impl->open_writer(w, h)) {
        std::lock_guard lock(impl->error_mutex);
        return tl::unexpected(CaptureError::failed(impl->error.value_or("")));
    }
    impl->begin();
    if (impl->spec.pointer) start_sampler(*impl, par->width, par->height);
    impl->find_own();
    impl->queue_limit = queue_length(std::size_t(par->width) * std::size_t(par->height) * 4);
    Recording::Impl* raw = impl.get();
    impl->thread = std::thread([raw] { raw->write_pictures(); });
    impl->grab_thread = std::thread([raw] { raw->grab_pictures(); });
    return Recording(std::move(impl));
}

}  // namespace kavro_capture::screen
