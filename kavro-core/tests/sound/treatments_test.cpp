#include "kavro_core/sound/treatments.h"
#include "sound/sound_test_util.h"

#include <gtest/gtest.h>

namespace kavro_core::sound::treatments {
namespace {

using testing::sine;

TEST(Treatments, ZeroValuesCopyAndEveryKindKeepsShape) {
    const double rate = 16000;
    const Channels in{sine(200, 0.5, rate, 16000), sine(900, 0.5, rate, 16000)};
    for (std::uint8_t i = 0; i < TREATMENT_KIND_COUNT; ++i) {
        const TreatmentKind k{static_cast<TreatmentKind::Value>(i)};
        SCOPED_TRACE(std::string(k.key()));
        EXPECT_EQ(TreatmentKind::of(k.key()), k);
        if (k.value != TreatmentKind::Pitch && k.value != TreatmentKind::Normalize) {
            EXPECT_EQ(apply_treatment(in, k, rate, 0), in);
        }
        const Channels out = apply_treatment(in, k, rate, value_range(k).default_value);
        ASSERT_EQ(out.size(), 2u);
        EXPECT_EQ(out[0].size(), in[0].size());
        EXPECT_LE(testing::peak(out[0]), 0.99 + 1e-6);
    }
    EXPECT_FALSE(TreatmentKind::of("Bass"));
}

// A shelf's gain far inside its shelf; treble +12 dB on a full-scale 10 kHz sine comes out limited at 0.99.
TEST(Treatments, ShelvesAndLimit) {
    const double rate = 48000;
    const Channel low = sine(40, 0.1, rate, 48000);
    EXPECT_NEAR(20 * std::log10(testing::rms(shelved(low, true, 150, 6, rate), 24000) / testing::rms(low, 24000)), 6,
                0.3);
    const Channel high = sine(10000, 1.0, rate, 4800);
    const Channels out = apply_treatment({high}, TreatmentKind{TreatmentKind::Treble}, rate, 12);
    EXPECT_NEAR(testing::peak(out[0]), 0.99, 1e-6);
    EXPECT_NE(apply_treatment({low}, TreatmentKind{TreatmentKind::Bass}, rate, -3), Channels{low});
}

TEST(Treatments, VinylCrackleIsRepeatableAndShared) {
    const double rate = 48000;
    const Channel c = crackle(480000, rate, 1);
    const Channel again = crackle(480000, rate, 1);
    EXPECT_EQ(c, again);
    EXPECT_TRUE(crackle(0, rate, 1).empty());
    // Clicks stand far above the hiss (at most 0.002) and last at most 3 ms: count rises over 0.01 that come
    // more than 5 ms after the last loud sample.
    int clicks = 0;
    std::size_t last_loud = 0;
    for (std::size_t i = 0; i < c.size(); ++i) {
        if (std::fabs(c[i]) <= 0.01) continue;
        if (clicks == 0 || i - last_loud > 240) ++clicks;
        last_loud = i;
    }
    EXPECT_NEAR(clicks, 60, 3);  // clicks that land within 5 ms of each other count once
    const Channel x = sine(300, 0.3, rate, 48000);
    const Channels st = apply_treatment({x, x}, TreatmentKind{TreatmentKind::Vinyl}, rate, 100);
    EXPECT_EQ(st[0], st[1]);
    EXPECT_EQ(st, apply_treatment({x, x}, TreatmentKind{TreatmentKind::Vinyl}, rate, 100));
}

TEST(Treatments, PitchNormalizeAndShortStadium) {
    const double rate = 48000;
    const Channel x = sine(440, 0.2, rate, 48000);
    const Channels up = apply_treatment({x}, TreatmentKind{TreatmentKind::Pitch}, rate, 20);  // clamped to 12
    EXPECT_NEAR(testing::cents(testing::frequency(up[0], rate, 4800, 40000), 880), 0, 10);
    const Channels norm = apply_treatment({x}, TreatmentKind{TreatmentKind::Normalize}, rate, 55);
    EXPECT_EQ(norm, apply_treatment({x}, TreatmentKind{TreatmentKind::Normalize}, rate, 0));
    EXPECT_GT(testing::rms(norm[0]), testing::rms(x));  // -17 dBFS sine brought up to -14 LUFS
    const Channel shortx(4000, 0.3f);
    EXPECT_EQ(apply_treatment({shortx}, TreatmentKind{TreatmentKind::Stadium}, rate, 100), Channels{shortx});
}

TEST(Mulberry32, MatchesThePublishedSequence) {
    Mulberry32 r{0};
    // First draws of mulberry32 seeded with 0.
    EXPECT_NEAR(r.next(), 0.26642920868471265, 1e-12);
    EXPECT_NEAR(r.next(), 0.0003297457005828619, 1e-12);
}

}  // namespace
}  // namespace kavro_core::sound::treatments
