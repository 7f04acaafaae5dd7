// The loudness meter on sound decoded from a compressed file agrees with libebur128 on the same samples.
#include "kavro_media/audio.h"
#include "support/media.h"

#include <ebur128.h>
#include <gtest/gtest.h>
#include <vellumrig_audio_dsp/loudness.h>

#include <cmath>
#include <memory>

namespace {

TEST(LoudnessOfDecodedSound, AgreesWithTheReference) {
    // Pink noise swelling and fading twice a second, plus a tone, encoded as AAC at 44.1 kHz.
    const auto path =
        media_test::make("loudness.m4a", {"-f", "lavfi", "-i",
                                          "anoisesrc=color=pink:sample_rate=44100:duration=6:amplitude=0.3:seed=7,"
                                          "volume='0.2+0.8*abs(sin(2*PI*t))':eval=frame",
                                          "-f", "lavfi", "-i", "sine=frequency=330:sample_rate=44100:duration=6",
                                          "-filter_complex", "[0][1]amerge=inputs=2", "-c:a", "aac", "-b:a", "128k"});
    const auto decoded = kavro_media::audio::decode_sound_track(path, std::nullopt, 44100, std::nullopt);
    ASSERT_TRUE(decoded && *decoded);
    auto ch = (*decoded)->channels;
    ASSERT_EQ(ch.size(), 2u);
    ASSERT_GT(ch[0].size(), 44100u * 5);
    // The meter reports momentary and short-term loudness at each 100 ms step, the reference at its last
    // sample: end the sound on a step so both read the same window.
    for (auto& c : ch) c.resize(c.size() / 4410 * 4410);

    std::unique_ptr<ebur128_state, void (*)(ebur128_state*)> st(
        ebur128_init(2, 44100, EBUR128_MODE_I | EBUR128_MODE_M | EBUR128_MODE_S | EBUR128_MODE_TRUE_PEAK),
        [](ebur128_state* s) { ebur128_destroy(&s); });
    std::vector<float> inter(ch[0].size() * 2);
    for (std::size_t i = 0; i < ch[0].size(); ++i) inter[2 * i] = ch[0][i], inter[2 * i + 1] = ch[1][i];
    ebur128_add_frames_float(st.get(), inter.data(), ch[0].size());
    double integrated = 0, momentary = 0, short_term = 0, tp0 = 0, tp1 = 0;
    ebur128_loudness_global(st.get(), &integrated);
    ebur128_loudness_momentary(st.get(), &momentary);
    ebur128_loudness_shortterm(st.get(), &short_term);
    ebur128_true_peak(st.get(), 0, &tp0);
    ebur128_true_peak(st.get(), 1, &tp1);

    vellumrig_audio_dsp::loudness::LoudnessMeter m(2, 44100);
    const std::array<std::span<const float>, 2> slices{ch[0], ch[1]};
    m.process(slices);
    EXPECT_NEAR(m.integrated(), integrated, 0.1);
    EXPECT_NEAR(m.momentary(), momentary, 0.1);
    EXPECT_NEAR(m.short_term(), short_term, 0.1);
    EXPECT_NEAR(20 * std::log10(std::max(m.true_peaks()[0], m.true_peaks()[1])), 20 * std::log10(std::max(tp0, tp1)),
                0.2);
}

}  // namespace
