/*
 * Improves a voice recording by running a fixed chain over a copy of the channels: noise
 * reduction, high pass, three tone bands, de-essing, compression, then loudness normalisation. One
 * strength value scales the corrective steps together. The de-esser and the compressor use the
 * same attack and release follower, with state that starts at zero for each channel.
 */
#include "kavro_core/sound/enhance.h"

#include "kavro_core/sound/denoise/ai.h"
#include "kavro_core/sound/loudness.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace kavro_core::sound::enhance {
namespace {

constexpr double COMPRESS_THRESHOLD = 0.05011872336272722;  // 10^(-26/20): -26 dBFS

// One step of a level follower: the attack coefficient while rising, the release while falling.
double follow(double level, double value, double attack, double release) {
    // A coefficient nearer 1 moves more slowly. Callers derive it as exp(-1 / (rate * t)), so the
    // level covers about 63 % of a jump in t seconds.
    const double c = value > level ? attack : release;
    return level * c + value * (1 - c);
}

}  // namespace

Channel peaked(const Channel& x, double fc, double q, double gain_db, double rate) {
    if (!(std::fabs(gain_db) >= 1e-6)) return x;
    // The root a appears in the numerator and inversely in the denominator, so the gain at the
    // centre is a squared, which is why the divisor is 40 and not 20.
    const double a = std::pow(10.0, gain_db / 40);
    const double w0 = 2 * std::numbers::pi * std::min(fc, 0.45 * rate) / rate;
    const double alpha = std::sin(w0) / (2 * q);
    const double a0 = 1 + alpha / a;
    const double b0 = (1 + alpha * a) / a0, b1 = -2 * std::cos(w0) / a0, b2 = (1 - alpha * a) / a0;
    Channel y = x;
    dsp::run_biquad(y, {b0, b1, b2, b1, (1 - alpha / a) / a0});
    return y;
}

Channel de_essed(const Channel& x, double rate, double amount_db) {
    // The band reaches up to 9000 Hz, which is exactly the 0.45 * rate limit of dsp::filtered at
    // 20000 Hz.
    if (!(rate >= 20'000) || !(amount_db > 0)) return x;
    const Channel band = dsp::filtered(dsp::filtered(x, dsp::Pass::High, 2, 5000, rate), dsp::Pass::Low, 2, 9000, rate);
    const double attack = std::exp(-1 / (rate * 0.002)), release = std::exp(-1 / (rate * 0.06));
    const double floor = std::pow(10.0, -amount_db / 20);
    double eb = 0, ex = 0;
    const std::size_t n = std::min(x.size(), band.size());
    Channel y = x;
    for (std::size_t j = 0; j < n; ++j) {
        eb = follow(eb, std::fabs(band[j]), attack, release);
        ex = follow(ex, std::fabs(x[j]), attack, release);
        double f = 1;
        // Acts when the band holds more than half of the overall level: a ratio of 0.8 gives f =
        // 0.625, so 37.5 % of the band is subtracted. The test on ex avoids dividing by near
        // silence.
        if (ex > 1e-6 && eb / ex > 0.5) f = std::max(0.5 / (eb / ex), floor);
        y[j] = static_cast<float>(x[j] - (1 - f) * band[j]);
    }
    return y;
}

Channel compressed(const Channel& x, double threshold, double ratio, double rate) {
    const double attack = std::exp(-1 / (rate * 0.005)), release = std::exp(-1 / (rate * 0.15));
    double e = 0;
    Channel y(x.size());
    for (std::size_t i = 0; i < x.size(); ++i) {
        const double v = x[i];
        e = follow(e, std::fabs(v), attack, release);
        // Above the threshold, the level excess in dB is divided by ratio. A level of four times
        // the threshold at ratio 2 comes out at twice the threshold, a gain of 0.5; no make-up
        // gain is added.
        y[i] = e > threshold ? static_cast<float>(threshold * std::pow(e / threshold, 1 / ratio) / e * v)
                             : static_cast<float>(v);
    }
    return y;
}

Channels enhance_voice(const Channels& channels, const std::optional<denoise::reduce::SpeechSpans>& speech, double rate,
                       double strength) {
    // A strength of 50 gives s = 0.5, hence an 80 Hz high pass, a 1.5 dB cut at 300 Hz and a ratio
    // of 2.25. A non-finite strength counts as 0 and returns the input unchanged.
    const double s = std::isfinite(strength) ? std::clamp(strength / 100, 0.0, 1.0) : 0.0;
    if (channels.empty()) return {};
    if (s == 0 || channels.front().empty()) return channels;
    Channels out = channels;
    (void)denoise::ai::reduce_noise_ai(out, speech, rate, 70 * s);
    for (Channel& c : out) {
        c = dsp::filtered(c, dsp::Pass::High, 2, 70 + 20 * s, rate);
        c = peaked(c, 300, 1, -3 * s, rate);
        c = peaked(c, 3500, 0.9, 3.5 * s, rate);
        c = peaked(c, 11'000, 0.7, 2 * s, rate);
        c = de_essed(c, rate, 6 * s);
        c = compressed(c, COMPRESS_THRESHOLD, 1 + 2.5 * s, rate);
    }
    // Runs after the filters and the compressor because they change the level it measures.
    out = loudness::normalize_loudness(out, rate, -16, -1.5).channels;
    for (Channel& c : out) c = dsp::limited(std::move(c));
    return out;
}

}  // namespace kavro_core::sound::enhance
