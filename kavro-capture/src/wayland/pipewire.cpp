/*
 * Turns a PipeWire video stream into a queue of packed pictures. Feed::open starts a loop thread,
 * connects and offers the pixel formats that can be read; on_param then settles size and byte
 * order, and on_process copies usable buffers into the queue on the data thread. Feed::next takes
 * pictures from that queue on the caller's thread, and give_back returns their memory for reuse.
 * One mutex guards what the threads share, and one condition variable wakes the reader for a
 * picture or an error. An error is kept as text and doesn't discard pictures already queued.
 */
#include "wayland/pipewire.h"

#include "kavro_capture/clock.h"

#include <fmt/format.h>
#include <pipewire/pipewire.h>
#include <spa/buffer/meta.h>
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
    // The alpha and unused-byte variants share one order, so BGRx and BGRA both give Bgrx. A
    // format missing here leaves the feed without a layout and take() drops its buffers; a new
    // entry must also be offered in open() to be negotiated.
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

// Must stay at one address once open() has added the listeners: the hooks are linked into
// PipeWire's lists and the callbacks get a raw pointer to this object. Moving the unique_ptr into
// Feed is fine, as the object itself stays put.
struct Feed::Impl {
    pw_thread_loop* loop = nullptr;
    pw_context* context = nullptr;
    pw_core* core = nullptr;
    pw_stream* stream = nullptr;
    spa_hook core_hook{};
    spa_hook stream_hook{};
    int fd = -1;

    // Set on PipeWire's thread with the format, read on its data thread (with the lock).
    std::uint32_t width = 0;
    std::uint32_t height = 0;
    std::optional<PixelOrder> layout;
    // A budget in bytes, set in open() before the thread starts; take() turns it into a number of
    // pictures.
    std::size_t queue_bytes = 0;

    // Guards the format fields above as well as the queue, spare memory, counts and error below.
    // It is mutable so that the const counts() and error() can lock it.
    mutable std::mutex mutex;
    std::condition_variable arrived;
    std::deque<Picture> ready;
    std::vector<std::vector<std::uint8_t>> spare;  // bytes of taken pictures, for the next ones
    FeedCounts counts;
    std::optional<std::uint64_t> last_seq;  // the desktop's number of the last picture
    std::optional<std::string> error;

    void fail(std::string text) {
        {
            std::lock_guard lock(mutex);
            // The first cause is kept: a stream that reports an error and then goes unconnected
            // would otherwise end up with the vaguer second text.
            if (!error) error = std::move(text);
        }
        arrived.notify_all();
    }

    // open() can give up at any step, so each handle is tested. The thread is stopped first,
    // without the loop's lock held, since stopping joins it; then things go in reverse order of
    // making, because the stream needs the core and the core needs the context. The mutex and
    // queue outlive this body, so a late callback still finds them.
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
        // Errors with another id concern a single object on the connection, not the connection
        // itself; the stream reports its own through on_state.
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
        // A null param means the format was cleared; the last layout then stays until another
        // format comes.
        if (param == nullptr || id != SPA_PARAM_Format) return;
        spa_video_info info{};
        if (spa_format_parse(param, &info.media_type, &info.media_subtype) < 0 ||
            info.media_type != SPA_MEDIA_TYPE_video || info.media_subtype != SPA_MEDIA_SUBTYPE_raw ||
            spa_format_video_raw_parse(param, &info.info.raw) < 0) {
            return;
        }
        const auto order = layout_of(info.info.raw.format);
        const std::uint32_t w = info.info.raw.size.width;
        const std::uint32_t h = info.info.raw.size.height;
        // Zero sides are refused here because take() relies on it: it computes h - 1 and divides
        // by the size of a picture.
        const bool readable = order && w != 0 && h != 0 && w <= LARGEST_SIDE && h <= LARGEST_SIDE;
        {
            std::lock_guard lock(self->mutex);
            self->layout = readable ? order : std::nullopt;
            self->width = w;
            self->height = h;
        }
        if (!readable) {
            self->fail("The screen sharing stream sends pictures Kavro can't read");
            return;
        }
        // Buffers in this program's memory (plain or shared), never on the graphics card.
        std::uint8_t buffer[512];
        spa_pod_builder b = SPA_POD_BUILDER_INIT(buffer, sizeof buffer);
        const int types = (1 << SPA_DATA_MemPtr) | (1 << SPA_DATA_MemFd);
        const auto* buffers = static_cast<const spa_pod*>(
            spa_pod_builder_add_object(&b, SPA_TYPE_OBJECT_ParamBuffers, SPA_PARAM_Buffers, SPA_PARAM_BUFFERS_dataType,
                                       SPA_POD_CHOICE_FLAGS_Int(types)));
        // Each picture's time stamp, where the desktop gives one.
        const auto* header = static_cast<const spa_pod*>(spa_pod_builder_add_object(
            &b, SPA_TYPE_OBJECT_ParamMeta, SPA_PARAM_Meta, SPA_PARAM_META_type, SPA_POD_Id(SPA_META_Header),
            SPA_PARAM_META_size, SPA_POD_Int(static_cast<int>(sizeof(spa_meta_header)))));
        // Both pods lie in the stack buffer above, so they have to be handed over before this
        // function returns.
        const spa_pod* params[] = {buffers, header};
        pw_stream_update_params(self->stream, params, 2);
    }

    /// The time a picture was made: the desktop's own time stamp when it gives one on this program's clock (the
    /// monotonic one, within a second of now), else the time it arrived. Pictures that wait in PipeWire's queue
    /// keep the times they were made at.
    static std::optional<double> made_at(const spa_meta_header* header, double now) {
        // Stamps are in nanoseconds, and zero or less counts as none.
        if (header == nullptr || header->pts <= 0) return std::nullopt;
        const double pts = double(header->pts) / 1e9;
        // With now at 5.2, a stamp of 5,000,000,000 gives 5.0 and is kept. At 6.5 the same stamp
        // is too old, and one later than now is refused too; the caller then uses the arrival
        // time.
        if (pts <= now && now - pts < 1.0) return pts;
        return std::nullopt;
    }

    /// Copies one buffer's picture into the queue (or counts it left out when the queue is full).
    void take(const spa_buffer* buf, double now) {
        std::uint32_t w = 0;
        std::uint32_t h = 0;
        std::optional<PixelOrder> order;
        {
            // Copied together, so that one picture isn't measured with the width of one format and
            // the height of another.
            std::lock_guard lock(mutex);
            w = width;
            h = height;
            order = layout;
        }
        if (!order || buf->n_datas == 0 || buf->datas[0].data == nullptr || buf->datas[0].chunk == nullptr) return;
        const spa_data& d = buf->datas[0];
        // A stride of 0 is read as tightly packed rows.
        const std::int32_t stride = d.chunk->stride != 0 ? d.chunk->stride : static_cast<std::int32_t>(w * 4);
        // The last row needs no padding: 1920x1080 with a stride of 8192 needs 8192 * 1079 + 7680
        // = 8,846,848 bytes past the offset. The sum is done in 64 bits so that it can't wrap
        // below maxsize.
        const std::uint64_t need = std::uint64_t(d.chunk->offset) + std::uint64_t(stride) * (h - 1) + w * 4;
        const bool corrupted = (d.chunk->flags & SPA_CHUNK_FLAG_CORRUPTED) != 0;
        // This also turns away negative strides, for which the sum above means nothing. Buffers
        // dropped here aren't in the counts.
        if (corrupted || stride < static_cast<std::int32_t>(w * 4) || need > d.maxsize) return;
        const std::size_t row = std::size_t{w} * 4;
        std::vector<std::uint8_t> pixels;
        {
            std::lock_guard lock(mutex);
            ++counts.arrived;
            // A 1920x1080 picture takes 8,294,400 bytes, so a budget of 100,000,000 allows 12
            // waiting, while 10,000,000 would allow 1 and is raised to 2. The newest picture is
            // the one left out. Only this thread adds to the queue, so the limit still holds when
            // the lock is taken again below.
            if (ready.size() >= std::max<std::size_t>(2, queue_bytes / (row * h))) {
                ++counts.queue_full;
                return;
            }
            if (!spare.empty()) {
                pixels = std::move(spare.back());
                spare.pop_back();
            }
        }
        // Sizing and copying are done without the lock, so next() isn't held up by them. A spare
        // vector of the same size needs no new memory.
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
        p.order = *order;
        p.width = w;
        p.height = h;
        const auto* header = static_cast<const spa_meta_header*>(
            spa_buffer_find_meta_data(buf, SPA_META_Header, sizeof(spa_meta_header)));
        const auto made = made_at(header, now);
        p.host_time = made.value_or(now);
        {
            std::lock_guard lock(mutex);
            if (made) ++counts.timed;
            if (header != nullptr) {
                if (last_seq && header->seq > *last_seq + 1) counts.skipped += header->seq - *last_seq - 1;
                last_seq = header->seq;
            }
            ready.push_back(std::move(p));
            counts.queue_peak = std::max<std::uint64_t>(counts.queue_peak, ready.size());
        }
        arrived.notify_all();
    }

    /// On PipeWire's data thread, in the cycle the pictures came in: every buffer waiting is copied and given
    /// straight back, so the desktop never runs short of buffers and no picture waits for another thread.
    static void on_process(void* data) {
        auto* self = static_cast<Impl*>(data);
        // Read once, so buffers drained in the same cycle share one arrival time unless they carry
        // a usable stamp.
        const double now = clock::host_now();
        while (pw_buffer* b = pw_stream_dequeue_buffer(self->stream)) {
            self->take(b->buffer, now);
            pw_stream_queue_buffer(self->stream, b);
        }
    }
};

namespace {

// PipeWire keeps the address of this table rather than a copy, so it has to outlive the listeners.
// Events left null are skipped, and the version tells the library which members exist.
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
// Defaulted here, where Impl is complete, as unique_ptr needs that to delete it.
Feed::~Feed() = default;

tl::expected<std::unique_ptr<Feed>, CaptureError> Feed::open(int fd, std::uint32_t node, std::size_t queue_bytes) {
    static std::once_flag once;
    std::call_once(once, [] { pw_init(nullptr, nullptr); });
    auto impl = std::make_unique<Impl>();
    impl->fd = fd;
    impl->queue_bytes = queue_bytes;
    // Returning through this destroys impl, whose destructor undoes whatever was opened so far,
    // the descriptor included.
    const auto fail = [](const char* what) {
        return tl::unexpected(CaptureError::failed(fmt::format("The screen sharing stream couldn't open ({})", what)));
    };
    impl->loop = pw_thread_loop_new("kavro-screen", nullptr);
    if (impl->loop == nullptr) return fail("no PipeWire loop");
    impl->context = pw_context_new(pw_thread_loop_get_loop(impl->loop), nullptr, 0);
    if (impl->context == nullptr) return fail("no PipeWire context");
    if (pw_thread_loop_start(impl->loop) < 0) return fail("PipeWire's thread didn't start");
    // From here the loop's thread is running, so calls on the core and the stream need this lock.
    pw_thread_loop_lock(impl->loop);
    impl->core = pw_context_connect_fd(impl->context, fd, nullptr, 0);
    impl->fd = -1;  // PipeWire closes it now, connected or not
    if (impl->core == nullptr) {
        // Unlocked before returning: ~Impl joins the loop's thread, which couldn't finish while
        // this thread held the lock.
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
    // Added before connecting, so that the first state and format events aren't missed.
    pw_stream_add_listener(impl->stream, &impl->stream_hook, &STREAM_EVENTS, impl.get());

    std::uint8_t buffer[1024];
    spa_pod_builder b = SPA_POD_BUILDER_INIT(buffer, sizeof buffer);
    spa_rectangle size_default{1920, 1080};
    spa_rectangle size_min{1, 1};
    spa_rectangle size_max{LARGEST_SIDE, LARGEST_SIDE};
    spa_fraction rate_default{30, 1};
    // A lowest rate of 0/1 admits streams of variable rate, which send pictures only when
    // something changes.
    spa_fraction rate_min{0, 1};
    spa_fraction rate_max{240, 1};
    // In the enum choice the first value is the preferred one and the rest are the alternatives,
    // which is why BGRx stands twice and the count is 5.
    const auto* format = static_cast<const spa_pod*>(spa_pod_builder_add_object(
        &b, SPA_TYPE_OBJECT_Format, SPA_PARAM_EnumFormat, SPA_FORMAT_mediaType, SPA_POD_Id(SPA_MEDIA_TYPE_video),
        SPA_FORMAT_mediaSubtype, SPA_POD_Id(SPA_MEDIA_SUBTYPE_raw), SPA_FORMAT_VIDEO_format,
        SPA_POD_CHOICE_ENUM_Id(5, SPA_VIDEO_FORMAT_BGRx, SPA_VIDEO_FORMAT_BGRx, SPA_VIDEO_FORMAT_BGRA,
                               SPA_VIDEO_FORMAT_RGBx, SPA_VIDEO_FORMAT_RGBA),
        SPA_FORMAT_VIDEO_size, SPA_POD_CHOICE_RANGE_Rectangle(&size_default, &size_min, &size_max),
        SPA_FORMAT_VIDEO_framerate, SPA_POD_CHOICE_RANGE_Fraction(&rate_default, &rate_min, &rate_max)));
    const spa_pod* params[] = {format};
    // MAP_BUFFERS makes shared memory readable through the data pointer take() uses, and
    // RT_PROCESS runs on_process on the data thread. Success only means the request went out;
    // later failures come through on_state and show in error().
    const int connected =
        pw_stream_connect(impl->stream, PW_DIRECTION_INPUT, node,
                          static_cast<pw_stream_flags>(PW_STREAM_FLAG_AUTOCONNECT | PW_STREAM_FLAG_MAP_BUFFERS |
                                                       PW_STREAM_FLAG_RT_PROCESS),
                          params, 1);
    pw_thread_loop_unlock(impl->loop);
    if (connected < 0) return fail(spa_strerror(connected));
    return std::unique_ptr<Feed>(new Feed(std::move(impl)));
}

std::optional<Picture> Feed::next(double seconds) {
    std::unique_lock lock(impl_->mutex);
    // An error ends the wait at once, and so does every later call on an empty queue; a caller
    // that loops has to look at error() as well.
    impl_->arrived.wait_for(lock, std::chrono::duration<double>(seconds),
                            [&] { return !impl_->ready.empty() || impl_->error.has_value(); });
    if (impl_->ready.empty()) return std::nullopt;
    Picture out = std::move(impl_->ready.front());
    impl_->ready.pop_front();
    return out;
}

void Feed::give_back(std::vector<std::uint8_t> pixels) {
    std::lock_guard lock(impl_->mutex);
    // Two spares at most are kept; further vectors are simply freed.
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
