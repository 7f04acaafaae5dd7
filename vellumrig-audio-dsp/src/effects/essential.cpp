/*
 * Holds three effects that change blocks of samples in place. The first turns down the high range
 * when it is strong against the whole signal, the second runs four filters and then an expander
 * and a compressor, and the third lowers spectrum bins by an estimate of decaying sound. The first
 * two derive one gain per frame for all processed channels, which keeps the balance between them;
 * the third treats each channel on its own. Their constructors end with apply_params(true), so
 * derived values are ready before process runs.
 */
#include "vellumrig_audio_dsp/effects/essential.h"

#include "vellumrig_audio_dsp/effects/restoration.h"

#include <cmath>
#include <limits>

namespace vellumrig_audio_dsp::effects::essential {

namespace {

// 1/√2, the Q at which a second-order pass filter is maximally flat, with no peak at its corner.
constexpr double SQRT_HALF = 0.7071067811865476;

// The threshold is set against the level of the high band relative to the full signal, not against
// an absolute level.
constexpr std::array<ParamSpec, 3> DEESSER_TABLE{{
    {"frequency", "Frequency", {}, 2000, 12000, 6000, Unit::Hz, true},
    {"threshold", "Threshold", {}, -40, 0, -12, Unit::Db, false},
    {"reduction", "Max Reduction", {}, 0, 24, 8, Unit::Db, false},
}};

// apply_params tests for position 1, so the order of these labels matters.
constexpr std::array<std::string_view, 2> TONES{"Low Tone", "High Tone"};
constexpr std::array<ParamSpec, 2> SPEECH_TABLE{{
    {"mix", "Mix", {}, 0, 100, 100, Unit::Percent, false},
    {"tone", "Tone", TONES, 0, 1, 0, Unit::Choice, false},
}};

// DeReverb::apply_params divides by the decay time, so its lower bound has to stay above zero.
constexpr std::array<ParamSpec, 2> DEREVERB_TABLE{{
    {"amount", "Amount", {}, 0, 100, 50, Unit::Percent, false},
    {"rt60", "Decay (RT60)", {}, 0.1f, 5, 0.8f, Unit::Seconds, true},
}};

// Stops decaying feedback values from lingering in the denormal range, where arithmetic can be
// slow.
double flush(double x) { return std::fabs(x) < 1e-30 ? 0.0 : x; }

}  // namespace

// ---- DeEsser

ParamTable DeEsser::table() { return DEESSER_TABLE; }

DeEsser::DeEsser(std::size_t channels, float sample_rate)
    : Effect(DEESSER_TABLE),
      detector_states_(std::max<std::size_t>(channels, 1)),
      shelf_states_(std::max<std::size_t>(channels, 1)),
      sample_rate_(sample_rate),
      frequency_(6000.0, ramp_ticks(sample_rate, 20)),
      power_coefficient_(one_pole_s(0.002, sample_rate)),
      attack_(one_pole_s(0.001, sample_rate)),
      release_(one_pole_s(0.06, sample_rate)) {
    apply_params(true);
}

// shelf_db_ records the reduction the shelf was built for, so that process can tell how far the
// two have drifted apart. At zero reduction no shelf is designed and default coefficients are
// used.
void DeEsser::design_filters() {
    const auto f = static_cast<double>(static_cast<float>(frequency_.current));
    detector_ = biquad::Coeffs::design(biquad::HIGH_PASS, sample_rate_, f, SQRT_HALF, 0);
    shelf_ = reduction_db_ == 0 ? biquad::Coeffs{}
                                : biquad::Coeffs::design(biquad::HIGH_SHELF, sample_rate_, f, SQRT_HALF, reduction_db_);
    shelf_db_ = reduction_db_;
}

// Without a snap no filter is designed here; process does it as the frequency glides. The
// threshold and maximum reduction act from the next sample, and the attack and release smoothing
// softens the step.
void DeEsser::apply_params(bool snap) {
    frequency_.set_target(values.get("frequency"));
    threshold_ = values.get("threshold");
    max_reduction_ = values.get("reduction");
    if (snap) {
        frequency_.snap();
        design_filters();
    }
}

void DeEsser::reset() {
    frequency_.snap();
    std::fill(detector_states_.begin(), detector_states_.end(), biquad::Biquad{});
    std::fill(shelf_states_.begin(), shelf_states_.end(), biquad::Biquad{});
    // Must come before design_filters, which reads reduction_db_ to build the shelf.
    band_power_ = full_power_ = reduction_db_ = 0;
    design_filters();
}

void DeEsser::process(Channels channels) {
    const std::size_t n = frames(channels);
    const std::size_t used = std::min(channels.size(), detector_states_.size());
    for (std::size_t i = 0; i < n; ++i) {
        if (frequency_.gliding()) {
            frequency_.tick();
            design_filters();
        }
        double hp = 0, full = 0;
        // The detector reads every channel before the loop at the end of the frame overwrites the
        // samples, and the summed powers give one reduction for all of them.
        for (std::size_t j = 0; j < used; ++j) {
            const double x = channels[j][i];
            const double y = detector_states_[j].step(detector_, x);
            hp += y * y;
            full += x * x;
        }
        const double c = power_coefficient_;
        band_power_ = flush(c * band_power_ + (1 - c) * hp);
        full_power_ = flush(c * full_power_ + (1 - c) * full);
        // The small offset keeps the logarithm finite: silence reads as -200 dB.
        const double l_hp = 10 * std::log10(band_power_ + 1e-20);
        const double l_full = 10 * std::log10(full_power_ + 1e-20);
        double g = 0;
        const double over = (l_hp - l_full) - threshold_;
        // Reduction is twice the excess, up to the maximum. With the band at -26 dB, the full
        // signal at -20 dB and a threshold of -12, the excess is 6 and 2 * 6 is capped at the
        // default 8, giving -8 dB. A band at or below -70 dB is left alone however dominant it is.
        if (l_hp > -70 && over > 0) g = -std::min(2 * over, max_reduction_);
        // Reductions are negative, so a smaller target means more reduction and takes the attack
        // coefficient.
        const double k = g < reduction_db_ ? attack_ : release_;
        reduction_db_ = flush(k * reduction_db_ + (1 - k) * g);
        // The release only creeps towards zero; setting it to exactly zero lets the shelf be
        // dropped.
        if (g == 0 && reduction_db_ > -0.0001) reduction_db_ = 0;
        // Redesigning costs time, so a drift of up to 0.05 dB is tolerated. A change to or from
        // exactly zero is always followed, or a small leftover shelf would stay in place.
        if (std::fabs(reduction_db_ - shelf_db_) > 0.05 || ((reduction_db_ == 0) != (shelf_db_ == 0))) {
            design_filters();
        }
        for (std::size_t j = 0; j < used; ++j) {
            channels[j][i] = static_cast<float>(shelf_states_[j].step(shelf_, channels[j][i]));
        }
    }
}

// ---- SpeechEnhance

ParamTable SpeechEnhance::table() { return SPEECH_TABLE; }

SpeechEnhance::SpeechEnhance(std::size_t channels, float sample_rate)
    : Effect(SPEECH_TABLE),
      states_(std::max<std::size_t>(channels, 1)),
      sample_rate_(sample_rate),
      mix_(1.0, ramp_ticks(sample_rate, 20)),
      detector_coefficient_(one_pole_s(0.005, sample_rate)),
      fast_(one_pole_s(0.003, sample_rate)),
      medium_(one_pole_s(0.03, sample_rate)),
      slow_(one_pole_s(0.12, sample_rate)) {
    apply_params(true);
}

// The filters change at once, with or without a snap, and keep their states; the mix alone glides.
// The tone setting moves the 3 dB cut from 250 to 350 Hz and the 4 dB boost from 2500 to 4000 Hz.
void SpeechEnhance::apply_params(bool snap) {
    const bool high = static_cast<int>(values.get("tone")) == 1;
    sections_[0] = biquad::Coeffs::design(biquad::HIGH_PASS, sample_rate_, 80, SQRT_HALF, 0);
    sections_[1] = biquad::Coeffs::design(biquad::PEAKING, sample_rate_, high ? 350 : 250, 1, -3);
    sections_[2] = biquad::Coeffs::design(biquad::PEAKING, sample_rate_, high ? 4000 : 2500, 1, 4);
    sections_[3] = biquad::Coeffs::design(biquad::HIGH_SHELF, sample_rate_, 10000, SQRT_HALF, 2);
    mix_.set_target(static_cast<double>(values.get("mix") / 100.0f));
    if (snap) mix_.snap();
}

void SpeechEnhance::reset() {
    for (auto& s : states_) s.fill(biquad::Biquad{});
    power_ = expander_db_ = compressor_db_ = 0;
    mix_.snap();
}

void SpeechEnhance::process(Channels channels) {
    const std::size_t n = frames(channels);
    // MAX_CHANNELS bounds the fixed array of filtered samples; further channels pass through
    // unchanged.
    const std::size_t used = std::min({channels.size(), states_.size(), MAX_CHANNELS});
    std::array<double, MAX_CHANNELS> k{};
    for (std::size_t i = 0; i < n; ++i) {
        double f = 0;
        for (std::size_t j = 0; j < used; ++j) {
            double y = channels[j][i];
            for (std::size_t s = 0; s < 4; ++s) y = states_[j][s].step(sections_[s], y);
            k[j] = y;
            // The loudest channel of the frame drives the gain.
            f = std::max(f, y * y);
        }
        const double d = detector_coefficient_;
        power_ = flush(d * power_ + (1 - d) * f);
        const double h = 10 * std::log10(power_ + 1e-20);
        // Below -50 dB the gain falls by 2 dB for each dB of level, down to -18 dB: -55 dB gives
        // -10, and -60 dB would give -20 but is held at -18.
        const double e = h < -50 ? std::max(2 * (h + 50), -18.0) : 0.0;
        // Opening up for a rising level uses the fast coefficient, closing the medium one.
        const double ce = e > expander_db_ ? fast_ : medium_;
        expander_db_ = ce * expander_db_ + (1 - ce) * e;
        const double over = h + 24;
        double comp = 0;
        // Soft knee, 6 dB wide, around a threshold of -24 dB. The curve starts at 0 where over =
        // -3, passes -0.5 at over = 0 and reaches -2 at over = 3, where it meets the 3:1 line
        // below.
        if (2 * std::fabs(over) <= 6) {
            comp = -0.6666666666666667 * (over + 3) * (over + 3) / 12;
        } else if (over > 0) {
            // 12 dB over the threshold comes out as 4 dB over, a gain change of -8 dB.
            comp = over / 3 - over;
        }
        const double cc = comp < compressor_db_ ? fast_ : slow_;
        compressor_db_ = cc * compressor_db_ + (1 - cc) * comp;
        if (std::fabs(expander_db_) < 1e-9) expander_db_ = 0;
        if (std::fabs(compressor_db_) < 1e-9) compressor_db_ = 0;
        // A fixed 3 dB is added, so a level between -50 and -27 dB, where neither stage acts once
        // settled, is raised by a factor of about 1.41.
        const double gain = std::pow(10.0, (expander_db_ + compressor_db_ + 3) / 20);
        const auto m = static_cast<double>(static_cast<float>(mix_.tick()));
        for (std::size_t j = 0; j < used; ++j) {
            const double x = channels[j][i];
            // At m = 0 this returns the unfiltered input, at m = 1 the processed signal.
            channels[j][i] = static_cast<float>((gain * k[j] - x) * m + x);
        }
    }
}

// ---- DeReverb

ParamTable DeReverb::table() { return DEREVERB_TABLE; }

// Gains start at 1 so that the first frames pass unreduced. history is a ring of `delay` rows with
// one power value per bin.
void DeReverb::ReverbState::clear(std::size_t bins, std::size_t delay) {
    power.assign(bins, 0.0f);
    history.assign(delay * bins, 0.0f);
    gains.assign(bins, 1.0f);
    slot = frames = 0;
}

// Later initialisers read n_, hop_ and bins_, so the class must declare those members first.
// delay_ is the number of hops nearest to 50 ms, at least one: a hop of 512 at 48 kHz would give
// 2400 / 512, rounded to 5.
DeReverb::DeReverb(std::size_t channels, float sample_rate)
    : Effect(DEREVERB_TABLE),
      n_(stft::frame_size(sample_rate)),
      hop_(n_ / 4),
      bins_(n_ / 2 + 1),
      delay_(std::max<std::size_t>(1, static_cast<std::size_t>(std::round(static_cast<double>(sample_rate) * 0.05 /
                                                                          static_cast<double>(hop_))))),
      spectral_(n_, true),
      channels_(std::max<std::size_t>(channels, 1), stft::StftChannel(n_)),
      states_(std::max<std::size_t>(channels, 1)),
      smoothed_(bins_, 1.0f),
      sample_rate_(sample_rate),
      smooth_(static_cast<float>(std::exp(-static_cast<double>(hop_) / (0.02 * sample_rate)))) {
    for (auto& s : states_) s.clear(bins_, delay_);
    apply_params(true);
}

void DeReverb::apply_params(bool) {
    const double rt60 = values.get("rt60");
    const double amount = values.get("amount") / 100.0;
    // Share of the power left after delay_ hops. If that time equalled rt60, the result would be
    // 1e-6, a fall of 60 dB.
    decay_ = static_cast<float>(std::exp(-2 * 6.907755278982138 / rt60 * static_cast<double>(delay_) *
                                         static_cast<double>(hop_) / sample_rate_));
    // An amount of 50 percent gives over_ = 1.5 and a floor of -9 dB, about 0.355. At 0 both are
    // 1, so the target gain in analyse is never below 1 and nothing is reduced.
    over_ = static_cast<float>(1 + amount);
    floor_ = static_cast<float>(std::pow(10.0, -18 * amount / 20));
}

void DeReverb::reset() {
    for (auto& c : channels_) c.clear();
    for (auto& s : states_) s.clear(bins_, delay_);
}

void DeReverb::analyse(ReverbState& s, std::span<float> re, std::span<float> im) {
    for (std::size_t k = 0; k < bins_; ++k) {
        float p = smooth_ * s.power[k] + (1 - smooth_) * (re[k] * re[k] + im[k] * im[k]);
        if (p < 1e-30f) p = 0;
        s.power[k] = p;
        float& slot = s.history[s.slot * bins_ + k];
        // The slot still holds the power from delay_ frames ago, so it must be read before the new
        // power replaces it. Until the ring has been filled once, no late part is assumed.
        const float late = s.frames >= delay_ ? decay_ * slot : 0.0f;
        slot = p;
        // With p = 1, late = 0.4 and over_ = 1.5 the target is 0.4; with late = 0.5 it would be
        // 0.25 and the floor takes over. The test on p avoids dividing by zero.
        const float target = p > 0 ? std::max(1 - over_ * late / p, floor_) : 1.0f;
        // Per frame a gain covers 80 percent of the way up but only half of the way down.
        const float c = target > s.gains[k] ? 0.8f : 0.5f;
        s.gains[k] += (target - s.gains[k]) * c;
    }
    s.slot = (s.slot + 1) % delay_;
    // Stops at the largest value, since wrapping to 0 would switch the late estimate off again.
    if (s.frames < std::numeric_limits<std::size_t>::max()) ++s.frames;
    restoration::apply_bin_gains(s.gains, smoothed_, re, im);
}

void DeReverb::process(Channels channels) {
    const std::size_t n = frames(channels);
    const std::size_t used = std::min(channels.size(), channels_.size());
    const float scale = 1.0f / (2.0f * static_cast<float>(n_));
    for (std::size_t c = 0; c < used; ++c) {
        ReverbState& st = states_[c];
        for (std::size_t i = 0; i < n; ++i) {
            // push takes one sample and returns one; the spectra it hands to the callback are
            // changed with this channel's own history and gains.
            channels[c][i] = channels_[c].push(spectral_, hop_, scale, channels[c][i],
                                               [&](std::span<float> re, std::span<float> im) { analyse(st, re, im); });
        }
    }
}

}  // namespace vellumrig_audio_dsp::effects::essential
