#include "run.h"
#include "signals.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>

namespace vellumrig_audio_dsp {
namespace {

using testing::Buffers;

// Two seconds of loud noise with NaN, infinities, denormals and full-scale spikes spread through it.
Buffers hostile_input(std::size_t n) {
    Buffers b{testing::white_noise(0.9, n, 3), testing::white_noise(0.9, n, 4)};
    for (std::size_t i = 0; i < n; i += 997) {
        b[0][i] = std::numeric_limits<float>::quiet_NaN();
        b[1][i + 1 < n ? i + 1 : i] = std::numeric_limits<float>::infinity();
        b[0][(i + 5) % n] = -std::numeric_limits<float>::infinity();
        b[1][(i + 9) % n] = std::numeric_limits<float>::denorm_min();
        b[0][(i + 13) % n] = 1.0f;
    }
    return b;
}

bool clean(const std::vector<float>& x, float limit) {
    for (float v : x) {
        if (!std::isfinite(v) || std::fpclassify(v) == FP_SUBNORMAL || std::fabs(v) > limit) return false;
    }
    return true;
}

// Every row of the registry: parameters out of range are clamped, hostile input never gives NaN, infinities or
// denormals out, a decaying tail never turns denormal, and a reset effect turns silence into silence.
TEST(AllEffects, SurviveHostileInputAndResetToSilence) {
    ASSERT_EQ(effects::registry().size(), 49u);
    for (const effects::EffectEntry& e : effects::registry()) {
        SCOPED_TRACE(std::string(e.id));
        auto fx = e.make(48000, 2);
        ASSERT_TRUE(fx);
        for (const ParamSpec& p : fx->params()) {
            for (float v : {p.max + 1000, p.min - 1000, std::numeric_limits<float>::quiet_NaN()}) {
                ASSERT_TRUE(fx->set_param(p.id, v));
                const float got = *fx->param(p.id);
                EXPECT_GE(got, p.min) << p.id;
                EXPECT_LE(got, p.max) << p.id;
            }
        }
        // Loud settings: every level and mix parameter at its largest.
        for (const ParamSpec& p : fx->params()) {
            if (p.unit == Unit::Db || p.unit == Unit::Percent) fx->set_param(p.id, p.max);
        }
        Buffers b = hostile_input(96000);
        testing::run(*fx, b, 1000);
        for (const auto& c : b) EXPECT_TRUE(clean(c, 1e7f));
        // The tail decays to nothing without passing through denormal numbers.
        Buffers tail{std::vector<float>(10 * 48000, 0.0f), std::vector<float>(10 * 48000, 0.0f)};
        testing::run(*fx, tail, 4096);
        for (const auto& c : tail) EXPECT_TRUE(clean(c, 1e7f));
        fx->reset();
        Buffers silence{std::vector<float>(48000, 0.0f), std::vector<float>(48000, 0.0f)};
        testing::run(*fx, silence, 512);
        for (const auto& c : silence) EXPECT_EQ(testing::peak(c), 0.0);
    }
}

// Rates no device delivers still build working effects whose output stays finite.
TEST(AllEffects, BuildAtUnusableSampleRates) {
    for (const effects::EffectEntry& e : effects::registry()) {
        for (float rate : {0.0f, -48000.0f, 1e6f, std::numeric_limits<float>::quiet_NaN()}) {
            SCOPED_TRACE(std::string(e.id) + " at " + std::to_string(rate));
            auto fx = e.make(rate, 2);
            ASSERT_TRUE(fx);
            Buffers b{testing::sine(440, 0.5, 48000, 4096), testing::sine(440, 0.5, 48000, 4096)};
            testing::run(*fx, b);
            for (const auto& c : b) EXPECT_TRUE(clean(c, 1e7f));
        }
    }
}

}  // namespace
}  // namespace vellumrig_audio_dsp
