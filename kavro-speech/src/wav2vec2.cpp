#include "kavro_speech/wav2vec2.h"

namespace kavro_speech::wav2vec2 {

namespace {

constexpr std::size_t COLUMNS = 32;

}  // namespace

tl::expected<Wav2Vec2, SpeechError> Wav2Vec2::load(const std::filesystem::path& path) {
    if (auto ready = runtime_ready(); !ready) return tl::make_unexpected(ready.error().message);
    auto model = Model::from_file(path, {threads_up_to(online_cores()), DevicePolicy::MaxEfficiency});
    if (!model) return tl::make_unexpected(model.error().message);
    return Wav2Vec2(std::move(*model));
}

tl::expected<std::pair<std::vector<float>, std::size_t>, SpeechError> Wav2Vec2::run(
    std::span<const float> window) const {
    const FloatInput input{"input_values", {1, static_cast<std::int64_t>(window.size())}, window};
    auto logits = model_.run(input, "logits");
    if (!logits) return tl::make_unexpected(logits.error().message);
    // The network answers [1, frames, 32]; the rows are counted from its values, so an answer of another row width
    // shows up as values that are not frames × 32.
    const std::size_t frames = logits->size() / COLUMNS;
    return std::pair{std::move(*logits), frames};
}

}  // namespace kavro_speech::wav2vec2
