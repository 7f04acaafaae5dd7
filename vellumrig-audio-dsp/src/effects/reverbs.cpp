#include "vellumrig_audio_dsp/effects/reverbs.h"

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

constexpr std::array<ParamSpec, 11> SURROUND_TABLE{{
    {"center_input", "Center Input", {}, 0, 100, 100, Unit::Percent, false},
    {"room_size", "Room Size", {}, 0, 100, 50, Unit::Percent, false},
    {"decay", "Decay", {}, 0.1f, 20, 1.5f, Unit::Seconds, true},
    {"predelay", "Pre-Delay", {}, 0, 200, 20, Unit::Ms, false},
    {"damping", "Damping", {}, 0, 100, 40, Unit::Percent, false},
    {"early", "Early Reflections", {}, 0, 100, 40, Unit::Percent, false},
    {"low_cut", "Low Frequency Cut", {}, 20, 1000, 20, Unit::Hz, true},
    {"high_cut", "High Frequency Cut", {}, 1000, 20000, 12000, Unit::Hz, true},
    {"width", "Width", {}, 0, 100, 100, Unit::Percent, false},
    {"dry", "Dry", {}, 0, 100, 80, Unit::Percent, false},
    {"wet", "Wet", {}, 0, 100, 30, Unit::Percent, false},
}};

struct Tap {
    float ms, gain;
    bool left;
};
constexpr std::array<Tap, 8> EARLY_TAPS{{{7.1f, 0.8f, true},
                                         {11.3f, -0.7f, false},
                                         {15.7f, 0.62f, true},
                                         {19.9f, -0.55f, false},
                                         {24.2f, 0.47f, true},
                                         {31.7f, -0.4f, false},
                                         {38.3f, 0.33f, true},
                                         {47.9f, -0.27f, false}}};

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

std::size_t samples(double seconds, float rate) {
    return static_cast<std::size_t>(std::min(std::floor(seconds * std::max(rate, 0.0f)), 1e8));
}

void land(smooth::Smoothed& s, double target, bool snap) {
    s.set_target(target);
    if (snap) s.snap();
}

double pole(double hz, float rate) {
    return std::exp(-2 * std::numbers::pi * std::min(std::max(hz, 1.0), 0.49 * rate) / rate);
}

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

// ---- SurroundReverb

ParamTable SurroundReverb::table() { return SURROUND_TABLE; }

SurroundReverb::SurroundReverb(std::size_t, float sample_rate)
    : Effect(SURROUND_TABLE),
      reverb_(2, sample_rate),
      early_line_(samples(0.1, sample_rate) + 3),
      dry_(0.0, ramp_ticks(sample_rate, 20)),
      wet_(0.0, ramp_ticks(sample_rate, 20)),
      early_(0.0, ramp_ticks(sample_rate, 20)),
      width_(0.0, ramp_ticks(sample_rate, 20)),
      center_(0.0, ramp_ticks(sample_rate, 20)),
      early_size_(0.0, ramp_ticks(sample_rate, 20)),
      sample_rate_(sample_rate) {
    reverb_.set_param("mix", 100);
    apply_params(true);
}

void SurroundReverb::apply_params(bool snap) {
    reverb_.values.set("size", values.get("room_size"));
    reverb_.values.set("decay", values.get("decay"));
    reverb_.values.set("predelay", values.get("predelay"));
    reverb_.values.set("damping", values.get("damping"));
    reverb_.apply_params(false);
    land(dry_, values.get("dry") / 100, false);
    land(wet_, values.get("wet") / 100, false);
    land(early_, values.get("early") / 100, false);
    land(width_, values.get("width") / 100, false);
    land(center_, values.get("center_input") / 100, false);
    land(early_size_, values.get("room_size") / 100 + 0.5f, false);
    if (snap) {
        reverb_.reset();
        for (auto* s : {&dry_, &wet_, &early_, &width_, &center_, &early_size_}) s->snap();
    }
}

void SurroundReverb::reset() {
    early_line_.clear();
    low_state_ = {};
    high_state_ = {};
    apply_params(true);
}

void SurroundReverb::process(Channels channels) {
    const std::size_t n = frames(channels);
    if (channels.empty()) return;
    const bool stereo = channels.size() >= 2;
    const std::span<float> left = channels[0], right = stereo ? channels[1] : channels[0];
    const double a_low = pole(values.get("low_cut"), sample_rate_), a_high = pole(values.get("high_cut"), sample_rate_);
    const float length_limit = static_cast<float>(early_line_.buffer.size() - 3);
    for (std::size_t from = 0; from < n; from += CHUNK) {
        const std::size_t len = std::min(CHUNK, n - from);
        for (std::size_t i = 0; i < len; ++i) {
            const auto center = static_cast<float>(center_.tick());
            const float l = left[from + i], r = right[from + i];
            const float s = (l - r) * 0.5f, m = (l + r) * 0.5f * center;
            scratch_[0][i] = s + m;
            scratch_[1][i] = m - s;
        }
        const std::array<std::span<float>, 2> runs{std::span<float>(scratch_[0]).first(len),
                                                   std::span<float>(scratch_[1]).first(len)};
        reverb_.process(runs);
        for (std::size_t i = 0; i < len; ++i) {
            float& l = left[from + i];
            float& r = right[from + i];
            const float mono = stereo ? (l + r) * 0.5f : l;
            const auto size = static_cast<float>(early_size_.tick());
            early_line_.write(mono);
            std::array<float, 2> e{};
            for (const Tap& t : EARLY_TAPS) {
                const float d = std::clamp(sample_rate_ * 0.001f * (size * t.ms), 0.0f, length_limit);
                e[t.left ? 0 : 1] += early_line_.read(d) * t.gain;
            }
            const auto early = static_cast<float>(early_.tick()), dry = static_cast<float>(dry_.tick());
            const auto wet = static_cast<float>(wet_.tick()), width = static_cast<float>(width_.tick());
            std::array<float, 2> v{};
            for (std::size_t side = 0; side < 2; ++side) {
                const double x = e[side] * early + scratch_[side][i];
                double& lo = low_state_[side];
                lo = lo + (x - lo) * (1 - a_low);
                if (std::fabs(lo) < 1e-30) lo = 0;
                const double h = x - lo;
                double& hi = high_state_[side];
                hi = hi + (h - hi) * (1 - a_high);
                if (std::fabs(hi) < 1e-30) hi = 0;
                v[side] = static_cast<float>(hi);
            }
            const float x = (v[0] + v[1]) * 0.5f;
            if (stereo) {
                l = l * dry + (x + (v[0] - x) * width) * wet;
                r = r * dry + (x + (v[1] - x) * width) * wet;
            } else {
                l = l * dry + x * wet;
            }
        }
    }
}

}  // namespace vellumrig_audio_dsp::effects::reverbs
