// Words and phrases of a script.
#pragma once

#include <kavro_core/lines.h>

#include <cstddef>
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

/// Every maximal run of characters that are not `js::is_space`, in text order. An empty or all-space text gives
/// an empty list.
[[nodiscard]] std::vector<ScriptWord> tokenize_words(std::string_view text);

/// Whether a word can be timed against speech by the letter-based word-timing model: its compatibility
/// decomposition (NFKD) holds an ASCII letter or digit. "Café" and "4" can, "—", "…", "привет" and "東京" cannot.
[[nodiscard]] bool is_alignable_token(std::string_view token);

}  // namespace kavro_run::phrases
