// The SDL sound output on SDL's dummy driver, which takes samples at the device's rate and plays nothing.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <thread>

#include "kavro_os/audio.h"

using namespace std::chrono_literals;

TEST(AudioOutput, TheDummyDeviceCallsTheRenderFunctionAtItsRate) {
    ::setenv("SDL_AUDIODRIVER", "dummy", 1);
    auto output = kavro_os::audio::system_output();
    std::atomic<std::uint64_t> samples{0};
    std::atomic<int> seen_channels{0};
    auto stream = output->open(std::string("no such device"), [&](std::span<float> out, int channels) {
        std::fill(out.begin(), out.end(), 0.0F);
        samples += out.size();
        seen_channels = channels;
    });
    ASSERT_TRUE(stream.has_value()) << stream.error().message;
    const auto format = (*stream)->format();
    EXPECT_GT(format.rate, 0u);
    EXPECT_GT(format.channels, 0);
    EXPECT_EQ((*stream)->device(), "") << "an unknown name plays on the default output";
    EXPECT_FALSE((*stream)->lost());

    const auto give_up = std::chrono::steady_clock::now() + 20s;
    while (samples.load() < 4096 && std::chrono::steady_clock::now() < give_up) {
        std::this_thread::sleep_for(1ms);
    }
    EXPECT_GE(samples.load(), 4096u);
    EXPECT_EQ(seen_channels.load(), format.channels);
    stream->reset();  // closing waits for a running callback; none comes after
}
