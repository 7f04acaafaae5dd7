// How a voiceover's word times were made, as its description in the project's "sources"."voiceover" records it:
// the speech service asked ("service"), the largest request in script characters ("chunkChars") and, per
// request, whether its word times were estimated ("wordTimes"); and where each phrase of the script lies
// ("charStart", "charEnd") and which words it holds ("wordStart", "wordEnd").
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "kavro_core/json.h"
#include "kavro_core/model.h"

namespace kavro_core::voice_times {

/// The largest request when the description gives none that is a positive number.
inline constexpr double CHUNK_CHARS = 2400;

struct VoiceTimes {
    bool record = false;                 ///< the voiceover description is an object
    bool has_service = false;            ///< it has a "service" key, of any value
    std::optional<std::string> service;  ///< "service" when it is a string
    /// "wordTimes" when it is a list: per request, whether its element is the string "estimated".
    std::optional<std::vector<bool>> estimated;
    double chunk_chars = CHUNK_CHARS;  ///< "chunkChars" when a number above 0
    bool operator==(const VoiceTimes&) const = default;
};

/// The voiceover description of `project` (none: `record` false).
[[nodiscard]] VoiceTimes voice_times_of(const model::Project& project);
/// The same from the description itself.
[[nodiscard]] VoiceTimes voice_times_of(const json::Value* voice);

struct PhraseSpan {
    double char_start = 0;             ///< "charStart"; 0 when missing or not a number
    double char_end = 0;               ///< "charEnd"; 0 when missing or not a number
    std::string_view text;             ///< "text" when a string, viewed in place
    std::optional<double> word_start;  ///< "wordStart" when a number
    std::optional<double> word_end;    ///< "wordEnd" when a number
};

/// Every element of the project's "phrases" list, in order (an element that is not an object reads as all zero).
[[nodiscard]] std::vector<PhraseSpan> phrase_spans(const json::Array& phrases);

}  // namespace kavro_core::voice_times
