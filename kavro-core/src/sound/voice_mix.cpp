/*
 * Processes voice channels in place, in a fixed order: samples are cleaned first, then volume and
 * loudness gain are applied, then fades, then the effect chain if any effect is on. A gain that
 * may raise the level goes through the limiter, while a plain reduction is a simple
 * multiplication. Empty channels or a zero rate leave the input untouched.
 */
#include "kavro_core/sound/voice_mix.h"

#include <algorithm>
#include <cmath>

namespace kavro_core::sound::voice_mix {

namespace {

void scale(Channels& channels, double h) {
    for (Channel& c : channels) {
        for (float& v : c) v = static_cast<float>(static_cast<double>(v) * h);
    }
}

// When the two fades together outlast the sound, both shrink by the same factor. With 10 s of
// sound and fades of 8 s and 4 s, k is 10/12, giving about 6.67 s and 3.33 s.
void fade(Channels& channels, double rate, double fade_in, double fade_out) {
    const double d = static_cast<double>(channels[0].size()) / rate;
    if (fade_in + fade_out > d) {
        const double k = d / (fade_in + fade_out);
        fade_in *= k, fade_out *= k;
    }
    const std::size_t n = channels[0].size();
    const auto in_end = static_cast<std::size_t>(std::min(std::ceil(fade_in * rate), static_cast<double>(n)));
    const auto out_from =
        static_cast<std::size_t>(std::clamp(std::floor((d - fade_out) * rate), 0.0, static_cast<double>(n)));
    const auto apply = [&](std::size_t j) {
        const double t = static_cast<double>(j) / rate;
        double w = 1;
        if (fade_in > 0 && t < fade_in) w = std::clamp(t / fade_in, 0.0, 1.0);
        if (fade_out > 0 && t > d - fade_out) w = std::min(w, std::max((d - t) / fade_out, 0.0));
        for (Channel& c : channels) {
            if (j < c.size()) c[j] = static_cast<float>(static_cast<double>(c[j]) * w);
        }
    };
    for (std::size_t j = 0; j < in_end; ++j) apply(j);
    // Starting no earlier than in_end keeps a sample from being weighted twice; apply already
    // takes the smaller of the two fade weights.
    for (std::size_t j = std::max(out_from, in_end); j < n; ++j) apply(j);
}

}  // namespace

void mix_voice_channels(Channels& channels, std::uint32_t rate, const voice_audio::VoiceAudio& settings,
                        const std::optional<loudness::GainSearch>& gain, double ceiling_dbtp) {
    if (channels.empty() || channels[0].empty() || rate == 0) return;
    dsp::clean_samples(channels);
    const double r = rate;
    const double v = settings.volume_db;
    // At -60 dB or lower the voice becomes exact silence, and 0 dB gives exactly 1 so that no
    // scaling runs.
    const double h = v <= -60 ? 0.0 : v == 0 ? 1.0 : std::pow(10.0, v / 20);
    double g = 0, limit = 0;
    bool limited = true;
    if (gain && settings.normalize && gain->applied) {
        g = std::pow(10.0, gain->gain_db / 20);
        limit = gain->limit;
    } else if (h > 1) {
        g = 1;
        limit = std::pow(10.0, (ceiling_dbtp - 0.3) / 20);
    } else {
        limited = false;
        if (h < 1) scale(channels, h);
    }
    if (limited) {
        // Only a boost joins the limited gain: +6 dB of volume with 4 dB of loudness gain makes 10
        // dB, about 3.162. A reduction is applied after the limiter instead.
        g = std::max(h, 1.0) * g;
        // The limiter reads from this copy because channels is also its output.
        const Channels source = channels;
        (void)loudness::apply_limited_gain(source, channels, r, g, g, limit, ceiling_dbtp);
        if (h < 1) scale(channels, h);
    }
    if (settings.fade_in > 0 || settings.fade_out > 0) fade(channels, r, settings.fade_in, settings.fade_out);
    const chain::Chain c = settings.chain();
    if (chain::any_on(c)) channels = chain::apply_chain(channels, rate, c);
}

}  // namespace kavro_core::sound::voice_mix
