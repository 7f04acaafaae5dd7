#include "wayland/pipewire.h"

#include "kavro_capture/clock.h"

#include <fmt/format.h>
#include <pipewire/pipewire.h>
#include <spa/debug/types.h>
#include <spa/param/video/format-utils.h>
#include <spa/param/video/type-info.h>
#include <spa/utils/result.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <cstring>
#include <deque>
#include <mutex>

namespace kavro_capture::pipewire {

namespace {

// Screens are at most this many pixels a side; the stream is asked for nothing larger.
constexpr std::uint32_t LARGEST_SIDE = 8192;

using kavro_media::encode::PixelOrder;

/// The byte order of a stream format's pixels (the fourth byte, alpha or unused, is not recorded).
std::optional<PixelOrder> layout_of(std::uint32_t format) {
    switch (format) {
        case SPA_VIDEO_FORMAT_RGBx:
        case SPA_VIDEO_FORMAT_RGBA:
            return PixelOrder::Rgba;
        case SPA_VIDEO_FORMAT_BGRx:
        case SPA_VIDEO_FORMAT_BGRA:
            return PixelOrder::Bgrx;
        default:
            return std::nullopt;
    }
}

}  // namespace

struct Feed::Impl {
    pw_thread_loop* loop = nullptr;
    pw_context* context = nullptr;
    pw_core* core = nullptr;
    pw_stream* stream = nullptr;
    spa_hook core_hook{};
    spa_hook stream_hook{};
    int fd = -1;

    // Set on PipeWire's thread.
    std::uint32_t width = 0;
    std::uint32_t height = 0;
    std::optional<PixelOrder> layout;
    std::size_t queue_bytes = 0;

    mutable std::mutex mutex;
    std::condition_variable arrived;
    std::deque<Picture> ready;
    std::vector<std::vector<std::uint8_t>> spare;  // bytes of taken pictures, for the next ones
    FeedCounts counts;
    std::optional<std::string> error;

    void fail(std::string text) {
        {
            std::lock_guard lock(mutex);
            if (!error) error = std::move(text);
        }
        arrived.notify_all();
    }

    ~Impl() {
        if (loop != nullptr) pw_thread_loop_stop(loop);
        if (stream != nullptr) pw_stream_destroy(stream);
        if (core != nullptr) pw_core_disconnect(core);
        if (context != nullptr) pw_context_destroy(context);
        if (loop != nullptr) pw_thread_loop_destroy(loop);
        if (fd >= 0) ::close(fd);  // not handed to PipeWire yet
    }

    static void on_core_error(void* data, std::uint32_t id, int, int res, const char* message) {
        auto* self = static_cast<Impl*>(data);
        if (id == PW_ID_CORE) {
            self->fail(fmt::format("The screen sharing connection failed ({})",
                                   message != nullptr ? message : spa_strerror(res)));
        }
    }

    static void on_state(void* data, pw_stream_state, pw_stream_state state, const char* message) {
        auto* self = static_cast<Impl*>(data);
        if (state == PW_STREAM_STATE_ERROR) {
            self->fail(fmt::format("The screen sharing stream failed ({})", message != nullptr ? message : "error"));
        } else if (state == PW_STREAM_STATE_UNCONNECTED) {
            self->fail("The screen sharing stream ended");
        }
    }

    static void on_param(void* data, std::uint32_t id, const spa_pod* param) {
        auto* self = static_cast<Impl*>(data);
        if (param == nullptr || id != SPA_PARAM_Format) return;
        spa_video_info info{};
        if (spa_format_parse(param, &info.media_type, &info.media_subtype) < 0 ||
            info.media_type != SPA_MEDIA_TYPE_video || info.media_subtype != SPA_MEDIA_SUBTYPE_raw ||
            spa_format_video_raw_parse(param, &info.info.raw) < 0) {
            return;
        }
        self->layout = layout_of(info.info.raw.format);
        self->width = info.info.raw.size.width;
        self->height = info.info.raw.size.height;
        if (!self->layout || self->width == 0 || self->height == 0 || self->width > LARGEST_SIDE ||
            self->height > LARGEST_SIDE) {
            self->layout.reset();
            self->fail("The screen sharing stream sends pictures Kavro can't read");
            return;
        }
        // Buffers in this program's memory (plain or shared), never on the graphics card.
        std::uint8_t buffer[256];
        spa_pod_builder b = SPA_POD_BUILDER_INIT(buffer, sizeof buffer);
        const int types = (1 << SPA_DATA_MemPtr) | (1 << SPA_DATA_MemFd);
        const auto* buffers = static_cast<const spa_pod*>(
            spa_pod_builder_add_object(&b, SPA_TYPE_OBJECT_ParamBuffers, SPA_PARAM_Buffers, SPA_PARAM_BUFFERS_dataType,
                                       SPA_POD_CHOICE_FLAGS_Int(types)));
        const spa_pod* params[] = {buffers};
        pw_stream_update_params(self->stream, params, 1);
    }

    static void on_process(void* data) {
        auto* self = static_cast<Impl*>(data);
        pw_buffer* b = pw_stream_dequeue_buffer(self->stream);
        if (b == nullptr) return;
        const spa_buffer* buf = b->buffer;
        const double now = clock::host_now();
        if (self->layout && buf->n_datas > 0 && buf->datas[0].data != nullptr && buf->datas[0].chunk != nullptr) {
            const spa_data& d = buf->datas[0];
            const std::uint32_t w = self->width;
            const std::uint32_t h = self->height;
            const std::int32_t stride = d.chunk->stride != 0 ? d.chunk->stride : static_cast<std::int32_t>(w * 4);
            const std::uint64_t need = std::uint64_t(d.chunk->offset) + std::uint64_t(stride) * (h - 1) + w * 4;
            const bool corrupted = (d.chunk->flags & SPA_CHUNK_FLAG_CORRUPTED) != 0;
            if (!corrupted && stride >= static_cast<std::int32_t>(w * 4) && need <= d.maxsize) {
                const std::size_t row = std::size_t{w} * 4;
                std::vector<std::uint8_t> pixels;
                {
                    std::lock_guard lock(self->mutex);
                    ++self->counts.arrived;
                    if (self->ready.size() >= std::max<std::size_t>(2, self->queue_bytes / (row * h))) {
                        ++self->counts.queue_full;
                        pw_stream_queue_buffer(self->stream, b);
                        return;
                    }
                    if (!self->spare.empty()) {
                        pixels = std::move(self->spare.back());
                        self->spare.pop_back();
                    }
                }
                pixels.resize(row * h);
                const auto* src = static_cast<const std::uint8_t*>(d.data) + d.chunk->offset;
                if (std::size_t(stride) == row) {
                    std::memcpy(pixels.data(), src, row * h);
                } else {
                    for (std::uint32_t y = 0; y < h; ++y)
                        std::memcpy(pixels.data() + row * y, src + std::size_t(stride) * y, row);
                }
                Picture p;
                p.pixels = std::move(pixels);
                p.order = *self->layout;
                p.width = w;
                p.height = h;
                p.host_time = now;
                {
                    std::lock_guard lock(self->mutex);
                    self->ready.push_back(std::move(p));
                    self->counts.queue_peak = std::max<std::uint64_t>(self->counts.queue_peak, self->ready.size());
                }
                self->arrived.notify_all();
            }
        }
        pw_stream_queue_buffer(self->stream, b);
    }
};

namespace {

const pw_core_events CORE_EVENTS = [] {
    pw_core_events e{};
    e.version = PW_VERSION_CORE_EVENTS;
    e.error = Feed::Impl::on_core_error;
    return e;
}();

const pw_stream_events STREAM_EVENTS = [] {
    pw_stream_events e{};
    e.version = PW_VERSION_STREAM_EVENTS;
    e.state_changed = Feed::Impl::on_state;
    e.param_changed = Feed::Impl::on_param;
    e.process = Feed::Impl::on_process;
    return e;
}();

}  // namespace

Feed::Feed(std::unique_ptr<Impl> impl) : impl_(std::move(impl)) {}
Feed::~Feed() = default;

tl::expected<std::unique_ptr<Feed>, CaptureError> Feed::open(int fd, std::uint32_t node, std::size_t queue_bytes) {
    static std::once_flag once;
    std::call_once(once, [] { pw_init(nullptr, nullptr); });
    auto impl = std::make_unique<Impl>();
    impl->fd = fd;
    impl->queue_bytes = queue_bytes;
    const auto fail = [](const char* what) {
        return tl::unexpected(CaptureError::failed(fmt::format("The screen sharing stream couldn't open ({})", what)));
    };
    impl->loop = pw_thread_loop_new("kavro-screen", nullptr);
    if (impl->loop == nullptr) return fail("no PipeWire loop");
    impl->context = pw_context_new(pw_thread_loop_get_loop(impl->loop), nullptr, 0);
    if (impl->context == nullptr) return fail("no PipeWire context");
    if (pw_thread_loop_start(impl->loop) < 0) return fail("PipeWire's thread didn't start");
    pw_thread_loop_lock(impl->loop);
    impl->core = pw_context_connect_fd(impl->context, fd, nullptr, 0);
    impl->fd = -1;  // PipeWire closes it now, connected or not
    if (impl->core == nullptr) {
        pw_thread_loop_unlock(impl->loop);
        return fail("PipeWire refused the connection");
    }
    pw_core_add_listener(impl->core, &impl->core_hook, &CORE_EVENTS, impl.get());
    impl->stream = pw_stream_new(impl->core, "Kavro screen recording",
                                 pw_properties_new(PW_KEY_MEDIA_TYPE, "Video", PW_KEY_MEDIA_CATEGORY, "Capture",
                                                   PW_KEY_MEDIA_ROLE, "Screen", nullptr));
    if (impl->stream == nullptr) {
        pw_thread_loop_unlock(impl->loop);
        return fail("no stream");
    }
    pw_stream_add_listener(impl->stream, &impl->stream_hook, &STREAM_EVENTS, impl.get());

    std::uint8_t buffer[1024];
    spa_pod_builder b = SPA_POD_BUILDER_INIT(buffer, sizeof buffer);
    spa_rectangle size_default{1920, 1080};
    spa_rectangle size_min{1, 1};
    spa_rectangle size_max{LARGEST_SIDE, LARGEST_SIDE};
    spa_fraction rate_default{30, 1};
    spa_fraction rate_min{0, 1};
    spa_fraction rate_max{240, 1};
    const auto* format = static_cast<const spa_pod*>(spa_pod_builder_add_object(
        &b, SPA_TYPE_OBJECT_Format, SPA_PARAM_EnumFormat, SPA_FORMAT_mediaType, SPA_POD_Id(SPA_MEDIA_TYPE_video),
        SPA_FORMAT_mediaSubtype, SPA_POD_Id(SPA_MEDIA_SUBTYPE_raw), SPA_FORMAT_VIDEO_format,
        SPA_POD_CHOICE_ENUM_Id(5, SPA_VIDEO_FORMAT_BGRx, SPA_VIDEO_FORMAT_BGRx, SPA_VIDEO_FORMAT_BGRA,
                               SPA_VIDEO_FORMAT_RGBx, SPA_VIDEO_FORMAT_RGBA),
        SPA_FORMAT_VIDEO_size, SPA_POD_CHOICE_RANGE_Rectangle(&size_default, &size_min, &size_max),
        SPA_FORMAT_VIDEO_framerate, SPA_POD_CHOICE_RANGE_Fraction(&rate_default, &rate_min, &rate_max)));
    const spa_pod* params[] = {format};
    const int connected = pw_stream_connect(
        impl->stream, PW_DIRECTION_INPUT, node,
        static_cast<pw_stream_flags>(PW_STREAM_FLAG_AUTOCONNECT | PW_STREAM_FLAG_MAP_BUFFERS), params, 1);
    pw_thread_loop_unlock(impl->loop);
    if (connected < 0) return fail(spa_strerror(connected));
    return std::unique_ptr<Feed>(new Feed(std::move(impl)));
}

std::optional<Picture> Feed::next(double seconds) {
    std::unique_lock lock(impl_->mutex);
    impl_->arrived.wait_for(lock, std::chrono::duration<double>(seconds),
                            [&] { return !impl_->ready.empty() || impl_->error.has_value(); });
    if (impl_->ready.empty()) return std::nullopt;
    Picture out = std::move(impl_->ready.front());
    impl_->ready.pop_front();
    return out;
}

void Feed::give_back(std::vector<std::uint8_t> pixels) {
    std::lock_guard lock(impl_->mutex);
    if (impl_->spare.size() < 2) impl_->spare.push_back(std::move(pixels));
}

FeedCounts Feed::counts() const {
    std::lock_guard lock(impl_->mutex);
    return impl_->counts;
}

std::optional<std::string> Feed::error() const {
    std::lock_guard lock(impl_->mutex);
    return impl_->error;
}

}  // namespace kavro_capture::pipewire
