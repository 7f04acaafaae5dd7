// Letting go of values on a job of its own, for owners that must never wait for what a destruction does: freeing
// a long list's elements, closing an audio device (which waits for the device's thread), or joining a job that may
// be in the middle of a decode. Values are let go one after another in the order handed over; those handed over
// before the disposer goes are all let go before its destruction returns. Kept as a function-local static made
// after what its values need, so that it goes, and lets go of the last of them, first.
#pragma once

#include <system_error>
#include <utility>

#include "kavro_core/work/channel.h"
#include "kavro_core/work/job.h"

namespace kavro_core::work {

template <class T>
class Disposer {
  public:
    Disposer() {
        try {
            job_ = Job([this] {
                while (auto value = queue_.receive()) {
                    value.reset();
                }
            });
        } catch (const std::system_error&) {
            // No thread to be had: values are let go where they are handed over.
        }
    }
    Disposer(const Disposer&) = delete;
    Disposer& operator=(const Disposer&) = delete;
    /// Lets go of the values still queued, then ends its job.
    ~Disposer() { queue_.close(); }

    /// Lets go of `value` on the disposer's job; returns at once.
    void take(T value) {
        if (job_.started()) {
            queue_.send(std::move(value));
        }
        // Without a job, `value` goes here.
    }

  private:
    Channel<T> queue_;
    Job job_;  // last: ends, after the queue is drained, before the queue goes
};

}  // namespace kavro_core::work
