// The read-ahead worker of one clip.
#include "frames/read_ahead.h"

#include "kavro_core/buffers.h"
#include "kavro_media/decode.h"

#include <algorithm>
#include <cmath>
#include <utility>

namespace kavro_render::sources::detail {

namespace {

namespace decode = kavro_media::decode;

// The reader shows the last picture whose time is at most the time asked plus this.
constexpr double LEEWAY = 0.001;
// Times are decoded this much late, so that the same time asked again (computed another way, a rounding apart)
// lies before it.
constexpr double LATE = 0.0002;
// Frames further apart than this are a seek, not playback.
constexpr std::int64_t LONGEST_STEP = 15;

}  // namespace

std::optional<std::pair<double, Pixels>> read_picture(decode::VideoReader& reader, double t, const PlanesIn& planes,
                                                      const std::function<bool()>& stop) {
    reader.stop_when(stop);
    const struct Unstop {
        decode::VideoReader& reader;
        ~Unstop() { reader.stop_when(nullptr); }
    } unstop{reader};
    // The picture is copied or converted straight into a recycled buffer and handed over: no fresh memory.
    auto& recycler = kavro_core::buffers::pictures();
    if (planes) {
        auto buffer = recycler.take(yuv420_bytes(reader.out_width(), reader.out_height()));
        if (auto p = reader.planes_at(t, *planes, std::move(buffer))) {
            const double time = p->time;
            return std::pair{time, Pixels{Pixels::Format::Yuv420, recycler.share(std::move(p->bytes)), p->width,
                                          p->height, std::nullopt}};
        }
        // No planes: the unused buffer goes back.
        (void)recycler.share(std::move(buffer));
    }
    auto f = reader.take_at(t, recycler.take(std::size_t{reader.out_width()} * reader.out_height() * 4));
    if (!f) return std::nullopt;
    const double time = f->time;
    const std::uint32_t w = f->width, h = f->height;
    return std::pair{time, Pixels{Pixels::Format::Rgba, recycler.share(std::move(f->rgba)), w, h, std::nullopt}};
}

std::optional<Pixels> stand_in(decode::VideoReader& reader, double t) {
    auto& recycler = kavro_core::buffers::pictures();
    auto f = reader.stand_in(t, recycler.take(std::size_t{reader.out_width()} * reader.out_height() * 4));
    if (!f) return std::nullopt;
    const std::uint32_t w = f->width, h = f->height;
    return Pixels{Pixels::Format::Rgba, recycler.share(std::move(f->rgba)), w, h, std::nullopt};
}

ReadAhead::ReadAhead(std::shared_ptr<SharedReader> reader, std::shared_ptr<decode::DecodedFrames> kept)
    : reader_(std::move(reader)), kept_(std::move(kept)) {
    worker_ = std::jthread([this](const std::stop_token& stop) { work(stop); });
}

ReadAhead::~ReadAhead() {
    worker_.request_stop();
    wake_.notify_all();
}

std::optional<Pixels> ReadAhead::picture(double at, std::int64_t frame, const PlanesIn& planes,
                                         const std::function<bool()>& stop) {
    // On a miss the reader is this caller's until it has read, claimed in the same step as the miss: a worker
    // that took it first would decode the frame after this one, and reading this one then would seek the reader
    // back to the key frame before it.
    {
        std::optional<Pixels> found;
        {
            const std::lock_guard lock(mutex_);
            if (std::isfinite(at)) step(at, frame, planes, found);
            if (!found) ++callers_;
        }
        wake_.notify_one();
        if (found) return found;
    }
    return read_claimed(at, planes, [&](decode::VideoReader& reader) -> std::optional<Pixels> {
        auto read = read_picture(reader, at, planes, stop);
        if (!read) return std::nullopt;
        return std::move(read->second);
    });
}

std::optional<Pixels> ReadAhead::stand_in(double at, const PlanesIn& planes) {
    if (!std::isfinite(at)) return std::nullopt;
    {
        const std::lock_guard lock(mutex_);
        if (queued(at, planes)) return std::nullopt;
        ++callers_;
    }
    wake_.notify_one();
    bool read = false;
    auto quick = read_claimed(at, planes, [&](decode::VideoReader& reader) -> std::optional<Pixels> {
        read = true;
        auto p = detail::stand_in(reader, at);
        if (p) {
            // The reader left playback's stretch: the read-ahead starts again from the next time asked.
            const std::lock_guard lock(mutex_);
            step_ = 0;
            ++round_;
            queue_.clear();
            last_.reset();
        }
        return p;
    });
    // Not read: the worker's picture in progress was the exact one.
    return read ? quick : std::nullopt;
}

std::optional<Pixels> ReadAhead::read_claimed(double at, const PlanesIn& planes,
                                              const std::function<std::optional<Pixels>(decode::VideoReader&)>& read) {
    const struct Done {
        ReadAhead& ahead;
        ~Done() {
            {
                const std::lock_guard lock(ahead.mutex_);
                --ahead.callers_;
            }
            ahead.wake_.notify_one();
        }
    } done{*this};
    // The worker's picture in progress ends first; when it was this one, it is in the queue now.
    const std::lock_guard reading(reader_->mutex);
    bool playing = false;
    {
        const std::lock_guard lock(mutex_);
        if (auto found = queued(at, planes)) return found;
        playing = step_ > 0;
    }
    // While playing, the reader only catches up where the worker fell behind: it keeps nothing and skips what it
    // can, as fast as it can.
    const bool keep = kept_ && !playing;
    if (keep != keeping_) {
        reader_->reader->keep_in(keep ? kept_ : nullptr);
        keeping_ = keep;
    }
    return read(*reader_->reader);
}

std::optional<Pixels> ReadAhead::take(double at, std::int64_t frame, const PlanesIn& planes) {
    if (!std::isfinite(at)) return std::nullopt;
    std::optional<Pixels> found;
    {
        const std::lock_guard lock(mutex_);
        step(at, frame, planes, found);
    }
    wake_.notify_one();
    return found;
}

std::optional<Pixels> ReadAhead::queued(double at, const PlanesIn& planes) {
    // Pictures decoded for earlier times are behind the playhead now.
    while (!queue_.empty() && queue_.front().asked < at) queue_.pop_front();
    // The picture decoded for a time at or after `at` is the one `at` shows when no other picture lies between:
    // the reader gave the last picture up to that time, and that picture is already shown at `at`.
    if (!queue_.empty() && queue_.front().planes == planes && queue_.front().time <= at + LEEWAY)
        return queue_.front().pixels;
    return std::nullopt;
}

void ReadAhead::step(double at, std::int64_t frame, const PlanesIn& planes, std::optional<Pixels>& found) {
    found = queued(at, planes);
    ++(found ? hits_ : misses_);

    double per_frame = 0;
    if (last_ && frame > last_->second && frame - last_->second <= LONGEST_STEP)
        per_frame = (at - last_->first) / static_cast<double>(frame - last_->second);
    if (!(per_frame > 0)) {
        // Not playing forward: nothing to read ahead.
        step_ = 0;
        ++round_;
        queue_.clear();
    } else if (planes != planes_ || std::abs(per_frame - step_) > 1e-9 * std::max(1.0, per_frame)) {
        // Playback from here: decode the frames after this one.
        step_ = per_frame;
        planes_ = planes;
        ++round_;
        queue_.clear();
        next_ = at + per_frame + LATE;
    } else if (!found) {
        // The worker fell behind: the caller reads this picture (or takes the worker's, when it is the one in
        // progress), and the worker goes on after it. Nothing decoded is dropped.
        next_ = std::max(next_, at + per_frame + LATE);
    }
    last_ = std::pair{at, frame};
}

bool ReadAhead::playing() const {
    const std::lock_guard lock(mutex_);
    return step_ > 0;
}

bool ReadAhead::busy() const {
    const std::lock_guard lock(mutex_);
    return step_ > 0 && queue_.size() < DEPTH;
}

std::size_t ReadAhead::ready() const {
    const std::lock_guard lock(mutex_);
    return queue_.size();
}

std::uint64_t ReadAhead::hits() const {
    const std::lock_guard lock(mutex_);
    return hits_;
}

std::uint64_t ReadAhead::misses() const {
    const std::lock_guard lock(mutex_);
    return misses_;
}

void ReadAhead::work(const std::stop_token& stop) {
    std::unique_lock lock(mutex_);
    while (!stop.stop_requested()) {
        wake_.wait(lock, stop, [&] { return step_ > 0 && queue_.size() < DEPTH && callers_ == 0; });
        if (stop.stop_requested()) return;
        const std::uint64_t round = round_;
        const double t = next_;
        const PlanesIn planes = planes_;
        next_ = t + step_;
        lock.unlock();
        std::optional<std::pair<double, Pixels>> picture;
        {
            const std::lock_guard reading(reader_->mutex);
            // The drawing thread may have read this time itself, or moved on, while the reader was its.
            bool wanted = false;
            bool yielded = false;
            {
                const std::lock_guard check(mutex_);
                wanted = round == round_ && !(last_ && t <= last_->first + LATE);
                if (wanted && callers_ > 0) {
                    // A caller is waiting to read a frame before this one: it reads first, this time comes after.
                    next_ = std::min(next_, t);
                    yielded = true;
                }
            }
            // A time given back is decoded after the caller is done (the wait holds until then).
            if (wanted && !yielded) {
                if (keeping_) {
                    reader_->reader->keep_in(nullptr);
                    keeping_ = false;
                }
                picture = read_picture(*reader_->reader, t, planes);
                if (!picture) {
                    lock.lock();
                    if (round == round_) step_ = 0;  // past the end, or an unreadable picture: the caller reads
                    continue;
                }
            }
        }
        lock.lock();
        if (!picture || round != round_) continue;  // not wanted, given back, or restarted meanwhile
        queue_.push_back(Ahead{t, picture->first, planes, std::move(picture->second)});
    }
}

}  // namespace kavro_render::sources::detail
