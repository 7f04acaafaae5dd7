// Word times of a script from a forced alignment of its spoken letters: the script spelt as the tokens the speech
// model hears, and each word's start and end read from the best path over the model's frames.
#pragma once

#include <kavro_voice/ctc.h>
#include <kavro_voice/emissions.h>

#include "kavro_voice/error.h"

#include <tl/expected.hpp>

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace kavro_voice::align {

/// Seconds per frame of the speech model.
inline constexpr double FRAME_SECONDS = 0.02;
/// Vocabulary ids of the speech model that the script's letters use.
inline constexpr std::uint32_t BLANK_ID = 0;
inline constexpr std::uint32_t SEPARATOR_ID = 4;
inline constexpr std::uint32_t APOSTROPHE_ID = 27;

/// The vocabulary id of a spoken letter: A–Z by the model's vocabulary, the apostrophe 27, anything else the blank.
[[nodiscard]] std::uint32_t letter_id(char c);

/// The script spelt for the model: a separator between words and between the pieces of one word, never first.
struct ScriptTokens {
    std::vector<std::uint32_t> ids;
    std::vector<std::optional<std::size_t>> owners;  ///< per token, the script word it spells; none for a separator
    std::size_t words = 0;                           ///< the number of script words
};

/// The tokens of a script's words (as `tokenize_words` cuts them), each word spelt by `spoken_letters`. A word
/// with nothing to say adds no tokens.
[[nodiscard]] ScriptTokens script_tokens(std::string_view script);

/// The outcome of timing one piece of script against its audio.
struct AlignResult {
    bool timed = false;
    std::optional<double> score;  ///< the path's mean log-probability per frame
    bool open_end = false;
    std::size_t settled = 0;          ///< leading words whose times are final
    std::optional<double> resume_at;  ///< open end: where the first unsettled word begins, seconds
    std::vector<std::optional<std::pair<double, double>>> times;  ///< per script word, (start, end) seconds
    std::string reason;  ///< untimed: "no-letters", "too-long", "too-short" or "mismatch"
};

/// A mean score per frame below this means the audio does not say the script.
inline constexpr double MISMATCH_SCORE = -0.4;

/// The word times of `tokens` from the alignment `path` (none when no path exists) over audio of `seconds`, the
/// reason when there are none. In open-end mode only the leading words the path has fully passed are settled.
[[nodiscard]] AlignResult word_times(const ScriptTokens& tokens, const std::optional<ctc::CtcPath>& path, bool open_end,
                                     double seconds);

/// The most cells (frames × (2 × tokens + 1)) one alignment may take; more is "too-long".
inline constexpr double MOST_CELLS = 100'000'000;

/// Times the words of `script` in `samples` (mono, `rate` Hz) with the speech model: untimed with a reason when the
/// script spells no letters ("no-letters"), the work would be too large ("too-long"), the audio holds too few
/// frames or no path exists ("too-short"), or the path scores too low ("mismatch"); the model's error unchanged.
[[nodiscard]] tl::expected<AlignResult, VoiceError> align_chunk(std::span<const float> samples, std::uint32_t rate,
                                                                std::string_view script, emissions::RunModel& model,
                                                                bool open_end);

}  // namespace kavro_voice::align
