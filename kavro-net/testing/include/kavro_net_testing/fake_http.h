// A stand-in for the transport in tests of clients that need no real server: it records every request and
// answers from a queue of canned outcomes (an empty queue answers `Unreachable`).
#pragma once

#include "kavro_net/http.h"

#include <deque>
#include <mutex>

namespace kavro_net::testing {

class FakeHttp final : public kavro_net::http::Http {
  public:
    using Outcome = kavro_net::http::HttpResult<kavro_net::http::HttpReply>;

    /// Queues the outcome of the next call.
    void answer(Outcome outcome) {
        std::lock_guard lock(mutex_);
        outcomes_.push_back(std::move(outcome));
    }

    [[nodiscard]] Outcome send(kavro_net::http::HttpRequest request, std::stop_token = {}) override {
        return next(std::move(request));
    }

    /// Writes a 2xx reply's body to `path` (at most `limit` bytes, else `Unreachable` and no file).
    [[nodiscard]] Outcome download(kavro_net::http::HttpRequest request, const std::filesystem::path& path,
                                   std::uint64_t limit, std::stop_token = {}) override;

    /// The requests made so far, in order.
    [[nodiscard]] std::vector<kavro_net::http::HttpRequest> requests() const {
        std::lock_guard lock(mutex_);
        return requests_;
    }

  private:
    Outcome next(kavro_net::http::HttpRequest request) {
        std::lock_guard lock(mutex_);
        requests_.push_back(std::move(request));
        if (outcomes_.empty()) return tl::make_unexpected(kavro_net::http::Unreachable{});
        Outcome out = std::move(outcomes_.front());
        outcomes_.pop_front();
        return out;
    }

    mutable std::mutex mutex_;
    std::deque<Outcome> outcomes_;
    std::vector<kavro_net::http::HttpRequest> requests_;
};

}  // namespace kavro_net::testing
