/*
 * Removes clicks from audio by linear prediction, one hop at a time. Samples collect in a
 * per-channel frame; when a hop is full, analyse fits a predictor to the windowed frame, marks
 * samples whose prediction error stands far above the typical error, and rebuilds short runs of
 * them from both sides. Detection starts only in the middle hop, so a repair has context before
 * and after it. That hop is then queued as output and the frame moves on, so sound comes out late
 * and repairs stay in the frame as history for later passes.
 */
#include "vellumrig_audio_dsp/effects/declick.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace vellumrig_audio_dsp::effects::declick {

namespace {

constexpr std::array<ParamSpec, 2> TABLE{{
    {"threshold", "Threshold", {}, 1, 100, 30, Unit::None, false},
    {"complexity", "Complexity", {}, 1, 100, 16, Unit::None, false},
}};

// These size the fixed arrays, so the formulas in analyse must stay within them: complexity 100
// gives order 32 and a gap of 64 samples.
constexpr std::size_t MAX_ORDER = 32;
constexpr std::size_t MAX_GAP = 80;

// Predictor coefficients a1 ... ap by the Levinson-Durbin recursion; false when the error collapses.
bool levinson(const std::array<double, MAX_ORDER + 1>& r, std::size_t p, std::array<double, MAX_ORDER + 1>& a) {
    std::array<double, MAX_ORDER + 1> prev{};
    a.fill(0);
    // The first division is by r[0], so the caller must pass a positive value. With r = {1, 0.5}
    // and p = 1, k is 0.5, a[1] becomes 0.5 and err falls to 0.75.
    double err = r[0];
    for (std::size_t i = 1; i <= p; ++i) {
        double acc = r[i];
        for (std::size_t j = 1; j < i; ++j) acc -= a[j] * r[i - j];
        const double k = acc / err;
        // The update below reads a[i - j] while overwriting a[j], so it needs the coefficients of
        // the previous order intact.
        prev = a;
        a[i] = k;
        for (std::size_t j = 1; j < i; ++j) a[j] = prev[j] - k * prev[i - j];
        err *= 1 - k * k;
        if (err <= 1e-15) return false;
    }
    return true;
}

using Predictor = std::array<double, MAX_ORDER + 1>;
using Frame = std::array<float, ClickRemover::FRAME>;

// The order-`p` linear predictor of the windowed frame from its autocorrelation; false for a silent frame or when
// the recursion fails.
bool click_predictor(const std::array<double, ClickRemover::FRAME>& frame, std::size_t p, Predictor& a) {
    Predictor r{};
    for (std::size_t l = 0; l <= p; ++l) {
        double acc = 0;
        for (std::size_t m = 0; m + l < ClickRemover::FRAME; ++m) acc += frame[m + l] * frame[m];
        r[l] = acc;
    }
    if (r[0] <= 1e-12) return false;
    // Lifting the zero lag by one part in a million keeps the recursion well conditioned for
    // nearly pure tones.
    r[0] *= 1.000001;
    return levinson(r, p, a);
}

// Replaces samples start .. end - 1 by the predictions from both sides, cross-faded over the gap.
void fill_click_gap(Frame& s, const Predictor& a, std::size_t p, std::size_t start, std::size_t end) {
    // The caller keeps start >= p, end + p < FRAME and the length within MAX_GAP; otherwise the
    // unsigned indices would wrap or run past the frame.
    std::array<double, MAX_GAP> fwd{}, bwd{};
    const std::size_t len = end - start;
    for (std::size_t t = 0; t < len; ++t) {
        double acc = 0;
        for (std::size_t j = 1; j <= p; ++j) {
            const std::size_t i = start + t - j;
            // Left of the gap the real samples are used, inside it the predictions already made,
            // so the damaged samples are not read.
            acc += a[j] * (i < start ? static_cast<double>(s[i]) : fwd[i - start]);
        }
        fwd[t] = static_cast<double>(static_cast<float>(acc));
    }
    // The backward pass can reuse the same coefficients because an autocorrelation is symmetric in
    // time.
    for (std::size_t t = len; t-- > 0;) {
        double acc = 0;
        for (std::size_t j = 1; j <= p; ++j) {
            const std::size_t i = start + t + j;
            acc += a[j] * (i >= end ? static_cast<double>(s[i]) : bwd[i - start]);
        }
        bwd[t] = static_cast<double>(static_cast<float>(acc));
    }
    for (std::size_t t = 0; t < len; ++t) {
        // The nearer side gets more weight: in a gap of 3 the backward share is 0.25, 0.5, 0.75.
        const float lambda = static_cast<float>(t + 1) / static_cast<float>(len + 1);
        s[start + t] = static_cast<float>(lambda * bwd[t] + (1 - lambda) * fwd[t]);
    }
}

}  // namespace

ParamTable ClickRemover::table() { return TABLE; }

ClickRemover::ClickRemover(std::size_t channels, float) : Effect(TABLE), channels_(std::max<std::size_t>(channels, 1)) {
    for (std::size_t k = 0; k < FRAME; ++k) {
        // The half-sample offset makes the Hann window symmetric, with no zero at either end.
        window_[k] = static_cast<float>(
            0.5 - 0.5 * std::cos(2 * std::numbers::pi * (static_cast<double>(k) + 0.5) / static_cast<double>(FRAME)));
    }
}

void ClickRemover::reset() {
    for (Chan& c : channels_) c = Chan{};
}

void ClickRemover::analyse(std::array<float, FRAME>& s) {
    const float complexity = values.get("complexity");
    // Complexity 1 to 100 maps to order 8 to 32; the default 16 gives 11.64, rounded to 12.
    const auto p = static_cast<std::size_t>(std::round((complexity - 1) * 24 / 99 + 8));
    // A higher threshold tolerates larger errors: 30 gives a limit of 10 sigma.
    const float kappa = values.get("threshold") * 0.2f + 4;
    const auto longest =
        std::min<std::size_t>(static_cast<std::size_t>(std::round((complexity - 1) * 48 / 99 + 16)), MAX_GAP);
    for (std::size_t m = 0; m < FRAME; ++m) frame_[m] = static_cast<double>(s[m]) * window_[m];
    Predictor a{};
    if (!click_predictor(frame_, p, a)) return;
    const auto predict_forward = [&](auto&& u, std::size_t at) {
        double acc = 0;
        for (std::size_t j = 1; j <= p; ++j) acc += a[j] * u(at - j);
        return acc;
    };
    for (std::size_t m = 0; m < FRAME; ++m) {
        // The first p samples lack a full history, so they get no residual and are left out of the
        // median below.
        residual_[m] = m < p ? 0.0f
                             : static_cast<float>(
                                   s[m] - predict_forward([&](std::size_t i) { return static_cast<double>(s[i]); }, m));
        magnitudes_[m] = std::fabs(residual_[m]);
    }
    const std::size_t rank = (FRAME - p) / 2;
    std::nth_element(magnitudes_.begin() + static_cast<std::ptrdiff_t>(p),
                     magnitudes_.begin() + static_cast<std::ptrdiff_t>(p + rank), magnitudes_.end());
    // The median hardly moves when a few clicks are present, unlike a mean. Dividing by 0.6745
    // turns it into a standard deviation for normally distributed errors. nth_element reorders
    // magnitudes_, so the scan below goes back to residual_.
    const float sigma = magnitudes_[p + rank] / 0.6745f;
    if (sigma <= 1e-9f) return;
    const float limit = kappa * sigma;
    for (std::size_t m = HOP; m < 2 * HOP; ++m) {
        if (!(std::fabs(residual_[m]) > limit)) continue;
        std::size_t last = m;
        for (std::size_t q = m + 1;; ++q) {
            if (std::fabs(residual_[q]) > limit) last = q;
            // Up to three quiet samples are bridged: hits at 100 and 104 form one click, hits at
            // 100 and 105 two.
            if (q + 1 >= FRAME - p || q >= last + 4) break;
        }
        // Two samples of margin are added on each side, so a lone hit at 100 replaces 98 to 102.
        // The clamps leave p samples of context for both predictions.
        const std::size_t start = std::max(m - 2, p);
        const std::size_t end = std::min(last + 3, FRAME - 1 - p);
        if (end > start && end - start <= longest) {
            fill_click_gap(s, a, p, start, end);
        }
        m = last;  // the loop's increment resumes the scan at last + 1
    }
}

void ClickRemover::process(Channels channels) {
    const std::size_t n = frames(channels);
    const std::size_t used = std::min(channels.size(), channels_.size());
    for (std::size_t c = 0; c < used; ++c) {
        Chan& ch = channels_[c];
        for (std::size_t i = 0; i < n; ++i) {
            // Read before the refill below, which overwrites the output hop.
            const float y = ch.output[ch.position];
            ch.input[LATENCY + ch.position] = channels[c][i];
            if (++ch.position == HOP) {
                ch.position = 0;
                analyse(ch.input);
                std::copy(ch.input.begin() + HOP, ch.input.begin() + 2 * HOP, ch.output.begin());
                std::copy(ch.input.begin() + HOP, ch.input.end(), ch.input.begin());
            }
            channels[c][i] = y;
        }
    }
}

}  // namespace vellumrig_audio_dsp::effects::declick
