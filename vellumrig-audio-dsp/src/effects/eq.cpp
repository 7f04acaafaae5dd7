/*
 * Filters blocks of audio in place through a bank of second-order sections, one set of filter
 * states per channel. set_band stores targets and marks the band dirty; its coefficients are
 * worked out later, in process, settle or reset. While anything glides or is dirty, process goes
 * frame by frame, ticking the smoothers and redesigning dirty bands on every sixteenth frame.
 * Otherwise it sends pairs of channels through a two-lane cascade that leaves out bands with no
 * effect. Both paths use the same states, so one can take over from the other between blocks.
 */
#include "vellumrig_audio_dsp/effects/eq.h"

#include "detail/pair.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <limits>
#include <string>

namespace vellumrig_audio_dsp::effects::eq {

namespace {

// With b0 = 1, b1 = a1, b2 = a2 and empty states, an input x gives y = x, and both new states are
// b*x - a*x = 0, so the section can be skipped for the whole block. The bound of 4 rejects
// infinite coefficients, which compare equal but would yield inf - inf.
bool transparent(const biquad::Coeffs& c, const biquad::Biquad& s) {
    return s.s1 == 0 && s.s2 == 0 && c.b0 == 1 && c.b1 == c.a1 && c.b2 == c.a2 && std::fabs(c.b1) <= 4 &&
           std::fabs(c.b2) <= 4;
}

using detail::Two;

// The sections of a cascade that change the signal, with coefficients spread over both lanes and the two channels'
// states side by side.
struct PairCascade {
    // Slots 0 to count - 1 are filled by run_steady before each use; the rest hold nothing
    // meaningful.
    std::array<Two, MAX_BANDS> b0, b1, b2, a1, a2, s1, s2;
    // Bank index of the section in each slot. If band 0 is skipped and band 1 runs, slot 0 holds
    // 1, and the states are written back through this mapping.
    std::array<std::size_t, MAX_BANDS> band;
    std::size_t count = 0;
};

// Filters a pair of runs (or one run, with `r` null) through the cascade: the arithmetic of `biquad::Biquad::step`
// per lane. Its checks move out of the loop: the caller's block is finite and every section is stable, so states
// stay finite; tiny states are flushed once per block, and outputs that would be denormal come out as 0.
void run_pair(PairCascade& k, float* l, float* r, std::size_t n, double g) {
    const Two gain = {g, g};
    for (std::size_t i = 0; i < n; ++i) {
        // Without a right channel the second lane is fed zeros, and as its states start at zero it
        // stays there.
        Two v = {static_cast<double>(l[i]), r ? static_cast<double>(r[i]) : 0.0};
        for (std::size_t j = 0; j < k.count; ++j) {
            const Two y = k.b0[j] * v + k.s1[j];
            // s1 must be updated before s2, because it needs the value s2 had on the previous
            // sample.
            k.s1[j] = k.s2[j] + k.b1[j] * v - k.a1[j] * y;
            k.s2[j] = k.b2[j] * v - k.a2[j] * y;
            v = y;
        }
        const Two out = v * gain;
        l[i] = static_cast<float>(out[0]);
        if (r) r[i] = static_cast<float>(out[1]);
    }
    // A NaN fails both comparisons and is left as it is, so the check for bad states in run_steady
    // still sees it.
    const auto flush = [](double& s) {
        if (s < 1e-30 && s > -1e-30) s = 0;
    };
    for (std::size_t j = 0; j < k.count; ++j) {
        for (int lane = 0; lane < 2; ++lane) {
            double s1 = k.s1[j][lane], s2 = k.s2[j][lane];
            flush(s1), flush(s2);
            k.s1[j][lane] = s1, k.s2[j][lane] = s2;
        }
    }
    const auto normal = [](float x) { return std::fabs(x) < std::numeric_limits<float>::min() ? 0.0f : x; };
    std::transform(l, l + n, l, normal);
    if (r) std::transform(r, r + n, r, normal);
}

}  // namespace

// Bands start at 1 kHz, 0 dB, Q 1 and switched off. The limit on bands is hard because PairCascade
// has arrays of that fixed size. A request for zero channels still gets one set of states.
BandBank::BandBank(std::size_t channels, std::size_t bands, float sample_rate)
    : sample_rate_(sample_rate), ramp_(ramp_ticks(sample_rate, 30)) {
    if (bands > MAX_BANDS) {
        std::fprintf(stderr, "an equaliser holds at most %zu bands\n", MAX_BANDS);
        std::abort();
    }
    EqBand fresh;
    // Frequency is smoothed as log2 of hertz and turned back with exp2 in design; 1000 Hz is held
    // as about 9.97.
    fresh.log_freq = smooth::Smoothed(static_cast<double>(std::log2(1000.0f)), ramp_);
    fresh.gain_db = smooth::Smoothed(0.0, ramp_);
    fresh.q = smooth::Smoothed(1.0, ramp_);
    fresh.on = smooth::Smoothed(0.0, ramp_);
    bands_.assign(bands, fresh);
    states_.assign(std::max<std::size_t>(channels, 1), std::vector<biquad::Biquad>(bands));
}

void BandBank::set_band(std::size_t index, bool on, std::uint8_t kind, bool snap, float frequency_hz, float gain_db,
                        float q) {
    if (index >= bands_.size()) {
        std::fprintf(stderr, "equaliser band %zu out of range\n", index);
        std::abort();
    }
    EqBand& b = bands_[index];
    if (kind != b.kind) b.kind = kind;
    // fmax lifts zero, negative and NaN frequencies to 1 Hz, so the logarithm is finite and not
    // below 0 for them.
    b.log_freq.set_target(static_cast<double>(std::log2(std::fmax(frequency_hz, 1.0f))));
    b.gain_db.set_target(static_cast<double>(gain_db));
    b.q.set_target(static_cast<double>(q));
    b.on.set_target(on ? 1.0 : 0.0);
    if (snap) {
        b.log_freq.snap();
        b.gain_db.snap();
        b.q.snap();
        b.on.snap();
    }
    // Set after a snap too, since the coefficients still belong to the old values until the next
    // design.
    b.dirty = true;
}

// Works from the smoothed current values, not the targets. They are narrowed to float just as
// response_db narrows the targets, so a band at rest gets the same inputs in both places.
void BandBank::design(EqBand& b) const {
    const auto f = static_cast<float>(b.log_freq.current);
    const auto q = static_cast<float>(b.q.current);
    const auto g = static_cast<float>(b.gain_db.current);
    b.coeffs = biquad::Coeffs::design(b.kind, sample_rate_, std::exp2(static_cast<double>(f)), q, g);
}

// Designs every band at once from its current values, without moving the smoothers. A band whose
// shape is still on its way stays dirty, so process goes on refreshing it.
void BandBank::settle() {
    for (EqBand& b : bands_) {
        design(b);
        b.dirty = b.shape_gliding();
    }
}

bool BandBank::gliding(const smooth::Smoothed& output_gain) const {
    if (output_gain.gliding()) return true;
    // A dirty band counts as gliding even if no value moves, because the steady path in process
    // never calls design.
    return std::any_of(bands_.begin(), bands_.end(),
                       [](const EqBand& b) { return b.dirty || b.shape_gliding() || b.on.gliding(); });
}

void BandBank::run_cascade(float* x, std::size_t n, std::vector<biquad::Biquad>& states, float g) {
    for (std::size_t i = 0; i < n; ++i) {
        double v = x[i];
        for (std::size_t j = 0; j < bands_.size(); ++j) {
            const auto on = static_cast<float>(bands_[j].on.current);
            if (on > 0) {
                const double y = states[j].step(bands_[j].coeffs, v);
                // The on value fades between the section's input and output: with v = 1, y = 3 and
                // on = 0.25 the result is 1.5.
                v = v + (y - v) * on;
            } else {
                // Clearing the memory of a band that is off lets it start from silence when it is
                // switched on again.
                states[j] = {};
            }
        }
        x[i] = static_cast<float>(v * g);
    }
}

void BandBank::run_steady(float* l, float* r, std::size_t n, std::size_t c, float g) {
    // Bands at rest: each is on or off. A band that is off holds no memory, and one that is on but flat with empty
    // memory passes the signal through unchanged, so only the others are run.
    auto& left = states_[c];
    PairCascade k;
    k.count = 0;
    bool any_on = false;
    for (std::size_t j = 0; j < bands_.size(); ++j) {
        // Written as a negated comparison so that a NaN counts as off, as it does in run_cascade.
        if (!(static_cast<float>(bands_[j].on.current) > 0)) {
            left[j] = {};
            if (r) states_[c + 1][j] = {};
            continue;
        }
        any_on = true;
        const biquad::Coeffs& q = bands_[j].coeffs;
        const biquad::Biquad right = r ? states_[c + 1][j] : biquad::Biquad{};
        // The two channels share a slot, so the band is left out only if neither needs it. A flat
        // band whose left memory is still ringing is run for both.
        if (transparent(q, left[j]) && transparent(q, right)) continue;
        const std::size_t m = k.count++;
        k.band[m] = j;
        k.b0[m] = Two{q.b0, q.b0}, k.b1[m] = Two{q.b1, q.b1}, k.b2[m] = Two{q.b2, q.b2};
        k.a1[m] = Two{q.a1, q.a1}, k.a2[m] = Two{q.a2, q.a2};
        k.s1[m] = Two{left[j].s1, right.s1}, k.s2[m] = Two{left[j].s2, right.s2};
    }
    if (k.count == 0) {
        // Adding 0.0f turns -0.0 into +0.0, which is what a band that is on would have done to the
        // sample; with no band on, the sign is kept.
        for (std::size_t i = 0; i < n; ++i) l[i] = (any_on ? l[i] + 0.0f : l[i]) * g;
        if (r) {
            for (std::size_t i = 0; i < n; ++i) r[i] = (any_on ? r[i] + 0.0f : r[i]) * g;
        }
        return;
    }
    run_pair(k, l, r, n, static_cast<double>(g));
    for (std::size_t m = 0; m < k.count; ++m) {
        const std::size_t j = k.band[m];
        left[j] = {k.s1[m][0], k.s2[m][0]};
        if (r) states_[c + 1][j] = {k.s1[m][1], k.s2[m][1]};
    }
    // run_pair has no check per sample, so a state that overflowed is cleared here before it can
    // spoil the next block.
    const auto bad = [](const biquad::Biquad& b) { return !std::isfinite(b.s1) || !std::isfinite(b.s2); };
    for (std::size_t j = 0; j < bands_.size(); ++j) {
        if (bad(left[j])) left[j] = {};
        if (r && bad(states_[c + 1][j])) states_[c + 1][j] = {};
    }
}

void BandBank::process(Channels channels, smooth::Smoothed& output_gain) {
    if (channels.empty()) return;
    std::size_t n = channels[0].size();
    // The shortest channel sets the block length, and channels beyond the number of state sets are
    // left untouched.
    for (const auto& c : channels) n = std::min(n, c.size());
    const std::size_t ch = std::min(channels.size(), states_.size());
    if (n == 0) return;
    if (gliding(output_gain)) {
        for (std::size_t i = 0; i < n; ++i) {
            // The phase carries over between blocks, so the refresh grid doesn't depend on block
            // size. After a first block of 10 frames the next refresh falls 6 frames into the
            // second.
            if (refresh_phase_ == 0) {
                for (EqBand& b : bands_) {
                    if (!b.dirty) continue;
                    design(b);
                    // Asked before this frame's tick. A glide that ends on that tick therefore
                    // leaves the band dirty, and the next refresh designs its final values.
                    b.dirty = b.shape_gliding();
                }
            }
            refresh_phase_ = (refresh_phase_ + 1) % 16;
            for (EqBand& b : bands_) {
                b.log_freq.tick();
                b.gain_db.tick();
                b.q.tick();
                if (b.shape_gliding()) b.dirty = true;
            }
            output_gain.tick();
            for (EqBand& b : bands_) b.on.tick();
            const auto g = static_cast<float>(output_gain.current);
            // One frame per call, so that all channels see the same gain and on values before the
            // smoothers move again.
            for (std::size_t c = 0; c < ch; ++c) run_cascade(channels[c].data() + i, 1, states_[c], g);
        }
        return;
    }
    const auto g = static_cast<float>(output_gain.current);
    for (std::size_t c = 0; c < ch; c += 2) {
        const bool pair = c + 1 < ch;
        float* l = channels[c].data();
        float* r = pair ? channels[c + 1].data() : nullptr;
        const auto finite = [n](const float* x) {
            return std::all_of(x, x + n, [](float v) { return std::isfinite(v); });
        };
        if (!finite(l) || (pair && !finite(r))) {
            // A block with NaN or infinities takes the one-sample path, which keeps them out of the states.
            run_cascade(l, n, states_[c], g);
            if (pair) run_cascade(r, n, states_[c + 1], g);
            continue;
        }
        run_steady(l, r, n, c, g);
    }
    // Keeps the refresh grid in step with the frames just processed; the gliding path has already
    // advanced the phase itself.
    refresh_phase_ = static_cast<std::uint32_t>((refresh_phase_ + n) % 16);
}

void BandBank::reset() {
    // The smoothers must jump to their targets before design reads them. With nothing dirty
    // afterwards, the next block can take the steady path unless the output gain glides.
    for (EqBand& b : bands_) {
        b.log_freq.snap();
        b.gain_db.snap();
        b.q.snap();
        b.on.snap();
    }
    for (auto& states : states_) std::fill(states.begin(), states.end(), biquad::Biquad{});
    refresh_phase_ = 0;
    for (EqBand& b : bands_) {
        design(b);
        b.dirty = false;
    }
}

// Sections in series multiply their magnitudes, so their decibels add: +6 dB and -2 dB give +4 dB.
// Targets are used, so this shows where the bank is heading, not a glide in progress, and the
// output gain is not included.
double BandBank::response_db(double frequency_hz) const {
    double sum = 0;
    for (const EqBand& b : bands_) {
        if (!(b.on.target >= 0.5)) continue;
        const auto f = static_cast<float>(b.log_freq.target);
        const auto c = biquad::Coeffs::design(b.kind, sample_rate_, std::exp2(static_cast<double>(f)),
                                              static_cast<float>(b.q.target), static_cast<float>(b.gain_db.target));
        sum += c.magnitude_db(frequency_hz, sample_rate_);
    }
    return sum;
}

}  // namespace vellumrig_audio_dsp::effects::eq
