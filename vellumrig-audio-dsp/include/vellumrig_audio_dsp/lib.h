// The effect interface: parameter tables, stored parameter values and the abstract effect.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string_view>
#include <vector>

namespace vellumrig_audio_dsp {

/// What a parameter's value means; the kinds above `Pan` are made whole when stored.
enum class Unit : std::uint8_t {
    None,
    Db,
    Hz,
    Ms,
    Seconds,
    Percent,
    Q,
    Ratio,
    Semitones,
    Bpm,
    Pan,
    Toggle,
    Choice,
};

/// How the registry groups effects.
enum class Category : std::uint8_t {
    Filter,
    Dynamics,
    Time,
    Channel,
    Restoration,
    Pitch,
    Modulation,
    Reverb,
    Special,
};

/// One row of an effect's static parameter table.
struct ParamSpec {
    std::string_view id;
    std::string_view label;
    std::span<const std::string_view> options;  ///< labels of a choice, in value order
    float min = 0;
    float max = 0;
    float default_value = 0;
    Unit unit = Unit::None;
    bool log_scale = false;  ///< shown and dragged on a logarithmic scale
};

using ParamTable = std::span<const ParamSpec>;

/// The stored values of one effect, one per table row, starting at the defaults.
struct ParamValues {
    std::vector<float> values;
    ParamTable specs;

    explicit ParamValues(ParamTable table);

    /// Stores a value: NaN stores the row's default, anything else is clamped, and on/off and choice values are
    /// rounded to whole numbers (halves away from zero). False for an id the table does not have.
    bool set(std::string_view id, float value);
    /// The stored value of the first row with this id; 0 when there is none.
    [[nodiscard]] float get(std::string_view id) const;
    /// The stored value of the row with this id; none when there is none.
    [[nodiscard]] std::optional<float> find(std::string_view id) const;
};

/// Mutable planar channel runs handed to `process`.
using Channels = std::span<const std::span<float>>;

/// An audio effect: built for one sample rate, set by parameter id, run in place over planar channel runs.
/// One thread at a time.
class AudioEffect {
  public:
    virtual ~AudioEffect() = default;

    /// The registry id of the effect.
    [[nodiscard]] virtual std::string_view id() const = 0;
    [[nodiscard]] virtual ParamTable params() const = 0;
    /// Stores a value (see `ParamValues::set`) and starts gliding towards it; false for an unknown id.
    virtual bool set_param(std::string_view id, float value) = 0;
    /// The stored value; none for an unknown id.
    [[nodiscard]] virtual std::optional<float> param(std::string_view id) const = 0;
    /// Forgets the signal history and ends the glides; parameter values are kept.
    virtual void reset() = 0;
    /// Processes the frames of the shortest run in place; later samples of longer runs are left alone.
    virtual void process(Channels channels) = 0;
    /// Samples by which `process` delays the signal.
    [[nodiscard]] virtual std::uint32_t latency() const { return 0; }
    /// Gain in dB the target settings apply to a steady sine of `frequency_hz`; none when the effect has no
    /// response curve.
    [[nodiscard]] virtual std::optional<double> response_db(double frequency_hz) const {
        (void)frequency_hz;
        return std::nullopt;
    }
    /// Output level in dB of the static gain curve of `band` for a steady input level; none when there is none.
    [[nodiscard]] virtual std::optional<float> transfer_db(std::uint32_t band, float input_db) const {
        (void)band;
        (void)input_db;
        return std::nullopt;
    }
};

/// Rounds to the nearest whole number, halves away from zero, as a count of ticks or samples; negative gives 0.
[[nodiscard]] std::uint32_t ramp_ticks(float sample_rate, float ms);

}  // namespace vellumrig_audio_dsp
