/*
 * Passes sound to the core noise remover and voice enhancer, first turning the borrowed speech
 * ranges into the optional, owned list that both calls take. Removal changes the caller's
 * channels, while enhancement leaves them alone and returns new ones.
 */
#include "detail/cleanup.h"

#include "kavro_core/sound/denoise/ai.h"
#include "kavro_core/sound/enhance.h"

#include <optional>

namespace kavro_export::sound::detail {
namespace {

namespace ai = kavro_core::sound::denoise::ai;

std::optional<kavro_core::sound::denoise::reduce::SpeechSpans> spans_of(
    std::span<const kavro_core::sound::mix::Range> speech) {
    // No ranges become no value, so a list that is passed on holds at least one span.
    if (speech.empty()) return std::nullopt;
    return kavro_core::sound::denoise::reduce::SpeechSpans(speech.begin(), speech.end());
}

}  // namespace

void reduce_noise(kavro_core::sound::Channels& channels, std::span<const kavro_core::sound::mix::Range> speech,
                  std::uint32_t rate, double strength) {
    (void)ai::reduce_noise_ai(channels, spans_of(speech), rate, strength);
}

kavro_core::sound::Channels enhance_voice(const kavro_core::sound::Channels& channels,
                                          std::span<const kavro_core::sound::mix::Range> speech, std::uint32_t rate,
                                          double strength) {
    return kavro_core::sound::enhance::enhance_voice(channels, spans_of(speech), rate, strength);
}

// Readiness is asked on every call, never remembered here.
std::string_view remover_key() { return ai::model_ready() ? "dfn3" : "spectral"; }

}  // namespace kavro_export::sound::detail
