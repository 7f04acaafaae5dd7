/*
 * Cleans samples in place: NaN and subnormal values become 0 and infinities become full scale with
 * their sign kept.
 */
#include "vellumrig_audio_dsp/effects/base.h"

namespace vellumrig_audio_dsp::effects {

void sanitize(Channels channels) {
    const std::size_t n = frames(channels);
    for (const std::span<float>& c : channels) {
        for (std::size_t i = 0; i < n; ++i) {
            const float x = c[i];
            switch (std::fpclassify(x)) {
                case FP_NAN:
                case FP_SUBNORMAL:
                    c[i] = 0.0f;
                    break;
                case FP_INFINITE:
                    c[i] = x > 0 ? 1.0f : -1.0f;
                    break;
                // Zeros and normal numbers stay as they are, including those beyond full scale.
                default:
                    break;
            }
        }
    }
}

}  // namespace vellumrig_audio_dsp::effects
