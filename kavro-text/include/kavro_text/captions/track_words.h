// A caption track's words as the captions panel edits them: the timed words with, per word, whether its times are
// the voice's own, whether a caption starts there and the look of the caption that starts there; made from caption
// cues, merged with new cues, and written back into a track's stored settings. Pure functions, any thread.
#pragma once

#include <cstddef>
#include <functional>
#include <limits>
#include <optional>
#include <span>
#include <string>
#include <utility>
#include <vector>

#include "kavro_core/edits/span_cut.h"
#include "kavro_core/json.h"
#include "kavro_core/model.h"
#include "kavro_core/voice_times.h"
#include "kavro_text/captions.h"
#include "kavro_text/captions/files.h"

namespace kavro_text::captions::track_words {

/// The colours of one caption, each "#rrggbb" when set.
struct CaptionLook {
    std::optional<std::string> color;
    std::optional<std::string> highlight;

    bool operator==(const CaptionLook&) const = default;
};

/// A track's words and their flags, four lists of one length.
struct CaptionWords {
    std::vector<TimedWord> words;
    std::vector<bool> exact;   ///< the word's times are the voice's own
    std::vector<bool> breaks;  ///< a caption starts at this word
    std::vector<std::optional<CaptionLook>> looks;

    bool operator==(const CaptionWords&) const = default;
    [[nodiscard]] std::size_t size() const { return words.size(); }
    /// Appends one word with its flags.
    void push(TimedWord word, bool is_exact, bool starts, std::optional<CaptionLook> look = std::nullopt);
};

/// The look that reaches each word: a word's look carries on to the words after it until a word with a look of its
/// own or a word that starts a caption (a caption's first word without a look stops the look before it). Empty when
/// no word has a look. A page takes the look that reaches its first word.
[[nodiscard]] std::vector<std::optional<CaptionLook>> caption_looks(const CaptionWords& words);

/// The most words a track's stored edits keep (the settings reader drops a longer list whole).
inline constexpr std::size_t MAX_TRACK_WORDS = 50000;

/// The template a track without usable settings starts from.
inline constexpr const char* DEFAULT_TEMPLATE = "bold-pop";

/// How `spread_cues` takes a cue that begins with what the cue just before it showed.
enum class Repeats {
    Kept,      ///< each cue's words are its own
    OnceEach,  ///< of a cue the file marks as built on the one before (`files::Cue::builds`: painted on or rolled
               ///< up, each cue holding all that is shown) the repeated words are not made again: only the new
               ///< ones, timed from the cue that shows them first. Every other cue keeps its own words.
};

/// The words of cues and what spreading them did to the cues.
struct SpreadCues {
    CaptionWords words;
    std::size_t moved = 0;   ///< cues that began inside the one before and now start at its end
    std::size_t inside = 0;  ///< cues wholly inside the one before, left out
    std::size_t folded = 0;  ///< cues built on the one before whose repeated words were not made again
    std::size_t mended = 0;  ///< of those, cues that took back or replaced characters shown (`files::Cue::mends`)
};

/// The cues spread over their words as `srt_words` does. With `Repeats::OnceEach` a cue marked `builds` that touches
/// the one before and begins with its text, or keeps each of its rows (text painted into other rows), adds only its
/// new words to that caption (a word shown in part takes its whole text); one that begins with the last lines of
/// the one before (rows rolled up) adds its new words as a new caption. One marked `mends` (a backspace, an accented
/// letter over its stand-in) replaces the words it changed, from where the first of them began.
[[nodiscard]] SpreadCues spread_cues(std::span<const files::Cue> cues, double limit, Repeats repeats);

/// The cues spread over their words: a cue starts no earlier than the one before ended and ends by `limit`, a cue
/// left without length is skipped; each word gets a share of its cue's time by its number of characters, the
/// first word of each cue starts a caption, no word is exact.
[[nodiscard]] CaptionWords srt_words(std::span<const files::Cue> cues, double limit);

/// `base` with the words under the cues (from the first cue's start to the last cue's end) replaced by the cues'
/// words; the first word kept after them starts a caption and carries the look of the caption it was in.
[[nodiscard]] CaptionWords with_cues(const CaptionWords& base, std::span<const files::Cue> cues);

/// One cue per typed line (white space collapsed, at most 500 UTF-16 units, empty lines dropped, at most 500
/// lines), back to back from `t0` (0 when negative), each lasting 0.35 s a word plus 0.5 s, within 1 to 6 s.
[[nodiscard]] std::vector<files::Cue> manual_cues(std::string_view typed, double t0);

/// The words track `n` is made from before the user's edits: the project's word timings for the main track when it
/// has any, else the heard words of the track's settings. Empty when there are none.
[[nodiscard]] std::vector<TimedWord> base_words(const kavro_core::model::Project& project, std::size_t n);

/// Which of `count` voiceover words have the voice's own times: a speech service's voiceover is asked for in
/// requests of at most `chunk_chars` script characters, rebuilt here as runs of phrases (a run ends before the
/// phrase that would pass the limit, or at a sentence end among its last five phrases); the words of a run whose
/// "wordTimes" entry is "estimated" are not exact. A voiceover of no service, or with no estimated request, is
/// exact throughout; one with a service but no "wordTimes", an uploaded recording, or runs that do not match the
/// requests one for one, not at all.
[[nodiscard]] std::vector<bool> exact_word_times(const kavro_core::voice_times::VoiceTimes& voice,
                                                 std::span<const kavro_core::voice_times::PhraseSpan> phrases,
                                                 std::size_t count);

/// The exact flags of track `n`'s base words: the voiceover's (`exact_word_times`) when they are the project's
/// word timings, else none (every word exact).
[[nodiscard]] std::vector<bool> base_exact(const kavro_core::model::Project& project, std::size_t n);

/// A track's base words with their signature (`words_signature`), hashed once when made: a view of the track
/// keeps them, and each edit made from that view signs its words with the signature kept.
class BaseWords {
  public:
    explicit BaseWords(std::vector<TimedWord> words) : words_(std::move(words)), signature_(words_signature(words_)) {}

    [[nodiscard]] const std::vector<TimedWord>& words() const { return words_; }
    [[nodiscard]] const std::string& signature() const { return signature_; }

    bool operator==(const BaseWords&) const = default;

  private:
    std::vector<TimedWord> words_;
    std::string signature_;
};

/// The words the track shows now with their flags: its stored edits when they were made on `base`, else `base`
/// with the exact flags `exact` (a word past its end is exact), no break and no look.
[[nodiscard]] CaptionWords shown_words(const kavro_core::json::Value* settings, std::span<const TimedWord> base,
                                       const std::vector<bool>& exact = {});
/// The same with the base words' kept signature.
[[nodiscard]] CaptionWords shown_words(const kavro_core::json::Value* settings, const BaseWords& base,
                                       const std::vector<bool>& exact = {});

/// The stored settings of a track (none, or unusable: the default, captions off) with `words` as its edits,
/// signed with `base` (or, when `base` is empty, with `words`, which also become the track's heard words) and
/// captions on when `turn_on`. Nothing when the edits would not be read back whole (more than 50,000 words, or a
/// word that is not usable). Members it does not write stay as stored.
[[nodiscard]] std::optional<kavro_core::json::Value> with_words(const kavro_core::json::Value* settings,
                                                                std::span<const TimedWord> base,
                                                                const CaptionWords& words, bool turn_on);
/// The same with the base words' kept signature.
[[nodiscard]] std::optional<kavro_core::json::Value> with_words(const kavro_core::json::Value* settings,
                                                                const BaseWords& base, const CaptionWords& words,
                                                                bool turn_on);

/// The same for settings held in runs (`kavro_core::caption_runs`): the new edits keep the runs of `settings` whose
/// entries stay as they were, and the heard words theirs, so that an edit of a few words makes little anew.
[[nodiscard]] std::optional<kavro_core::caption_runs::Captions> with_words_held(
    const kavro_core::caption_runs::Captions* settings, std::span<const TimedWord> base, const CaptionWords& words,
    bool turn_on);
/// The same with the base words' kept signature: an edit from a kept view hashes none of the base words.
[[nodiscard]] std::optional<kavro_core::caption_runs::Captions> with_words_held(
    const kavro_core::caption_runs::Captions* settings, const BaseWords& base, const CaptionWords& words, bool turn_on);
/// The same on empty base words, where the words become the heard words: `heard` is `heard_words(words)`, made by
/// the caller (who keeps them as the track's base words from now on).
[[nodiscard]] std::optional<kavro_core::caption_runs::Captions> with_words_held_as_heard(
    const kavro_core::caption_runs::Captions* settings, const CaptionWords& words, const std::vector<TimedWord>& heard,
    bool turn_on);

/// The heard words of a track once `with_words` has stored `words` as its heard words (on empty base words): the
/// words as the heard-words reader gives them back, made without writing or reading the list.
[[nodiscard]] std::vector<TimedWord> heard_words(const CaptionWords& words);

/// The words as the track shows them once `with_words` has stored them: in the edits reader's running order (a
/// start never before the previous start, an end never before its start), not cut, and with their looks in the
/// stored colour form. Their flags stay.
[[nodiscard]] CaptionWords as_read_back(CaptionWords words);

/// The settings of a track with template `id` picked: captions on, and of the stored settings only the font, the
/// word edits and the heard words kept (size, place, colours and the other overrides go).
[[nodiscard]] kavro_core::json::Value with_template(const kavro_core::json::Value* settings, std::string_view id);

/// The new times of a stored word of a caption track, given its start and end; none when the word goes.
using WordTimes = std::function<std::optional<std::pair<double, double>>(double start, double end)>;

/// The stretch of times in which words may move (seconds): a word lying wholly outside it is left as it is, unread.
/// The words are found by halving, in the time order the lists keep.
struct MovingTimes {
    double from = -std::numeric_limits<double>::infinity();
    double to = std::numeric_limits<double>::infinity();
};

/// A track's stored settings with every heard word, and every edit made on them, given the times `times` gives it;
/// a word it gives none goes (a caption whose first word goes starts at its next word, with its look), and the
/// edits are signed again so they keep matching. Only words meeting `within` are given new times. None when no word
/// changed, or the settings hold no heard words.
[[nodiscard]] std::optional<kavro_core::json::Value> moved_caption_words(const kavro_core::json::Value& settings,
                                                                         const WordTimes& times,
                                                                         MovingTimes within = {});

/// Where a move changed a track's stored edited words: the entries before `same` stayed as they were, and from
/// `tail_before` on in the list before every entry stands in the list after from `tail_after` on, its times moved by
/// `shift` seconds (to the frame helper's tolerance) and otherwise as it was.
struct MovedEdits {
    std::size_t same = 0;
    std::size_t tail_before = 0;
    std::size_t tail_after = 0;
    double shift = 0;

    bool operator==(const MovedEdits&) const = default;
};

/// The same for settings held in runs: the runs wholly before the first word that may move, and those wholly after
/// the last that moved, are shared with `settings`. `edits`, when given, is told where the edited words changed
/// when they are held in runs and were moved (or left as they were); it is left alone otherwise.
[[nodiscard]] std::optional<kavro_core::caption_runs::Captions> moved_caption_words(
    const kavro_core::caption_runs::Captions& settings, const WordTimes& times, MovingTimes within = {},
    MovedEdits* edits = nullptr);

/// The caption languages as stored with `moved_caption_words` applied to every entry that has settings; none when
/// no word of any changed.
[[nodiscard]] std::optional<kavro_core::json::Value> moved_language_words(const kavro_core::json::Value& languages,
                                                                          const WordTimes& times,
                                                                          MovingTimes within = {});

/// A track's stored settings with the time `spans` (sorted, apart) cut out of the timeline: of the heard words and
/// of the edits made on them, a word whose middle lies in a span ([start, end)) goes and every other word moves
/// earlier by the time cut before it, to the microsecond; the edits are signed again so they keep matching. Edits
/// made on other words, and settings without heard words, stay as they are.
[[nodiscard]] kavro_core::json::Value cut_caption_spans(const kavro_core::json::Value& settings,
                                                        std::span<const kavro_core::edits::span_cut::Span> spans);

/// The caption languages as stored with `cut_caption_spans` applied to the settings of every entry that has them.
[[nodiscard]] kavro_core::json::Value cut_language_spans(const kavro_core::json::Value& languages,
                                                         std::span<const kavro_core::edits::span_cut::Span> spans);

}  // namespace kavro_text::captions::track_words
