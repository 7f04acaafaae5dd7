// The echo delay and the algorithmic reverb (eight damped lines through a Householder feedback matrix); the
// reverb is also the engine inside the surround reverb and the mastering chain.
#pragma once

#include "vellumrig_audio_dsp/effects/base.h"
#include "vellumrig_audio_dsp/effects/util.h"
#include "vellumrig_audio_dsp/smooth.h"

#include <array>
#include <vector>

namespace vellumrig_audio_dsp::effects::time {

/// "delay": an echo of up to 4 s, set in ms or as a note length at a tempo, with feedback.
class Delay : public Effect<Delay> {
  public:
    static constexpr std::string_view ID = "delay";
    static ParamTable table();

    Delay(std::size_t channels, float sample_rate);
    void apply_params(bool snap);
    void reset() override;
    void process(Channels channels) override;

  private:
    std::vector<util::DelayLine> lines_;
    smooth::Smoothed delay_samples_, feedback_, mix_;
    float sample_rate_;
};

/// The reverb's stereo output of one frame.
struct Wet {
    float left = 0, right = 0;
};

/// "reverb": eight damped delay lines in a feedback network whose gains give the set RT60.
class Reverb : public Effect<Reverb> {
  public:
    static constexpr std::string_view ID = "reverb";
    static ParamTable table();
    static constexpr std::size_t LINES = 8;

    Reverb(std::size_t channels, float sample_rate);
    void apply_params(bool snap);
    void reset() override;
    void process(Channels channels) override;

    /// Runs one frame of mono input through the network (every glide ticks once) and gives its wet pair and the
    /// current wet share. For the effects that hold a reverb as their engine.
    Wet step(float mono, float& mix);

  private:
    void update_gains();

    std::array<util::DelayLine, LINES> lines_;
    util::DelayLine predelay_buf_;
    std::array<smooth::Smoothed, LINES> line_len_;
    std::array<float, LINES> damp_state_{}, gains_{};
    smooth::Smoothed damping_, decay_, mix_, predelay_;
    float sample_rate_;
    std::array<float, LINES + 1> gain_cache_{};
    std::uint32_t refresh_count_ = 0;
};

}  // namespace vellumrig_audio_dsp::effects::time
