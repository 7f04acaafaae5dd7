// Noise removal by a neural noise-suppression model, with the spectral reducer when the model cannot run.
//
// The model itself runs outside this library: a `RunnerHost` (one per process, installed at start by the
// application) makes a runner per call from the process's model, and resamples. Without a host, or when any part
// of the model path fails, `reduce_noise_ai` cleans with the spectral reducer and says so through `last_remover`.
#pragma once

#include "kavro_core/sound/denoise/reduce.h"

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>

#include <tl/expected.hpp>

#include "kavro_core/error.h"

namespace kavro_core::sound::denoise::ai {

/// The rate the model works at.
inline constexpr std::uint32_t MODEL_RATE = 48'000;

/// The settings handed to the runner for each call. Apart from the attenuation limit (the most the model may take
/// away, in dB) the figures are the model's own and are passed on as they stand.
struct RunnerSettings {
    std::size_t channels = 1;
    double post_filter_beta = 0.02;
    double attenuation_limit_db = 100;
    double min_db_threshold = -15;
    double max_db_erb_threshold = 35;
    double max_db_df_threshold = 35;
    std::uint8_t reduce_mask = 1;
    std::uint8_t mode = 0;
    bool operator==(const RunnerSettings&) const = default;
};

/// The runner's framing: it takes `hop` samples per step, analyses `window` samples and looks `lookahead` hops
/// ahead, so its output lags its input by `latency()` samples.
struct Framing {
    std::size_t hop = 0;
    std::size_t window = 0;
    std::size_t lookahead = 0;
    [[nodiscard]] std::size_t latency() const { return window + hop * lookahead - hop; }
};

/// One call's runner: its own state over the process's model. Used by one thread.
class Runner {
  public:
    virtual ~Runner() = default;
    [[nodiscard]] virtual Framing framing() const = 0;
    /// One hop: `input` and `output` are channels × hop samples, channel after channel. False when the step failed.
    [[nodiscard]] virtual bool step(std::span<const float> input, std::span<float> output) = 0;
};

/// The process's model and resampler. Shared by every thread.
class RunnerHost {
  public:
    virtual ~RunnerHost() = default;
    /// A runner for one call, or the sentence saying why there is none (the model is missing or failed to load).
    [[nodiscard]] virtual tl::expected<std::unique_ptr<Runner>, CoreError> runner(
        const RunnerSettings& settings) const = 0;
    /// Whether a runner can be made now (the model is in place), without loading it.
    [[nodiscard]] virtual bool ready() const = 0;
    /// `channels` resampled from `from` to `to` samples per second (both positive); none when it failed.
    [[nodiscard]] virtual std::optional<Channels> resampled(const Channels& channels, std::uint32_t from,
                                                            std::uint32_t to) const = 0;
};

/// Installs the process's host (none: the spectral reducer only). Any thread; calls already running keep theirs.
void use_runner_host(std::shared_ptr<const RunnerHost> host);
/// The installed host; none before `use_runner_host`.
[[nodiscard]] std::shared_ptr<const RunnerHost> runner_host();

/// Whether a host is installed and its model is in place: what the next cleaning will most likely use.
[[nodiscard]] bool model_ready();

/// The runner settings of one call over `channels` at `strength` (the attenuation limit is min(strength, 100)).
[[nodiscard]] RunnerSettings settings_for(std::size_t channels, double strength);

/// Runs the noise-suppression model over the channels in place: true when they were processed or there was
/// nothing to do, false when the model could not run (the channels are then untouched).
[[nodiscard]] bool remove_noise(Channels& channels, double sample_rate, double strength);
/// The same through `host` (none: false whenever there is work to do); `why` receives the reason of a false.
[[nodiscard]] bool remove_noise(const RunnerHost* host, Channels& channels, double sample_rate, double strength,
                                std::string* why = nullptr);

/// Which remover cleaned the sound.
enum class Remover { None, Model, Spectral };

/// What the last `reduce_noise_ai` of the process did, for telling the user.
struct RemoverNote {
    Remover remover = Remover::None;
    std::string why;  ///< with `Spectral`: why the model did not run
    bool operator==(const RemoverNote&) const = default;
};

/// `remove_noise`, or the spectral reducer on the untouched channels when the model cannot run. Returns which one
/// cleaned the channels (None when there was nothing to do) and keeps it as the process's `last_remover`.
Remover reduce_noise_ai(Channels& channels, const std::optional<reduce::SpeechSpans>& speech, double sample_rate,
                        double strength);

/// What the process's last cleaning with work to do used; `Remover::None` before any.
[[nodiscard]] RemoverNote last_remover();

/// What the next cleaning will use: the model when it is in place, else the spectral reducer with the reason the
/// last cleaning gave (or a general one before any).
[[nodiscard]] RemoverNote remover_outlook();

/// The sentence telling the user which remover cleaned the sound; empty for `Remover::None`.
[[nodiscard]] std::string remover_sentence(const RemoverNote& note);

}  // namespace kavro_core::sound::denoise::ai
