/*
 * Covers hum detection, the spectral noise reducer and the model-based remover with its fallback.
 * Test signals are tones plus repeatable noise, and a fake host supplies a runner that just delays
 * and scales, so the caller's framing, latency removal and resampling can be checked sample by
 * sample without a model. A remover works in place and must leave the channels untouched when it
 * fails. The installed host is shared state: the fallback test expects none, and the last test
 * takes its own away again.
 */
#include "kavro_core/sound/denoise/ai.h"
#include "kavro_core/sound/denoise/hum.h"
#include "kavro_core/sound/denoise/reduce.h"
#include "sound/sound_test_util.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <functional>
#include <memory>
#include <numbers>
#include <span>
#include <string>

namespace kavro_core::sound::denoise {
namespace {

using testing::sine;

// The samples are spread evenly between −amplitude and amplitude, which gives an RMS of amplitude
// / √3. Calls with the same seed and length give the same noise; pass another seed where channels
// have to differ.
Channel noise_of(double amplitude, std::size_t n, std::uint32_t seed = 3) {
    Channel out(n);
    for (float& v : out) {
        seed = seed * 1664525u + 1013904223u;
        v = static_cast<float>(amplitude * (static_cast<double>(seed >> 8) / 8388608.0 - 1.0));
    }
    return out;
}

// The second channel must be at least as long as the first, whose length sets the loop. The first
// is taken by value, so the caller's copy stays as it is.
Channel plus(Channel a, const Channel& b, double k = 1) {
    for (std::size_t i = 0; i < a.size(); ++i) a[i] += static_cast<float>(k * b[i]);
    return a;
}

TEST(FindHum, NamesTheMainsBaseAndItsHarmonics) {
    const double rate = 48000;
    const std::size_t n = 4 * 48000;
    struct Case {
        const char* what;
        std::vector<std::pair<double, double>> tones;  // frequency, amplitude
        std::optional<hum::Hum> want;
    };
    // A base needs its own fundamental: 100 Hz alone could be the second harmonic of 50 Hz but
    // names no base. Two equally strong bases are ambiguous and give no answer rather than a
    // guess. The expected value lists the harmonic numbers first, then the base.
    const std::vector<Case> cases{
        {"60 Hz with two harmonics", {{60, 0.05}, {120, 0.03}, {180, 0.02}}, hum::Hum{{1, 2, 3}, 60}},
        {"50 Hz alone", {{50, 0.05}}, hum::Hum{{1}, 50}},
        {"both bases equally strong", {{50, 0.05}, {60, 0.05}}, std::nullopt},
        {"only the second harmonic", {{100, 0.05}}, std::nullopt},
        {"no hum", {}, std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The quiet noise floor gives the tones something to stand out from, and in the last case
        // it is all there is.
        Channel x = noise_of(0.002, n);
        for (const auto& [f, a] : c.tones) x = plus(x, sine(f, a, rate, n));
        EXPECT_EQ(hum::find_hum({x}, rate), c.want);
    }
    // About 21 ms of a constant level gives no hum either.
    EXPECT_FALSE(hum::find_hum({Channel(1000, 0.1f)}, rate));
}

// Speech-like bursts of a tone with pauses, in a steady noise floor.
Channels noisy_speech(double rate, double noise_rms, std::size_t n) {
    const Channel tone = sine(700, 0.2, rate, n);
    // The factor √3 undoes the evenly spread noise's ratio of peak to RMS, so noise_rms really is
    // the RMS: 0.01 needs an amplitude of about 0.0173.
    Channel x = noise_of(noise_rms * std::sqrt(3.0), n);
    for (std::size_t i = 0; i < n; ++i) {
        // The tone sounds for the first 0.6 s of every second, which leaves 0.4 s of noise alone.
        if (std::fmod(static_cast<double>(i) / rate, 1.0) < 0.6) x[i] += tone[i];
    }
    return {x};
}

TEST(ReduceNoise, RaisesTheSnrOfSpeechInSteadyNoise) {
    const double rate = 48000;
    const std::size_t n = 4 * 48000;
    Channels x = noisy_speech(rate, 0.01, n);
    // The reducer overwrites its input, so the dry copy has to be taken first.
    const Channels dry = x;
    reduce::reduce_noise(x, std::nullopt, rate, 100);
    // Noise power in the pauses and tone power in the bursts, before and after.
    const auto measure = [&](const Channel& c) {
        double pause = 0, burst = 0;
        std::size_t np = 0, nb = 0;
        for (std::size_t i = 0; i < n; ++i) {
            const double t = std::fmod(static_cast<double>(i) / rate, 1.0);
            // Both windows keep clear of the switches at 0.6 s and at the full second, so a soft
            // attack or release of the reducer doesn't count for either side.
            if (t > 0.7 && t < 0.95) pause += static_cast<double>(c[i]) * c[i], ++np;
            if (t > 0.1 && t < 0.5) burst += static_cast<double>(c[i]) * c[i], ++nb;
        }
        return 10 * std::log10((burst / static_cast<double>(nb)) / (pause / static_cast<double>(np)));
    };
    // Comparing the two ratios, and not just the noise level, means that turning everything down
    // would gain nothing.
    const double raised = measure(x[0]) - measure(dry[0]);
    EXPECT_GT(raised, 20);  // 30.6 dB measured at full strength
    // The tone itself keeps its level within 1 dB.
    EXPECT_NEAR(20 * std::log10(testing::rms(x[0], 4800, 24000) / testing::rms(dry[0], 4800, 24000)), 0, 1);
}

TEST(ReduceNoise, GuardsLeaveTheInputAlone) {
    const double rate = 48000;
    const Channels x = noisy_speech(rate, 0.01, 48000);
    // Strength is rounded to a whole number, so 0.4 counts as 0 and does nothing. Infinity is
    // treated like NaN and not as full strength.
    for (double s : {0.4, 0.0, -5.0, double(NAN), double(INFINITY)}) {
        SCOPED_TRACE(s);
        Channels y = x;
        reduce::reduce_noise(y, std::nullopt, rate, s);
        EXPECT_EQ(y, x);
    }
    // 0.5 rounds up to 1, and 250 is limited to 100, so each pair must match exactly.
    Channels half = x, one = x, big = x, hundred = x;
    reduce::reduce_noise(half, std::nullopt, rate, 0.5);
    reduce::reduce_noise(one, std::nullopt, rate, 1);
    reduce::reduce_noise(big, std::nullopt, rate, 250);
    reduce::reduce_noise(hundred, std::nullopt, rate, 100);
    EXPECT_EQ(half, one);
    EXPECT_EQ(big, hundred);
    // Digital silence has no noise power to measure, and the output must still be exact zeros.
    Channels silence{Channel(48000, 0.0f), Channel(48000, 0.0f)};
    reduce::reduce_noise(silence, std::nullopt, rate, 100);
    for (const Channel& c : silence) EXPECT_EQ(testing::peak(c), 0.0);
    // Too short for a frame: only the 80 Hz high pass applies.
    Channels short_one{sine(20, 0.5, rate, 1000)};
    reduce::reduce_noise(short_one, std::nullopt, rate, 100);
    // 20 Hz lies two octaves below the filter's corner, so little of it should remain. Measuring
    // from sample 500 skips the filter's onset.
    EXPECT_LT(testing::rms(short_one[0], 500), 0.2 * testing::rms(sine(20, 0.5, rate, 1000), 500));
}

TEST(ReduceNoiseAi, FallsBackToTheSpectralReducer) {
    const double rate = 48000;
    Channels x = noisy_speech(rate, 0.01, 3 * 48000), y = x;
    Channels untouched = x;
    // With no host installed removal fails and changes nothing. A strength of 0 or NaN succeeds
    // all the same, because there is nothing to do.
    EXPECT_FALSE(ai::remove_noise(untouched, rate, 100));
    EXPECT_EQ(untouched, x);
    EXPECT_TRUE(ai::remove_noise(untouched, rate, 0));
    EXPECT_TRUE(ai::remove_noise(untouched, rate, NAN));
    EXPECT_EQ(ai::reduce_noise_ai(x, std::nullopt, rate, 80), ai::Remover::Spectral);
    // The fallback must be the spectral reducer at the same strength and nothing more, so the
    // samples are compared for equality.
    reduce::reduce_noise(y, std::nullopt, rate, 80);
    EXPECT_EQ(x, y);
    EXPECT_EQ(ai::last_remover().remover, ai::Remover::Spectral);
    EXPECT_EQ(ai::remover_sentence(ai::last_remover()),
              "Noise reduced by the spectral noise reducer, because no noise-suppression model is set up in this "
              "program.");
}

// A stand-in runner of the model's framing (480-sample hops, a 960-sample window, two hops of look-ahead): it
// passes the sound through delayed by exactly its latency and scaled by the attenuation limit / 100, so a correct
// caller gets its input back at that scale, in place and at its own length.
struct Delay : ai::Runner {
    ai::RunnerSettings settings;
    std::vector<float> line;  // per channel, the latency's worth of past input
    // Steps are counted from 0, so a fail_at of 2 fails the third call; the default is never
    // reached.
    std::size_t steps = 0, fail_at = SIZE_MAX;
    // During construction framing() resolves to this struct's own override. It reads no fields, so
    // it can size the line before the line exists.
    explicit Delay(const ai::RunnerSettings& s) : settings(s), line(s.channels * framing().latency(), 0.0f) {}
    ai::Framing framing() const override { return {480, 960, 2}; }
    bool step(std::span<const float> in, std::span<float> out) override {
        // The step is counted even when it fails. The input must hold the channels one after
        // another, 480 samples each.
        if (steps++ == fail_at || in.size() != settings.channels * 480) return false;
        const std::size_t d = framing().latency();
        for (std::size_t c = 0; c < settings.channels; ++c) {
            float* l = line.data() + c * d;
            // Joins the kept past and the new hop, emits the oldest 480 samples and keeps the
            // newest d. An input sample thus comes out exactly d samples later, whether d is
            // longer or shorter than a hop, and the first d outputs are the zeros the line began
            // with.
            std::vector<float> all(l, l + d);
            all.insert(all.end(), in.begin() + static_cast<std::ptrdiff_t>(c * 480),
                       in.begin() + static_cast<std::ptrdiff_t>((c + 1) * 480));
            const auto k = static_cast<float>(settings.attenuation_limit_db / 100);
            for (std::size_t j = 0; j < 480; ++j) out[c * 480 + j] = all[j] * k;
            std::copy(all.end() - static_cast<std::ptrdiff_t>(d), all.end(), l);
        }
        return true;
    }
};

struct FakeHost : ai::RunnerHost {
    // These records are mutable because the host's methods are const, yet the tests need to see
    // what was asked of it.
    mutable std::vector<ai::RunnerSettings> made;
    mutable std::vector<std::pair<std::uint32_t, std::uint32_t>> resamplings;
    bool refuse = false, resample_fails = false;
    std::size_t fail_at = SIZE_MAX;
    tl::expected<std::unique_ptr<ai::Runner>, kavro_core::CoreError> runner(
        const ai::RunnerSettings& s) const override {
        // The request is noted before any refusal, so a refused attempt shows up too.
        made.push_back(s);
        if (refuse) return tl::make_unexpected(kavro_core::CoreError{"the model isn't here"});
        auto r = std::make_unique<Delay>(s);
        r->fail_at = fail_at;
        return r;
    }
    bool ready() const override { return !refuse; }
    // Linear interpolation to round(n × to / from) samples.
    std::optional<Channels> resampled(const Channels& x, std::uint32_t from, std::uint32_t to) const override {
        resamplings.emplace_back(from, to);
        if (resample_fails) return std::nullopt;
        Channels out;
        for (const Channel& c : x) {
            // Rounding to the nearest length lets a round trip keep its size: 44117 samples at
            // 44100 Hz become 48019 at 48000 Hz, and going back gives 44117.46, so 44117.
            const auto n = static_cast<std::size_t>(std::llround(static_cast<double>(c.size()) * to / from));
            Channel y(n);
            for (std::size_t i = 0; i < n; ++i) {
                // The output index is mapped back to a position in the input. Going from 44100 to
                // 48000, index 1 lies at 0.91875, so it takes 8 % of sample 0 and 92 % of sample
                // 1.
                const double t = static_cast<double>(i) * from / to;
                const auto k = static_cast<std::size_t>(t);
                const double f = t - static_cast<double>(k);
                // At the last input sample there is no right neighbour, so its own value is held;
                // past the end the input counts as 0.
                const float a = k < c.size() ? c[k] : 0.0f, b = k + 1 < c.size() ? c[k + 1] : a;
                y[i] = static_cast<float>(a + (b - a) * f);
            }
            out.push_back(std::move(y));
        }
        return out;
    }
};

TEST(RemoveNoise, RunsTheModelHopByHopAndRemovesItsLatency) {
    struct Case {
        const char* what;
        std::size_t channels, length;
        double strength;
        float scale;  // the stand-in's output scale: the attenuation limit / 100
    };
    // 1000 samples are two hops and 40 samples, so the caller has to pad the last hop, run on
    // until the delayed tail is out, and cut back to 1000. The 7-sample case is padding almost
    // throughout.
    const std::vector<Case> cases{
        {"mono, a whole number of hops", 1, 4800, 100, 1.0f},
        {"stereo, a part hop", 2, 1000, 50, 0.5f},
        {"shorter than one hop", 1, 7, 100, 1.0f},
        {"strength 250 limits at 100 dB", 1, 2000, 250, 1.0f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Channels x;
        // Each channel gets its own seed, so swapped or mixed channels would show.
        for (std::size_t k = 0; k < c.channels; ++k) x.push_back(noise_of(0.3, c.length, 7 + static_cast<int>(k)));
        Channels y = x;
        FakeHost host;
        ASSERT_TRUE(ai::remove_noise(&host, y, 48000, c.strength));
        // One runner serves all channels; a runner per channel would show up as two entries in the
        // stereo case.
        ASSERT_EQ(host.made.size(), 1u);
        EXPECT_EQ(host.made[0], ai::settings_for(c.channels, c.strength));
        EXPECT_EQ(host.made[0].channels, c.channels);
        EXPECT_EQ(host.made[0].attenuation_limit_db, std::min(c.strength, 100.0));
        EXPECT_TRUE(host.resamplings.empty());
        ASSERT_EQ(y.size(), x.size());
        for (std::size_t k = 0; k < x.size(); ++k) {
            ASSERT_EQ(y[k].size(), x[k].size());
            for (std::size_t i = 0; i < x[k].size(); ++i) ASSERT_EQ(y[k][i], x[k][i] * c.scale) << k << " " << i;
        }
    }
    const ai::RunnerSettings s = ai::settings_for(2, 40);
    // Pins the full set of runner settings, so a changed default has to be changed here on
    // purpose.
    EXPECT_EQ(s, (ai::RunnerSettings{2, 0.02, 40, -15, 35, 35, 1, 0}));
}

TEST(RemoveNoise, OtherRatesAreResampledBothWaysAndKeepTheirLength) {
    const double rate = 44100;
    // The extra 17 samples make the length an awkward one for the conversion, so a length that
    // isn't restored is noticed.
    Channels x{sine(440, 0.5, rate, 44100 + 17)};
    Channels y = x;
    FakeHost host;
    ASSERT_TRUE(ai::remove_noise(&host, y, 44099.5, 100));  // rounds half away from zero to 44,100
    EXPECT_EQ(host.resamplings, (std::vector<std::pair<std::uint32_t, std::uint32_t>>{{44100, 48000}, {48000, 44100}}));
    ASSERT_EQ(y[0].size(), x[0].size());
    // Two linear resamplings of a 440 Hz tone stay close to it.
    double err = 0;
    // Takes the largest deviation, not the mean, so a fault at either end of the channel counts in
    // full.
    for (std::size_t i = 0; i < x[0].size(); ++i) err = std::max(err, double(std::fabs(y[0][i] - x[0][i])));
    EXPECT_LT(err, 0.01);
}

TEST(RemoveNoise, EveryFailureLeavesTheChannelsUntouched) {
    const Channels x{noise_of(0.3, 5000), noise_of(0.3, 5000, 9)};
    struct Case {
        const char* what;
        std::function<void(FakeHost&)> set;
        Channels input;
        double rate;
    };
    // The third step fails after two hops have gone through, so results must not reach the
    // channels until the whole run has succeeded. The resampling case needs a rate other than
    // 48000, or the resampler would not be asked at all.
    const std::vector<Case> cases{
        {"no runner", [](FakeHost& h) { h.refuse = true; }, x, 48000},
        {"the third step fails", [](FakeHost& h) { h.fail_at = 2; }, x, 48000},
        {"resampling fails", [](FakeHost& h) { h.resample_fails = true; }, x, 32000},
        {"channels of differing length", [](FakeHost&) {}, Channels{x[0], Channel(4999, 0.1f)}, 48000},
        {"a rate that is no number", [](FakeHost&) {}, x, NAN},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        FakeHost host;
        c.set(host);
        Channels y = c.input;
        std::string why;
        // A failure also has to give its reason, which callers can show.
        EXPECT_FALSE(ai::remove_noise(&host, y, c.rate, 100, &why));
        EXPECT_FALSE(why.empty());
        EXPECT_EQ(y, c.input);
    }
    // Nothing to do is a success that changes nothing, even with no host.
    for (const double s : {0.0, -1.0, double(NAN), double(INFINITY)}) {
        Channels y = x;
        EXPECT_TRUE(ai::remove_noise(nullptr, y, 48000, s));
        EXPECT_EQ(y, x);
    }
    // One channel without samples and no channels at all both count as nothing to do.
    Channels empty{Channel{}}, none;
    EXPECT_TRUE(ai::remove_noise(nullptr, empty, 48000, 100));
    EXPECT_TRUE(ai::remove_noise(nullptr, none, 48000, 100));
}

TEST(ReduceNoiseAi, UsesTheInstalledModelAndSaysWhichRan) {
    const double rate = 48000;
    const Channels x = noisy_speech(rate, 0.01, 48000);
    // The test keeps its own handle on the shared host, so it can make the installed host refuse
    // later on.
    auto host = std::make_shared<FakeHost>();
    ai::use_runner_host(host);
    Channels y = x;
    EXPECT_TRUE(ai::model_ready());
    EXPECT_EQ(ai::reduce_noise_ai(y, std::nullopt, rate, 100), ai::Remover::Model);
    EXPECT_EQ(y, x);  // the stand-in at full strength gives its input back
    EXPECT_EQ(ai::last_remover(), (ai::RemoverNote{ai::Remover::Model, {}}));
    EXPECT_EQ(ai::remover_sentence(ai::last_remover()), "Noise removed by the neural noise-suppression model.");
    // The outlook, given before a run, must agree with what the run then reported, both here and
    // after the refusal below.
    EXPECT_EQ(ai::remover_outlook(), ai::last_remover());

    // When the runner cannot be made, the result is the spectral reducer's alone, and the note says why.
    host->refuse = true;
    EXPECT_FALSE(ai::model_ready());
    Channels z = x, spectral = x;
    EXPECT_EQ(ai::reduce_noise_ai(z, std::nullopt, rate, 60), ai::Remover::Spectral);
    reduce::reduce_noise(spectral, std::nullopt, rate, 60);
    EXPECT_EQ(z, spectral);
    // The host's error text becomes the reason, set into the sentence with a full stop added.
    EXPECT_EQ(ai::remover_sentence(ai::last_remover()),
              "Noise reduced by the spectral noise reducer, because the model isn't here.");
    EXPECT_EQ(ai::remover_outlook(), ai::last_remover());
    Channels w = x;
    // At strength 0 neither remover runs, and the result says so instead of naming the fallback.
    EXPECT_EQ(ai::reduce_noise_ai(w, std::nullopt, rate, 0), ai::Remover::None);
    // Uninstalls the host, so tests that run later in the same process find no model.
    ai::use_runner_host(nullptr);
    EXPECT_FALSE(ai::model_ready());
}

}  // namespace
}  // namespace kavro_core::sound::denoise
