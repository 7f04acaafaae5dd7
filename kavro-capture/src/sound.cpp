#include "kavro_capture/sound.h"

#include <pulse/error.h>
#include <pulse/simple.h>

#include <fmt/format.h>

#include <atomic>
#include <cstdio>
#include <mutex>
#include <thread>
#include <vector>

namespace kavro_capture::sound {
namespace {

struct SimpleCloser {
    void operator()(pa_simple* s) const { pa_simple_free(s); }
};

/// One read: 20 ms of sound, so a stop is seen within that.
constexpr double READ_SECONDS = 0.02;

void put_le(std::vector<std::uint8_t>& out, std::uint32_t v, int bytes) {
    for (int k = 0; k < bytes; ++k) out.push_back(static_cast<std::uint8_t>(v >> (8 * k)));
}

tl::expected<void, std::string> write_wav(const std::filesystem::path& file, const std::vector<std::int16_t>& pcm,
                                          std::uint32_t rate, std::uint8_t channels) {
    std::vector<std::uint8_t> head;
    const auto data_bytes = static_cast<std::uint32_t>(pcm.size() * 2);
    head.insert(head.end(), {'R', 'I', 'F', 'F'});
    put_le(head, 36 + data_bytes, 4);
    head.insert(head.end(), {'W', 'A', 'V', 'E', 'f', 'm', 't', ' '});
    put_le(head, 16, 4);
    put_le(head, 1, 2);  // PCM
    put_le(head, channels, 2);
    put_le(head, rate, 4);
    put_le(head, rate * channels * 2, 4);
    put_le(head, channels * 2u, 2);
    put_le(head, 16, 2);
    head.insert(head.end(), {'d', 'a', 't', 'a'});
    put_le(head, data_bytes, 4);
    std::unique_ptr<std::FILE, decltype(&std::fclose)> f(std::fopen(file.c_str(), "wb"), &std::fclose);
    if (!f) return tl::unexpected(std::string("the file can't be made"));
    if (std::fwrite(head.data(), 1, head.size(), f.get()) != head.size() ||
        std::fwrite(pcm.data(), 2, pcm.size(), f.get()) != pcm.size() || std::fflush(f.get()) != 0) {
        return tl::unexpected(std::string("the disk took only part of it"));
    }
    return {};
}

}  // namespace

struct Recorder::Impl {
    Spec spec;
    std::unique_ptr<pa_simple, SimpleCloser> stream;
    std::shared_ptr<clock::SharedClock> clock;
    std::atomic<bool> stopping{false};
    mutable std::mutex mutex;
    std::vector<std::int16_t> kept;  // interleaved, guarded by `mutex`
    std::optional<double> first;
    std::optional<std::string> error;
    std::thread thread;

    void read() {
        const std::size_t frames = static_cast<std::size_t>(spec.rate * READ_SECONDS);
        std::vector<std::int16_t> buf(frames * spec.channels);
        while (!stopping.load()) {
            int code = 0;
            if (pa_simple_read(stream.get(), buf.data(), buf.size() * 2, &code) < 0) {
                std::lock_guard lock(mutex);
                error = fmt::format("The sound recording stopped ({})", pa_strerror(code));
                return;
            }
            // The samples just read ended now: kept only when the clock ran over them.
            const auto t = clock->snapshot().timeline_time(clock::host_now() - READ_SECONDS);
            if (!t) continue;
            std::lock_guard lock(mutex);
            if (!first) first = *t;
            kept.insert(kept.end(), buf.begin(), buf.end());
        }
    }
};

Recorder::Recorder(std::unique_ptr<Impl> impl) : impl_(std::move(impl)) {}
Recorder::Recorder(Recorder&&) noexcept = default;
Recorder& Recorder::operator=(Recorder&&) noexcept = default;
Recorder::~Recorder() {
    if (impl_ && impl_->thread.joinable()) {
        impl_->stopping.store(true);
        impl_->thread.join();
    }
}

std::optional<std::string> Recorder::error() const {
    std::lock_guard lock(impl_->mutex);
    return impl_->error;
}

double Recorder::seconds() const {
    std::lock_guard lock(impl_->mutex);
    return double(impl_->kept.size()) / impl_->spec.channels / impl_->spec.rate;
}

tl::expected<Take, CaptureError> Recorder::stop(const std::filesystem::path& file) {
    Impl& r = *impl_;
    r.stopping.store(true);
    if (r.thread.joinable()) r.thread.join();
    r.stream.reset();
    if (auto written = write_wav(file, r.kept, r.spec.rate, r.spec.channels); !written) {
        return tl::unexpected(
            CaptureError::failed(fmt::format("The recorded sound couldn't be saved ({})", written.error())));
    }
    return Take{file, double(r.kept.size()) / r.spec.channels / r.spec.rate, r.first.value_or(0.0)};
}

tl::expected<Recorder, CaptureError> start(Spec spec, std::shared_ptr<clock::SharedClock> clock) {
    auto impl = std::make_unique<Recorder::Impl>();
    pa_sample_spec ss{PA_SAMPLE_S16LE, spec.rate, spec.channels};
    pa_buffer_attr attr{};
    attr.maxlength = static_cast<std::uint32_t>(-1);
    attr.fragsize = static_cast<std::uint32_t>(spec.rate * READ_SECONDS) * spec.channels * 2;
    int code = 0;
    impl->stream.reset(pa_simple_new(nullptr, "Kavro", PA_STREAM_RECORD,
                                     spec.source.empty() ? nullptr : spec.source.c_str(), "Screen recording", &ss,
                                     nullptr, &attr, &code));
    if (!impl->stream) {
        return tl::unexpected(
            CaptureError::failed(fmt::format("There's no sound server to record from ({})", pa_strerror(code))));
    }
    impl->spec = std::move(spec);
    impl->clock = std::move(clock);
    Recorder::Impl* raw = impl.get();
    impl->thread = std::thread([raw] { raw->read(); });
    return Recorder(std::move(impl));
}

}  // namespace kavro_capture::sound
