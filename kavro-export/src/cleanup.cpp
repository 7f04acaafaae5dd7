#include "detail/cleanup.h"

#include "kavro_core/sound/clean.h"
#include "kavro_core/sound/treatments.h"

#include <algorithm>

namespace kavro_export::sound::detail {

namespace clean = kavro_core::sound::clean;
namespace treatments = kavro_core::sound::treatments;

void reduce_noise(kavro_core::sound::Channels& channels, std::span<const kavro_core::sound::mix::Range>,
                  std::uint32_t rate, double strength) {
    if (channels.empty() || strength <= 0) return;
    channels = clean::apply_clean(channels, clean::CleanKind{clean::CleanKind::DeNoise}, std::nullopt, rate,
                                  std::clamp(strength, 0.0, 100.0));
}

kavro_core::sound::Channels enhance_voice(const kavro_core::sound::Channels& channels,
                                          std::span<const kavro_core::sound::mix::Range> speech, std::uint32_t rate,
                                          double strength) {
    kavro_core::sound::Channels out = channels;
    reduce_noise(out, speech, rate, strength);
    const auto range = treatments::value_range(treatments::TreatmentKind{treatments::TreatmentKind::Enhance});
    const double amount = range.low + (range.high - range.low) * std::clamp(strength, 0.0, 100.0) / 100.0;
    return treatments::apply_treatment(out, treatments::TreatmentKind{treatments::TreatmentKind::Enhance}, rate,
                                       amount);
}

}  // namespace kavro_export::sound::detail
