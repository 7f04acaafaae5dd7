#include "vellumrig_audio_dsp/effects/dynamics.h"

#include <array>
#include <cmath>
#include <limits>

namespace vellumrig_audio_dsp::effects::dynamics {

namespace {

constexpr std::array<std::string_view, 2> DETECTORS{"Peak", "RMS"};

constexpr std::array<ParamSpec, 7> COMPRESSOR_TABLE{{
    {"threshold", "Threshold", {}, -60, 0, -20, Unit::Db, false},
    {"ratio", "Ratio", {}, 1, 30, 4, Unit::Ratio, false},
    {"knee", "Knee", {}, 0, 24, 6, Unit::Db, false},
    {"attack", "Attack", {}, 0.01f, 300, 10, Unit::Ms, true},
    {"release", "Release", {}, 1, 3000, 100, Unit::Ms, true},
    {"makeup", "Make-up Gain", {}, -40, 40, 0, Unit::Db, false},
    {"detector", "Detector", DETECTORS, 0, 1, 0, Unit::Choice, false},
}};

constexpr std::array<ParamSpec, 6> GATE_TABLE{{
    {"threshold", "Threshold", {}, -90, 0, -40, Unit::Db, false},
    {"ratio", "Ratio", {}, 1, 100, 10, Unit::Ratio, true},
    {"range", "Range", {}, 0, 90, 60, Unit::Db, false},
    {"attack", "Attack", {}, 0.01f, 100, 1, Unit::Ms, true},
    {"hold", "Hold", {}, 0, 2000, 50, Unit::Ms, false},
    {"release", "Release", {}, 1, 3000, 150, Unit::Ms, true},
}};

constexpr std::array<ParamSpec, 4> LIMITER_TABLE{{
    {"input_gain", "Input Boost", {}, 0, 24, 0, Unit::Db, false},
    {"ceiling", "Ceiling", {}, -24, 0, -1, Unit::Db, false},
    {"release", "Release", {}, 1, 1000, 60, Unit::Ms, true},
    {"true_peak", "True Peak", {}, 0, 1, 1, Unit::Toggle, false},
}};

// The largest magnitude and the largest square over the channels at one frame; NaN samples count as absent.
struct Detect {
    float peak = 0, square = 0;
};

Detect detect(Channels channels, std::size_t i) {
    Detect d;
    for (const std::span<float>& c : channels) {
        const float x = c[i];
        const float a = std::fabs(x);
        if (a > d.peak) d.peak = a;
        if (x * x > d.square) d.square = x * x;
    }
    return d;
}

void scale(Channels channels, std::size_t i, float k) {
    for (const std::span<float>& c : channels) c[i] *= k;
}

float gate_curve(float x, float threshold, float ratio, float range) {
    if (x >= threshold) return x;
    return x + std::max((x - threshold) * (ratio - 1), -range);
}

std::uint32_t lookahead_of(float sample_rate) {
    const float l = std::round((5 * 0.001f) * sample_rate);
    if (!(l > 1)) return 1;
    return static_cast<std::uint32_t>(std::min(l, 1e7f));
}

}  // namespace

float compressor_curve(float v, float threshold, float ratio, float knee) {
    const float d = v - threshold;
    if (knee > 0 && 2 * std::fabs(d) <= knee) return v + (1 / ratio - 1) * (d + knee / 2) * (d + knee / 2) / (2 * knee);
    if (d > 0) return threshold + d / ratio;
    return v;
}

// ---- Compressor

ParamTable Compressor::table() { return COMPRESSOR_TABLE; }

Compressor::Compressor(std::size_t, float sample_rate)
    : Effect(COMPRESSOR_TABLE),
      makeup_(1.0, ramp_ticks(sample_rate, 20)),
      sample_rate_(sample_rate),
      rms_coefficient_(one_pole(10, sample_rate)) {
    apply_params(true);
}

void Compressor::apply_params(bool snap) {
    threshold_ = values.get("threshold");
    ratio_ = values.get("ratio");
    knee_ = values.get("knee");
    attack_ = one_pole(values.get("attack"), sample_rate_);
    release_ = one_pole(values.get("release"), sample_rate_);
    rms_ = static_cast<int>(values.get("detector")) == 1;
    makeup_.set_target(db_to_gain(values.get("makeup")));
    if (snap) makeup_.snap();
}

void Compressor::reset() {
    makeup_.snap();
    gain_db_ = 0;
    rms_state_ = 0;
}

void Compressor::process(Channels channels) {
    const std::size_t n = frames(channels);
    if (!rms_ && !makeup_.gliding() && channels.size() == 2) {
        // Stereo on the peak detector with a steady make-up gain, the common case: the same steps as below with
        // the two channels read directly (a 600 s file took 0.53-0.65 s against 0.78-0.86 s with the general loop).
        const auto m = static_cast<float>(makeup_.current);
        float* left = channels[0].data();
        float* right = channels[1].data();
        for (std::size_t i = 0; i < n; ++i) {
            float peak = 0;
            if (std::fabs(left[i]) > peak) peak = std::fabs(left[i]);
            if (std::fabs(right[i]) > peak) peak = std::fabs(right[i]);
            const float v = gain_to_db(peak);
            const float g = compressor_curve(v, threshold_, ratio_, knee_) - v;
            const float c = g < gain_db_ ? attack_ : release_;
            gain_db_ = c * gain_db_ + (1 - c) * g;
            if (std::fabs(gain_db_) < 1e-9f) gain_db_ = 0;
            const float k = db_to_gain(gain_db_) * m;
            left[i] *= k;
            right[i] *= k;
        }
        return;
    }
    for (std::size_t i = 0; i < n; ++i) {
        const Detect d = detect(channels, i);
        float v;
        if (rms_) {
            rms_state_ = (1 - rms_coefficient_) * d.square + rms_coefficient_ * rms_state_;
            if (rms_state_ < 1e-30f) rms_state_ = 0;
            v = 10 * std::log10(std::max(rms_state_, 1e-20f));
        } else {
            v = gain_to_db(d.peak);
        }
        const float g = compressor_curve(v, threshold_, ratio_, knee_) - v;
        const float c = g < gain_db_ ? attack_ : release_;
        gain_db_ = c * gain_db_ + (1 - c) * g;
        if (std::fabs(gain_db_) < 1e-9f) gain_db_ = 0;
        const auto m = static_cast<float>(makeup_.tick());
        scale(channels, i, db_to_gain(gain_db_) * m);
    }
}

std::optional<float> Compressor::transfer_db(std::uint32_t band, float input_db) const {
    if (band != 0) return std::nullopt;
    return compressor_curve(input_db, threshold_, ratio_, knee_) + values.get("makeup");
}

// ---- Gate

ParamTable Gate::table() { return GATE_TABLE; }

Gate::Gate(std::size_t, float sample_rate) : Effect(GATE_TABLE), sample_rate_(sample_rate) { apply_params(true); }

void Gate::apply_params(bool) {
    threshold_ = values.get("threshold");
    ratio_ = values.get("ratio");
    range_ = values.get("range");
    attack_ = one_pole(values.get("attack"), sample_rate_);
    release_ = one_pole(values.get("release"), sample_rate_);
    const float hold = std::trunc(sample_rate_ * (values.get("hold") * 0.001f));
    hold_samples_ = !(hold > 0) ? 0
                    : hold >= static_cast<float>(std::numeric_limits<std::uint32_t>::max())
                        ? std::numeric_limits<std::uint32_t>::max()
                        : static_cast<std::uint32_t>(hold);
}

void Gate::reset() {
    hold_left_ = 0;
    gain_db_ = 0;
}

void Gate::process(Channels channels) {
    const std::size_t n = frames(channels);
    for (std::size_t i = 0; i < n; ++i) {
        const float v = gain_to_db(detect(channels, i).peak);
        const float g = gate_curve(v, threshold_, ratio_, range_) - v;
        if (g >= gain_db_) {
            gain_db_ = attack_ * gain_db_ + (1 - attack_) * g;
            if (g >= 0) hold_left_ = hold_samples_;
        } else if (hold_left_ > 0) {
            --hold_left_;
        } else {
            gain_db_ = release_ * gain_db_ + (1 - release_) * g;
        }
        scale(channels, i, db_to_gain(gain_db_));
    }
}

std::optional<float> Gate::transfer_db(std::uint32_t band, float input_db) const {
    if (band != 0) return std::nullopt;
    return gate_curve(input_db, threshold_, ratio_, range_);
}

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
    for (auto& l : lines_) l.assign(lookahead_ + 9, 0.0f);
    chunk_gain_.assign(CHUNK, 0.0f);
    chunk_scaled_.assign(CHUNK, 0.0f);
    chunk_scratch_.assign(CHUNK + 15, 0.0f);
    chunk_peaks_.assign(lines_.size(), std::vector<float>(CHUNK, 0.0f));
    queue_.assign(lookahead_ + 2, {0, 1.0f});
    gains_.assign(lookahead_ + 1, 1.0f);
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
        const float r = peak > ceiling_ ? ceiling_ / peak : 1.0f;
        // Sliding minimum of the required gain over the window.
        while (queue_size_ > 0 && queue_[at(queue_head_ + queue_size_ - 1)].second >= r) --queue_size_;
        queue_[at(queue_head_ + queue_size_)] = {counter_, r};
        ++queue_size_;
        while (queue_size_ > 0 && queue_[queue_head_].first + window <= counter_) {
            queue_head_ = next(queue_head_, cap);
            --queue_size_;
        }
        const float u = queue_[queue_head_].second;
        if (u < envelope_) {
            envelope_ = u;
        } else {
            envelope_ = envelope_ + (u - envelope_) * (1 - release_);
        }
        ring_sum_ = ring_sum_ + envelope_ - gains_[ring_pos_];
        gains_[ring_pos_] = envelope_;
        ring_pos_ = next(ring_pos_, window);
        const auto a = static_cast<float>(ring_sum_ / static_cast<double>(window));
        const std::size_t o = next(write_pos_, d_len);
        for (std::size_t j = 0; j < used; ++j) channels[j][i] = std::clamp(a * lines_[j][o], -ceiling_, ceiling_);
        write_pos_ = o;
        ++counter_;
        if (counter_ % 65536 == 0) {
            ring_sum_ = 0;
            for (std::size_t k = 0; k < window; ++k) ring_sum_ += gains_[(ring_pos_ + k) % window];
        }
    }
}

}  // namespace vellumrig_audio_dsp::effects::dynamics
