// Words and phrases of a script: the words the voiceover speaks and the on-screen lines pictures are planned for.
#pragma once

#include <kavro_core/lines.h>

#include <boost/json/value.hpp>

#include <cstddef>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace kavro_run::phrases {

/// One phrase of the script: its text, its words and its span of the script in UTF-16 code units.
using ScriptPhrase = kavro_core::lines::ScriptPhrase;

/// One word of a text, with its offsets in that text in UTF-16 code units (end exclusive).
struct ScriptWord {
    std::string text;
    std::size_t start = 0;
    std::size_t end = 0;

    bool operator==(const ScriptWord&) const = default;
};

/// The script with every run of white space as one space and none at either end.
[[nodiscard]] std::string normalize_script(std::string_view script);

/// Every maximal run of characters that are not `js::is_space`, in text order. An empty or all-space text gives
/// an empty list.
[[nodiscard]] std::vector<ScriptWord> tokenize_words(std::string_view text);

/// The texts of `tokenize_words`.
[[nodiscard]] std::vector<std::string> word_texts(std::string_view text);

/// The form under which two words count as the same: NFKC, full lower case, curly single quotes as the straight
/// apostrophe, letters and numbers at both ends ("And," and "AND" give "and"; a dash gives "").
[[nodiscard]] std::string normalize_token(std::string_view word);

/// True when the compatibility decomposition of the token holds an ASCII letter or digit.
[[nodiscard]] bool is_alignable_token(std::string_view token);

/// The script's phrases (lines): cut at sentence ends after four counting words, at clause ends after nine, and
/// never longer than twelve counting words but for a joined tail. An empty or all-space text gives none.
[[nodiscard]] std::vector<ScriptPhrase> split_script_into_phrases(std::string_view text);

/// One phrase as the project's JSON object ("index", "text", "wordStart", "wordEnd", "charStart", "charEnd").
[[nodiscard]] boost::json::value phrase_json(const ScriptPhrase& phrase);
/// The phrases as a JSON array of `phrase_json`.
[[nodiscard]] boost::json::value phrases_json(std::span<const ScriptPhrase> phrases);

}  // namespace kavro_run::phrases
