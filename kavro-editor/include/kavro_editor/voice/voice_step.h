// The voiceover step of a script-to-video run: the script planned into chunks, each voiced by ElevenLabs with the
// owner's key and voice settings, decoded, timed (by the service's character times, with the on-device word-timing
// model as a second opinion) and joined into one voiceover with its timed words and a line saying how the word
// times were made.
#pragma once

#include <kavro_core/json.h>
#include <kavro_core/lines.h>
#include <kavro_net/http.h>
#include <kavro_voice/emissions.h>
#include <kavro_voice/generate.h>

#include <tl/expected.hpp>

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace kavro_editor::voice {

/// The word-timing model, or none (the word times are then estimated). Called once per voiceover, on its thread.
using WordModel = std::function<std::unique_ptr<kavro_voice::emissions::RunModel>()>;

/// What the voice step works with.
struct VoiceDeps {
    std::shared_ptr<kavro_net::http::Http> transport;
    std::string eleven_key;                   ///< the owner's "elevenLabsApiKey"
    kavro_core::json::Value eleven_settings;  ///< the owner's ElevenLabs voice settings
    std::string eleven_base;                  ///< the service's base address (`elevenlabs::api_base()`)
    std::filesystem::path data_folder;        ///< the audio of each chunk passes through its "cache/voice"
    std::shared_ptr<std::atomic<bool>> stop;  ///< set by another thread to stop the step
    WordModel word_model;                     ///< none: no word-timing model
    std::string ai33_key;                     ///< the owner's "ai33ProApiKey"
    std::string ai33_base;                    ///< AI33 Pro's base address (`ai33::api_base()`)
    /// The waits of AI33 Pro's task loop; none: `Ai33Timing::real()`.
    std::optional<kavro_voice::ai33::Ai33Timing> ai33_timing;
};

/// The made voiceover.
struct Voiced {
    std::vector<kavro_core::lines::TimedWord> words;
    std::optional<std::string> detail;  ///< how the word times were made, when worth saying
    std::vector<float> samples;         ///< mono, `kavro_voice::generate::SAMPLE_RATE`
    double seconds = 0;
    std::vector<kavro_voice::generate::ChunkInfo> chunks;
};

/// Why the voice step failed: what went wrong, and the sentence that says it.
struct VoiceError {
    enum class Code : std::uint8_t {
        Settings,     ///< the owner's voice settings can't be read
        Service,      ///< the voice service refused or failed (its own sentence)
        Cancelled,    ///< the step was stopped
        EmptyScript,  ///< the script has nothing to voice
        NoSound,      ///< the recording or the service's audio has no sound
        Decode,       ///< the recording or the service's audio could not be decoded (the decoder's sentence)
        Files,        ///< the data folder's cache could not be written (the file system's sentence)
    };
    Code code = Code::Service;
    std::string sentence;
    bool operator==(const VoiceError&) const = default;
};

/// The voiceover library's failure sentence as a voice step's error.
[[nodiscard]] VoiceError voiceover_error(std::string sentence);

/// The most script characters (UTF-16 code units) one request speaks.
inline constexpr std::size_t CHUNK_CHARS = 2400;

/// Voices `script` (cut into `phrases`) with ElevenLabs; progress is (chunks done, chunks) on the calling thread.
/// The first chunk's failure, "The ElevenLabs voice settings can't be read.", or the cancel sentence.
[[nodiscard]] tl::expected<Voiced, VoiceError> voice_eleven(const VoiceDeps& deps, std::string_view script,
                                                            std::span<const kavro_core::lines::ScriptPhrase> phrases,
                                                            const kavro_voice::generate::Progress& progress);

/// Voices `script` with AI33 Pro, with the "voiceId" (empty when missing) and "speed" (1 when missing or not a
/// number) of `settings`; each chunk's words are timed by the service's transcript where it has one.
[[nodiscard]] tl::expected<Voiced, VoiceError> voice_ai33(const VoiceDeps& deps,
                                                          const kavro_core::json::Value& settings,
                                                          std::string_view script,
                                                          std::span<const kavro_core::lines::ScriptPhrase> phrases,
                                                          const kavro_voice::generate::Progress& progress);

/// Times `script`'s words in the owner's recording at `path` (decoded to mono at 44,100 Hz): "The recording has no
/// sound.", the decoder's sentence, or the cancel sentence.
[[nodiscard]] tl::expected<Voiced, VoiceError> voice_upload(const VoiceDeps& deps, const std::filesystem::path& path,
                                                            std::string_view script);

/// The line saying how an own recording's word times were made: "your recording · word times placed on this
/// computer", "… up to 1:15, estimated after that" or "… word times estimated", each with the reason in brackets.
[[nodiscard]] std::string upload_detail(const std::optional<std::string>& why, double length, double placed);

/// The audio bytes of one chunk as mono samples at 44,100 Hz, decoded from a file of their own in the data folder's
/// "cache/voice" (removed afterwards): the file system's or the decoder's sentence, or "The voice service's audio
/// has no sound.".
[[nodiscard]] tl::expected<std::vector<float>, VoiceError> decode_piece(const std::filesystem::path& data_folder,
                                                                        const std::string& bytes);

/// The line saying how a generated voice's word times were made ("word times placed on this computer for 2 parts
/// · word times estimated for 1 part (…)"); none when there is nothing to say.
[[nodiscard]] std::optional<std::string> voice_detail(bool ai33,
                                                      std::span<const kavro_voice::generate::ChunkInfo> chunks,
                                                      const std::optional<std::string>& why);

/// The word-timing model kept in the data folder's models, downloaded first when missing; none when it cannot be
/// had or opened (the word times are then estimated).
[[nodiscard]] std::unique_ptr<kavro_voice::emissions::RunModel> kept_word_model(
    const std::filesystem::path& data_folder, const std::shared_ptr<kavro_net::http::Http>& transport);

}  // namespace kavro_editor::voice
