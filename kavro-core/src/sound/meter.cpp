/*
 * Measures the loudness of a programme by feeding it to a meter one step at a time and reading the
 * momentary and short-term values after each step. Integrated loudness, range, maxima and peaks
 * are read once the last step is in. The plain call is the same run with a callback that never
 * gives up.
 */
#include "kavro_core/sound/meter.h"

#include <vellumrig_audio_dsp/loudness.h>

#include <algorithm>
#include <cmath>
#include <limits>

namespace kavro_core::sound::meter {

Programme programme(std::span<const std::span<const float>> channels, double rate) {
    // The dereference holds because an empty result comes only from give_up returning true.
    return *programme_until(channels, rate, [] { return false; });
}

std::optional<Programme> programme_until(std::span<const std::span<const float>> channels, double rate,
                                         const std::function<bool()>& give_up) {
    // With no channels the meter is still built for one, and the loop below does not run.
    vellumrig_audio_dsp::loudness::LoudnessMeter m(std::max<std::size_t>(channels.size(), 1), rate);
    const std::size_t len = channels.empty() ? 0 : channels[0].size();
    const std::size_t step = m.step_len();
    Programme out;
    std::vector<std::span<const float>> slices(channels.size());
    for (std::size_t w = 0; w < len; w += step) {
        if (give_up()) return std::nullopt;
        const std::size_t end = std::min(w + step, len);
        for (std::size_t c = 0; c < channels.size(); ++c) {
            const auto& ch = channels[c];
            // A shorter channel than the first is a caller's mistake; it is read as far as it goes.
            const std::size_t from = std::min(w, ch.size());
            slices[c] = ch.subspan(from, std::min(end, ch.size()) - from);
        }
        m.process(slices);
        out.momentary.push_back(static_cast<float>(m.momentary()));
        out.short_term.push_back(static_cast<float>(m.short_term()));
    }
    out.integrated = m.integrated();
    out.range = m.loudness_range();
    out.max_momentary = m.max_momentary();
    out.max_short_term = m.max_short_term();
    const auto db = [](std::span<const float> peaks) {
        float p = 0;
        for (float v : peaks) p = std::max(p, v);
        // Silence has no finite level, so a peak of 0 gives minus infinity.
        return p > 0 ? 20 * std::log10(static_cast<double>(p)) : -std::numeric_limits<double>::infinity();
    };
    out.sample_peak_db = db(m.sample_peaks());
    out.true_peak_db = db(m.true_peaks());
    return out;
}

}  // namespace kavro_core::sound::meter
