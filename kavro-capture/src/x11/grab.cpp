#include "x11/recording.h"

// The X11 path: a grab thread that only takes pictures and their times, and a writing thread that places each in
// its frame slot, paints over this program's own windows and encodes it.

namespace kavro_capture::screen {

namespace recorder {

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

}  // namespace recorder

/// Paints over this program's windows in a picture grabbed at host time `grabbed`, wherever they were then
/// or have been since: one that moved or changed its size after the grab still shows there in the picture.
void Recording::Impl::paint_own(std::uint8_t* pixels, std::size_t stride, std::uint32_t width, std::uint32_t height,
                                kavro_os::x11::PixelBytes bytes, double grabbed) {
    for (const std::uint32_t id : own) {
        if (const auto w = watch->window(id)) own_areas.seen(id, {w->x, w->y, w->width, w->height}, clock::host_now());
        for (const auto& area : own_areas.to_cover(id, grabbed)) {
            watch->paint_under(id, area, pixels, stride, width, height, bytes);
        }
    }
}

/// The grab thread: it only takes the pictures and their times, at the grabber's pace, so that neither the
/// conversion nor the encoder can hold it up; the writing thread takes them from the queue.
void Recording::Impl::grab_pictures() {
    recorder::favour_this_thread();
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
            if (got == AVERROR(EAGAIN) && now - last_picture <= recorder::NO_PICTURE_SECONDS) continue;
            hand_over({nullptr, std::nullopt, now, got});
            break;
        }
        if (packet->stream_index != stream) continue;
        last_picture = now;
        grabbed.fetch_add(1);
        hand_over({std::move(packet), clock->snapshot().timeline_time(now), now, 0});
    }
    grab_cpu = recorder::thread_cpu_seconds();
    {
        std::lock_guard lock(queue_mutex);
        grab_ended = true;
    }
    queue_changed.notify_one();
}

/// The writing thread of the X11 path: each picture from the grab thread placed in the frame slot of its
/// timeline time, converted once and encoded; a slot left empty because no picture came in time is filled with
/// the next picture. It also watches the display and the recorded window.
void Recording::Impl::write_pictures() {
    write_loop();
    grab_stop.store(true);
    counts.write_cpu = recorder::thread_cpu_seconds();
}

std::optional<Recording::Impl::Grabbed> Recording::Impl::next_grabbed(bool& ended) {
    std::unique_lock lock(queue_mutex);
    queue_changed.wait_for(lock, std::chrono::duration<double>(recorder::WATCH_SECONDS),
                           [&] { return !queue.empty() || grab_ended; });
    if (queue.empty()) {
        ended = grab_ended;
        return std::nullopt;
    }
    Grabbed g = std::move(queue.front());
    queue.pop_front();
    return g;
}

bool Recording::Impl::still_watched() {
    if (auto gone = watched_gone()) {
        fail(std::move(*gone));
        return false;
    }
    find_own();
    return true;
}

bool Recording::Impl::write_decoded(Converting& c, std::int64_t slot, double host) {
    const AVFrame& f = *c.frame;
    const std::uint32_t w = width.load();
    const std::uint32_t h = height.load();
    // The grabber's own pixels go to the encoder as they are (copied first when this program's windows are to be
    // painted over: the grabber's buffer is its own); through RGBA only when the file's size differs (odd sides).
    if (f.format == AV_PIX_FMT_BGR0 && f.linesize[0] > 0 && std::uint32_t(f.width) == w &&
        std::uint32_t(f.height) == h) {
        std::size_t stride = std::size_t(f.linesize[0]);
        std::span<const std::uint8_t> pixels{f.data[0], stride * std::size_t(f.height)};
        if (!own.empty()) {
            const std::size_t row = std::size_t{w} * 4;
            c.painted.resize(row * h);
            for (std::uint32_t y = 0; y < h; ++y) std::memcpy(c.painted.data() + row * y, f.data[0] + stride * y, row);
            paint_own(c.painted.data(), row, w, h, kavro_os::x11::PixelBytes::Bgrx, host);
            pixels = c.painted;
            stride = row;
        }
        return write_slots(pixels, stride, kavro_media::encode::PixelOrder::Bgrx, slot, true);
    }
    c.scale.reset(sws_getCachedContext(c.scale.release(), f.width, f.height, static_cast<AVPixelFormat>(f.format),
                                       static_cast<int>(w), static_cast<int>(h), AV_PIX_FMT_RGBA, SWS_BILINEAR, nullptr,
                                       nullptr, nullptr));
    if (!c.scale) {
        fail("The recording stopped (its pictures couldn't be converted)");
        return false;
    }
    c.rgba.resize(std::size_t{w} * h * 4);
    std::uint8_t* dst[4] = {c.rgba.data(), nullptr, nullptr, nullptr};
    int dst_stride[4] = {static_cast<int>(w) * 4, 0, 0, 0};
    sws_scale(c.scale.get(), f.data, f.linesize, 0, f.height, dst, dst_stride);
    paint_own(c.rgba.data(), std::size_t{w} * 4, w, h, kavro_os::x11::PixelBytes::Rgba, host);
    return write_slots(c.rgba, std::size_t{w} * 4, kavro_media::encode::PixelOrder::Rgba, slot, true);
}

void Recording::Impl::write_loop() {
    Converting c;
    // The grabber keeps answering without pictures once its display has gone away.
    double last_picture = clock::host_now();
    double last_watch = last_picture;
    for (;;) {
        bool ended = false;
        std::optional<Grabbed> g = next_grabbed(ended);
        if (ended) return;
        const double now = clock::host_now();
        if (now - last_watch >= recorder::WATCH_SECONDS || (g && !g->packet)) {
            last_watch = now;
            if (!still_watched()) return;
        }
        if (!g) continue;
        if (!g->packet) {
            fail(fmt::format("The recording stopped ({})", av_text(g->code)));
            return;
        }
        const int sent = g->packet->size > 0 ? avcodec_send_packet(decoder.get(), g->packet.get()) : AVERROR(EAGAIN);
        g->packet.reset();
        if (sent < 0) {
            if (g->host - last_picture > recorder::NO_PICTURE_SECONDS) {
                fail("The recording stopped (the screen sent no pictures)");
                return;
            }
            continue;
        }
        while (avcodec_receive_frame(decoder.get(), c.frame.get()) == 0) {
            last_picture = g->host;
            // No slot: paused, or a second picture for a slot already written.
            const auto slot = g->time && std::isfinite(*g->time) ? slots.place(*g->time) : std::nullopt;
            const bool written = !slot || write_decoded(c, *slot, g->host);
            av_frame_unref(c.frame.get());
            if (!written) return;
        }
    }
}

}  // namespace kavro_capture::screen
