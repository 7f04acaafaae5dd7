// Short pieces of a line found by fixed rules (list items, actions, numbers with units, names), and each line's
// text with the owner's marks put back in square brackets.
#pragma once

#include <kavro_run/marks.h>
#include <kavro_run/phrases.h>

#include <boost/json/value.hpp>

#include <cstdint>
#include <map>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace kavro_run::items {

using phrases::ScriptPhrase;

/// A text to show big on screen with a small label (not the timeline's layer).
struct Overlay {
    std::string big;
    std::string label;

    bool operator==(const Overlay&) const = default;
};

/// One rule-found piece of a line: a word range of one phrase and the text to search pictures for.
struct LineItem {
    std::string kind;  ///< "thing", "action", "number" or "name"
    std::string text;
    std::string query;
    std::string short_query;
    std::string source = "rule";
    std::optional<Overlay> overlay;  ///< numbers only
    std::uint64_t line = 0;
    std::uint64_t word_start = 0;
    std::uint64_t word_end = 0;

    bool operator==(const LineItem&) const = default;
};

/// {"big", "label"}; an absent overlay is null.
[[nodiscard]] boost::json::value overlay_json(const std::optional<Overlay>& overlay);

/// The text from its first letter, digit or currency sign to its last letter, digit or percent sign.
[[nodiscard]] std::string_view strip_edges(std::string_view text);

/// Words `start` to `end` − 1 (bounds clamped to the list) joined by one space, then `strip_edges`.
[[nodiscard]] std::string run_text(std::span<const std::string> words, std::uint64_t start, std::uint64_t end);

/// The first `n` pieces of the text between white space, each through `strip_edges`, empty ones dropped.
[[nodiscard]] std::string cap_words(std::string_view text, std::size_t n);

/// Per word, the index of the phrase whose range holds it; none after the last phrase.
[[nodiscard]] std::vector<std::optional<std::uint64_t>> line_finder(std::span<const ScriptPhrase> phrases);

/// The rule-found items of the script, sorted by first word (stable).
[[nodiscard]] std::vector<LineItem> items_from_rules(std::span<const ScriptPhrase> phrases,
                                                     std::span<const std::string> words);

/// The lines on which a mark is broken or runs into the next line, sorted and distinct.
[[nodiscard]] std::vector<std::uint64_t> broken_mark_lines(std::span<const ScriptPhrase> phrases,
                                                           std::span<const marks::WordRange> ranges,
                                                           std::span<const marks::WordRange> broken);

/// Each line that holds a usable mark (and no broken one), as its text with the marks in square brackets.
[[nodiscard]] std::map<std::uint64_t, std::string> marked_texts(std::span<const ScriptPhrase> phrases,
                                                                std::span<const std::string> words,
                                                                std::span<const marks::WordRange> ranges,
                                                                std::span<const marks::WordRange> broken);

}  // namespace kavro_run::items
