#include "kavro_capture/pointer.h"

#include <fmt/format.h>
#include <pthread.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <memory>
#include <thread>

namespace kavro_capture::pointer {

namespace {

/// One recording's sampling, run on the sampler thread: a tick every 60th of a second reads the pointer, its
/// buttons, the keys and now and then the cursor's shape.
class Sampling {
  public:
    Sampling(const Readers& readers, Frame frame, std::uint32_t video_width, std::uint32_t video_height, bool auto_zoom,
             bool cursor_hidden)
        : readers_(readers), frame_(frame) {
        track_.width = video_width;
        track_.height = video_height;
        track_.scale = video_width / std::max(frame.width, 1.0);
        vertical_ = video_height / std::max(frame.height, 1.0);
        track_.os = "mac";
        track_.auto_zoom = auto_zoom;
        track_.cursor_hidden = cursor_hidden;
    }

    /// One tick at host time `now`, under the pause clock's lock.
    void tick(double now, const clock::PauseClock& c) {
        // Taken in every tick: presses made during a pause are left out, not put after it.
        std::vector<KeyPress> presses;
        if (readers_.presses) presses = readers_.presses();
        std::vector<ButtonChange> changes;
        if (readers_.buttons) changes = readers_.buttons();
        at_.reset();
        typed_here_.reset();
        const auto t = c.timeline_time(now);
        if (!t) {
            // Paused: no samples, but a button let go meanwhile is up after the pause.
            for (const ButtonChange& change : changes) apply(change);
            return;
        }
        if (!presses.empty() && !focus_own()) {
            for (auto& press : presses) track_.keys.push_back(KeyPress{std::move(press.name), *t, press.mods});
        }
        if (readers_.pointer) sample_pointer(*t, changes);
        if (readers_.keys) read_held_keys(*t);
        if (ticks_ % 6 == 0) read_cursor(*t);
        ++ticks_;
    }

    Track take() { return std::move(track_); }

  private:
    /// Where the pointer is at this tick, asked once.
    const PointerState& pointer_now() {
        if (!at_) at_ = readers_.pointer();
        return *at_;
    }

    /// A press on this program's own windows is no click of the recording: it and its release are left out.
    bool on_own() {
        if (!readers_.own || !readers_.pointer) return false;
        const PointerState& p = pointer_now();
        return readers_.own(p.x, p.y);
    }

    /// Keys typed into this program's own windows are no keys of the recording. Asked once a tick, and only when
    /// there are new presses (the window list is a few round trips to the server).
    bool focus_own() {
        if (!readers_.focus_own) return false;
        if (!typed_here_) typed_here_ = readers_.focus_own();
        return *typed_here_;
    }

    /// Takes a button's press or release into the held buttons; whether they changed.
    bool apply(const ButtonChange& change) {
        if (change.down && (held_ & change.button) == 0 && (ignored_ & change.button) == 0 && on_own()) {
            ignored_ = static_cast<std::uint8_t>(ignored_ | change.button);
        }
        if ((ignored_ & change.button) != 0) {
            if (!change.down) ignored_ = static_cast<std::uint8_t>(ignored_ & ~change.button);
            return false;
        }
        const std::uint8_t was = held_;
        held_ = static_cast<std::uint8_t>(change.down ? held_ | change.button : held_ & ~change.button);
        return held_ != was;
    }

    void sample_pointer(double t, const std::vector<ButtonChange>& changes) {
        const PointerState p = pointer_now();
        const double x = track_.scale * (p.x - frame_.x);
        const double y = vertical_ * (p.y - frame_.y);
        // Every press and release since the last tick is a sample of its own at this tick's place, so that a click
        // let go between two ticks is still a click.
        if (readers_.buttons) {
            for (const ButtonChange& change : changes) {
                if (apply(change)) track_.samples.push_back(Sample{t, x, y, held_});
            }
        } else {
            // Only the held buttons are known: one newly held over this program's windows is left out while it is
            // held.
            const auto fresh = static_cast<std::uint8_t>(p.buttons & ~held_ & ~ignored_);
            if (fresh != 0 && readers_.own && readers_.own(p.x, p.y)) {
                ignored_ = static_cast<std::uint8_t>(ignored_ | fresh);
            }
            ignored_ = static_cast<std::uint8_t>(ignored_ & p.buttons);
            held_ = static_cast<std::uint8_t>(p.buttons & ~ignored_);
        }
        const Sample* last = track_.samples.empty() ? nullptr : &track_.samples.back();
        if (last == nullptr || std::abs(x - last->x) >= 0.1 || std::abs(y - last->y) >= 0.1 || held_ != last->buttons) {
            track_.samples.push_back(Sample{t, x, y, held_});
        }
    }

    void read_held_keys(double t) {
        KeysState k = readers_.keys();
        // A key pressed in this program's windows counts not, even when still held once the focus left.
        const std::vector<std::string> fresh = pressed(k.names, before_);
        if (!fresh.empty() && !focus_own()) {
            for (const auto& name : fresh) track_.keys.push_back(KeyPress{name, t, k.mods});
        }
        before_ = std::move(k.names);
    }

    /// The cursor's shape name and picture, each kept once and marked where it changes.
    void read_cursor(double t) {
        if (readers_.shape) {
            std::string shape = readers_.shape();
            if (track_.shapes.empty() || track_.shapes.back().name != shape) {
                track_.shapes.push_back(ShapeChange{t, std::move(shape)});
            }
        }
        if (!readers_.cursor) return;
        auto shot = readers_.cursor();
        if (!shot) return;
        std::optional<std::string> id;
        for (const auto& [stored_id, stored] : track_.cursors) {
            if (stored == *shot) id = stored_id;
        }
        if (!id && track_.cursors.size() < MAX_CURSORS) {
            id = fmt::format("c{}", track_.cursors.size());
            track_.cursors.emplace_back(*id, std::move(*shot));
        }
        if (id && (track_.cursor_marks.empty() || track_.cursor_marks.back().id != *id)) {
            track_.cursor_marks.push_back(CursorMark{t, *id});
        }
    }

    const Readers& readers_;
    Frame frame_;
    double vertical_ = 1.0;
    Track track_;
    std::vector<std::string> before_;
    std::uint8_t held_ = 0;     // the buttons down, as the press and release events tell
    std::uint8_t ignored_ = 0;  // the buttons pressed on this program's own windows, until let go
    std::uint64_t ticks_ = 0;
    std::optional<PointerState> at_;
    std::optional<bool> typed_here_;
};

Track run(const Readers& readers, Frame frame, std::uint32_t video_width, std::uint32_t video_height,
          const clock::SharedClock& clock, bool auto_zoom, bool cursor_hidden, const std::atomic<bool>& stop) {
    Sampling sampling(readers, frame, video_width, video_height, auto_zoom, cursor_hidden);
    while (!stop.load()) {
        const double now = clock::host_now();
        clock.with_lock([&](const clock::PauseClock& c) { sampling.tick(now, c); });
        std::this_thread::sleep_for(std::chrono::nanoseconds(16'666'667));
    }
    return sampling.take();
}

}  // namespace

Sampler::Sampler(Readers readers, Frame frame, std::uint32_t video_width, std::uint32_t video_height,
                 std::shared_ptr<clock::SharedClock> clock, bool auto_zoom, bool cursor_hidden,
                 std::shared_ptr<std::atomic<bool>> stop)
    : stop_(std::move(stop)), result_(std::make_shared<Track>()) {
    thread_ = std::thread([readers = std::move(readers), frame, video_width, video_height, clock = std::move(clock),
                           auto_zoom, cursor_hidden, stop = stop_, result = result_] {
        pthread_setname_np(pthread_self(), "kavro-pointer");
        try {
            *result = run(readers, frame, video_width, video_height, *clock, auto_zoom, cursor_hidden, *stop);
        } catch (...) {
            *result = Track{};  // an abnormal end still gives an (empty) track
        }
    });
}

Sampler::~Sampler() {
    if (thread_.joinable()) {
        stop_->store(true);
        thread_.join();
    }
}

Track Sampler::join() {
    if (thread_.joinable()) thread_.join();
    return std::move(*result_);
}

}  // namespace kavro_capture::pointer
