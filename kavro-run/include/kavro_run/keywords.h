// The AI picture plan of a script: the request (prompt and schema), the reading of each answer with rule-based
// fallbacks, and the keyword step that asks for the whole script in batches of ten lines.
#pragma once

#include <kavro_run/error.h>
#include <kavro_run/parts.h>
#include <kavro_run/phrases.h>
#include <kavro_run/topic.h>

#include <boost/json/value.hpp>
#include <tl/expected.hpp>

#include <array>
#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace kavro_run::keywords {

using phrases::ScriptPhrase;

/// What a line does in the video.
struct LineBeat {
    std::string kind;                     ///< one of `BEATS`
    double energy = 3;                    ///< a whole number from 1 to 5
    std::optional<std::string> emphasis;  ///< 1 to 3 of the line's own words, lower case
    std::optional<bool> section;          ///< true when a new section starts at the line; never false

    bool operator==(const LineBeat&) const = default;
};

/// The picture subject and searches of one script line.
struct PhraseKeyword {
    std::uint64_t phrase_index = 0;
    std::string keyword;         ///< at most 4 words
    std::string query;           ///< at most 5 words
    std::string fallback_query;  ///< at most 4 words
    std::optional<LineBeat> beat;

    bool operator==(const PhraseKeyword&) const = default;
};

/// {"phraseIndex", "keyword", "query", "fallbackQuery", "beat" (when present)}.
[[nodiscard]] boost::json::value keyword_json(const PhraseKeyword& keyword);

/// The result of the keyword step (or of one batch of it).
struct KeywordExtraction {
    std::vector<PhraseKeyword> keywords;  ///< one per line, in line order
    std::vector<parts::AiPart> ai_parts;
    std::vector<std::uint64_t> parted_lines;
    std::vector<std::string> answered_by;
    std::vector<std::string> attempts;
    std::optional<topic::AiTopic> ai_topic;  ///< one batch's only
    std::optional<topic::VideoTopic> topic;
    std::uint64_t fallbacks = 0;

    bool operator==(const KeywordExtraction&) const = default;
};

inline constexpr std::array<std::string_view, 11> BEATS = {"fact",   "number", "place", "person", "question", "emotion",
                                                           "reveal", "list",   "quote", "calm",   "cta"};

// ---- The request ------------------------------------------------------------------------------

/// The topic as a prompt states it.
struct TopicForPrompt {
    std::string subject;
    std::optional<std::string> theme;
};

/// Words the searches must not use, in order.
inline constexpr std::array<std::string_view, 14> BANNED_WORDS = {
    "concept",    "conceptual", "abstract", "symbol",     "symbolic",     "metaphor", "representation",
    "background", "wallpaper",  "texture",  "transition", "light effect", "screen",   "video"};

/// The answer format sent with every prompt, as pretty-printed JSON text.
[[nodiscard]] std::string_view keyword_schema_text();
/// `keyword_schema_text` parsed.
[[nodiscard]] boost::json::value keyword_schema();

/// The prompt for one batch of lines; `context` are the lines just before it, `marked` the lines with the owner's
/// marks in square brackets (by phrase index).
[[nodiscard]] std::string build_keyword_prompt(std::span<const ScriptPhrase> lines,
                                               std::span<const ScriptPhrase> context, std::string_view orientation,
                                               const std::map<std::uint64_t, std::string>& marked,
                                               const std::optional<TopicForPrompt>& topic);

// ---- Reading an answer ------------------------------------------------------------------------

/// One keyword per batch line from whatever the AI answered; lines it does not cover get `fallback_keyword_for_phrase`.
[[nodiscard]] KeywordExtraction validate_phrase_keywords_response(const boost::json::value& answer,
                                                                  std::span<const ScriptPhrase> lines);
/// The longest content word of the line as keyword, query and fallback query.
[[nodiscard]] PhraseKeyword fallback_keyword_for_phrase(const ScriptPhrase& line);
/// Where the keyword's words stand in the line's words ("earth" also finds "earth's").
[[nodiscard]] std::optional<std::size_t> find_keyword_word_index(std::span<const std::string> words,
                                                                 std::string_view keyword);
/// A JSON string's first `max_words` words with their edges stripped; anything else gives "".
[[nodiscard]] std::string clean_keyword_text(const boost::json::value& value, std::size_t max_words);
/// The item's beat, energy, emphasis and section; none without a string "beat".
[[nodiscard]] std::optional<LineBeat> beat_from_json(const boost::json::object& item, std::string_view line_text);
/// The text lower-cased, everything but letters, digits, white space and apostrophes as spaces, cut into words.
[[nodiscard]] std::vector<std::string> beat_words(std::string_view text);

// ---- The keyword step -------------------------------------------------------------------------

/// What one request gave: who answered, the answer, notes of failed attempts before it.
struct Answer {
    std::string label;
    boost::json::value answer;
    std::vector<std::string> attempts;
};

/// Asks the AI once (safe to call from several threads at a time); an error is one sentence.
using Ask = std::function<tl::expected<Answer, RunError>(const std::string& prompt, const boost::json::value& schema)>;
/// Told each batch's result in batch order, on the calling thread.
using Progress = std::function<void(const KeywordExtraction& batch, std::span<const ScriptPhrase> lines)>;

inline constexpr std::size_t BATCH_LINES = 10;
inline constexpr std::size_t CONTEXT_LINES = 4;
inline constexpr std::size_t MAX_WORKERS = 5;

/// The picture plan of the whole script in batches of `batch_lines` lines (at least one): the first batch alone
/// (its answer names the topic), the rest on up to five threads; results merged in batch order. The first failed
/// request's error ends it.
[[nodiscard]] tl::expected<KeywordExtraction, RunError> extract(std::span<const ScriptPhrase> lines,
                                                                std::string_view orientation,
                                                                const std::map<std::uint64_t, std::string>& marked,
                                                                const std::optional<topic::GivenTopic>& topic,
                                                                const Ask& ask, const Progress& progress,
                                                                std::size_t batch_lines = BATCH_LINES);

}  // namespace kavro_run::keywords
