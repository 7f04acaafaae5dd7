// Per-character times of a voice service's speech, and the script words placed on them.
#pragma once

#include <kavro_voice/transcript.h>

#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace kavro_voice::alignment {

/// The start and end of each character a service spoke, in seconds from the start of its audio. The lists are
/// parallel; times may be out of order or NaN (the mapping below decides what to do with them).
struct CharacterAlignment {
    std::vector<std::string> characters;
    std::vector<double> starts;
    std::vector<double> ends;

    bool operator==(const CharacterAlignment&) const = default;
};

/// The script words of `text` (as `tokenize_words` cuts them) timed by the character times, shifted by `offset`
/// seconds, and the method that placed them: "direct" (the characters spell the text), "words" (they form as many
/// words as the script has) or "proportional" (each word's place in the text mapped onto the characters; every
/// word at `offset` when there is no alignment). Words never overlap and never run backwards.
[[nodiscard]] std::pair<std::vector<transcript::TimedWord>, std::string> map_alignment_to_words(
    std::string_view text, const std::optional<CharacterAlignment>& alignment, double offset);

}  // namespace kavro_voice::alignment
