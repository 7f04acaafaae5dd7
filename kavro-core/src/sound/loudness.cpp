/*
 * Measures gated loudness and true peak, and finds a gain that brings a recording to a target
 * loudness under a peak ceiling. Loudness comes from filtered energy in 100 ms steps, true peak
 * from interpolation between samples. Raising the gain makes the limiter work harder, so loudness
 * does not follow it exactly; the search therefore measures again after each guess. The envelope
 * left by the last measurement belongs to the returned gain and limit, and normalize_loudness
 * applies it as it stands.
 */
#include "kavro_core/sound/loudness.h"

#include <vellumrig_audio_dsp/loudness.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <numbers>

namespace kavro_core::sound::loudness {

namespace {

constexpr double NEG_INF = -std::numeric_limits<double>::infinity();

double db_to_gain(double db) { return std::pow(10.0, db / 20); }

// At least one sample, because the step is used as a divisor.
std::size_t step_of(double rate) { return static_cast<std::size_t>(std::max(std::floor(rate * 0.1 + 0.5), 1.0)); }

double lufs(double energy) { return 10 * std::log10(energy) - 0.691; }

// The largest true peak of channels whose samples are given by `at(c, i)`, in blocks so the gained signal is
// never held whole. The candidate threshold is half the sample peak `w`.
template <class At>
double blockwise_true_peak(const Channels& channels, std::size_t n, double w, At&& at) {
    // The interpolation for position d reads samples d - 7 to d + 8, so eight samples of context
    // on each side make a block give the same result as the whole channel.
    constexpr std::size_t BLOCK = 65536, CONTEXT = 8;
    double p = w;
    std::vector<float> buf;
    for (std::size_t c = 0; c < channels.size(); ++c) {
        const std::size_t len = std::min(n, channels[c].size());
        if (len < 2) continue;
        for (std::size_t from = 0; from + 1 < len; from += BLOCK) {
            const std::size_t lo = from >= CONTEXT ? from - CONTEXT : 0;
            const std::size_t hi = std::min(from + BLOCK + CONTEXT + 1, len);
            buf.resize(hi - lo);
            for (std::size_t i = lo; i < hi; ++i) buf[i - lo] = at(c, i);
            // Positions lie between d and d + 1, so the last sample starts none.
            const std::size_t last = std::min(from + BLOCK, len - 1);
            for (std::size_t d = from; d < last; ++d) {
                // The threshold stays tied to w rather than to the growing p, so the candidates do
                // not depend on the order of blocks or channels.
                if (std::fabs(buf[d - lo]) >= w / 2) p = std::max(p, inter_sample_peak(buf, buf.size(), d - lo));
            }
        }
    }
    return p;
}

}  // namespace

// The table is built on the first call, and C++ guarantees that concurrent first calls wait for
// it.
const Phases& phases() {
    static const Phases table = [] {
        Phases t{};
        const std::array<double, 3> fractions{0.25, 0.5, 0.75};
        for (std::size_t f = 0; f < 3; ++f) {
            double sum = 0;
            for (int j = 0; j < 16; ++j) {
                // The interpolated point lies between taps 7 and 8: for fraction 0.5 they sit at
                // -0.5 and 0.5.
                const double u = j - 7 - fractions[f];
                const double h = u == 0 ? 1.0
                                        : std::sin(std::numbers::pi * u) / (std::numbers::pi * u) *
                                              (0.5 + 0.5 * std::cos(std::numbers::pi * u / 8));
                t[f][static_cast<std::size_t>(j)] = h;
                sum += h;
            }
            // Taps are scaled to sum to 1, so a constant signal is interpolated to the same
            // constant.
            for (double& h : t[f]) h /= sum;
        }
        return t;
    }();
    return table;
}

// Returns the sum of squares per step, not the mean; the last step may cover fewer samples. An
// empty envelope means a factor of 1, otherwise it needs one value per sample.
std::vector<double> step_energies(std::span<const float> x, std::size_t step, std::span<const float> envelope,
                                  double rate, double gain) {
    const auto k = vellumrig_audio_dsp::loudness::k_weighting(rate);
    const std::size_t n = x.size();
    std::vector<double> out((n + step - 1) / step, 0.0);
    double x1 = 0, x2 = 0, y1 = 0, y2 = 0, z1 = 0, z2 = 0;
    for (std::size_t i = 0; i < n; ++i) {
        const double x0 = gain * x[i] * (envelope.empty() ? 1.0 : static_cast<double>(envelope[i]));
        // Two filters in series: the second takes y0, y1 and y2 as its input. Their state runs on
        // across step borders, so the steps are not filtered in isolation.
        const double y0 = k[0] * x0 + k[1] * x1 + k[2] * x2 - k[3] * y1 - k[4] * y2;
        const double z0 = k[5] * y0 + k[6] * y1 + k[7] * y2 - k[8] * z1 - k[9] * z2;
        x2 = x1, x1 = x0, y2 = y1, y1 = y0, z2 = z1, z1 = z0;
        out[i / step] += z0 * z0;
    }
    return out;
}

// Channel energies are added, not averaged, so two identical channels read about 3 dB louder than
// one. A non-empty envelope must be at least as long as the first channel, which sets the measured
// length.
double loudness_of(const Channels& channels, std::span<const float> envelope, double rate, double gain) {
    if (channels.empty() || channels[0].empty()) return NEG_INF;
    const std::size_t step = step_of(rate);
    const std::size_t n = channels[0].size();
    std::vector<std::vector<double>> e;
    for (const Channel& c : channels) {
        const std::span<const float> x(c.data(), std::min(c.size(), n));
        e.push_back(step_energies(x, step, envelope.empty() ? envelope : envelope.first(x.size()), rate, gain));
        // A shorter channel counts as silent in its missing steps, letting the sums below index
        // all channels alike.
        e.back().resize((n + step - 1) / step, 0.0);
    }
    std::vector<double> blocks;
    // Too short for a full 400 ms block, so the whole signal becomes one block averaged over its
    // real length.
    if (n < 4 * step) {
        double s = 0;
        for (const auto& ec : e) {
            for (double v : ec) s += v;
        }
        blocks.push_back(s / static_cast<double>(n));
    } else {
        const std::size_t m = n / step;
        // Each block spans four steps and advances by one. One second at 48000 Hz has 10 steps and
        // so 7 blocks; a partial step at the end is ignored.
        for (std::size_t p = 0; p + 3 < m; ++p) {
            double s = 0;
            for (const auto& ec : e) s += ec[p] + ec[p + 1] + ec[p + 2] + ec[p + 3];
            blocks.push_back(s / (4.0 * static_cast<double>(step)));
        }
    }
    double sum = 0;
    std::size_t count = 0;
    for (double b : blocks) {
        // Blocks at or below -70 LUFS are left out, so silence does not pull the average down; b >
        // 0 keeps the logarithm finite.
        if (b > 0 && lufs(b) > -70) sum += b, ++count;
    }
    if (count == 0) return NEG_INF;
    // The second gate lies 10 below the loudness of the blocks that passed the first, so long
    // pauses count less.
    const double threshold = lufs(sum / static_cast<double>(count)) - 10;
    double kept = 0;
    std::size_t kept_count = 0;
    for (double b : blocks) {
        if (b > 0 && lufs(b) > -70 && lufs(b) > threshold) kept += b, ++kept_count;
    }
    if (kept_count == 0) return NEG_INF;
    return lufs(kept / static_cast<double>(kept_count));
}

double inter_sample_peak(std::span<const float> x, std::size_t bound, std::size_t d) {
    double best = 0;
    for (const auto& h : phases()) {
        double y = 0;
        for (std::size_t j = 0; j < 16; ++j) {
            // The index is signed because near the start of the channel it goes below zero;
            // samples outside the bound count as 0.
            const long idx = static_cast<long>(d) - 7 + static_cast<long>(j);
            if (idx >= 0 && static_cast<std::size_t>(idx) < bound) y += h[j] * x[static_cast<std::size_t>(idx)];
        }
        best = std::max(best, std::fabs(y));
    }
    return best;
}

double true_peak_db(const Channels& channels) {
    double p = 0;
    for (const Channel& c : channels) {
        for (float v : c) {
            if (std::isfinite(v)) p = std::max(p, static_cast<double>(std::fabs(v)));
        }
    }
    // Silence returns early, as half would be 0 and each position would then be interpolated for
    // nothing.
    if (p == 0) return NEG_INF;
    const double half = p / 2;
    for (const Channel& c : channels) {
        if (c.size() < 2) continue;
        for (std::size_t d = 0; d + 1 < c.size(); ++d) {
            // Checking just samples at or above half the sample peak saves most of the
            // interpolation work on typical material.
            if (std::fabs(c[d]) >= half) p = std::max(p, inter_sample_peak(c, c.size(), d));
        }
    }
    return 20 * std::log10(p);
}

// One envelope serves all channels, driven by the loudest at each sample, so limiting does not
// shift the stereo image.
void limit_envelope(const Channels& channels, std::vector<float>& envelope, double rate, double gain, double limit) {
    const std::size_t n = channels.empty() ? 0 : channels[0].size();
    envelope.assign(n, 1.0f);
    for (std::size_t i = 0; i < n; ++i) {
        double m = 0;
        for (const Channel& c : channels) {
            if (i < c.size()) m = std::max(m, static_cast<double>(std::fabs(c[i])));
        }
        const double p = gain * m;
        // The factor that brings this sample exactly to the limit: a gained peak of 2 with limit
        // 0.5 needs 0.25.
        envelope[i] = p > limit ? static_cast<float>(limit / p) : 1.0f;
    }
    if (n < 2) return;
    const double attack = std::exp(-1 / (rate * 0.002));
    // Runs backwards so the gain falls ahead of a peak instead of jumping at it. With rate 1000,
    // the sample before a value of 0.25 is held to 0.25 + 0.393 * 0.75 = 0.545.
    for (std::size_t i = n - 1; i-- > 0;) {
        const double next = envelope[i + 1];
        envelope[i] = static_cast<float>(std::min<double>(envelope[i], next + (1 - attack) * (1 - next)));
    }
    const double release = std::exp(-1 / (rate * 0.08));
    for (std::size_t i = 1; i < n; ++i) {
        const double prev = envelope[i - 1];
        // Forward pass for the slower recovery. Both passes take the minimum, so they can lower
        // the envelope but never lift it above what the limit demands.
        envelope[i] = static_cast<float>(std::min<double>(envelope[i], prev + (1 - release) * (1 - prev)));
    }
}

// The envelope is driven by detector_gain while the samples are scaled by sample_gain. Returns the
// extra trim in dB, which is 0 when the ceiling already holds.
double apply_limited_gain(const Channels& source, Channels& destination, double rate, double sample_gain,
                          double detector_gain, double limit, double ceiling_dbtp) {
    std::vector<float> env;
    limit_envelope(source, env, rate, detector_gain, limit);
    const std::size_t n = env.size();
    destination.resize(source.size());
    for (std::size_t c = 0; c < source.size(); ++c) {
        destination[c].resize(source[c].size());
        for (std::size_t j = 0; j < std::min(n, source[c].size()); ++j) {
            destination[c][j] = static_cast<float>(sample_gain * source[c][j] * env[j]);
        }
    }
    const double tp = true_peak_db(destination);
    if (!(tp > ceiling_dbtp)) return 0;
    // Goes 0.05 dB below the ceiling to absorb rounding: a ceiling of -1 and a peak of -0.4 give
    // -0.65.
    const double r = ceiling_dbtp - tp - 0.05;
    const double g = db_to_gain(r);
    for (Channel& c : destination) {
        for (float& v : c) v = static_cast<float>(v * g);
    }
    return r;
}

GainSearch search_gain(const Channels& channels, std::vector<float>* envelope, double rate, double target,
                       double ceiling) {
    const double k = loudness_of(channels, {}, rate, 1);
    // Starts 0.3 dB under the ceiling, since the limiter looks at samples and peaks between them
    // can be higher.
    double limit = db_to_gain(ceiling - 0.3);
    GainSearch result{k, k, 0, limit, false};
    if (!std::isfinite(k)) return result;
    // Already close enough in loudness and under the ceiling, so the input is kept and applied
    // stays false; the envelope is then not filled in.
    if (std::fabs(target - k) <= 0.5 && true_peak_db(channels) <= ceiling) return result;
    std::vector<float> local;
    std::vector<float>& env = envelope ? *envelope : local;
    const std::size_t n = channels[0].size();
    env.assign(n, 0.0f);

    const auto evaluate = [&](double g_db) {
        limit_envelope(channels, env, rate, db_to_gain(g_db), limit);
        return loudness_of(channels, env, rate, db_to_gain(g_db));
    };
    double g0 = target - k;
    double u0 = evaluate(g0);
    {
        const double gain = db_to_gain(g0);
        const auto at = [&](std::size_t c, std::size_t i) {
            return static_cast<float>(gain * channels[c][i] * env[i]);
        };
        double w = 0;
        for (std::size_t c = 0; c < channels.size(); ++c) {
            for (std::size_t i = 0; i < std::min(n, channels[c].size()); ++i) {
                const float v = at(c, i);
                if (std::isfinite(v)) w = std::max(w, static_cast<double>(std::fabs(v)));
            }
        }
        if (w > 0) {
            const double over = 20 * std::log10(blockwise_true_peak(channels, n, w, at)) - ceiling;
            if (over > 0) {
                // The true peak still exceeds the ceiling, so the limit drops by the excess and
                // the loudness is measured again. This happens once, at the first gain, and the
                // later guesses keep that limit.
                limit *= db_to_gain(-(over + 0.05));
                u0 = evaluate(g0);
            }
        }
    }
    if (std::fabs(u0 - target) <= 0.2) return {k, u0, g0, limit, true};
    double g_prev = g0, u_prev = u0;
    double g = g0 + (target - u0);
    double u = evaluate(g);
    for (int evaluations = 1;; ++evaluations) {
        // Ends within 0.2 of the target, when more gain hardly changes the loudness, or after six
        // evaluations, so the result may miss the target on heavily limited material.
        if (std::fabs(u - target) <= 0.2 || std::fabs(u - u_prev) < 0.02 || std::isnan(u) || std::isnan(u_prev) ||
            evaluations >= 6) {
            break;
        }
        // The slope is the loudness gained per dB of gain. If 1 dB gave 0.4 and 0.6 is still
        // missing, the next step is 1.5 dB. The clamp prevents huge or backward steps.
        const double slope = g == g_prev ? 1.0 : std::clamp((u - u_prev) / (g - g_prev), 0.2, 1.5);
        g_prev = g, u_prev = u;
        g = g + (target - u) / slope;
        u = evaluate(g);
    }
    return {k, u, g, limit, true};
}

Normalized normalize_loudness(const Channels& channels, double rate, double target, double ceiling) {
    const std::size_t n = channels.empty() ? 0 : channels[0].size();
    std::vector<float> env(n, 0.0f);
    const GainSearch g = search_gain(channels, &env, rate, target, ceiling);
    if (!g.applied || n == 0) return {channels, g.input_lufs, g.input_lufs, 0, false};
    const double gain = db_to_gain(g.gain_db);
    Channels out(channels.size());
    for (std::size_t c = 0; c < channels.size(); ++c) {
        out[c].resize(channels[c].size());
        // The envelope has the length of the first channel; samples of a longer channel beyond it
        // stay at 0.
        for (std::size_t i = 0; i < std::min(n, channels[c].size()); ++i) {
            out[c][i] = static_cast<float>(gain * channels[c][i] * env[i]);
        }
    }
    const double tp = true_peak_db(out);
    double m = 0;
    if (tp > ceiling) {
        m = ceiling - tp - 0.05;
        const double trim = db_to_gain(m);
        for (Channel& c : out) {
            for (float& v : c) v = static_cast<float>(v * trim);
        }
    }
    // The trim is a constant gain, so it is added to both the reported loudness and the reported
    // gain.
    return {std::move(out), g.input_lufs, g.output_lufs + m, g.gain_db + m, true};
}

}  // namespace kavro_core::sound::loudness
