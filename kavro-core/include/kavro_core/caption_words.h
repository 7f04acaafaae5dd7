// The stored words of captions: the project's word timings ({"text", "start", "end", "cut"}), and the two lists a
// caption track's settings keep, the heard words ("heard": {"words": […]}) and the user's edited words ("edits":
// {"for": signature, "words": […]}), whose entries are short ({"t", "s", "e"} with the flags "p" and "x" and the
// colours "c" and "h"). Each entry is read as stored: the caption library decides which entries it uses (finite
// times, words that are not blank, lists short enough) and writes the lists back through the writers here.
#pragma once

#include "kavro_core/json.h"

#include <optional>
#include <string_view>

namespace kavro_core::caption_words {

/// A word of the project's word timings; its text is viewed in place.
struct TimedEntry {
    std::string_view text;
    double start = 0;
    double end = 0;
    bool cut = false;  ///< "cut" is true (any other value reads as false)
};

/// The word when `v` is an object with a string "text" and numbers "start" and "end"; none otherwise.
[[nodiscard]] std::optional<TimedEntry> timed_entry_of(const json::Value& v);

/// An entry of the heard or the edited words; its texts are viewed in place.
struct StoredWord {
    std::string_view text;  ///< "t"
    double start = 0;       ///< "s"
    double end = 0;         ///< "e"
    bool page = false;      ///< "p" is true: the word starts a page
    bool left_out = false;  ///< "x" is true: the word's times are not exact
    /// "c" or "h" is present, whatever it holds.
    bool has_look = false;
    std::optional<std::string_view> color;      ///< "c" when it is a string
    std::optional<std::string_view> highlight;  ///< "h" when it is a string
};

/// The entry when `v` is an object with a string "t" and numbers "s" and "e"; none otherwise.
[[nodiscard]] std::optional<StoredWord> stored_word_of(const json::Value& v);

/// The heard words' list of a track's settings: "heard"."words" as stored, of any type; null when absent.
[[nodiscard]] const json::Value* heard_list(const json::Object& settings);
/// The language of a track's heard words: "heard"."lang" when it is text, viewed in place; empty otherwise.
[[nodiscard]] std::string_view heard_language(const json::Object& settings);

/// A track's settings without their word lists ("heard" and "edits"): everything that says how the words are
/// shown, copied without the words (a track's words can be tens of thousands of entries).
[[nodiscard]] json::Object without_words(const json::Object& settings);

/// A copy of a track's settings for new word lists: the edits' "words" and, when `heard_too`, the heard words'
/// "words" are left empty where they stand, so that lists written into them keep their places; nothing of the
/// emptied lists is copied.
[[nodiscard]] json::Object with_lists_emptied(const json::Object& settings, bool heard_too);

/// The user's edited words of a track's settings.
struct Edits {
    std::optional<std::string_view> signature;  ///< "for" when it is a string
    const json::Value* words = nullptr;         ///< "words" as stored, of any type
};

/// The edits when the settings' "edits" is an object; none otherwise.
[[nodiscard]] std::optional<Edits> edits_of(const json::Object& settings);

/// The stored entry of a heard or edited word: "t", "s" and "e", then "x", "p", "c" and "h" when set (`has_look`
/// is not written: a look is its colours).
[[nodiscard]] json::Object entry_of(const StoredWord& w, json::Storage sp = {});

/// Gives a stored entry new times ("s" and "e"), its other members kept.
void set_entry_times(json::Object& entry, double start, double end);

/// Makes a stored entry start a page ("p"), taking the colours of `from` (the entry whose page it now starts)
/// that it has none of.
void start_page(json::Object& entry, const json::Object& from);

/// Puts the heard words' list into a track's settings: into its "heard" object when it has one, else as a new
/// "heard" of no language.
void set_heard_list(json::Object& settings, json::Array words);

/// Puts the user's edited words into a track's settings with the signature of the heard words they were made on;
/// the other members of an "edits" object are kept.
void set_edits(json::Object& settings, std::string_view signature, json::Array words);

/// Whether a track's settings turn its captions on: an object whose "on" is true and whose "template" is a
/// string that is not empty.
[[nodiscard]] bool captions_on(const json::Value* settings);

}  // namespace kavro_core::caption_words
