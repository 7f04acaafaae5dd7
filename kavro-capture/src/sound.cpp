#include "kavro_capture/sound.h"

#include <pulse/error.h>
#include <pulse/simple.h>

#include <fmt/format.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <memory>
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
/// How long a stop waits at most for the samples taken before it (the stream's latency is well under this).
constexpr double DRAIN_SECONDS = 2.0;
/// How long before a newly given clock's start the samples are kept: the time of each sample is known only as
/// well as the stream's latency, whose estimate may still shrink a little.
constexpr double KEEP_BEFORE_SECONDS = 1.0;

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
    std::atomic<double> until{0.0};  // with `stopping`: the host time the samples read must reach
    std::atomic<float> level{0.0f};
    mutable std::mutex mutex;
    std::vector<std::int16_t> pcm;  // every sample read, interleaved; guarded by `mutex`
    // The host time the server took the first sample at. The n-th sample was taken at the latest when it was
    // read: the earliest of (read time less the samples before) bounds it, reached when this thread was waiting
    // for the server. Less the stream's latency, at its least: the latency the server reports for a new stream
    // runs hundreds of milliseconds too high until its timing settles.
    std::optional<double> read_bound;
    std::optional<double> least_latency;
    [[nodiscard]] std::optional<double> anchor() const {
        if (!read_bound) return std::nullopt;
        return *read_bound - least_latency.value_or(0.0);
    }
    std::optional<std::string> error;
    std::thread thread;

    /// Stops the reading thread once the samples taken up to now are in, and closes the stream.
    void end_reading();

    [[nodiscard]] double frames_read() const { return double(pcm.size()) / spec.channels; }

    // Whether reading may end: stopped, and the samples taken up to the stop are in (or the wait is over).
    [[nodiscard]] bool done_reading() {
        if (!stopping.load()) return false;
        const double wanted = until.load();
        if (clock::host_now() > wanted + DRAIN_SECONDS) return true;
        std::lock_guard lock(mutex);
        const auto first = anchor();
        return first && *first + frames_read() / spec.rate >= wanted;
    }

    void read() {
        const std::size_t frames = static_cast<std::size_t>(spec.rate * READ_SECONDS);
        std::vector<std::int16_t> buf(frames * spec.channels);
        while (!done_reading()) {
            int code = 0;
            if (pa_simple_read(stream.get(), buf.data(), buf.size() * 2, &code) < 0) {
                std::lock_guard lock(mutex);
                error = fmt::format("The sound recording stopped ({})", pa_strerror(code));
                return;
            }
            const double now = clock::host_now();
            const pa_usec_t latency = pa_simple_get_latency(stream.get(), &code);
            // The meter's level: four times the loudness (RMS) of the read's mono mix, at most 1.
            double squares = 0.0;
            for (std::size_t k = 0; k + spec.channels <= buf.size(); k += spec.channels) {
                double mono = 0.0;
                for (std::size_t c = 0; c < spec.channels; ++c) mono += buf[k + c] / 32768.0;
                mono /= spec.channels;
                squares += mono * mono;
            }
            level.store(float(std::min(4.0 * std::sqrt(squares / double(std::max<std::size_t>(frames, 1))), 1.0)));
            std::lock_guard lock(mutex);
            pcm.insert(pcm.end(), buf.begin(), buf.end());
            const double bound = now - frames_read() / spec.rate;
            if (!read_bound || bound < *read_bound) read_bound = bound;
            if (latency == static_cast<pa_usec_t>(-1)) continue;
            const double seconds = double(latency) / 1e6;
            if (!least_latency || seconds < *least_latency) least_latency = seconds;
        }
    }

    /// The take's samples: each read sample at its place on the clock's timeline inside `span` (or inside the
    /// span of all the samples the clock ran over), silence elsewhere.
    [[nodiscard]] std::pair<std::vector<std::int16_t>, double> placed(std::optional<Span> span) const {
        const auto pc = clock->snapshot();
        const auto first = anchor();
        const auto count = first ? static_cast<std::size_t>(frames_read()) : 0;
        const auto at = [&](std::size_t i) { return pc.timeline_time(*first + double(i) / spec.rate); };
        if (!span) {
            std::optional<double> first;
            double last = 0.0;
            for (std::size_t i = 0; i < count; ++i) {
                if (const auto t = at(i)) {
                    if (!first) first = *t;
                    last = *t;
                }
            }
            if (!first) return {{}, 0.0};
            span = Span{*first, last + 1.0 / spec.rate};
        }
        const auto length = static_cast<std::size_t>(std::llround(std::max(span->to - span->from, 0.0) * spec.rate));
        std::vector<std::int16_t> out(length * spec.channels, 0);
        for (std::size_t i = 0; i < count; ++i) {
            const auto t = at(i);
            if (!t || *t < span->from) continue;
            const auto k = static_cast<std::size_t>(std::llround((*t - span->from) * spec.rate));
            if (k >= length) continue;
            std::copy_n(pcm.begin() + std::ptrdiff_t(i * spec.channels), spec.channels,
                        out.begin() + std::ptrdiff_t(k * spec.channels));
        }
        return {std::move(out), span->from};
    }
};

Recorder::Recorder(std::unique_ptr<Impl> impl) : impl_(std::move(impl)) {}
Recorder::Recorder(Recorder&&) noexcept = default;
Recorder& Recorder::operator=(Recorder&&) noexcept = default;
Recorder::~Recorder() {
    if (impl_ && impl_->thread.joinable()) {
        impl_->until.store(0.0);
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
    return impl_->frames_read() / impl_->spec.rate;
}

float Recorder::level() const { return impl_->level.load(); }

std::uint32_t Recorder::rate() const { return impl_->spec.rate; }

void Recorder::use_clock(std::shared_ptr<clock::SharedClock> given) {
    Impl& r = *impl_;
    // A clock not started yet starts after now.
    const double now = clock::host_now();
    const double began = given->snapshot().began.value_or(now);
    std::lock_guard lock(r.mutex);
    r.clock = std::move(given);
    const auto first = r.anchor();
    if (!first) return;
    // The samples before the cut go; the anchor moves on by as much, so the rest keep their times.
    const double before = (std::min(began, now) - KEEP_BEFORE_SECONDS - *first) * r.spec.rate;
    const auto drop = static_cast<std::size_t>(std::clamp(std::floor(before), 0.0, std::floor(r.frames_read())));
    if (drop == 0) return;
    r.pcm.erase(r.pcm.begin(), r.pcm.begin() + static_cast<std::ptrdiff_t>(drop * r.spec.channels));
    *r.read_bound += double(drop) / r.spec.rate;
}

void Recorder::Impl::end_reading() {
    until.store(clock::host_now());
    stopping.store(true);
    if (thread.joinable()) thread.join();
    stream.reset();
}

std::vector<float> Recorder::stop_mono(std::optional<Span> span) {
    Impl& r = *impl_;
    r.end_reading();
    const auto placed = r.placed(span);
    const std::size_t channels = std::max<std::size_t>(r.spec.channels, 1);
    std::vector<float> mono(placed.first.size() / channels);
    for (std::size_t i = 0; i < mono.size(); ++i) {
        float sum = 0.0f;
        for (std::size_t c = 0; c < channels; ++c) sum += float(placed.first[i * channels + c]) / 32768.0f;
        mono[i] = sum / float(channels);
    }
    return mono;
}

tl::expected<Take, CaptureError> Recorder::stop(const std::filesystem::path& file, std::optional<Span> span) {
    Impl& r = *impl_;
    r.end_reading();
    const auto [pcm, from] = r.placed(span);
    if (auto written = write_wav(file, pcm, r.spec.rate, r.spec.channels); !written) {
        return tl::unexpected(
            CaptureError::failed(fmt::format("The recorded sound couldn't be saved ({})", written.error())));
    }
    return Take{file, double(pcm.size()) / r.spec.channels / r.spec.rate, from};
}

tl::expected<Recorder, CaptureError> start(Spec spec, std::shared_ptr<clock::SharedClock> clock) {
    auto impl = std::make_unique<Recorder::Impl>();
    pa_sample_spec ss{PA_SAMPLE_S16LE, spec.rate, spec.channels};
    pa_buffer_attr attr{};
    attr.maxlength = static_cast<std::uint32_t>(-1);
    attr.fragsize = static_cast<std::uint32_t>(spec.rate * READ_SECONDS) * spec.channels * 2;
    int code = 0;
    impl->stream.reset(pa_simple_new(nullptr, "Kavro", PA_STREAM_RECORD,
                                     spec.source.empty() ? nullptr : spec.source.c_str(), spec.title.c_str(), &ss,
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
