// Cuts on the voiceover's words: each line part gets the stretch of the voiceover its words are spoken in, short
// stretches are merged, and long ones are cut between words where segments of a good length allow.
#pragma once

#include <kavro_run/parts.h>
#include <kavro_run/timeline.h>

#include <cstddef>
#include <optional>
#include <span>
#include <utility>
#include <vector>

namespace kavro_run::timeline::cuts {

/// A candidate cut time; cutting inside a spoken word costs one.
struct Point {
    double at = 0;
    bool in_word = false;

    bool operator==(const Point&) const = default;
};

/// Interior cut times, ascending, and how many of them fall inside words.
struct Chain {
    std::vector<double> times;
    std::size_t in_word = 0;

    bool operator==(const Chain&) const = default;
};

/// The slots of the voiceover of `total` seconds: contiguous from 0 to `total`, each belonging to one line part.
/// `min` and `max` are the shortest and longest cut in seconds. A `total` of 0 or less gives none.
[[nodiscard]] std::vector<Slot> plan_part_cuts(std::span<const parts::LinePart> parts, std::span<const Word> words,
                                               double min, double max, double total);

/// The cut times strictly between `start` and `end`, ascending, for a piece longer than `max`.
[[nodiscard]] std::vector<double> split_piece(std::span<const Word> words, double start, double end, double total,
                                              double min, double max);

/// The fewest in-word cuts, then the segment lengths nearest `target`, over `points` between `start` and `end`
/// with every segment from `min` to `max` long; none when no such chain exists.
[[nodiscard]] std::optional<Chain> chain(std::span<const Point> points, double start, double end, double min,
                                         double max, double target);

/// `chain` with the shortest segment raised as far as the number of in-word cuts allows.
[[nodiscard]] std::optional<Chain> longest_shortest(std::span<const Point> points, double start, double end, double min,
                                                    double max, double target);

/// The points sorted, those within a microsecond of the one before merged into it.
[[nodiscard]] std::vector<Point> unique_sorted(std::vector<Point> points);

/// (start, end) of every spoken word with finite times, ordered by start.
[[nodiscard]] std::vector<std::pair<double, double>> spoken_words(std::span<const Word> words);

/// The indexes in [from, to) of words that are spoken and not cut.
[[nodiscard]] std::vector<std::size_t> spoken_indexes(std::span<const Word> words, std::size_t from, std::size_t to);

}  // namespace kavro_run::timeline::cuts
