/*
 * Divides the time from 0 to total into slots that follow on from one another, each tied to a part
 * of the line. plan_part_cuts gives every part with spoken words a piece, lets merge_one absorb
 * the pieces that are too short, and cuts those longer than max with split_spans. split_spans
 * offers the chain search more and more points, from word starts to points inside words, and stops
 * at the first set that works. Pieces share their borders, so whatever moves a start must move the
 * end before it as well.
 */
#include "detail/cut_tolerances.h"

#include <kavro_run/phrases.h>
#include <kavro_run/timeline/cuts.h>

#include <algorithm>
#include <cmath>
#include <limits>

namespace kavro_run::timeline::cuts {

using detail::EPS;
using detail::MERGE;

namespace {

using Spans = std::vector<std::pair<double, double>>;

bool spoken(const Word& w) { return !phrases::normalize_token(w.text).empty(); }

// Said must have one entry per word. Words without finite times are left out, and a word whose end
// lies before its start is turned round. The walk over the silences in split_spans needs the order
// by start.
Spans spans_of(std::span<const Word> words, const std::vector<bool>& said) {
    Spans out;
    for (std::size_t i = 0; i < words.size(); ++i) {
        const Word& w = words[i];
        if (!said[i] || !std::isfinite(w.start) || !std::isfinite(w.end)) continue;
        out.emplace_back(std::min(w.start, w.end), std::max(w.start, w.end));
    }
    std::stable_sort(out.begin(), out.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
    return out;
}

// The points that lie strictly inside (start, end), from a sorted list.
std::span<const Point> inside(std::span<const Point> points, double start, double end) {
    // The second search begins where the first ended, so the range can be empty but never
    // reversed. Both searches need points sorted by time.
    const auto a =
        std::upper_bound(points.begin(), points.end(), start + EPS, [](double t, const Point& p) { return t < p.at; });
    const auto b = std::lower_bound(a, points.end(), end - EPS, [](const Point& p, double t) { return p.at < t; });
    return {a, b};
}

// The grid points a + step·k (k ≥ 1) below b, only those that fall between lo and hi: a word or a silence that
// reaches far past the piece adds as many points as the piece's own length allows, not as many as its own.
void add_grid(std::vector<Point>& out, double a, double b, double step, double lo, double hi, bool in_word) {
    const double upto = std::min(b - EPS, hi);
    // Jumps close to lo instead of counting up from a: with a 0, step 0.25 and lo 9.1 the first k
    // is 36, and its point at 9.0 is dropped by the check against lo.
    const double first = std::max(1.0, std::floor((lo - a) / step));
    // Counted, not stepped: far from zero a step can be lost in the rounding.
    const auto most = static_cast<std::size_t>(std::min((hi - lo) / step, 1e8)) + 2;
    for (std::size_t i = 0; i < most; ++i) {
        const double t = a + step * (first + static_cast<double>(i));
        if (!(t < upto)) break;
        if (t >= lo) out.push_back({t, in_word});
    }
}

// Gives the cut times inside the piece, without its start and end, and nothing when the piece
// already fits. Each stage adds points to those of the stage before, and a stage runs only when
// the earlier ones found no chain.
std::vector<double> split_spans(const Spans& s, double start, double end, double total, double min, double max) {
    const double len = end - start;
    // Points further than this from the piece can neither fall inside it nor merge with one that does.
    const double lo = start - 1.0;
    const double hi = end + 1.0;
    if (len <= max + EPS) return {};
    const double target = (min + max) / 2;

    std::vector<Point> p1;
    p1.reserve(s.size());
    for (const auto& [a, b] : s) p1.push_back({a, false});
    p1 = unique_sorted(std::move(p1));
    if (auto c = chain(inside(p1, start, end), start, end, min, max, target)) return c->times;
    // The asked minimum could not be kept with word starts, so it drops to 0.8 while the shortest
    // piece is still made as long as possible.
    if (auto c = longest_shortest(inside(p1, start, end), start, end, 0.8, max, target)) return c->times;

    std::vector<Point> p2 = p1;
    // The second stage adds the word ends and a point every quarter second in each silence of at
    // least half a second. A silence from 2 to 3 gives 2.25, 2.5 and 2.75.
    for (const auto& [a, b] : s) p2.push_back({b, false});
    double running = 0;
    auto silence = [&](double a, double b) {
        if (b - a < 0.499999999) return;
        add_grid(p2, a, b, 0.25, lo, hi, false);
    };
    for (const auto& [a, b] : s) {
        if (a > running + EPS) silence(running, a);
        // Keeps the latest end so far, so a word that lies within a longer one does not open a
        // false silence.
        running = std::max(running, b);
    }
    if (total > running + EPS) silence(running, total);
    p2 = unique_sorted(std::move(p2));
    if (auto c = longest_shortest(inside(p2, start, end), start, end, 0.8, max, target)) return c->times;

    // The last stage allows cuts inside words, every 0.05 seconds. They are marked as such, so the
    // chain search uses as few of them as it can.
    std::vector<Point> p3 = p2;
    for (const auto& [a, b] : s) {
        // Only words near the piece can give (or merge away) a point inside it.
        if (b < lo || a > hi) continue;
        add_grid(p3, a, b, 0.05, lo, hi, true);
    }
    // The fewest equal pieces that stay within max: a length of 7 with max 3 gives three, cut at
    // about 2.33 and 4.67. As len is above max here, there are at least two, and each is longer
    // than max / 2, the minimum used for the chain below.
    const auto n = static_cast<std::size_t>(std::max(1.0, std::ceil(len / max)));
    std::vector<Point> even;
    for (std::size_t k = 1; k < n; ++k) {
        const double t = start + len * static_cast<double>(k) / static_cast<double>(n);
        const bool in =
            std::any_of(s.begin(), s.end(), [&](const auto& w) { return t > w.first + EPS && t < w.second - EPS; });
        even.push_back({t, in});
    }
    p3.insert(p3.end(), even.begin(), even.end());
    p3 = unique_sorted(std::move(p3));
    if (auto c = longest_shortest(inside(p3, start, end), start, end, max / 2, max, target)) return c->times;
    // Merging may have moved an even point to a close neighbour, so a chain is not certain; the
    // untouched even points then serve as they are.
    std::vector<double> times;
    for (const Point& e : even) times.push_back(e.at);
    return times;
}

// A part that has spoken words, with the start of its first one and the end of its last.
struct Timed {
    std::size_t part = 0;
    double start = 0;
    double end = 0;
};

// A stretch of time shown for one part. Its end equals the start of the next piece, and total for
// the last.
struct Piece {
    double start = 0;
    double end = 0;
    std::size_t part = 0;
};

// Kinds whose pieces may stay shorter than 0.8 seconds; an empty piece goes whatever its kind.
bool keeps_short(const std::string& kind) { return kind == "name" || kind == "thing" || kind == "number"; }

// Merges the first short piece that can go; false when none can.
bool merge_one(std::vector<Piece>& pieces, std::span<const parts::LinePart> parts) {
    auto phrase = [&](const Piece& p) { return parts[p.part].phrase_index; };
    for (std::size_t i = 0; i < pieces.size(); ++i) {
        const double len = pieces[i].end - pieces[i].start;
        // An empty piece may be absorbed across a phrase border, while a short one only goes to a
        // neighbour of the same phrase.
        const bool empty = len <= EPS;
        const bool short_piece = empty || (len < 0.799999999 && !keeps_short(parts[pieces[i].part].kind));
        if (!short_piece) continue;
        if (i == 0) {
            if (pieces.size() > 1 && (empty || phrase(pieces[0]) == phrase(pieces[1]))) {
                pieces[1].start = pieces[0].start;
                pieces.erase(pieces.begin());
                return true;
            }
            continue;
        }
        const bool next_same = i + 1 < pieces.size() && phrase(pieces[i + 1]) == phrase(pieces[i]);
        const bool prev_same = phrase(pieces[i - 1]) == phrase(pieces[i]);
        // With the same phrase on both sides the piece before grows; with it only after, the piece
        // after starts earlier. An empty piece with neither goes to the one before.
        if (next_same) {
            if (prev_same)
                pieces[i - 1].end = pieces[i].end;
            else
                pieces[i + 1].start = pieces[i].start;
        } else if (empty || prev_same) {
            pieces[i - 1].end = pieces[i].end;
        } else {
            continue;
        }
        // The erase shifts the indexes and a neighbour has grown, so the caller starts again from
        // the front.
        pieces.erase(pieces.begin() + static_cast<std::ptrdiff_t>(i));
        return true;
    }
    return false;
}

}  // namespace

std::vector<std::size_t> spoken_indexes(std::span<const Word> words, std::size_t from, std::size_t to) {
    std::vector<std::size_t> out;
    for (std::size_t i = from; i < std::min(to, words.size()); ++i)
        if (!words[i].cut && spoken(words[i])) out.push_back(i);
    return out;
}

// Words marked as cut still count here, unlike in spoken_indexes.
std::vector<std::pair<double, double>> spoken_words(std::span<const Word> words) {
    std::vector<bool> said(words.size());
    for (std::size_t i = 0; i < words.size(); ++i) said[i] = spoken(words[i]);
    return spans_of(words, said);
}

std::vector<double> split_piece(std::span<const Word> words, double start, double end, double total, double min,
                                double max) {
    if (end - start <= max + EPS) return {};
    return split_spans(spoken_words(words), start, end, total, min, max);
}

// Gives the slots in time order, from 0 to total. Parts without a spoken word get no slot of their
// own, and their time goes to the parts around them.
std::vector<Slot> plan_part_cuts(std::span<const parts::LinePart> parts, std::span<const Word> words, double min,
                                 double max, double total) {
    // The negated comparison also stops a total that is not a number.
    if (!(total > 0)) return {};
    std::vector<bool> said(words.size());
    for (std::size_t i = 0; i < words.size(); ++i) said[i] = spoken(words[i]);
    const Spans s = spans_of(words, said);

    std::vector<Timed> timed;
    for (std::size_t i = 0; i < parts.size(); ++i) {
        const auto to = std::min<std::size_t>(parts[i].word_end, words.size());
        std::optional<std::size_t> first, last;
        for (std::size_t w = parts[i].word_start; w < to; ++w) {
            if (words[w].cut || !said[w]) continue;
            if (!first) first = w;
            last = w;
        }
        if (first) timed.push_back({i, words[*first].start, words[*last].end});
    }

    std::vector<Slot> out;
    // No part has a spoken word, so the whole time is split and shown for the first part, or for
    // none when there are no parts.
    if (timed.empty()) {
        std::vector<double> bounds = {0};
        for (double t : split_spans(s, 0, total, total, min, max)) bounds.push_back(t);
        bounds.push_back(total);
        const std::optional<std::size_t> part = parts.empty() ? std::nullopt : std::optional<std::size_t>(0);
        const std::size_t phrase = parts.empty() ? 0 : parts[0].phrase_index;
        for (std::size_t k = 0; k + 1 < bounds.size(); ++k) out.push_back({part, k, bounds[k], bounds[k + 1], phrase});
        return out;
    }

    std::vector<Piece> pieces;
    for (std::size_t k = 0; k < timed.size(); ++k) {
        double start = 0;
        // A piece starts with its first word, but after a pause of more than a second it starts
        // half a second after the last word before it. If that word ends at 4, a next word at 5.5
        // gives 4.5, and one at 4.8 gives 4.8. The first piece starts at 0.
        if (k > 0) start = timed[k].start > timed[k - 1].end + 1.0 + EPS ? timed[k - 1].end + 0.5 : timed[k].start;
        start = std::clamp(std::isfinite(start) ? start : 0.0, 0.0, total);
        // Keeps the starts from running backwards when word times overlap. Equal starts leave an
        // empty piece, which merge_one removes.
        if (!pieces.empty()) start = std::max(start, pieces.back().start);
        pieces.push_back({start, 0, timed[k].part});
    }
    for (std::size_t k = 0; k < pieces.size(); ++k) pieces[k].end = k + 1 < pieces.size() ? pieces[k + 1].start : total;

    // Each successful call removes one piece, so the loop ends, and at least one piece is left for
    // the front and back used below.
    while (pieces.size() > 1 && merge_one(pieces, parts)) {
    }

    std::vector<Piece> split;
    for (const Piece& p : pieces) {
        if (p.end - p.start > max + EPS) {
            double from = p.start;
            for (double t : split_spans(s, p.start, p.end, total, min, max)) {
                split.push_back({from, t, p.part});
                from = t;
            }
            split.push_back({from, p.end, p.part});
        } else {
            split.push_back(p);
        }
    }
    split.front().start = 0;
    split.back().end = total;
    for (std::size_t k = 0; k < split.size(); ++k)
        out.push_back({split[k].part, k, split[k].start, split[k].end, parts[split[k].part].phrase_index});
    return out;
}

}  // namespace kavro_run::timeline::cuts
