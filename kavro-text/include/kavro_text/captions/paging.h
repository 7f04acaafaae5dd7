// Caption paging: which caption words are shown together (a page) and for how long. Works on word counts and
// character estimates only; fonts play no part here.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "kavro_text/captions.h"

namespace kavro_text::captions::paging {

/// One word ready for paging.
struct CaptionWord {
    std::pair<std::size_t, std::size_t> source;  ///< source word indexes [first, one past the last)
    std::string text;
    double start = 0;  ///< seconds
    double end = 0;    ///< seconds, never before `start`
    bool sentence_end = false;
    bool clause_end = false;  ///< also set at sentence ends
    bool weak = false;        ///< a function word ("the", "of", …) that does not end a clause
    bool exact = true;        ///< the times of every source word it holds are the voice's own, not estimated

    bool operator==(const CaptionWord&) const = default;
};

/// One page-cutting rule. `value` is the rule's own number (gap, limit, characters or milliseconds).
struct Splitter {
    enum class Kind { Sentence, Clause, Pause, MaxWords, MaxChars, MaxDuration, Other };
    Kind kind = Kind::Other;
    double value = 0;

    bool operator==(const Splitter&) const = default;
};

/// The paging rules of a caption template. Times in milliseconds.
struct PageLayout {
    std::vector<Splitter> splitters;
    double max_lines = 2;
    double min_page_ms = 800;
    double max_page_ms = 5000;
    double hold_after_ms = 150;
    double bridge_gaps_under_ms = 300;
    std::optional<double> read_cps;
    std::string punctuation = "keep";  ///< "stripAll", "stripTrailing"; anything else keeps punctuation

    bool operator==(const PageLayout&) const = default;
};

/// The built-in plain template's rules: cut at sentence ends, at pauses of 700 ms and past 42 characters.
[[nodiscard]] const PageLayout& plain_layout();

/// The rules as word animations that show `group` words at a time page the words: the word limit is `group` in
/// place of the template's own, and a page is one line when they show one line at a time. A `group` of 0 leaves
/// the rules as they are.
[[nodiscard]] PageLayout shown_layout(PageLayout layout, std::uint64_t group, bool one_line);

/// [start, end) word indexes of one page.
struct WordGroup {
    std::size_t start = 0;
    std::size_t end = 0;

    bool operator==(const WordGroup&) const = default;
};

struct PageTime {
    double start = 0;
    double end = 0;
    bool gap_after = false;  ///< the next page starts more than 1 ms after this one ends, or this is the last
    bool exact = true;       ///< every word of the page has exact times: only then is a spoken word marked

    bool operator==(const PageTime&) const = default;
};

/// Whether a word's text ends a sentence: a full stop, exclamation or question mark, an ellipsis, the Urdu full stop
/// or the Arabic question mark, closing quotes and brackets passed over.
[[nodiscard]] bool ends_sentence(std::string_view text);

/// Caption words from source words, punctuation kept: blank and cut words are left out, punctuation-only tokens
/// join the word before them (or lead into the next one), and each word is marked for sentence ends, clause ends
/// and weak words. `exact` holds each source word's exact flag (a word past its end is exact); a caption word is
/// exact when every source word it holds is. `starts` marks the source words that begin a caption (a cue of a
/// file, a page break): punctuation there leads into the word after it and the word shows from the caption's
/// start; nothing joins a word of another caption, and a caption of punctuation only is a word of its own.
[[nodiscard]] std::vector<CaptionWord> caption_words(std::span<const TimedWord> words,
                                                     const std::vector<bool>& exact = {},
                                                     const std::optional<std::vector<bool>>& starts = std::nullopt);

/// A caption word's text under a template's punctuation rule: "stripAll" removes what is not a letter, digit or
/// emoji at both ends (keeping $ € £ ¥ # @ & + in front and % ° $ € £ ¥ + behind), "stripTrailing" removes
/// trailing white space and punctuation and a leading dash run with the space after it; any other rule keeps the
/// text. The result is trimmed.
[[nodiscard]] std::string punctuated(std::string_view text, std::string_view rule);

/// Whether a word is emoji only: it holds an emoji (an extended pictographic character) and no letter or digit.
[[nodiscard]] bool is_emoji_word(std::string_view text);

/// The width estimate of a text in characters: ASCII 1 each; CJK ideographs 11/3, kana, Hangul and Thai 1.71875,
/// other characters above U+FFFF 2.
[[nodiscard]] double line_width(std::string_view text);

/// The pages of the words: by the user's breaks when any is true (a page starts at every true entry, and a page
/// longer than `max_words` words, when that is not 0, is dealt out as a maximum-words splitter does), else by the
/// layout's splitters one after another.
[[nodiscard]] std::vector<WordGroup> page_groups(std::span<const CaptionWord> words, const PageLayout& layout,
                                                 const std::optional<std::vector<bool>>& breaks,
                                                 std::size_t max_words = 0);

/// One group cut by one splitter.
[[nodiscard]] std::vector<WordGroup> cut_by(std::span<const CaptionWord> words, std::size_t start, std::size_t end,
                                            const Splitter& splitter);

/// The time on screen of each group: from its first word, held, bridged, stretched to the minimum length and the
/// reading time and capped by the next page; `end` is the latest time the last page may reach. `breaks` are the
/// track's page breaks by caption word, as `page_groups` took them: the words from a break to the next one with no
/// exact word time among them came timed (a cue of an imported file), and a page of such words ends at its last
/// word's end.
[[nodiscard]] std::vector<PageTime> page_times(std::span<const WordGroup> groups, std::span<const CaptionWord> words,
                                               const PageLayout& layout, double end,
                                               const std::optional<std::vector<bool>>& breaks = std::nullopt);

}  // namespace kavro_text::captions::paging
