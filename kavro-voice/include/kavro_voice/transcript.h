// Matching the script's words to the words a voice service says it spoke, which differ where numbers were read
// out, one word was heard as two or two as one, and words were misheard, left out or added.
#pragma once

#include <kavro_core/lines.h>

#include <cstddef>
#include <optional>
#include <string>
#include <vector>

namespace kavro_voice::transcript {

/// A script word with its start and end in seconds from the start of the whole voiceover: the narration's timed
/// word, so that a voiceover's words become the project's words as they are.
using TimedWord = kavro_core::lines::TimedWord;

/// How a script word was matched to the heard words.
enum class MatchKind {
    OneToOne,    ///< one script word, one heard word
    HeardPair,   ///< one script word heard as two consecutive heard words
    ScriptPair,  ///< two consecutive script words heard as one heard word
};

/// The match of one script word's key.
struct Match {
    MatchKind kind = MatchKind::OneToOne;
    std::size_t heard = 0;     ///< the heard word (the first of a heard pair)
    bool second_part = false;  ///< for a script pair: this is the second of the two script words
    double cost = 0;           ///< 0 for equal keys up to 1

    bool operator==(const Match&) const = default;
};

/// The first key followed by the second.
[[nodiscard]] std::string concat(const std::string& a, const std::string& b);

/// Matches script keys to heard keys in order by a banded edit alignment: a script or heard word may be skipped at
/// cost 1, a pair of words may stand for one. One entry per script key; none for a script word left unmatched.
[[nodiscard]] std::vector<std::optional<Match>> align_keys(const std::vector<std::string>& script,
                                                           const std::vector<std::string>& heard);

}  // namespace kavro_voice::transcript
