#include "x11/recording.h"

// The desktop portal's path: the desktop is asked for a source, then the pictures of the stream it gives are written.

namespace kavro_capture::screen {

namespace recorder {

namespace {
std::mutex restore_mutex;
std::string restore_token;
}  // namespace

std::string last_restore_token() {
    std::lock_guard lock(restore_mutex);
    return restore_token;
}

void keep_restore_token(std::string token) {
    std::lock_guard lock(restore_mutex);
    restore_token = std::move(token);
}

}  // namespace recorder

/// The portal's path: asks the desktop, then writes the pictures of the stream it gives. A screen that
/// doesn't change sends none: its last picture stays in the frames until the next comes.
void Recording::Impl::grab_portal() {
    write_portal();
    counts.write_cpu = recorder::thread_cpu_seconds();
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

namespace {

// A picture of another size than the file's, scaled into `held` as RGBA; false when it can't be converted.
bool rescaled_picture(std::unique_ptr<SwsContext, ScaleDeleter>& scale, const pipewire::Picture& picture,
                      std::uint32_t w, std::uint32_t h, std::vector<std::uint8_t>& held) {
    const bool bgrx = picture.order == kavro_media::encode::PixelOrder::Bgrx;
    scale.reset(sws_getCachedContext(scale.release(), static_cast<int>(picture.width), static_cast<int>(picture.height),
                                     bgrx ? AV_PIX_FMT_BGR0 : AV_PIX_FMT_RGBA, static_cast<int>(w), static_cast<int>(h),
                                     AV_PIX_FMT_RGBA, SWS_BILINEAR, nullptr, nullptr, nullptr));
    if (!scale) return false;
    held.resize(std::size_t{w} * h * 4);
    const std::uint8_t* src[4] = {picture.pixels.data(), nullptr, nullptr, nullptr};
    const int src_stride[4] = {static_cast<int>(picture.width) * 4, 0, 0, 0};
    std::uint8_t* dst[4] = {held.data(), nullptr, nullptr, nullptr};
    const int dst_stride[4] = {static_cast<int>(w) * 4, 0, 0, 0};
    sws_scale(scale.get(), src, src_stride, 0, static_cast<int>(picture.height), dst, dst_stride);
    return true;
}

}  // namespace

void Recording::Impl::write_portal() {
    auto granted = portal::ask(ask, [this] { return stopping.load(); });
    if (!granted) {
        fail(granted.error().text());
        return;
    }
    if (!granted->restore_token().empty()) recorder::keep_restore_token(granted->restore_token());
    const std::uint32_t node = granted->streams().front().node;
    auto opened = pipewire::Feed::open(granted->take_pipewire_fd(), node, recorder::QUEUE_BYTES);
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
        auto picture = feed->next(recorder::FEED_WAIT_SECONDS);
        if (!picture) {
            const auto e = clock->snapshot().timeline_time(clock::host_now() - recorder::STILL_SECONDS);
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
            if (!rescaled_picture(scale, *picture, w, h, held)) {
                fail("The recording stopped (its pictures couldn't be converted)");
                return;
            }
            held_order = kavro_media::encode::PixelOrder::Rgba;
            feed->give_back(std::move(picture->pixels));
        }
        if (!write_slots(held, std::size_t{w} * 4, held_order, *slot, true)) return;
    }
}

}  // namespace kavro_capture::screen
