// What the tabs' search boxes share: a search is words split at spaces, case ignored, and a tile shows when every
// word matches it.
#pragma once

#include <algorithm>
#include <string>
#include <string_view>

namespace kavro_editor::editor::search_words {

/// `text` with its ASCII capitals made small.
[[nodiscard]] inline std::string lowered(std::string_view text) {
    std::string out(text);
    for (char& c : out) {
        if (c >= 'A' && c <= 'Z') {
            c = static_cast<char>(c - 'A' + 'a');
        }
    }
    return out;
}

/// Whether `matches(word)` holds for every word of `search`, lower-cased; an empty search matches everything.
template <class Matches>
[[nodiscard]] bool every_word(std::string_view search, Matches matches) {
    const std::string words = lowered(search);
    std::size_t at = 0;
    while (at < words.size()) {
        const std::size_t end = std::min(words.find(' ', at), words.size());
        const std::string_view word = std::string_view(words).substr(at, end - at);
        at = end + 1;
        if (!word.empty() && !matches(word)) {
            return false;
        }
    }
    return true;
}

}  // namespace kavro_editor::editor::search_words
