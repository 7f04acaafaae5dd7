// Channel utilities: level, mute, per-channel volume, balance and pan, polarity, routing and the stereo tools.
#pragma once

#include "vellumrig_audio_dsp/effects/base.h"
#include "vellumrig_audio_dsp/smooth.h"

#include <array>
#include <cstdint>

namespace vellumrig_audio_dsp::effects::channel {

/// Gain of a level in dB: 0 at -96 dB or below.
[[nodiscard]] float level_gain(float db);

/// A level utility with one gliding gain on every channel: "amplify" (20 ms) or "mute" (5 ms fades).
template <bool MUTE>
class Level : public Effect<Level<MUTE>> {
  public:
    static constexpr std::string_view ID = MUTE ? "mute" : "amplify";
    static ParamTable table();

    Level(std::size_t channels, float sample_rate);
    void apply_params(bool snap);
    void reset() override { gain_.snap(); }
    void process(Channels channels) override;

  private:
    smooth::Smoothed gain_;
};
using Amplify = Level<false>;
using Mute = Level<true>;

/// "channel_volume": a gliding gain for each of the six surround slots.
class ChannelVolume : public Effect<ChannelVolume> {
  public:
    static constexpr std::string_view ID = "channel_volume";
    static ParamTable table();
    ChannelVolume(std::size_t channels, float sample_rate);
    void apply_params(bool snap);
    void reset() override;
    void process(Channels channels) override;

  private:
    std::array<smooth::Smoothed, 6> gains_;
};

/// "balance": balance or constant-power pan of the first two channels.
class Balance : public Effect<Balance> {
  public:
    static constexpr std::string_view ID = "balance";
    static ParamTable table();
    Balance(std::size_t channels, float sample_rate);
    void apply_params(bool snap);
    void reset() override;
    void process(Channels channels) override;

  private:
    smooth::Smoothed left_, right_, mono_;
};

/// "invert": flips the polarity of all channels, the left or the right.
class Invert : public Effect<Invert> {
  public:
    static constexpr std::string_view ID = "invert";
    static ParamTable table();
    Invert(std::size_t, float) : Effect(table()) {}
    void apply_params(bool) {}
    void reset() override {}
    void process(Channels channels) override;
};

enum class RouteKind : std::uint8_t { Swap, FillLeft, FillRight };

/// "swap_channels", "fill_left", "fill_right": routes between the first two channels; no parameters.
template <RouteKind KIND>
class Route : public Effect<Route<KIND>> {
  public:
    static constexpr std::string_view ID = KIND == RouteKind::Swap       ? "swap_channels"
                                           : KIND == RouteKind::FillLeft ? "fill_left"
                                                                         : "fill_right";
    static ParamTable table() { return {}; }
    Route(std::size_t, float) : Effect<Route<KIND>>(table()) {}
    void apply_params(bool) {}
    void reset() override {}
    void process(Channels channels) override;
};

/// "stereo_width": scales the side signal from 0 (mono) to 2.
class StereoWidth : public Effect<StereoWidth> {
  public:
    static constexpr std::string_view ID = "stereo_width";
    static ParamTable table();
    StereoWidth(std::size_t channels, float sample_rate);
    void apply_params(bool snap);
    void reset() override { width_.snap(); }
    void process(Channels channels) override;

  private:
    smooth::Smoothed width_;
};

/// "channel_mixer": a 2 x 2 matrix with polarity switches.
class ChannelMixer : public Effect<ChannelMixer> {
  public:
    static constexpr std::string_view ID = "channel_mixer";
    static ParamTable table();
    ChannelMixer(std::size_t channels, float sample_rate);
    void apply_params(bool snap);
    void reset() override;
    void process(Channels channels) override;

  private:
    std::array<smooth::Smoothed, 4> matrix_;  // l from l, l from r, r from l, r from r
};

/// "stereo_expander": places the centre and widens the side signal up to three times.
class StereoExpander : public Effect<StereoExpander> {
  public:
    static constexpr std::string_view ID = "stereo_expander";
    static ParamTable table();
    StereoExpander(std::size_t channels, float sample_rate);
    void apply_params(bool snap);
    void reset() override;
    void process(Channels channels) override;

  private:
    smooth::Smoothed left_mid_, right_mid_, expand_;
};

}  // namespace vellumrig_audio_dsp::effects::channel
