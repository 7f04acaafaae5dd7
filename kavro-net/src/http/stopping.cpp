// A flag's stop handed to the transport: the watcher behind `FlagStop`, and the transport that ends its calls at it.

#include <condition_variable>
#include <mutex>
#include <thread>

#include "kavro_net/http.h"

namespace kavro_net::http {

struct FlagStop::Watcher {
    std::jthread thread;
};

FlagStop::FlagStop(std::shared_ptr<const std::atomic<bool>> flag) {
    if (!flag) return;
    if (flag->load(std::memory_order_acquire)) {
        source_.request_stop();
        return;
    }
    watcher_ = std::make_unique<Watcher>();
    watcher_->thread = std::jthread([flag = std::move(flag), source = source_](const std::stop_token& done) mutable {
        std::mutex mutex;
        std::condition_variable_any wake;
        std::unique_lock lock(mutex);
        while (!flag->load(std::memory_order_acquire)) {
            // Wakes at once when this goes (the stop of `done`), else every 50 ms to look at the flag.
            if (wake.wait_for(lock, done, std::chrono::milliseconds(50), [] { return false; })) return;
            if (done.stop_requested()) return;
        }
        source.request_stop();
    });
}

FlagStop::~FlagStop() = default;

namespace {

// The caller's stop and the flag's, as one stop of the call.
class Both {
  public:
    // `set` is the flag itself, looked at once more here: a call made after it was set sends nothing, even before
    // the watcher has seen it.
    Both(const std::stop_token& caller, const std::stop_token& flag, const std::atomic<bool>& set)
        : caller_(caller, Stop{&source_}), flag_(flag, Stop{&source_}) {
        if (set.load(std::memory_order_acquire)) source_.request_stop();
    }
    [[nodiscard]] std::stop_token token() const { return source_.get_token(); }

  private:
    struct Stop {
        std::stop_source* source;
        void operator()() const { source->request_stop(); }
    };
    std::stop_source source_;
    std::stop_callback<Stop> caller_;
    std::stop_callback<Stop> flag_;
};

class Stopping final : public Http {
  public:
    Stopping(std::shared_ptr<Http> inner, std::shared_ptr<const std::atomic<bool>> flag)
        : inner_(std::move(inner)), flag_(flag), stop_(std::move(flag)) {}

    HttpResult<HttpReply> send(HttpRequest request, std::stop_token stop) override {
        const Both both(stop, stop_.token(), *flag_);
        return inner_->send(std::move(request), both.token());
    }
    HttpResult<HttpReply> download(HttpRequest request, const std::filesystem::path& path, std::uint64_t limit,
                                   std::stop_token stop) override {
        const Both both(stop, stop_.token(), *flag_);
        return inner_->download(std::move(request), path, limit, both.token());
    }
    HttpResult<HttpReply> stream(HttpRequest request, const StreamSink& sink, std::stop_token stop) override {
        const Both both(stop, stop_.token(), *flag_);
        return inner_->stream(std::move(request), sink, both.token());
    }
    HttpResult<HttpReply> send_stream(HttpRequest request, const BodyStream& body, std::stop_token stop) override {
        const Both both(stop, stop_.token(), *flag_);
        return inner_->send_stream(std::move(request), body, both.token());
    }
    HttpResult<HttpReply> download_counted(HttpRequest request, const std::filesystem::path& path, std::uint64_t limit,
                                           std::atomic<std::uint64_t>& received, std::stop_token stop) override {
        const Both both(stop, stop_.token(), *flag_);
        return inner_->download_counted(std::move(request), path, limit, received, both.token());
    }

  private:
    std::shared_ptr<Http> inner_;
    std::shared_ptr<const std::atomic<bool>> flag_;
    FlagStop stop_;
};

}  // namespace

std::shared_ptr<Http> stopping_with(std::shared_ptr<Http> inner, std::shared_ptr<const std::atomic<bool>> flag) {
    if (!inner || !flag) return inner;
    return std::make_shared<Stopping>(std::move(inner), std::move(flag));
}

}  // namespace kavro_net::http
