// Caption words as the project stores them: the signature that ties the user's word edits to the words they were
// made on, and where a caption track's words end.
#pragma once

#include <functional>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "kavro_core/caption_runs.h"
#include "kavro_core/caption_words.h"
#include "kavro_core/json.h"

namespace kavro_text::captions {

/// A timed word of a caption track.
struct TimedWord {
    std::string text;
    double start = 0;  ///< seconds
    double end = 0;    ///< seconds
    bool cut = false;  ///< the user cut the word out of the captions

    bool operator==(const TimedWord&) const = default;
};

/// The signature of a word list: "{count}:{hash}", the hash a 32-bit djb2 over the UTF-16 units of each word's
/// "text|start ms|end ms;" (milliseconds rounded half up), written in base 36. An empty list gives "0:45h".
[[nodiscard]] std::string words_signature(std::span<const TimedWord> words);

/// A word of the user's edited word list.
struct EditedWord {
    TimedWord word;
    bool page = false;  ///< a new caption page starts at this word

    bool operator==(const EditedWord&) const = default;
};

/// Whether stored caption settings show captions: "on" is true and "template" a non-empty text.
[[nodiscard]] bool captions_on(const kavro_core::json::Value* settings);

/// Appends a stored heard word to `words` as the heard-words reader gives it back: left out when its times are not
/// finite or its text is blank; its text cut to 200 UTF-16 units, its start no earlier than the start of the word
/// before it and its end no earlier than its start.
void add_heard_word(std::vector<TimedWord>& words, std::string_view text, double start, double end);

/// The heard words of stored settings, in running order (a start never before the previous start, an end never
/// before its start); empty when the list is missing, too long or holds no usable word.
[[nodiscard]] std::vector<TimedWord> heard_words_of(const kavro_core::json::Object& settings);

/// The edited words of stored settings in the same running order, when the settings hold edits made on words with
/// this signature (`words_signature`); nothing otherwise, or when no stored edited word is usable.
[[nodiscard]] std::optional<std::vector<EditedWord>> edited_words(const kavro_core::json::Object& settings,
                                                                  const std::string& signature);

/// The start and end the edits reader gives a stored edited word: its start no earlier than `last_start` (the start
/// given to the usable word before it, when there is one) and its end no earlier than its start.
[[nodiscard]] std::pair<double, double> edited_times(double start, double end, std::optional<double> last_start);

/// Calls `f(entry, start, end)` for each usable stored edited word in the same running order, with the start and
/// end it has there, when the settings hold edits made on words with this signature; false, calling nothing, when
/// `edited_words` would give nothing. The entry views the stored texts.
bool each_edited_word(const kavro_core::json::Object& settings, const std::string& signature,
                      const std::function<void(const kavro_core::caption_words::StoredWord&, double, double)>& f);

/// Where the words of a caption track end, in seconds, from its stored settings (the options' "captions", or a
/// caption language's "captions"): the end of the last heard word, or of the last edited word while the edits
/// still belong to the heard words. 0 for no value, settings that are not usable or are off, or no heard words.
[[nodiscard]] double captions_end_of(const kavro_core::json::Value* settings);
/// The same for settings held with their words in runs, reading only what their runs do not keep.
[[nodiscard]] double captions_end_of(const kavro_core::caption_runs::Captions& settings);

/// Keeps `signature` with heard words just held in runs as the signature the heard-words reader's words give them
/// (`words_signature` of those words), so that it is not worked out by reading every entry back. For heard words
/// written by this program from words whose read-back form and signature it made itself; a signature kept already
/// stays.
void keep_heard_signature(const kavro_core::caption_runs::Words& heard, std::string signature);
/// The signature of heard words held in runs that share their first runs with the heard words `was` (a move of the
/// words makes anew only the runs from the first word it moved): the hash of `was` as it stood after those runs
/// goes on over the runs of `now` after them, and is kept with both lists for the next such move.
[[nodiscard]] std::string heard_signature_after(const kavro_core::caption_runs::Words& now,
                                                const kavro_core::caption_runs::Words& was);
/// The signature of the heard words of held settings (`words_signature` of the heard-words reader's words), kept
/// with their runs once worked out.
[[nodiscard]] std::string heard_signature_of(const kavro_core::caption_runs::Captions& settings);

}  // namespace kavro_text::captions
