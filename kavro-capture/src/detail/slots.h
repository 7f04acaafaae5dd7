// The frame slots of a recording: each picture, by its timeline time, fills the slot of that time on the grid of
// the frame rate that starts with the first picture; a slot no picture came for in time repeats the next one.
#pragma once

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <optional>

namespace kavro_capture::detail {

class Slots {
  public:
    /// A picture taken up to this many frames after the time of the first open slot fills that slot.
    static constexpr double LATE_FRAMES = 0.9;

    explicit Slots(std::uint32_t fps) : fps_(fps) {}

    /// The slot a picture of timeline time `e` fills, and so the last one written with it (the open slots before
    /// it repeat it); none when that slot is written already. A picture taken between half a frame and most of a
    /// frame after the time of the first open slot fills that slot, once: a grab held up that long by a busy
    /// machine still counts for its own slot (the grabber takes the next picture at once and so catches up),
    /// rather than leaving it to a repeat and the next picture without a slot. Never twice running, so a stream
    /// that is a whole frame behind (a picture that never came) is not moved a frame early for good.
    [[nodiscard]] std::optional<std::int64_t> place(double e) {
        if (!first_) first_ = e;
        const double frames = (e - *first_) * fps_;
        const double late = frames - double(next_);
        const bool was_moved = moved_;
        moved_ = false;
        if (late >= 0.5) {
            ++late_;
            worst_late_ = std::max(worst_late_, late / fps_);
            if (late < LATE_FRAMES && !was_moved) {
                moved_ = true;
                return next_;
            }
        }
        const auto slot = static_cast<std::int64_t>(std::llround(frames));
        if (slot < next_) {
            ++doubled_;
            return std::nullopt;
        }
        return slot;
    }

    /// The slot of timeline time `e` on the grid, counting nothing; none before the first picture.
    [[nodiscard]] std::optional<std::int64_t> at(double e) const {
        if (!first_) return std::nullopt;
        return static_cast<std::int64_t>(std::llround((e - *first_) * fps_));
    }

    /// The first slot not written yet.
    [[nodiscard]] std::int64_t next() const { return next_; }
    /// Slot `next()` is written.
    void written() { ++next_; }
    /// The timeline time of slot `slot`.
    [[nodiscard]] double time_of(std::int64_t slot) const { return first_.value_or(0.0) + double(slot) / fps_; }
    /// The first picture's timeline time, once one came.
    [[nodiscard]] std::optional<double> first() const { return first_; }

    /// Pictures taken half a frame or more after the first open slot's time.
    [[nodiscard]] std::uint64_t late() const { return late_; }
    /// Seconds: the latest a picture came after the first open slot's time.
    [[nodiscard]] double worst_late() const { return worst_late_; }
    /// Pictures for a slot written already, left out.
    [[nodiscard]] std::uint64_t doubled() const { return doubled_; }

  private:
    double fps_;
    std::optional<double> first_;
    std::int64_t next_ = 0;
    bool moved_ = false;  // the last picture filled the slot before its own
    std::uint64_t late_ = 0;
    std::uint64_t doubled_ = 0;
    double worst_late_ = 0.0;
};

}  // namespace kavro_capture::detail
