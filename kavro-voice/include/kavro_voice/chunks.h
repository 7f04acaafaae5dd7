// The pieces a script is voiced in, one service request each: runs of whole phrases within a size limit that end
// at a sentence end where one lies near the limit, each with the script text around it for the voice's flow.
#pragma once

#include <kavro_run/phrases.h>

#include <cstddef>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace kavro_voice::chunks {

/// One planned piece of a script. Offsets count UTF-16 code units of the script.
struct VoiceoverChunk {
    std::string text;           ///< the script between `char_start` and `char_end`, untrimmed
    std::string previous_text;  ///< up to 600 units of script before the piece, trimmed; empty at the start
    std::string next_text;      ///< up to 600 units of script after the piece, trimmed; empty at the end
    std::size_t index = 0;
    std::size_t first_phrase = 0;
    std::size_t end_phrase = 0;  ///< one past the piece's last phrase
    std::size_t char_start = 0;
    std::size_t char_end = 0;

    bool operator==(const VoiceoverChunk&) const = default;
};

/// Cuts `phrases` of `script` into pieces of at most `limit` code units from their first phrase's start (a phrase
/// longer than that on its own is a piece of its own). The pieces cover the phrases in order without gaps; no
/// phrases give no pieces. Offsets beyond the script are clamped to it. Never fails.
[[nodiscard]] std::vector<VoiceoverChunk> plan_voiceover_chunks(
    std::string_view script, std::span<const kavro_run::phrases::ScriptPhrase> phrases, std::size_t limit);

}  // namespace kavro_voice::chunks
