// The read-ahead worker of one clip.
#include "detail/read_ahead.h"

#include "kavro_media/decode.h"

#include <algorithm>
#include <cmath>
#include <utility>

namespace kavro_export::sources::detail {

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

std::optional<std::pair<double, Pixels>> read_picture(decode::VideoReader& reader, double t, bool planes) {
    if (planes) {
        if (auto p = reader.planes_at(t)) {
            const double time = p->time;
            return std::pair{time, Pixels{Pixels::Format::Yuv420,
                                          std::make_shared<const std::vector<std::uint8_t>>(std::move(p->bytes)),
                                          p->width, p->height, std::nullopt}};
        }
    }
    const decode::Frame* f = reader.frame_at(t);
    if (f == nullptr) return std::nullopt;
    return std::pair{f->time, Pixels{Pixels::Format::Rgba, std::make_shared<const std::vector<std::uint8_t>>(f->rgba),
                                     f->width, f->height, std::nullopt}};
}

ReadAhead::ReadAhead(std::filesystem::path path, std::uint32_t width, std::uint32_t height)
    : path_(std::move(path)), width_(width), height_(height) {
    worker_ = std::jthread([this](const std::stop_token& stop) { work(stop); });
}

ReadAhead::~ReadAhead() {
    worker_.request_stop();
    wake_.notify_all();
}

std::optional<Pixels> ReadAhead::take(double at, std::int64_t frame, bool planes) {
    if (!std::isfinite(at)) return std::nullopt;
    std::optional<Pixels> found;
    {
        const std::lock_guard lock(mutex_);
        step(at, frame, planes, found);
    }
    wake_.notify_one();
    return found;
}

bool ReadAhead::step(double at, std::int64_t frame, bool planes, std::optional<Pixels>& found) {
    // Pictures decoded for earlier times are behind the playhead now.
    while (!queue_.empty() && queue_.front().asked < at) queue_.pop_front();
    // The picture decoded for a time at or after `at` is the one `at` shows when no other picture lies between:
    // the reader gave the last picture up to that time, and that picture is already shown at `at`.
    if (!queue_.empty() && queue_.front().planes == planes && queue_.front().time <= at + LEEWAY)
        found = queue_.front().pixels;
    ++(found ? hits_ : misses_);

    double per_frame = 0;
    if (last_ && frame > last_->second && frame - last_->second <= LONGEST_STEP)
        per_frame = (at - last_->first) / static_cast<double>(frame - last_->second);
    bool restarted = false;
    if (!(per_frame > 0)) {
        // Not playing forward: nothing to read ahead.
        step_ = 0;
        ++round_;
        queue_.clear();
    } else if (!found || planes != planes_ || std::abs(per_frame - step_) > 1e-9 * std::max(1.0, per_frame)) {
        // Playback from here, or the worker fell behind: decode the frames after this one.
        step_ = per_frame;
        planes_ = planes;
        ++round_;
        queue_.clear();
        next_ = at + per_frame + LATE;
        restarted = true;
    }
    last_ = std::pair{at, frame};
    return restarted;
}

bool ReadAhead::playing() const {
    const std::lock_guard lock(mutex_);
    return step_ > 0;
}

bool ReadAhead::busy() const {
    const std::lock_guard lock(mutex_);
    return step_ > 0 && queue_.size() < DEPTH && !gone_;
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
    std::unique_ptr<decode::VideoReader> reader;
    std::unique_lock lock(mutex_);
    while (!stop.stop_requested()) {
        wake_.wait(lock, stop, [&] { return step_ > 0 && queue_.size() < DEPTH; });
        if (stop.stop_requested()) return;
        const std::uint64_t round = round_;
        const double t = next_;
        const bool planes = planes_;
        lock.unlock();
        if (!reader) {
            auto opened = decode::VideoReader::open(path_, width_, height_, decode::Decoding::Preferred);
            if (!opened) {
                lock.lock();
                gone_ = true;  // the caller's reader says why; nothing is read ahead
                return;
            }
            reader = std::make_unique<decode::VideoReader>(std::move(*opened));
        }
        auto picture = read_picture(*reader, t, planes);
        lock.lock();
        if (round != round_) continue;  // restarted meanwhile
        if (!picture) {
            step_ = 0;  // past the end, or an unreadable picture: the caller's reader takes over
            continue;
        }
        queue_.push_back(Ahead{t, picture->first, planes, std::move(picture->second)});
        next_ = t + step_;
    }
}

}  // namespace kavro_export::sources::detail
