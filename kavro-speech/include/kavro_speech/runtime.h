// The on-device model runtime: every model runs in ONNX Runtime inside one environment for the whole process.
// A `Model` is one session on one network, opened from bytes in memory or from a file, with the thread count and
// execution-device policy its runner asks for. Errors are plain texts for the feature that called to turn into
// its own sentence; a failure of the runtime never ends the program.
#pragma once

#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include <tl/expected.hpp>

#include "kavro_speech/error.h"

namespace kavro_speech {

/// The runtime's automatic choice of execution device for a session.
enum class DevicePolicy { MaxEfficiency, PreferCpu, MaxPerformance };

/// How a runner's session is opened.
struct SessionSettings {
    int threads = 1;                                    ///< intra-op threads
    DevicePolicy policy = DevicePolicy::MaxEfficiency;  ///< every session starts at maximum efficiency
};

/// The number of online logical processors the system reports; none when the query fails or reports 0.
[[nodiscard]] std::optional<unsigned> online_cores();

/// Threads of a file-based runner: the cores, at most `cap`; `unknown` when the count is unknown.
[[nodiscard]] int threads_up_to(std::optional<unsigned> cores, int cap = 8, int unknown = 4);

/// Threads of the matting runner: one core left free, at least 1 and at most 6; 1 when the count is unknown.
[[nodiscard]] int matting_threads(std::optional<unsigned> cores);

/// The process's runtime environment, created once (named "kavro", telemetry off) by the first caller on any thread;
/// its creation's error text, kept for the life of the process and never retried.
[[nodiscard]] tl::expected<void, SpeechError> runtime_ready();

/// One named input tensor of 32-bit floats.
struct FloatInput {
    std::string_view name;
    std::vector<std::int64_t> shape;
    std::span<const float> values;  ///< exactly the product of `shape`
};

/// One named input tensor of 64-bit integers.
struct IntInput {
    std::string_view name;
    std::vector<std::int64_t> shape;
    std::span<const std::int64_t> values;
};

/// The largest network file opened: the largest network this program runs is 166 MB.
inline constexpr std::uint64_t MAX_MODEL_BYTES = std::uint64_t{1} << 30;

/// One session on one network. Used by one caller at a time; released with the value.
class Model {
  public:
    /// Opens the network in `bytes` (held only while opening).
    [[nodiscard]] static tl::expected<Model, SpeechError> from_bytes(std::span<const std::uint8_t> bytes,
                                                                     const SessionSettings& settings);
    /// Opens the network in the file at `path`: a regular file of at most `MAX_MODEL_BYTES`, read whole (anything
    /// else, a FIFO or a device among them, is refused without waiting on it).
    [[nodiscard]] static tl::expected<Model, SpeechError> from_file(const std::filesystem::path& path,
                                                                    const SessionSettings& settings);

    Model(Model&&) noexcept;
    Model& operator=(Model&&) noexcept;
    ~Model();

    /// Runs the network on one input and reads the output `output` as 32-bit floats (an output with a negative
    /// dimension reads as empty).
    [[nodiscard]] tl::expected<std::vector<float>, SpeechError> run(const FloatInput& input,
                                                                    std::string_view output) const;
    [[nodiscard]] tl::expected<std::vector<float>, SpeechError> run(const IntInput& input,
                                                                    std::string_view output) const;
    /// Runs the network on several inputs and reads the outputs named in `outputs`, in that order, as 32-bit floats.
    /// Several threads may run one model at once (the runtime allows it); each call has its own tensors.
    [[nodiscard]] tl::expected<std::vector<std::vector<float>>, SpeechError> run(
        std::span<const FloatInput> inputs, std::span<const std::string_view> outputs) const;

    /// The dimensions the network declares for its input `name` (−1 for a free one); none without such an input.
    [[nodiscard]] std::optional<std::vector<std::int64_t>> input_shape(std::string_view name) const;

    /// The names of the network's inputs and outputs, in the network's order.
    [[nodiscard]] std::vector<std::string> input_names() const;
    [[nodiscard]] std::vector<std::string> output_names() const;

  private:
    struct Impl;
    explicit Model(std::unique_ptr<Impl> impl);
    std::unique_ptr<Impl> impl_;
};

}  // namespace kavro_speech
