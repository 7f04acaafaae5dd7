// Which words of a text carry meaning for picture search, lines that talk about the video itself, and search
// queries cleaned of style words the line does not ask for.
#pragma once

#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace kavro_run::words {

/// Distinct word stems in the order of their first appearance.
using Words = std::vector<std::string>;

/// Keeps the style words ("background", "abstract", "video" …) among the meaningful words.
enum class StyleWords { Drop, Keep };

/// NFC, full lower case, curly single quotes as the straight apostrophe.
[[nodiscard]] std::string lower(std::string_view text);

/// A light English stemmer: "berries" → "berry", "cats" → "cat"; "glass", "virus" and "bus" stay.
[[nodiscard]] std::string stem(std::string_view word);

/// The stems of the text's words that are not stop, picture or (unless kept) style words, at least 3 characters
/// long and not all digits.
[[nodiscard]] Words meaningful_words(std::string_view text, StyleWords style);

/// True when the text speaks about the video itself (subscribe, this video, let's …) and names no subject
/// besides its call to action.
[[nodiscard]] bool is_meta_text(std::string_view text);

/// The query without the style words that `wanted` (stems of the line's meaningful words) does not hold; none when
/// nothing meaningful is left, or only one meaningful word after something was dropped.
[[nodiscard]] std::optional<std::string> sanitize_query(std::string_view query, std::span<const std::string> wanted);

/// True when `words` holds `w` exactly.
[[nodiscard]] bool holds(std::span<const std::string> words, std::string_view w);

}  // namespace kavro_run::words
