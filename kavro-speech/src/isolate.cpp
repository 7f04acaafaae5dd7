/*
 * Splits a stereo recording into voice and background by running a source-separation network over
 * successive windows and blending the results. Each window's stems are added under a triangular
 * weight, and the weights are summed alongside; dividing by that sum at the end gives the blended
 * samples. The sums are not usable audio before that division, so a stop or a model error returns
 * no partial result.
 */
#include "kavro_speech/isolate.h"

#include <fmt/format.h>

#include <algorithm>

namespace kavro_speech::isolate {
namespace {

namespace fs = std::filesystem;

// The blend weight of sample `i` of a window: a triangle, 1 at both ends and 171,990 in the middle.
float weight(std::size_t i) { return static_cast<float>(std::min(i + 1, WINDOW - i)); }

}  // namespace

fs::path model_path(const fs::path& data_folder) { return data_folder / "models" / MODEL_FOLDER / MODEL_FILE; }

tl::expected<Isolator, SpeechError> Isolator::load(const fs::path& path) {
    auto model = Model::from_file(path, {threads_up_to(online_cores()), DevicePolicy::PreferCpu});
    if (!model) {
        return tl::make_unexpected(model.error());
    }
    return Isolator(std::move(*model));
}

tl::expected<std::vector<float>, SpeechError> Isolator::window(std::span<const float> left,
                                                               std::span<const float> right) const {
    std::vector<float> mix(2 * WINDOW, 0.0f);
    // Left fills the first WINDOW values and right the next; a short side keeps the zeros after
    // it.
    std::copy_n(left.begin(), std::min(left.size(), WINDOW), mix.begin());
    std::copy_n(right.begin(), std::min(right.size(), WINDOW), mix.begin() + static_cast<std::ptrdiff_t>(WINDOW));
    auto stems = model_.run({"mix", {1, 2, static_cast<std::int64_t>(WINDOW)}, mix}, "stems");
    if (!stems) {
        return tl::make_unexpected(stems.error());
    }
    // isolate() indexes the stems without checks, so a result of another size must be refused
    // here.
    if (stems->size() != STEM_VALUES) {
        return tl::make_unexpected(SpeechError{fmt::format("stems of {} values", stems->size())});
    }
    return stems;
}

tl::expected<Separated, IsolateError> Isolator::isolate(std::span<const float> left, std::span<const float> right,
                                                        const std::function<void(double)>& progress,
                                                        const std::atomic<bool>& stop) const {
    const std::size_t n = std::min(left.size(), right.size());
    // Sums of the weighted stems, divided in place by the weights once every window is in.
    Separated out{{std::vector<float>(n), std::vector<float>(n)}, {std::vector<float>(n), std::vector<float>(n)}};
    auto& [voice_l, voice_r] = out.voice;
    auto& [back_l, back_r] = out.background;
    std::vector<float> weights(n);
    // Rounds n / HOP up: n = HOP gives 1, HOP + 1 gives 2. The last start is therefore below n,
    // and no window is empty.
    const std::size_t windows = n == 0 ? 0 : (n - 1) / HOP + 1;
    for (std::size_t k = 0; k < windows; ++k) {
        // Looked at between windows only, so a run in progress finishes first.
        if (stop.load()) {
            return tl::make_unexpected(IsolateError{IsolateError::Kind::Stopped, {}});
        }
        const std::size_t s = k * HOP;
        const std::size_t e = std::min(n, s + WINDOW);
        const auto stems = window(left.subspan(s, e - s), right.subspan(s, e - s));
        if (!stems) {
            return tl::make_unexpected(IsolateError{IsolateError::Kind::Model, stems.error().message});
        }
        const float* x = stems->data();
        // Values run by stem, then channel, then sample: the right channel of stem 3, the voice,
        // starts at 7 × WINDOW.
        const auto at = [x](std::size_t stem, std::size_t channel, std::size_t i) {
            return x[(2 * stem + channel) * WINDOW + i];
        };
        for (std::size_t i = 0; i < e - s; ++i) {
            const std::size_t t = s + i;
            const float w = weight(i);
            voice_l[t] += w * at(3, 0, i);
            voice_r[t] += w * at(3, 1, i);
            back_l[t] += w * (at(0, 0, i) + at(1, 0, i) + at(2, 0, i));
            back_r[t] += w * (at(0, 1, i) + at(1, 1, i) + at(2, 1, i));
            weights[t] += w;
        }
        if (progress) {
            progress(static_cast<double>(k + 1) / static_cast<double>(windows));
        }
    }
    for (std::size_t t = 0; t < n; ++t) {
        // A sample covered with weights 100 and 300 becomes (100a + 300b) / 400. The floor keeps
        // the division defined where the sum is 0.
        const float d = std::max(weights[t], 0.000001f);
        voice_l[t] /= d;
        voice_r[t] /= d;
        back_l[t] /= d;
        back_r[t] /= d;
    }
    return out;
}

}  // namespace kavro_speech::isolate
