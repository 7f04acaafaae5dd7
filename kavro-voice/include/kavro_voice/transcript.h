// Matching the script's words to the words a voice service says it spoke, which differ where numbers were read
// out, one word was heard as two or two as one, and words were misheard, left out or added.
#pragma once

#include <kavro_core/lines.h>

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace kavro_voice::transcript {

/// A script word with its start and end in seconds from the start of the whole voiceover: the narration's timed
/// word, so that a voiceover's words become the project's words as they are.
using TimedWord = kavro_core::lines::TimedWord;

/// One entry of a voice service's own transcript of the audio it made.
struct TranscriptWord {
    std::string text;           ///< may be empty
    std::string kind = "word";  ///< the entry's type ("word", "spacing" …)
    double start = 0;           ///< seconds from the start of the audio; not checked for order
    double end = 0;

    bool operator==(const TranscriptWord&) const = default;
};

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

// ---- Word keys and time filling ----

/// A word's matching key: its compatibility form (NFKC), lower-cased, with only its letters and numbers kept;
/// empty for a word with neither. A word in Arabic script or Devanagari is keyed by its sound skeleton
/// (`skeleton::sound_skeleton`, which also reads its marks) when it has one.
[[nodiscard]] std::string normalize(std::string_view text);

/// Per script word, its (start, end) in seconds from the start of the piece of audio; none when untimed.
using Slots = std::vector<std::optional<std::pair<double, double>>>;

/// A script word with a non-empty key: the key and the word's index.
struct Keyed {
    std::string key;
    std::size_t word = 0;
};

/// Spreads every run of untimed keyed words between the end of the timed word before it (0 at the start) and the
/// start of the timed word after it (`end` after the last), in proportion to their keys' lengths plus one. Gives
/// the indices of the words it filled, in order. Words without a key are never filled.
std::vector<std::size_t> fill_between(const std::vector<Keyed>& keyed, Slots& slots, double end);

/// One word per script word in order, never overlapping, inside [0, `limit`] and shifted by `offset`; an untimed
/// word is a zero-length word at the previous word's end.
[[nodiscard]] std::vector<TimedWord> ordered_words(const std::vector<std::string>& texts, const Slots& slots,
                                                   double limit, double offset);

/// The script words of `script` with the given per-word times (non-finite ones treated as absent, reversed ones
/// put in order), the untimed words filled between their neighbours, inside [0, `length`] and shifted by `offset`.
[[nodiscard]] std::vector<TimedWord> place_token_times(std::string_view script, const Slots& times, double offset,
                                                       double length);

// ---- Timing script words by a service's transcript ----

/// One usable transcript word: its key and its times, earlier first.
struct Heard {
    std::string key;
    double start = 0;
    double end = 0;
};

/// The script words of one chunk timed by a transcript.
struct TranscriptTiming {
    std::vector<TimedWord> words;        ///< one per script word, shifted by the chunk's offset
    std::vector<std::size_t> estimated;  ///< the script words whose times were estimated, in order
    std::string method;                  ///< "transcript", or "proportional" when no transcript word was usable
    std::size_t matched = 0;             ///< keyed words matched to heard words closely (cost below 0.5)
};

/// Times the words of `text` (one chunk, whose audio lasts `length` seconds and starts at `offset` in the whole
/// voiceover) by the heard words of `heard`: matched words take the heard times (joined or split where one word
/// stands for two), words left over are spread between their neighbours. Without a usable transcript word the
/// words are spread over the chunk by key length. Never fails.
[[nodiscard]] TranscriptTiming align_transcript_words(std::string_view text,
                                                      const std::optional<std::vector<TranscriptWord>>& heard,
                                                      double offset, double length);

}  // namespace kavro_voice::transcript
