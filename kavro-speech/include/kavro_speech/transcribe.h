// On-device speech recognition: mono 16 kHz speech turned into timed words by a whisper speech model kept as a
// ggml file ("ggml-base-q5_1.bin" for Fast, "ggml-small-q5_1.bin" for Better, in the "whisper" folder of the data
// folder's models folder). Runs on the caller's thread; several calls may run at once, each on its own model.
#pragma once

#include <atomic>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include <tl/expected.hpp>

#include "kavro_speech/error.h"

namespace kavro_speech {

/// The sample rate recognition takes.
inline constexpr std::uint32_t SPEECH_RATE = 16000;

/// One recognised word: its text and its start and end in seconds from the first sample.
struct Word {
    std::string text;
    double start = 0;
    double end = 0;
    bool operator==(const Word&) const = default;
};

/// What was heard: the detected (or requested) language code, such as "en", and the words in speaking order.
struct Heard {
    std::string language;
    std::vector<Word> words;
    bool operator==(const Heard&) const = default;
};

/// A speech model descriptor: the quality's label, its file name, its folder under the models folder and the size
/// of the published file in bytes.
struct SpeechModel {
    std::string_view label;
    std::string_view file;
    std::string_view folder;
    std::uint64_t size = 0;
};

/// The model of each quality: 0 Fast, 1 Better (any other value counts as Better).
[[nodiscard]] const SpeechModel& speech_model(std::uint8_t quality);

/// Where `model` is kept under the application's data folder: models/{folder}/{file}.
[[nodiscard]] std::filesystem::path speech_model_file(const std::filesystem::path& data_folder,
                                                      const SpeechModel& model);

/// The model file at `path` when it is a regular file there; the sentence that says where to put it otherwise.
[[nodiscard]] tl::expected<std::filesystem::path, SpeechError> kept_model(const std::filesystem::path& path);

/// The structure check of the whole model file at `path` (bounded, a regular file only), as recognition runs it
/// before it reads the file: the short phrase saying why the file can't be used otherwise ("this speech model is
/// damaged", …). Blocks while it reads the file: for a worker thread.
[[nodiscard]] tl::expected<void, SpeechError> check_model_file(const std::filesystem::path& path);

/// Whether the first bytes of a file (at least `MODEL_HEADER_BYTES` of them) open a whisper model this build
/// loads: the ggml magic and sizes within what any published model uses. The sentence saying why not, otherwise.
inline constexpr std::size_t MODEL_HEADER_BYTES = 48;
[[nodiscard]] tl::expected<void, SpeechError> check_model_header(std::span<const std::uint8_t> head);

/// Recognition threads of `cores` usable processors: one left free, at least 1 and at most 8; 1 when the count is
/// unknown.
[[nodiscard]] int speech_threads(std::optional<unsigned> cores);

/// One segment as the recogniser gives it: text and times in seconds, possibly blank, out of order or past the end.
struct RawWord {
    std::string_view text;
    double start = 0;
    double end = 0;
};

/// The words of recognised segments in a clip of `seconds`: texts trimmed of white space (blank ones left out),
/// times held inside 0…`seconds`, each start no earlier than the start before it and each end no earlier than
/// its own start.
[[nodiscard]] std::vector<Word> words_of(std::span<const RawWord> raw, double seconds);

/// Called with the whole percent done, 0 to 100, on the recognising thread.
using PercentFn = std::function<void(int)>;

/// Recognises `samples` (mono, `SPEECH_RATE`) with the whisper model file at `model`: greedy decoding, the
/// language `language` (none: detected), words timed one by one, on `speech_threads` of the processors this
/// process may use. `stop` is read
/// between steps of the work; once set the call ends early with "stopped". A failure is a plain text (the model
/// file unreadable or not a model, the recogniser failing). No samples, or under 0.1 s of them, give no words.
[[nodiscard]] tl::expected<Heard, SpeechError> transcribe_on(const std::filesystem::path& model,
                                                             std::span<const float> samples,
                                                             std::optional<std::string_view> language,
                                                             const PercentFn& progress, const std::atomic<bool>& stop);

}  // namespace kavro_speech
