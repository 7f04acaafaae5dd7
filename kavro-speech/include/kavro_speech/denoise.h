// Neural noise removal: the streaming noise-suppression network run hop by hop through ONNX Runtime, as the
// process's model runner of `kavro_core::sound::denoise::ai`. The network is kept as
// "deepfilternet3_streaming.onnx" in the "deepfilternet" folder of the data folder's models folder; it takes one
// channel's hop ("input_frame", its hop long), its own state ("states") and the attenuation limit in dB
// ("atten_lim_db"), and gives the cleaned hop ("enhanced_audio_frame") and the next state ("new_states").
#pragma once

#include <atomic>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>

#include "kavro_core/error.h"
#include "kavro_core/sound/denoise/ai.h"
#include "kavro_speech/error.h"
#include "kavro_speech/runtime.h"

namespace kavro_speech::denoise {

inline constexpr std::string_view MODEL_FOLDER = "deepfilternet";
inline constexpr std::string_view MODEL_FILE = "deepfilternet3_streaming.onnx";

/// Where the network is kept under `data_folder`.
[[nodiscard]] std::filesystem::path model_path(const std::filesystem::path& data_folder);

/// `channels` resampled from `from` to `to` samples per second (both positive) by a windowed-sinc filter; each
/// channel becomes round(length × to / from) samples long. A copy when the rates are equal.
[[nodiscard]] kavro_core::sound::Channels resample(const kavro_core::sound::Channels& channels, std::uint32_t from,
                                                   std::uint32_t to);

/// The runner host over the network kept under a data folder. The network is opened on the first call that needs
/// it (and again after its file changes, while it has not opened) and then kept for the life of the host; every
/// call gets its own runner with its own state, so calls on several threads run at once.
class ModelHost final : public kavro_core::sound::denoise::ai::RunnerHost {
  public:
    explicit ModelHost(std::filesystem::path data_folder);
    /// A host over a network opened elsewhere (tests).
    explicit ModelHost(Model model);

    [[nodiscard]] tl::expected<std::unique_ptr<kavro_core::sound::denoise::ai::Runner>, kavro_core::CoreError> runner(
        const kavro_core::sound::denoise::ai::RunnerSettings& settings) const override;
    [[nodiscard]] bool ready() const override;
    [[nodiscard]] std::optional<kavro_core::sound::Channels> resampled(const kavro_core::sound::Channels& channels,
                                                                       std::uint32_t from,
                                                                       std::uint32_t to) const override;

    /// The opened network and the facts its inputs declare (the runners share it).
    struct Network;

  private:
    [[nodiscard]] tl::expected<std::shared_ptr<const Network>, SpeechError> network() const;

    std::filesystem::path data_folder_;
    mutable std::mutex mutex_;
    mutable std::shared_ptr<const Network> network_;
    mutable std::string failed_;      ///< why the file last failed to open
    mutable std::string failed_key_;  ///< the file's size and time when it failed
    // What `ready` answers without the lock (the UI thread asks every frame while a load may hold it): whether
    // the network is open, and whether the file was there at the last look, taken at most once a second.
    mutable std::atomic<bool> opened_{false};
    mutable std::atomic<bool> file_seen_{false};
    mutable std::atomic<std::int64_t> looked_ms_{-1'000'000};
};

}  // namespace kavro_speech::denoise
