/*
 * Supplies the basic channel operations: mixing, level matching, peak scaling, filtering, delay,
 * reverb and pitch shift. Most build a new channel and leave the input alone, while run_biquad and
 * clean_samples work in place. Fractional delay and pitch shifting share one interpolating read
 * that treats positions outside the channel as silence. Filter and delay-line state lives inside a
 * single call, so each call has to receive a complete channel.
 */
#include "kavro_core/sound/dsp.h"

#include "kavro_core/sound/stretch.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace kavro_core::sound::dsp {

namespace {

double mean_square_root(const Channel& x) {
    double s = 0;
    for (float v : x) s += static_cast<double>(v) * v;
    return std::sqrt(s / static_cast<double>(std::max<std::size_t>(x.size(), 1)));
}

// One linear read of `x` at fractional position `p`; outside the channel reads as 0.
float read_at(const Channel& x, double p) {
    const double i = std::floor(p);
    const double fr = p - i;
    // The range is tested on the double before the cast, since casting a negative or huge value to
    // an index would be undefined. At p = 2.25 the result is 0.75 * x[2] + 0.25 * x[3].
    const auto at = [&](double k) {
        return k >= 0 && k < static_cast<double>(x.size()) ? static_cast<double>(x[static_cast<std::size_t>(k)]) : 0.0;
    };
    return static_cast<float>((1 - fr) * at(i) + fr * at(i + 1));
}

}  // namespace

// At the extremes one input is returned whole with its own length; in between, the result has the
// length of the shorter one. A NaN amount counts as dry.
Channel blended(const Channel& dry, Channel wet, double amount) {
    if (!(amount > 0)) return dry;
    if (amount >= 1) return wet;
    const std::size_t n = std::min(dry.size(), wet.size());
    Channel out(n);
    for (std::size_t i = 0; i < n; ++i) out[i] = static_cast<float>((1 - amount) * dry[i] + amount * wet[i]);
    return out;
}

Channel levelled(Channel processed, const Channel& reference) {
    const double p = mean_square_root(processed);
    // Near silence is returned as it is, because matching it to the reference would just amplify
    // residue.
    if (!(p > 1e-9)) return processed;
    const double r = mean_square_root(reference);
    double g = r / p;
    // The boost is capped at 4, about 12 dB. NaN is tested separately because std::min would pass
    // it through.
    g = std::isnan(g) ? 4.0 : std::min(g, 4.0);
    if (g == 1) return processed;
    for (float& v : processed) v = static_cast<float>(v * g);
    return processed;
}

// Scales the whole channel by one factor rather than shaping single peaks, so dynamics are kept: a
// peak of 1.98 halves everything. NaN samples are ignored in the search.
Channel limited(Channel channel) {
    double peak = 0;
    for (float v : channel) {
        if (!std::isnan(v)) peak = std::max(peak, static_cast<double>(std::fabs(v)));
    }
    if (!(peak > 0.99)) return channel;
    const double g = 0.99 / peak;
    for (float& v : channel) v = static_cast<float>(v * g);
    return channel;
}

Channel filtered(const Channel& samples, Pass pass, unsigned passes, double frequency_hz, double rate) {
    if (samples.empty()) return {};
    // The corner is kept at or below 0.45 of the rate, clear of half the rate where the design
    // degenerates.
    const double f = std::isnan(frequency_hz) ? 0.45 * rate : std::min(frequency_hz, 0.45 * rate);
    const double w = 2 * std::numbers::pi * f / rate;
    const double s = std::sin(w), c = std::cos(w);
    // Equals a quality factor of 1 / sqrt(2), so each pass is a Butterworth section that loses 3
    // dB at the corner; two passes lose 6 dB there.
    const double alpha = s / std::numbers::sqrt2;
    double b0, b1, b2;
    if (pass == Pass::Low) {
        b0 = b2 = (1 - c) / 2, b1 = 1 - c;
    } else {
        b0 = b2 = (1 + c) / 2, b1 = -(1 + c);
    }
    const double a0 = 1 + alpha, a1 = -2 * c / a0, a2 = (1 - alpha) / a0;
    b0 /= a0, b1 /= a0, b2 /= a0;
    Channel out = samples;
    for (unsigned p = 0; p < passes; ++p) run_biquad(out, {b0, b1, b2, a1, a2});
    return out;
}

void run_biquad(Channel& samples, const Biquad& k) {
    double x1 = 0, x2 = 0, y1 = 0, y2 = 0;
    for (float& v : samples) {
        const double x0 = v;
        const double y = k.b0 * x0 + k.b1 * x1 + k.b2 * x2 - k.a1 * y1 - k.a2 * y2;
        // The older values must be shifted before the newer ones overwrite them. The feedback uses
        // the double y, not the rounded float written to the channel.
        x2 = x1, x1 = x0, y2 = y1;
        y1 = y;
        v = static_cast<float>(y);
    }
}

Channel delayed(const Channel& samples, const std::function<double(std::size_t)>& delay) {
    Channel out(samples.size());
    for (std::size_t j = 0; j < samples.size(); ++j) {
        const double d = delay(j);
        out[j] = std::isfinite(d) ? read_at(samples, static_cast<double>(j) - d) : 0.0f;
    }
    return out;
}

// Four damped feedback combs in parallel build the tail, then two all-pass stages in series
// thicken it. The result holds echoes without the direct sound. With damp between 0 and 1,
// feedback must stay below 1 in magnitude for the tail to die away.
Channel reverb(const Channel& samples, double rate, double feedback, double size, double damp) {
    const std::size_t n = samples.size();
    if (n == 0) return {};
    const auto len = [&](double seconds) {
        const double l = std::floor(rate * seconds + 0.5);
        // A line needs at least one slot, as the loops read buffer[0] at once.
        return static_cast<std::size_t>(std::clamp(std::isnan(l) ? 1.0 : l, 1.0, 1e9));
    };
    Channel acc(n, 0.0f);
    for (double t : {0.0297, 0.0371, 0.0411, 0.0437}) {
        Channel buffer(len(size * t), 0.0f);
        std::size_t p = 0;
        double z = 0;
        for (std::size_t m = 0; m < n; ++m) {
            // Reading the slot before overwriting it gives a delay of exactly the buffer length.
            const float o = buffer[p];
            z = (1 - damp) * z + damp * o;
            buffer[p] = static_cast<float>(feedback * z + samples[m]);
            acc[m] += 0.25f * o;
            p = p + 1 == buffer.size() ? 0 : p + 1;
        }
    }
    Channel in = std::move(acc);
    for (double t : {0.005, 0.0017}) {
        Channel buffer(len(t), 0.0f), out(n);
        std::size_t p = 0;
        for (std::size_t m = 0; m < n; ++m) {
            const float o = buffer[p];
            const float v = o * 0.5f + in[m];
            out[m] = o - v * 0.5f;
            buffer[p] = v;
            p = p + 1 == buffer.size() ? 0 : p + 1;
        }
        in = std::move(out);
    }
    return in;
}

// Stretches the duration by r, then reads the result r times faster, which restores the length and
// moves the pitch: 12 semitones give r = 2, twice the samples, each second one read. The channel
// list must not be empty when a shift is requested.
Channels pitched(const Channels& channels, double semitones, double rate) {
    if (!(std::fabs(semitones) >= 1e-6)) return channels;
    const double r = std::exp2(semitones / 12);
    const std::size_t s = channels.front().size();
    const auto target = static_cast<std::size_t>(std::max(std::floor(r * static_cast<double>(s) + 0.5), 1.0));
    const Channels st = stretch::stretched(channels, target, 1 / r, rate);
    Channels out;
    out.reserve(st.size());
    for (const Channel& c : st) {
        Channel y(s);
        for (std::size_t k = 0; k < s; ++k) y[k] = read_at(c, r * static_cast<double>(k));
        out.push_back(std::move(y));
    }
    return out;
}

Channel later(const Channel& x, std::size_t delay) {
    Channel out(x.size(), 0.0f);
    // Without this test a delay longer than the channel would put the end iterator before its
    // beginning; such a delay yields pure silence.
    if (delay < x.size())
        std::copy(x.begin(), x.end() - static_cast<std::ptrdiff_t>(delay),
                  out.begin() + static_cast<std::ptrdiff_t>(delay));
    return out;
}

// A single NaN or infinity would stay in the feedback state of a recursive filter and spoil all
// samples after it.
void clean_samples(Channels& channels) {
    for (Channel& c : channels) {
        for (float& v : c) {
            if (!std::isfinite(v)) v = 0;
        }
    }
}

}  // namespace kavro_core::sound::dsp
