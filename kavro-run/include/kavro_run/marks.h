// The owner's marks in a script: runs of words in square brackets that belong together as one piece of a line.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace kavro_run::marks {

/// A range of words of the cleaned script (end exclusive).
struct WordRange {
    std::uint64_t word_start = 0;
    std::uint64_t word_end = 0;

    bool operator==(const WordRange&) const = default;
};

/// The result of reading a script's marks.
struct ScriptMarks {
    std::string text;               ///< the script's words without brackets, joined by one space
    std::vector<WordRange> ranges;  ///< usable marks, in the order they closed, none overlapping a broken one
    std::vector<WordRange> broken;  ///< where the bracket syntax is broken, in the order found

    bool operator==(const ScriptMarks&) const = default;
};

/// Reads the marks of a normalised script (words separated by single spaces). Never fails: every problem is a
/// broken range. Word indexes count the words of `text` as `tokenize_words` cuts them.
[[nodiscard]] ScriptMarks parse_script_marks(std::string_view script);

/// The ranges as a compact JSON array of {"wordStart":…,"wordEnd":…}.
[[nodiscard]] std::string ranges_json(std::span<const WordRange> ranges);

/// True when [a.word_start, a.word_end) and [b.word_start, b.word_end) share a word.
[[nodiscard]] inline bool overlap(const WordRange& a, const WordRange& b) {
    return a.word_start < b.word_end && b.word_start < a.word_end;
}

}  // namespace kavro_run::marks
