// A voiceover from planned chunks: each chunk voiced by a speech service on a worker (two at a time), its audio
// decoded, its words timed from the service's own timing data and all chunks joined in script order into one
// stream of samples and one list of timed words.
#pragma once

#include <kavro_voice/ai33.h>
#include <kavro_voice/align.h>
#include <kavro_voice/chunks.h>
#include <kavro_voice/elevenlabs.h>
#include <kavro_voice/transcript.h>

#include "kavro_voice/error.h"

#include <tl/expected.hpp>

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

namespace kavro_voice::generate {

/// Samples per second of every generated voiceover.
inline constexpr std::uint32_t SAMPLE_RATE = 44100;

/// The synthesized audio of one chunk, by the service that spoke it.
using Spoken = std::variant<elevenlabs::Speech, ai33::Ai33Speech>;

/// The facts of one voiced chunk.
struct ChunkInfo {
    /// where its timing data came from ("alignment", "normalized_alignment", "transcript")
    std::string source;
    /// the method that placed its words ("direct", "words", "proportional", "transcript", "aligned")
    std::string mapping;
    /// "voice" (times from the service's characters), "transcript" (from its word transcript), "estimated" or
    /// "aligned" (the model's)
    std::string timing;
    std::size_t index = 0;
    double seconds = 0;  ///< length of its decoded audio

    bool operator==(const ChunkInfo&) const = default;
};

/// A whole voiceover.
struct Voiceover {
    std::vector<float> samples;  ///< mono, the chunks' samples one after the other
    std::uint32_t sample_rate = SAMPLE_RATE;
    double seconds = 0;
    std::vector<transcript::TimedWord> words;  ///< every script word, in order, in seconds from the start
    std::vector<ChunkInfo> chunks;
    std::vector<std::string> timings;  ///< each chunk's `timing`, in order
    std::optional<std::string> timing_note;
    /// How far into the audio the model placed words, in seconds (an own recording's timing).
    double aligned_until = 0;
};

/// The word-timing model's answer for one piece of audio.
struct Aligned {
    bool open_end = false;
    std::size_t settled = 0;  ///< leading words whose times are final (all words without an open end)
    std::optional<double> resume_at;
    transcript::Slots times;  ///< per script word of the text, seconds from the start of the audio
};

/// Why the model gave no times, and whether later pieces of audio may still be tried with it.
struct NotAligned {
    std::string sentence;
    bool keep_going = false;
};

/// The word-timing model, held by the host (which serialises its callers).
class Aligner {
  public:
    virtual ~Aligner() = default;
    [[nodiscard]] virtual tl::expected<Aligned, NotAligned> align(std::string_view text, std::span<const float> samples,
                                                                  std::uint32_t rate, bool open_end) = 0;
};

/// The aligner's answer from a timing of `align_chunk`, or the error text of running the model.
[[nodiscard]] tl::expected<Aligned, NotAligned> aligned_of(const tl::expected<align::AlignResult, VoiceError>& r);

/// An `Aligner` over the speech model: `align_chunk`, then `aligned_of`. The model is borrowed and used by one
/// caller at a time.
class ModelAligner final : public Aligner {
  public:
    explicit ModelAligner(emissions::RunModel& model) : model_(model) {}
    [[nodiscard]] tl::expected<Aligned, NotAligned> align(std::string_view text, std::span<const float> samples,
                                                          std::uint32_t rate, bool open_end) override;

  private:
    emissions::RunModel& model_;
};

/// Voices one chunk; called from worker threads, at most two calls at a time. An error is a sentence for the user.
using Synthesize = std::function<tl::expected<Spoken, VoiceError>(const chunks::VoiceoverChunk&)>;
/// Decodes a chunk's audio bytes to mono samples at `SAMPLE_RATE`; called on the calling thread only.
using Decode = std::function<tl::expected<std::vector<float>, VoiceError>(const std::string& audio)>;
/// (chunks done, chunk count), on the calling thread.
using Progress = std::function<void(std::size_t done, std::size_t count)>;

/// Voices the chunks and joins them. Chunks whose words could only be estimated are timed by `aligner` when one
/// is given; its failures never fail the call (the first one is the `timing_note`). Fails with "The script is empty."
/// for no chunks, "Voiceover generation was cancelled." once `cancel` is seen, or the sentence of the first chunk (in
/// order) whose voicing or decoding failed. Returns only after every worker it started has finished, whatever the
/// outcome.
[[nodiscard]] tl::expected<Voiceover, VoiceError> generate_voiceover(std::span<const chunks::VoiceoverChunk> chunks,
                                                                     const Synthesize& synthesize, const Decode& decode,
                                                                     Aligner* aligner,
                                                                     const std::shared_ptr<std::atomic<bool>>& cancel,
                                                                     const Progress& progress);

/// A RIFF WAVE file of 16-bit PCM, one channel: the 44-byte header and the samples (each limited to −1…1 and
/// scaled by 32768 below zero and 32767 above; NaN becomes 0).
/// Times the script's words in the owner's own recording (mono `samples` at `rate`): windows of 60 s while more
/// than 90 s remain, then one last window, each given the script words it holds; words the model did not place are
/// filled in by proportion. Fails only with "The script is empty." or "Voiceover generation was cancelled."; every
/// timing problem gives estimated words and says why in `timing_note`.
[[nodiscard]] tl::expected<Voiceover, VoiceError> time_uploaded_voice(std::string_view script,
                                                                      std::vector<float> samples, std::uint32_t rate,
                                                                      Aligner* aligner,
                                                                      const std::shared_ptr<std::atomic<bool>>& cancel);

[[nodiscard]] std::string encode_wav(std::span<const float> samples, std::uint32_t sample_rate);

}  // namespace kavro_voice::generate
