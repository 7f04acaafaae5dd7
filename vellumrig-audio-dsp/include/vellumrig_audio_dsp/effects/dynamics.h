// The broadband dynamics effects: compressor, expander/gate and the look-ahead limiter. All three detect over
// every channel at once and apply one gain to all of them.
#pragma once

#include "vellumrig_audio_dsp/effects/base.h"
#include "vellumrig_audio_dsp/oversample.h"
#include "vellumrig_audio_dsp/smooth.h"

#include <cstdint>
#include <utility>
#include <vector>

namespace vellumrig_audio_dsp::effects::dynamics {

/// The static curve of a compressor with a soft knee: output level in dB for an input level `v_db`.
[[nodiscard]] float compressor_curve(float v_db, float threshold_db, float ratio, float knee_db);

/// "compressor": peak or RMS detector, soft knee, attack and release on the dB gain, make-up gain.
class Compressor : public Effect<Compressor> {
  public:
    static constexpr std::string_view ID = "compressor";
    static ParamTable table();

    Compressor(std::size_t channels, float sample_rate);
    void apply_params(bool snap);
    void reset() override;
    void process(Channels channels) override;
    [[nodiscard]] std::optional<float> transfer_db(std::uint32_t band, float input_db) const override;

  private:
    smooth::Smoothed makeup_;
    float sample_rate_;
    float threshold_ = 0, ratio_ = 1, knee_ = 0, attack_ = 0, release_ = 0;
    float rms_coefficient_;
    float rms_state_ = 0, gain_db_ = 0;
    bool rms_ = false;
};

/// "gate": a downward expander with a floor of `range` dB and a hold time.
class Gate : public Effect<Gate> {
  public:
    static constexpr std::string_view ID = "gate";
    static ParamTable table();

    Gate(std::size_t channels, float sample_rate);
    void apply_params(bool snap);
    void reset() override;
    void process(Channels channels) override;
    [[nodiscard]] std::optional<float> transfer_db(std::uint32_t band, float input_db) const override;

  private:
    float sample_rate_;
    float threshold_ = 0, ratio_ = 1, range_ = 0, attack_ = 0, release_ = 0;
    std::uint32_t hold_samples_ = 0, hold_left_ = 0;
    float gain_db_ = 0;
};

/// "limiter": a 5 ms look-ahead brick-wall limiter with an optional true-peak detector; its latency is the
/// look-ahead plus the 8 samples of the detector's interpolator.
class Limiter : public Effect<Limiter> {
  public:
    static constexpr std::string_view ID = "limiter";
    static ParamTable table();

    Limiter(std::size_t channels, float sample_rate);
    void apply_params(bool snap);
    void reset() override;
    void process(Channels channels) override;
    [[nodiscard]] std::uint32_t latency() const override { return lookahead_ + DETECTOR_DELAY; }

  private:
    static constexpr std::uint32_t DETECTOR_DELAY = 8;
    /// Frames whose input gains and true peaks are worked out ahead of the gain loop, in one pass per channel.
    static constexpr std::size_t CHUNK = 512;

    oversample::PolyphaseBank oversampler_;
    std::vector<oversample::Interpolator> histories_;
    std::vector<std::vector<float>> lines_;
    // The sliding-minimum queue as a fixed ring (it never holds more than lookahead + 2 entries).
    std::vector<std::pair<std::uint64_t, float>> queue_;
    std::size_t queue_head_ = 0, queue_size_ = 0;
    std::vector<float> gains_;
    std::vector<float> chunk_gain_, chunk_scaled_, chunk_scratch_;
    std::vector<std::vector<float>> chunk_peaks_;  ///< per channel
    smooth::Smoothed input_gain_;
    std::uint32_t lookahead_;
    std::size_t write_pos_ = 0, ring_pos_ = 0;
    double ring_sum_;
    std::uint64_t counter_ = 0;
    float sample_rate_;
    float ceiling_ = 1, release_ = 0, envelope_ = 1;
    bool true_peak_ = true;
};

}  // namespace vellumrig_audio_dsp::effects::dynamics
