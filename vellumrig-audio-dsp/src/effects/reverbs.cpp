#include "vellumrig_audio_dsp/effects/reverbs.h"

#include "effects/reverb_steps.h"

#include <cmath>
#include <cstdint>
#include <numbers>

namespace vellumrig_audio_dsp::effects::reverbs {

namespace {

constexpr std::array<std::string_view, 7> IMPULSES{"Small Room", "Medium Room", "Large Hall", "Cathedral",
                                                   "Plate",      "Ambience",    "Vocal Booth"};
constexpr std::array<ParamSpec, 8> CONVOLUTION_TABLE{{
    {"impulse", "Impulse", IMPULSES, 0, 6, 1, Unit::Choice, false},
    {"mix", "Mix", {}, 0, 100, 30, Unit::Percent, false},
    {"room_size", "Room Size", {}, 10, 100, 100, Unit::Percent, false},
    {"damping_lf", "Damping LF", {}, 10, 1000, 10, Unit::Hz, true},
    {"damping_hf", "Damping HF", {}, 1000, 20000, 20000, Unit::Hz, true},
    {"predelay", "Pre-Delay", {}, 0, 500, 0, Unit::Ms, false},
    {"width", "Width", {}, 0, 100, 100, Unit::Percent, false},
    {"gain", "Gain", {}, -24, 12, 0, Unit::Db, false},
}};

struct Preset {
    std::uint64_t reflections, seed;
    float rt60, spread_ms, treble_fall, onset_ms;
    [[nodiscard]] double seconds() const { return rt60 * 1.1 + spread_ms * 0.001; }
};
constexpr std::array<Preset, 7> PRESETS{{
    {10, 11, 0.45f, 25, 6.0f, 8},
    {14, 12, 0.80f, 45, 4.0f, 15},
    {18, 13, 1.90f, 80, 2.2f, 30},
    {22, 14, 3.20f, 120, 1.4f, 45},
    {0, 15, 1.60f, 0, 1.0f, 1},
    {8, 16, 0.30f, 15, 8.0f, 4},
    {6, 17, 0.20f, 8, 12.0f, 2},
}};

// xorshift64*: the impulse responses are the same on every build of the effect.
struct Random {
    std::uint64_t x;
    double uniform() {
        x ^= x >> 12;
        x ^= x << 25;
        x ^= x >> 27;
        const std::uint64_t o = x * 0x2545F4914F6CDD1DULL;
        return static_cast<double>(o >> 40) / 16777216.0;
    }
    double bipolar() { return 2 * uniform() - 1; }
};

}  // namespace

// ---- ConvolutionReverb

ParamTable ConvolutionReverb::table() { return CONVOLUTION_TABLE; }

ConvolutionReverb::ConvolutionReverb(std::size_t channels, float sample_rate)
    : Effect(CONVOLUTION_TABLE),
      fft_(2 * BLOCK),
      time_buf_(2 * BLOCK, 0.0f),
      in_block_(BLOCK, 0.0f),
      re_(2 * BLOCK, 0.0f),
      im_(2 * BLOCK, 0.0f),
      predelay_line_(samples(0.5, sample_rate) + 5),
      dry_lines_(std::max<std::size_t>(channels, 1), util::DelayLine(BLOCK + 5)),
      mix_(0.0, ramp_ticks(sample_rate, 20)),
      gain_(1.0, ramp_ticks(sample_rate, 20)),
      width_(1.0, ramp_ticks(sample_rate, 20)),
      predelay_(0.0, ramp_ticks(sample_rate, 50)),
      sample_rate_(sample_rate) {
    capacity_ = 0;
    for (const Preset& p : PRESETS) capacity_ = std::max(capacity_, samples(p.seconds(), sample_rate) + 1);
    parts_ = (capacity_ + BLOCK - 1) / BLOCK;
    for (std::size_t s = 0; s < 2; ++s) {
        ir_[s].assign(capacity_, 0.0f);
        ir_spectra_[s].assign(parts_ * 2 * PLANE, 0.0f);
        out_block_[s].assign(BLOCK, 0.0f);
    }
    fdl_.assign(parts_ * 2 * PLANE, 0.0f);
    apply_params(true);
}

void ConvolutionReverb::synthesise(std::size_t preset) {
    const Preset& p = PRESETS[preset];
    const std::size_t v = std::min(capacity_, samples(p.seconds(), sample_rate_) + 1);
    ir_len_ = v;
    for (std::size_t side = 0; side < 2; ++side) {
        std::vector<float>& ir = ir_[side];
        std::fill(ir.begin(), ir.end(), 0.0f);
        const std::uint64_t base = p.seed * 0x3C6EF372FE94F82AULL;
        Random rng{side == 0 ? base | 1 : base + 0x9E3779B97F4A7C15ULL};
        double y = 0;
        const double onset = std::max(p.onset_ms * 0.001 * sample_rate_, 1.0);
        for (std::size_t n = 0; n < v; ++n) {
            const double t = static_cast<double>(n) / sample_rate_;
            const double fc = std::min(std::max(16000 * std::exp(-p.treble_fall * t), 800.0), 0.49 * sample_rate_);
            const double a = std::exp(-2 * std::numbers::pi * fc / sample_rate_);
            y = y + (1 - a) * (rng.bipolar() - y);
            if (std::fabs(y) < 1e-30) y = 0;
            const double o = std::min(static_cast<double>(n) / onset, 1.0);
            const double e = std::exp(t * -6.9077554 / p.rt60);
            ir[n] = static_cast<float>(o * (e * y));
        }
        if (preset != 4) {
            for (std::uint64_t k = 0; k < std::max<std::uint64_t>(p.reflections, 1); ++k) {
                const double t = p.spread_ms * rng.uniform() * 0.001 + 0.002;
                const std::size_t i = std::min(v - 1, static_cast<std::size_t>(std::floor(sample_rate_ * t)));
                const double sign = rng.bipolar() < 0 ? -1 : 1;
                ir[i] += static_cast<float>(sign * 0.6 * std::exp(t * -3 / (p.spread_ms * 0.001 + 0.001)));
            }
        }
        double energy = 0;
        for (std::size_t n = 0; n < v; ++n) energy += static_cast<double>(ir[n]) * ir[n];
        const double k = energy > 0 ? 1 / std::sqrt(energy) : 0.0;
        for (std::size_t n = 0; n < v; ++n) ir[n] = static_cast<float>(ir[n] * k);
    }
}

void ConvolutionReverb::partition() {
    const float s = std::clamp(values.get("room_size") / 100, 0.1f, 1.0f);
    const auto n_out = std::max<std::size_t>(static_cast<std::size_t>(std::floor(s * static_cast<float>(ir_len_))), 1);
    active_parts_ = std::min(parts_, (n_out + BLOCK - 1) / BLOCK);
    const float lf = values.get("damping_lf"), hf = values.get("damping_hf");
    const double a_lf = pole(lf, sample_rate_), a_hf = pole(hf, sample_rate_);
    const double norm = 1 / std::sqrt(static_cast<double>(s));
    for (std::size_t side = 0; side < 2; ++side) {
        const std::vector<float>& ir = ir_[side];
        const auto at = [&](std::size_t i) { return i < ir_len_ ? static_cast<double>(ir[i]) : 0.0; };
        double l = 0, h = 0;
        for (std::size_t j = 0; j < active_parts_; ++j) {
            std::fill(re_.begin(), re_.end(), 0.0f);
            std::fill(im_.begin(), im_.end(), 0.0f);
            for (std::size_t k = 0; k < BLOCK && BLOCK * j + k < n_out; ++k) {
                const double q = static_cast<double>(BLOCK * j + k) / s;
                const auto i = static_cast<std::size_t>(q);
                double x = norm * (at(i) + (q - static_cast<double>(i)) * (at(i + 1) - at(i)));
                if (lf > 10.5f) {
                    l = l + (1 - a_lf) * (x - l);
                    if (std::fabs(l) < 1e-30) l = 0;
                    x -= l;
                }
                if (hf < 19999) {
                    h = h + (1 - a_hf) * (x - h);
                    if (std::fabs(h) < 1e-30) h = 0;
                    x = h;
                }
                re_[k] = static_cast<float>(x);
            }
            fft_.run(re_, im_, false);
            float* out = ir_spectra_[side].data() + j * 2 * PLANE;
            std::copy_n(re_.begin(), BINS, out);
            std::copy_n(im_.begin(), BINS, out + PLANE);
        }
    }
}

void ConvolutionReverb::apply_params(bool snap) {
    const auto impulse = std::min<std::size_t>(static_cast<std::size_t>(std::max(values.get("impulse"), 0.0f)), 6);
    const ShapeKey key{impulse, values.get("room_size"), values.get("damping_lf"), values.get("damping_hf")};
    if (key.impulse != shape_.impulse) synthesise(impulse);
    if (key.impulse != shape_.impulse || key.room != shape_.room || key.lf != shape_.lf || key.hf != shape_.hf) {
        partition();
        shape_ = key;
    }
    land(mix_, values.get("mix") / 100, snap);
    land(gain_, db_to_gain(values.get("gain")), snap);
    land(width_, values.get("width") / 100, snap);
    land(predelay_, sample_rate_ * values.get("predelay") * 0.001f, snap);
}

void ConvolutionReverb::reset() {
    std::fill(fdl_.begin(), fdl_.end(), 0.0f);
    std::fill(time_buf_.begin(), time_buf_.end(), 0.0f);
    std::fill(in_block_.begin(), in_block_.end(), 0.0f);
    for (auto& o : out_block_) std::fill(o.begin(), o.end(), 0.0f);
    predelay_line_.clear();
    for (auto& d : dry_lines_) d.clear();
    fdl_head_ = fill_pos_ = 0;
    for (auto* s : {&mix_, &gain_, &width_, &predelay_}) s->snap();
}

// acc += the products of the last `active_parts_` input spectra with the response's partitions. The buffers never
// overlap and each plane is padded with zeros to a multiple of eight bins; saying both lets the compiler vectorise
// the products (which take four fifths of the effect's time).
void ConvolutionReverb::multiply_add(const float* __restrict fdl, const float* __restrict ir,
                                     float* __restrict acc) const {
    float* __restrict ar = acc;
    float* __restrict ai = acc + PLANE;
    for (std::size_t k = 0; k < active_parts_; ++k) {
        const float* __restrict xr = fdl + ((fdl_head_ + k) % parts_) * 2 * PLANE;
        const float* __restrict xi = xr + PLANE;
        const float* __restrict hr = ir + k * 2 * PLANE;
        const float* __restrict hi = hr + PLANE;
        for (std::size_t b = 0; b < PLANE; ++b) {
            ar[b] += xr[b] * hr[b] - xi[b] * hi[b];
            ai[b] += xr[b] * hi[b] + xi[b] * hr[b];
        }
    }
}

void ConvolutionReverb::convolve_block() {
    std::copy(time_buf_.begin() + BLOCK, time_buf_.end(), time_buf_.begin());
    std::copy(in_block_.begin(), in_block_.end(), time_buf_.begin() + BLOCK);
    std::copy(time_buf_.begin(), time_buf_.end(), re_.begin());
    std::fill(im_.begin(), im_.end(), 0.0f);
    fft_.run(re_, im_, false);
    fdl_head_ = (fdl_head_ + parts_ - 1) % parts_;
    // Spectra are stored planar (BINS real parts, then BINS imaginary parts, each plane padded to PLANE).
    float* slot = fdl_.data() + fdl_head_ * 2 * PLANE;
    std::copy_n(re_.begin(), BINS, slot);
    std::copy_n(im_.begin(), BINS, slot + PLANE);
    std::array<std::array<float, 2 * PLANE>, 2> acc{};
    for (std::size_t side = 0; side < 2; ++side) {
        multiply_add(fdl_.data(), ir_spectra_[side].data(), acc[side].data());
    }
    const std::size_t n = 2 * BLOCK;
    const auto lr = [&](std::size_t b) { return acc[0][b]; };
    const auto li = [&](std::size_t b) { return acc[0][PLANE + b]; };
    const auto rr = [&](std::size_t b) { return acc[1][b]; };
    const auto ri = [&](std::size_t b) { return acc[1][PLANE + b]; };
    for (std::size_t k = 0; k < n; ++k) {
        if (k < BINS) {
            re_[k] = lr(k) - ri(k);
            im_[k] = li(k) + rr(k);
        } else {
            const std::size_t j = n - k;
            re_[k] = lr(j) + ri(j);
            im_[k] = -li(j) + rr(j);
        }
    }
    fft_.run(re_, im_, true);
    for (std::size_t m = 0; m < BLOCK; ++m) {
        out_block_[0][m] = re_[BLOCK + m] / static_cast<float>(n);
        out_block_[1][m] = im_[BLOCK + m] / static_cast<float>(n);
    }
}

void ConvolutionReverb::process(Channels channels) {
    const std::size_t n = frames(channels);
    const std::size_t a = std::min(dry_lines_.size(), channels.size());
    if (a == 0) return;
    for (std::size_t i = 0; i < n; ++i) {
        const auto mix = static_cast<float>(mix_.tick()), gain = static_cast<float>(gain_.tick());
        const auto width = static_cast<float>(width_.tick()), pre = static_cast<float>(predelay_.tick());
        float m = 0;
        for (std::size_t c = 0; c < a; ++c) m += channels[c][i];
        m /= static_cast<float>(a);
        predelay_line_.write(m);
        in_block_[fill_pos_] = predelay_line_.read(pre);
        const float yl = out_block_[0][fill_pos_], yr = out_block_[1][fill_pos_];
        if (++fill_pos_ == BLOCK) {
            fill_pos_ = 0;
            convolve_block();
        }
        const float mid = (yl + yr) / 2;
        const float w0 = a == 1 ? mid * gain : (mid + (yl - mid) * width) * gain;
        const float w1 = (mid + (yr - mid) * width) * gain;
        for (std::size_t c = 0; c < a; ++c) {
            dry_lines_[c].write(channels[c][i]);
            const float d = dry_lines_[c].read(BLOCK);
            channels[c][i] = d + ((c == 0 ? w0 : w1) - d) * mix;
        }
    }
}

}  // namespace vellumrig_audio_dsp::effects::reverbs
