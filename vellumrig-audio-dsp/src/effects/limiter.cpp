/*
 * Holds the peaks of a set of channels under a ceiling, using one gain shared by them. For each
 * frame, process writes the boosted input into delay lines, works out the gain the loudest channel
 * needs, holds the minimum of that gain over a window, smooths it with a release and a moving
 * average, and applies it to the delayed sound. The delay gives the gain time to come down before
 * a peak leaves. The constructor sizes the buffers from the lookahead, and the index arithmetic in
 * process relies on those sizes.
 */
#include "vellumrig_audio_dsp/effects/dynamics.h"

#include <algorithm>
#include <array>
#include <cmath>

namespace vellumrig_audio_dsp::effects::dynamics {

namespace {

// The first string in a row is the key that apply_params passes to values.get, so the two must
// change together.
constexpr std::array<ParamSpec, 4> LIMITER_TABLE{{
    {"input_gain", "Input Boost", {}, 0, 24, 0, Unit::Db, false},
    {"ceiling", "Ceiling", {}, -24, 0, -1, Unit::Db, false},
    {"release", "Release", {}, 1, 1000, 60, Unit::Ms, true},
    {"true_peak", "True Peak", {}, 0, 1, 1, Unit::Toggle, false},
}};

std::uint32_t lookahead_of(float sample_rate) {
    const float l = std::round((5 * 0.001f) * sample_rate);
    // Written as a negation so that a NaN rate also lands here, along with zero, negative and tiny
    // ones. 48000 Hz gives 240 samples.
    if (!(l > 1)) return 1;
    return static_cast<std::uint32_t>(std::min(l, 1e7f));
}

}  // namespace

// ---- Limiter

ParamTable Limiter::table() { return LIMITER_TABLE; }

Limiter::Limiter(std::size_t channels, float sample_rate)
    : Effect(LIMITER_TABLE),
      oversampler_(sample_rate < 88200 ? 4 : 2),
      histories_(std::max<std::size_t>(channels, 1)),
      lines_(std::max<std::size_t>(channels, 1)),
      input_gain_(1.0, ramp_ticks(sample_rate, 20)),
      lookahead_(lookahead_of(sample_rate)),
      sample_rate_(sample_rate) {
    // process outputs the slot after the write position, which is the oldest, so the delay is the
    // length less one: lookahead_ + 8 samples, or 248 at 48 kHz.
    for (auto& l : lines_) l.assign(lookahead_ + 9, 0.0f);
    chunk_gain_.assign(CHUNK, 0.0f);
    chunk_scaled_.assign(CHUNK, 0.0f);
    chunk_scratch_.assign(CHUNK + 15, 0.0f);
    chunk_peaks_.assign(lines_.size(), std::vector<float>(CHUNK, 0.0f));
    // process pushes before it drops expired entries, so the queue can briefly hold one more than
    // the window, which is lookahead_ + 2.
    queue_.assign(lookahead_ + 2, {0, 1.0f});
    gains_.assign(lookahead_ + 1, 1.0f);
    // Must match the sum of gains_, here lookahead_ + 1 ones.
    ring_sum_ = lookahead_ + 1;
    apply_params(true);
}

void Limiter::apply_params(bool snap) {
    input_gain_.set_target(db_to_gain(values.get("input_gain")));
    ceiling_ = db_to_gain(values.get("ceiling"));
    release_ = one_pole(values.get("release"), sample_rate_);
    true_peak_ = values.get("true_peak") >= 0.5f;
    if (snap) input_gain_.snap();
}

// Clears the signal history and keeps the parameters. The chunk buffers can stay as they are,
// because process refills what it reads from them at its first frame.
void Limiter::reset() {
    input_gain_.snap();
    for (auto& h : histories_) h.clear();
    for (auto& l : lines_) std::fill(l.begin(), l.end(), 0.0f);
    write_pos_ = 0;
    queue_head_ = queue_size_ = 0;
    std::fill(gains_.begin(), gains_.end(), 1.0f);
    ring_pos_ = 0;
    ring_sum_ = lookahead_ + 1;
    envelope_ = 1;
    counter_ = 0;
}

void Limiter::process(Channels channels) {
    const std::size_t n = frames(channels);
    const std::size_t used = std::min(channels.size(), lines_.size());
    const std::size_t d_len = lines_.front().size();
    const std::size_t window = lookahead_ + 1;
    const std::size_t cap = queue_.size();
    // Ring positions step and wrap by comparison: a division per index would cost more than the rest of a sample.
    const auto next = [](std::size_t i, std::size_t size) { return i + 1 == size ? 0 : i + 1; };
    const auto at = [cap](std::size_t i) { return i >= cap ? i - cap : i; };
    for (std::size_t i = 0; i < n; ++i) {
        // The input gains and true peaks of the frames ahead, a chunk at a time: the peaks' sums, each a chain of
        // sixteen, run side by side in a pass of their own, and not one at a time between the queue's branches.
        const std::size_t c = i % CHUNK;
        if (c == 0) {
            const std::size_t len = std::min(CHUNK, n - i);
            // Ticks the ramp once per frame, ahead of the loop below, which must use the stored
            // values and not tick again.
            for (std::size_t k = 0; k < len; ++k) chunk_gain_[k] = static_cast<float>(input_gain_.tick());
            for (std::size_t j = 0; true_peak_ && j < used; ++j) {
                for (std::size_t k = 0; k < len; ++k) chunk_scaled_[k] = chunk_gain_[k] * channels[j][i + k];
                histories_[j].peaks(oversampler_, chunk_scaled_.data(), len, chunk_peaks_[j].data(),
                                    chunk_scratch_.data());
            }
        }
        const float b = chunk_gain_[c];
        const std::size_t q =
            write_pos_ >= DETECTOR_DELAY ? write_pos_ - DETECTOR_DELAY : write_pos_ + d_len - DETECTOR_DELAY;
        float peak = 0;
        for (std::size_t j = 0; j < used; ++j) {
            const float v = b * channels[j][i];
            lines_[j][write_pos_] = v;
            const float d = std::fabs(lines_[j][q]);
            const float tp = true_peak_ ? chunk_peaks_[j][c] : 0.0f;
            peak = std::max(peak, std::max(d, tp));
        }
        // With a ceiling of 0.5, a peak of 0.8 needs a gain of 0.625. Silence takes the other
        // branch, so there is no division by zero.
        const float r = peak > ceiling_ ? ceiling_ / peak : 1.0f;
        // Sliding minimum of the required gain over the window.
        while (queue_size_ > 0 && queue_[at(queue_head_ + queue_size_ - 1)].second >= r) --queue_size_;
        queue_[at(queue_head_ + queue_size_)] = {counter_, r};
        ++queue_size_;
        // The entry just pushed cannot expire, so the front read below exists. With a window of
        // 241, an entry from frame 0 leaves at frame 241.
        while (queue_size_ > 0 && queue_[queue_head_].first + window <= counter_) {
            queue_head_ = next(queue_head_, cap);
            --queue_size_;
        }
        const float u = queue_[queue_head_].second;
        // The envelope drops to a lower gain at once but climbs back gradually, more slowly the
        // nearer release_ is to 1.
        if (u < envelope_) {
            envelope_ = u;
        } else {
            envelope_ = envelope_ + (u - envelope_) * (1 - release_);
        }
        // Swaps the oldest gain for the newest, so the average costs the same whatever the window
        // length.
        ring_sum_ = ring_sum_ + envelope_ - gains_[ring_pos_];
        gains_[ring_pos_] = envelope_;
        ring_pos_ = next(ring_pos_, window);
        const auto a = static_cast<float>(ring_sum_ / static_cast<double>(window));
        const std::size_t o = next(write_pos_, d_len);
        for (std::size_t j = 0; j < used; ++j) channels[j][i] = std::clamp(a * lines_[j][o], -ceiling_, ceiling_);
        write_pos_ = o;
        ++counter_;
        // Adding and subtracting leaves rounding errors in the running sum, so it is rebuilt from
        // the stored gains at intervals.
        if (counter_ % 65536 == 0) {
            ring_sum_ = 0;
            for (std::size_t k = 0; k < window; ++k) ring_sum_ += gains_[(ring_pos_ + k) % window];
        }
    }
}

}  // namespace vellumrig_audio_dsp::effects::dynamics
