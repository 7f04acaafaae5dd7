// The narration's timed words and the script's phrases, read from the project's "words" and "phrases", and
// the time span of each phrase (its line span).
//
// The readers never fail: an element that cannot be read is left out and the rest keep their order. The
// open document builds all three lists once, in this order:
//
//     auto words = lines::words_of(project.words);
//     auto phrases = lines::phrases_of(project.phrases);
//     auto spans = lines::line_spans(phrases, words);
#pragma once

#include "kavro_core/json.h"
#include "kavro_core/model.h"

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <utility>
#include <vector>

namespace kavro_core::lines {

/// One word of the narration with its timing.
struct TimedWord {
    std::string text;
    double start = 0;  ///< seconds
    double end = 0;    ///< seconds
    bool cut = false;  ///< cut out of the narration and not heard

    bool operator==(const TimedWord&) const = default;
};

/// The timed words of an open project, held as one shared vector that is never changed: a copy shares it, so the
/// sound mix a job makes after every edit takes the words without copying them.
class Words {
  public:
    Words() = default;
    // Implicit, so that the words read from a project are handed on as they are.
    Words(std::vector<TimedWord> words)  // NOLINT(google-explicit-constructor)
        : words_(std::make_shared<const std::vector<TimedWord>>(std::move(words))) {}

    [[nodiscard]] std::span<const TimedWord> all() const {
        return words_ ? std::span<const TimedWord>(*words_) : std::span<const TimedWord>();
    }
    operator std::span<const TimedWord>() const { return all(); }  // NOLINT(google-explicit-constructor)
    [[nodiscard]] std::size_t size() const { return all().size(); }
    [[nodiscard]] bool empty() const { return all().empty(); }
    [[nodiscard]] const TimedWord& operator[](std::size_t i) const { return all()[i]; }
    [[nodiscard]] auto begin() const { return all().begin(); }
    [[nodiscard]] auto end() const { return all().end(); }

  private:
    std::shared_ptr<const std::vector<TimedWord>> words_;
};

/// One phrase (line) of the script, naming a range of the words.
struct ScriptPhrase {
    std::uint64_t index = 0;  ///< a cut's "phraseIndex" refers to it
    std::string text;
    std::uint64_t word_start = 0;  ///< position in the words of the first word
    std::uint64_t word_end = 0;    ///< position in the words one past the last word
    std::uint64_t char_start = 0;  ///< offset in the script of its first character, in UTF-16 code units
    std::uint64_t char_end = 0;    ///< offset in the script just past its last character, in UTF-16 code units

    bool operator==(const ScriptPhrase&) const = default;
};

/// The time span of one phrase's kept words.
struct LineSpan {
    std::uint64_t index = 0;  ///< the phrase's index
    double start = 0;         ///< seconds
    double end = 0;           ///< seconds, never before `start`

    bool operator==(const LineSpan&) const = default;
};

/// The project's "words" elements as timed words, in order, without those that cannot be read (so the
/// positions after a dropped element shift by one).
[[nodiscard]] std::vector<TimedWord> words_of(const json::Array& words);

/// The project's "phrases" elements as script phrases, in order, without those that cannot be read.
[[nodiscard]] std::vector<ScriptPhrase> phrases_of(const json::Array& phrases);

/// The line span of each phrase, in phrase order; a phrase whose range holds no word that is not cut has no
/// span and is skipped. Word positions count in `words` as `words_of` gave them.
[[nodiscard]] std::vector<LineSpan> line_spans(std::span<const ScriptPhrase> phrases, std::span<const TimedWord> words);

/// The words of a run that are not cut, in order; the pointers point into `run`.
[[nodiscard]] std::vector<const TimedWord*> kept_words(std::span<const TimedWord> run);

/// Position of the cut under time `t`, for cuts in start order: the last cut starting at or before `t`, or 0
/// when `t` lies before the first; none when there are no cuts. Logarithmic, allocates nothing.
[[nodiscard]] std::optional<std::size_t> cut_index_at(const lists::List<model::Item>& cuts, double t);

}  // namespace kavro_core::lines
