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

ReadAhead::ReadAhead(std::filesystem::path path, std::uint32_t width, std::uint32_t height,
                     std::shared_ptr<decode::DecodedFrames> kept)
    : path_(std::move(path)), width_(width), height_(height), kept_(std::move(kept)) {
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

std::optional<Pixels> ReadAhead::take(double at, std::int64_t frame, bool planes,
                                      std::optional<decode::VideoReader>& own) {
    if (!std::isfinite(at)) return std::nullopt;
    std::optional<Pixels> found;
    std::uint64_t round = 0;
    {
        const std::lock_guard lock(mutex_);
        if (step(at, frame, planes, found) && !found) {
            // The worker waits for the reader this call is about to position at `at`.
            held_ = true;
            round = round_;
        }
    }
    if (found) {
        wake_.notify_one();
        return found;
    }
    if (!own) {
        if (auto opened = decode::VideoReader::open(path_, width_, height_, decode::Decoding::Preferred)) {
            own.emplace(std::move(*opened));
            if (kept_) own->keep_in(kept_);
        }
    }
    std::optional<std::pair<double, Pixels>> read;
    if (own) read = read_picture(*own, at, planes);
    {
        const std::lock_guard lock(mutex_);
        if (held_ && round == round_) {
            held_ = false;
            // Only a reader that gave this picture stands where playback goes on; the worker's own reader, if any,
            // is not in use while it waits, and goes to the caller.
            if (read && own && !reading_) {
                std::unique_ptr<decode::VideoReader> mine = std::make_unique<decode::VideoReader>(std::move(*own));
                own.reset();
                if (reader_) own.emplace(std::move(*reader_));
                reader_ = std::move(mine);
            }
        }
    }
    wake_.notify_one();
    if (!read) return std::nullopt;
    return std::move(read->second);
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

std::uint64_t ReadAhead::opened() const {
    const std::lock_guard lock(mutex_);
    return opened_;
}

void ReadAhead::work(const std::stop_token& stop) {
    std::unique_lock lock(mutex_);
    while (!stop.stop_requested()) {
        wake_.wait(lock, stop, [&] { return step_ > 0 && queue_.size() < DEPTH && !held_; });
        if (stop.stop_requested()) return;
        const std::uint64_t round = round_;
        const double t = next_;
        const bool planes = planes_;
        std::unique_ptr<decode::VideoReader> reader = std::move(reader_);
        reading_ = true;
        lock.unlock();
        const bool fresh = !reader;
        if (!reader) {
            auto opened = decode::VideoReader::open(path_, width_, height_, decode::Decoding::Preferred);
            if (!opened) {
                lock.lock();
                reading_ = false;
                gone_ = true;  // the caller's reader says why; nothing is read ahead
                return;
            }
            reader = std::make_unique<decode::VideoReader>(std::move(*opened));
            if (kept_) reader->keep_in(kept_);
        }
        auto picture = read_picture(*reader, t, planes);
        lock.lock();
        reader_ = std::move(reader);
        reading_ = false;
        if (fresh) ++opened_;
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
