// The cache of decoded pictures behind `DecodedFrames`, and the slot a reader holds a decoded picture in: shared by
// the frame reader, which looks pictures up by time, and the cache's own file.
#pragma once

#include "detail/av.h"
#include "kavro_media/decode.h"

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <iterator>
#include <map>
#include <mutex>
#include <optional>

namespace kavro_media::detail {

/// A decoded picture: its time in seconds of the clip, its number (unique in the process) and the decoder's frame.
struct Slot {
    double time = 0;
    std::uint64_t number = 0;
    FramePtr frame;
    [[nodiscard]] bool empty() const { return !frame; }
};

}  // namespace kavro_media::detail

namespace kavro_media::decode {

using detail::FramePtr;
using detail::Slot;

struct DecodedFrames::Impl {
    struct Entry {
        FramePtr frame;  // a reference to the decoder's picture, not a copy
        std::uint64_t number = 0;
        std::size_t bytes = 0;
        std::uint64_t used = 0;
        // The ticks of the picture the same reader decoded next, and whether a picture between the two may have been
        // skipped (a frame nothing refers to, passed over on the way to a later time).
        std::optional<std::int64_t> next;
        bool gap = false;
    };
    mutable std::mutex mutex;
    std::map<std::int64_t, Entry> by_ticks;
    std::size_t budget = 0;
    std::size_t bytes = 0;
    std::uint64_t tick = 0;
    std::uint64_t hits = 0;
    std::chrono::steady_clock::time_point asked_memory{};

    // Lets the least recently used pictures go until the cache fits its budget. Holds the lock.
    void fit();

    // Keeps a decoded picture (a new reference to it) under its ticks and links the picture decoded before it by the
    // same reader, `gap` saying whether one between them may have been skipped. While the machine is short of
    // memory nothing is kept and the cache is emptied.
    void put(const AVFrame* f, std::int64_t ticks, std::uint64_t number, std::optional<std::int64_t> before, bool gap);

    // The last picture at or before `g` seconds (ticks converted with `to_time`; times rise with ticks), or the end.
    // Holds the lock.
    template <class ToTime>
    std::map<std::int64_t, Entry>::iterator last_at(double g, const ToTime& to_time) {
        auto it = std::partition_point(by_ticks.begin(), by_ticks.end(),
                                       [&](const auto& kv) { return to_time(kv.first) <= g; });
        return it == by_ticks.begin() ? by_ticks.end() : std::prev(it);
    }

    // The kept picture after `at` when nothing between the two was skipped and it lies after `g`, or the end. Holds
    // the lock.
    template <class ToTime>
    std::map<std::int64_t, Entry>::iterator next_of(std::map<std::int64_t, Entry>::iterator at, double g,
                                                    const ToTime& to_time) {
        if (at == by_ticks.end()) return at;
        const Entry& e = at->second;
        if (!e.next || e.gap || !(to_time(*e.next) > g)) return by_ticks.end();
        return by_ticks.find(*e.next);
    }

    // Whether `find` would answer `g`, without lending anything or counting a hit.
    template <class ToTime>
    bool answers(double g, const ToTime& to_time) {
        const std::lock_guard lock(mutex);
        return next_of(last_at(g, to_time), g, to_time) != by_ticks.end();
    }

    // The last kept picture at or before `g` and not before `since`, whether or not the one after it is kept: a
    // picture of the file near `g`, though perhaps not the one shown at `g`. Fills `at` with a new reference.
    template <class ToTime>
    bool nearest(double g, double since, const ToTime& to_time, Slot& at) {
        const std::lock_guard lock(mutex);
        const auto it = last_at(g, to_time);
        if (it == by_ticks.end() || to_time(it->first) < since) return false;
        FramePtr a(av_frame_alloc());
        if (!a || av_frame_ref(a.get(), it->second.frame.get()) < 0) return false;
        it->second.used = ++tick;
        at = Slot{to_time(it->first), it->second.number, std::move(a)};
        return true;
    }

    // The picture shown at `g` seconds (ticks converted with `to_time`) and the one after it, when both are kept and
    // nothing between them was skipped; fills `at` and `after` with new references.
    template <class ToTime>
    bool find(double g, const ToTime& to_time, Slot& at, Slot& after) {
        const std::lock_guard lock(mutex);
        const auto it = last_at(g, to_time);
        const auto following = next_of(it, g, to_time);
        if (following == by_ticks.end()) return false;
        Entry& e = it->second;
        FramePtr a(av_frame_alloc());
        FramePtr b(av_frame_alloc());
        if (!a || !b || av_frame_ref(a.get(), e.frame.get()) < 0 ||
            av_frame_ref(b.get(), following->second.frame.get()) < 0)
            return false;
        e.used = ++tick;
        following->second.used = ++tick;
        ++hits;
        at = Slot{to_time(it->first), e.number, std::move(a)};
        after = Slot{to_time(following->first), following->second.number, std::move(b)};
        return true;
    }
};

}  // namespace kavro_media::decode
