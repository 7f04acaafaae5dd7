#include "kavro_speech/denoise.h"

#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <numbers>
#include <thread>

#include "kavro_os/folders.h"
#include "support.h"

namespace kavro_speech::denoise {
namespace {

namespace fs = std::filesystem;
namespace ai = kavro_core::sound::denoise::ai;
using kavro_core::sound::Channel;
using kavro_core::sound::Channels;

Channel noise(std::size_t n, std::uint32_t seed) {
    Channel out(n);
    for (float& v : out) {
        seed = seed * 1664525u + 1013904223u;
        v = static_cast<float>(0.5 * (static_cast<double>(seed >> 8) / 8388608.0 - 1.0));
    }
    return out;
}

Channel sine(double f, double rate, std::size_t n) {
    Channel out(n);
    for (std::size_t i = 0; i < n; ++i)
        out[i] = static_cast<float>(0.5 * std::sin(2 * std::numbers::pi * f * static_cast<double>(i) / rate));
    return out;
}

// The model is opened here and moved in, so this host needs no data folder.
ModelHost stand_in() {
    auto model = Model::from_file(testing::test_model("denoise_delay"), {1, DevicePolicy::PreferCpu});
    EXPECT_TRUE(model) << model.error();
    return ModelHost(std::move(*model));
}

// Through the real runtime and the stand-in network (a pure delay by the network's latency, scaled by the
// attenuation limit / 100), the channels must come back exactly: every hop fed in order, each channel with its
// own state, the latency cut off and the limit handed over.
TEST(DenoiseModel, RunsEveryChannelHopByHopWithItsOwnState) {
    const ModelHost host = stand_in();
    struct Case {
        std::size_t channels, length;
        double strength;
        float scale;
    };
    // Strength 50 must halve the sound, and 300 must act like 100. The odd lengths, 12345 and 100,
    // must come back uncut and unpadded.
    for (const Case& c : {Case{1, 48000, 100, 1.0f}, Case{2, 12345, 50, 0.5f}, Case{2, 100, 300, 1.0f}}) {
        SCOPED_TRACE(::testing::Message() << c.channels << " × " << c.length << " at " << c.strength);
        Channels x;
        for (std::size_t k = 0; k < c.channels; ++k) x.push_back(noise(c.length, 11 + static_cast<std::uint32_t>(k)));
        Channels y = x;
        std::string why;
        ASSERT_TRUE(ai::remove_noise(&host, y, 48000, c.strength, &why)) << why;
        ASSERT_EQ(y.size(), x.size());
        for (std::size_t k = 0; k < x.size(); ++k) {
            ASSERT_EQ(y[k].size(), x[k].size());
            // Exact comparison is possible because scaling these samples by 1 or 0.5 loses no bits
            // in a float.
            for (std::size_t i = 0; i < x[k].size(); ++i) ASSERT_EQ(y[k][i], x[k][i] * c.scale) << k << " " << i;
        }
    }
}

TEST(DenoiseModel, OtherRatesComeBackAtTheirLengthThroughTwoResamplings) {
    const ModelHost host = stand_in();
    for (const double rate : {44100.0, 16000.0}) {
        SCOPED_TRACE(rate);
        // Three samples past a full second, 44103 or 16003, so that the length must survive the
        // rounding of both rate changes.
        const Channels x{sine(440, rate, static_cast<std::size_t>(rate) + 3)};
        Channels y = x;
        ASSERT_TRUE(ai::remove_noise(&host, y, rate, 100));
        ASSERT_EQ(y[0].size(), x[0].size());
        double err = 0;
        // The first and last 200 samples count for the length but not for the error. Adding 200 to
        // i, not taking it from the size, avoids unsigned wrap-around.
        for (std::size_t i = 200; i + 200 < x[0].size(); ++i) err = std::max(err, double(std::fabs(y[0][i] - x[0][i])));
        EXPECT_LT(err, 1e-3);
    }
}

TEST(DenoiseModel, CallsOnSeveralThreadsKeepTheirOwnState) {
    const ModelHost host = stand_in();
    std::vector<Channels> inputs, outputs;
    for (std::uint32_t t = 0; t < 4; ++t) inputs.push_back({noise(20000 + 480 * t, 100 + t)});
    outputs = inputs;
    {
        // Leaving this block joins the threads, so the comparison below sees finished outputs.
        // Each thread writes its own element, hence no lock.
        std::vector<std::jthread> threads;
        for (std::size_t t = 0; t < inputs.size(); ++t)
            threads.emplace_back([&, t] { EXPECT_TRUE(ai::remove_noise(&host, outputs[t], 48000, 100)); });
    }
    EXPECT_EQ(outputs, inputs);
}

TEST(Resample, KeepsTonesBelowTheLowerNyquistAndRemovesThoseAbove) {
    // Measures the amplitude of one frequency by correlating with its cosine and sine, so the
    // phase does not matter. A thousand samples are dropped at each end, which is why the divisor
    // is the size less 2000.
    const auto level = [](const Channel& c, double f, double rate) {
        double re = 0, im = 0;
        for (std::size_t i = 1000; i + 1000 < c.size(); ++i) {
            const double p = 2 * std::numbers::pi * f * static_cast<double>(i) / rate;
            re += c[i] * std::cos(p), im += c[i] * std::sin(p);
        }
        return 2 * std::hypot(re, im) / static_cast<double>(c.size() - 2000);
    };
    struct Case {
        std::uint32_t from, to;
        double tone, want;  // the tone's amplitude after (0.5 in)
    };
    for (const Case& c : {Case{48000, 44100, 1000, 0.5}, Case{44100, 48000, 15000, 0.5}, Case{48000, 16000, 6000, 0.5},
                          Case{48000, 32000, 20000, 0}, Case{48000, 16000, 12000, 0}}) {
        SCOPED_TRACE(::testing::Message() << c.tone << " Hz from " << c.from << " to " << c.to);
        // One second of sound goes in, so the output must hold exactly as many samples as its
        // rate.
        const Channels y = resample({sine(c.tone, c.from, c.from)}, c.from, c.to);
        ASSERT_EQ(y[0].size(), c.to);
        if (c.want > 0) {
            EXPECT_NEAR(level(y[0], c.tone, c.to), c.want, 0.005);
        } else {
            // Above the new Nyquist frequency the tone must not fold back in: nothing at its alias.
            double energy = 0;
            for (float v : y[0]) energy += double(v) * v;
            // 0.125 is the mean square of the input tone, 0.5² / 2. What is left at all
            // frequencies together must be 40 dB lower, a mean square under 0.0000125.
            EXPECT_LT(10 * std::log10(energy / static_cast<double>(y[0].size()) / 0.125), -40);
        }
    }
    const Channels two{Channel(7, 0.25f), Channel(7, 0.25f)};
    EXPECT_EQ(resample(two, 48000, 48000), two);
    EXPECT_EQ(resample(two, 48000, 96000)[1].size(), 14u);
}

TEST(DenoiseModel, TheKeptFileIsFoundOrTheUserIsToldWhereItGoes) {
    const fs::path data = kavro_os::folders::fresh_temp_dir("kavro-denoise");
    const ModelHost host(data);
    EXPECT_FALSE(host.ready());
    const auto missing = host.runner(ai::settings_for(1, 100));
    ASSERT_FALSE(missing);
    EXPECT_EQ(missing.error().message,
              "the noise-suppression model isn't on this computer (put deepfilternet3_streaming.onnx "
              "in " +
                  (data / "models" / "deepfilternet").string() + ")");
    EXPECT_TRUE(fs::is_directory(data / "models" / "deepfilternet"));

    // A file that is no network, then a network of the wrong kind: said, and the channels left alone.
    { std::ofstream(model_path(data)) << "not a network"; }
    // The same host is asked again after its earlier failure, so it must look at the folder anew.
    const auto junk = host.runner(ai::settings_for(1, 100));
    ASSERT_FALSE(junk);
    EXPECT_NE(junk.error().message.find("could not be opened"), std::string::npos) << junk.error().message;
    fs::copy_file(testing::test_model("upscale_nearest"), model_path(data), fs::copy_options::overwrite_existing);
    Channels x{noise(4800, 5)}, y = x;
    std::string why;
    EXPECT_FALSE(ai::remove_noise(&host, y, 48000, 100, &why));
    EXPECT_NE(why.find("lacks the fixed-size inputs"), std::string::npos) << why;
    EXPECT_EQ(y, x);

    // Once the right network is put there it opens without a restart and stays open.
    fs::copy_file(testing::test_model("denoise_delay"), model_path(data), fs::copy_options::overwrite_existing);
    EXPECT_TRUE(ModelHost(data).ready()) << "a host that has not opened it yet sees the file";
    ASSERT_TRUE(ai::remove_noise(&host, y, 48000, 100, &why)) << why;
    EXPECT_EQ(y, x);
    // With the folder gone, the checks below can pass only if the host still holds the network it
    // opened.
    fs::remove_all(data);
    EXPECT_TRUE(host.ready());
    EXPECT_TRUE(ai::remove_noise(&host, y, 48000, 100));
}

}  // namespace
}  // namespace kavro_speech::denoise
