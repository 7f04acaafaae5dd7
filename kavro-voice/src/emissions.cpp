/*
 * Turns audio samples into a matrix of log probabilities, one row per frame and VOCABULARY columns
 * wide. emissions_of cuts the audio into the overlapping windows of plan_windows, evens out their
 * level, runs the model on them in turn and writes the log-softmax of the rows it keeps. Positions
 * are counted in samples for the windows and in frames for the matrix, with GRID samples to a
 * frame step. emissions_of is given no sample rate, so audio at another rate has to go through
 * resample_to_16k first.
 */
#include <kavro_voice/emissions.h>

#include <fmt/format.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <numbers>

namespace kavro_voice::emissions {

namespace {

// Shifts the slice to mean 0 and scales it to variance 1: {1, 3} has mean 2 and variance 1 and
// becomes about {-1, 1}.
std::vector<float> normalised(std::span<const float> slice) {
    const double len = static_cast<double>(std::max<std::size_t>(slice.size(), 1));
    double sum = 0;
    for (const float x : slice) sum += x;
    const double mean = sum / len;
    double squares = 0;
    for (const float x : slice) squares += (x - mean) * (x - mean);
    // The small term keeps the divisor above zero, so a constant slice such as pure silence gives
    // zeros instead of NaN.
    const double scale = std::sqrt(squares / len + 1e-7);
    std::vector<float> out(slice.size());
    for (std::size_t i = 0; i < slice.size(); ++i) out[i] = static_cast<float>((slice[i] - mean) / scale);
    return out;
}

// Taking the maximum out before exp keeps the exponents at or below zero, so large logits cannot
// overflow. With two logits of 1000 and the rest far lower, the sum is about 2 and those two come
// out near -0.69.
void log_softmax_row(const float* logits, float* out) {
    double m = -std::numeric_limits<double>::infinity();
    for (std::size_t c = 0; c < VOCABULARY; ++c)
        if (!std::isnan(logits[c])) m = std::max(m, static_cast<double>(logits[c]));
    double sum = 0;
    for (std::size_t c = 0; c < VOCABULARY; ++c) sum += std::exp(static_cast<double>(logits[c]) - m);
    const double lse = m + std::log(sum);
    for (std::size_t c = 0; c < VOCABULARY; ++c) out[c] = static_cast<float>(logits[c] - lse);
}

}  // namespace

// A frame spans 400 samples and the next starts 320 later: 400 to 719 samples give 1 frame, 720
// give 2. The test for fewer than 400 also keeps the unsigned subtraction from wrapping.
std::size_t frame_count(std::size_t samples) { return samples < 400 ? 0 : (samples - 400) / 320 + 1; }

// Computes each output sample as a weighted mean of the input around its position, with a sinc
// under a raised-cosine window as weights. A rate of 0 returns the samples unchanged.
std::vector<float> resample_to_16k(std::span<const float> samples, std::uint32_t rate) {
    if (rate == MODEL_RATE || rate == 0) return {samples.begin(), samples.end()};
    const double c = static_cast<double>(rate) / MODEL_RATE;
    const auto n = static_cast<double>(samples.size());
    const auto out_len = static_cast<std::size_t>(std::floor(n / c + 0.5));
    std::vector<float> out(out_len, 0.0F);
    if (samples.empty()) return out;
    // The cutoff in cycles per input sample, 6 % below half the lower of the two rates so that
    // little folds back when the rate drops. For c = 3 it is about 0.157, which makes the half
    // width h 52 samples.
    const double fc = std::min(1 / c, 1.0) * 0.5 * 0.94;
    const double h = std::ceil(16 / (2 * fc));
    const double omega = 2 * std::numbers::pi * fc;
    const double last = n - 1;
    for (std::size_t i = 0; i < out_len; ++i) {
        const double t = c * static_cast<double>(i);
        const double hi = std::min(std::floor(t + h), last);
        const double lo = std::max(std::ceil(t - h), 0.0);
        if (lo > hi) continue;
        double sum = 0, weights = 0;
        for (auto k = static_cast<std::size_t>(lo); k <= static_cast<std::size_t>(hi); ++k) {
            const double d = static_cast<double>(k) - t;
            const double s = d == 0 ? 1 : std::sin(omega * d) / (omega * d);
            const double w = (0.5 * std::cos(std::numbers::pi * d / h) + 0.5) * s;
            sum += w * samples[k];
            weights += w;
        }
        // Dividing by the sum of the weights keeps the level right at both ends of the audio,
        // where part of the window is cut off.
        out[i] = weights == 0 ? 0.0F : static_cast<float>(sum / weights);
    }
    return out;
}

std::vector<std::size_t> plan_windows(std::size_t samples) {
    if (samples <= WINDOW) return {0};
    std::vector<std::size_t> starts{0};
    for (std::size_t s = STEP; s + WINDOW < samples; s += STEP) starts.push_back(s);
    // The last window is set back from the end and rounded down to GRID, because emissions_of
    // turns starts into frame numbers by dividing by GRID. It can repeat the start before it when
    // less than GRID samples remain.
    starts.push_back((samples - WINDOW) / GRID * GRID);
    return starts;
}

tl::expected<std::pair<std::vector<float>, std::size_t>, VoiceError> emissions_of(std::span<const float> samples,
                                                                                  RunModel& model) {
    const std::size_t n = samples.size();
    // Too little audio for one frame is not an error: the result is an empty matrix with 0 frames.
    if (n < 400) return std::pair{std::vector<float>{}, std::size_t{0}};
    const std::size_t frames = frame_count(n);
    std::vector<float> matrix(frames * VOCABULARY, 0.0F);
    const auto starts = plan_windows(n);
    for (std::size_t u = 0; u < starts.size(); ++u) {
        const std::size_t w = starts[u];
        const auto slice = samples.subspan(w, std::min(w + MODEL_INPUT, n) - w);
        auto answer = model.run(normalised(slice));
        if (!answer) return tl::make_unexpected(std::move(answer.error()));
        const auto& [logits, got] = *answer;
        const std::size_t expected = frame_count(slice.size());
        // The rows are addressed by frame number below, so a model answer of another size has to
        // stop here.
        if (got != expected || logits.size() != got * VOCABULARY)
            return tl::make_unexpected(fmt::format("The model answered {} frames for a window of {}.", got, expected));
        const std::size_t base = w / GRID;
        // A later window gives up its first KEPT_OVERLAP frames, and the window before it runs on
        // to exactly that point, so no frame is written twice. If the overlap kept were 10 frames
        // and the second window began at frame 100, the first would fill 0 to 109 and the second
        // go on from 110.
        const std::size_t from = u == 0 ? 0 : base + KEPT_OVERLAP;
        const std::size_t to = u + 1 < starts.size() ? std::min(starts[u + 1] / GRID + KEPT_OVERLAP, frames) : frames;
        for (std::size_t g = from; g < to; ++g) {
            const std::size_t row = g - base;
            if (row >= got) break;
            log_softmax_row(&logits[row * VOCABULARY], &matrix[g * VOCABULARY]);
        }
    }
    return std::pair{std::move(matrix), frames};
}

}  // namespace kavro_voice::emissions
